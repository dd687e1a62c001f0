// The engine's messages as queued Qt events: numbers as event types, delivered on the
// receiver's thread in order, with the line or job kept alive by the event.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <map>

#include "engine/job_queue.h"
#include "engine/qt_message_sink.h"
#include "engine_fixture.h"

using namespace calimor;
using namespace calimor::engine;
using calimor::testing::EngineTest;
namespace t = calimor::testing;

namespace {

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "engine_jobs_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance()
                                       ? QCoreApplication::instance()
                                       : new QCoreApplication(argc, argv);
    return *app;
}

// A window stand-in: keeps what each engine event carried, and on which thread.
class Receiver : public QObject {
public:
    struct Seen {
        int type;
        EngineMessage message;
        bool onMyThread;
    };
    std::vector<Seen> seen;

protected:
    bool event(QEvent* e) override {
        if (e->type() >= QEvent::Type(1124) && e->type() <= QEvent::Type(1138)) {
            const auto* engineEvent = static_cast<EngineEvent*>(e);
            seen.push_back({int(e->type()), engineEvent->message(), QThread::currentThread() == thread()});
            return true;
        }
        return QObject::event(e);
    }
};

}  // namespace

class QtMessagesTest : public EngineTest {
protected:
    void SetUp() override {
        application();
        EngineTest::SetUp();
    }
};

TEST_F(QtMessagesTest, LinesStayValidUntilTheWindowHandledTheirLastEvent) {
    Receiver window;
    auto qtSink = QtMessageSink::create(&window);
    LineList lines;
    for (const char* computer : {"PC1", "OFFPC"})
        lines.append(t::kMachineToggle, 1501, 2501, computer, "203", "", "", "A:1", "", 1, 0);
    std::weak_ptr<ActionLine> first = lines.findShared(0);
    {
        JobQueue queue([this](const JobPtr& job) { engine->runJob(job); });
        for (const auto& l : lines) {
            Job job;
            job.type = JobApplyLine;
            job.lineKey = l->number;
            job.line = l;
            job.window = qtSink;
            queue.enqueue(job);
        }
        queue.waitIdle();
    }
    lines.clear();  // the window deletes its lines before it has seen the engine's events
    ASSERT_FALSE(first.expired()) << "the pending events hold the line";
    QCoreApplication::sendPostedEvents(&window);
    ASSERT_FALSE(window.seen.empty());
    std::map<int, std::vector<int>> byLine;
    for (const auto& s : window.seen) {
        EXPECT_TRUE(s.onMyThread);
        EXPECT_EQ(s.type, s.message.number);
        byLine[s.message.lineKey].push_back(s.type);
    }
    EXPECT_EQ(byLine[0], (std::vector<int>{1126, 1124, 1126, 1124, 1128}));
    EXPECT_EQ(byLine[1], (std::vector<int>{1127}));
    const auto& last = window.seen.back().message;
    EXPECT_EQ(last.line->number, last.lineKey);
    window.seen.clear();  // the window drops the events' copies: now the line goes
    EXPECT_TRUE(first.expired());
}

TEST_F(QtMessagesTest, CheckJobEventsCarryTheJobAndTheirEntry) {
    Receiver window;
    auto qtSink = QtMessageSink::create(&window);
    JobPtr queued;
    {
        JobQueue queue([this](const JobPtr& job) { engine->runJob(job); });
        Job job;
        job.type = JobCheckActions;
        job.computer = "PC1";
        job.idList = "501\x01" "502";
        job.titleIdList = "1501\x01" "1502";
        job.descriptionIdList = "2501\x01" "2502";
        job.users = "203\x01" "203";
        job.window = qtSink;
        queued = queue.enqueue(job);
        queue.waitIdle();
    }
    std::weak_ptr<Job> weak = queued;
    queued.reset();
    ASSERT_FALSE(weak.expired());
    QCoreApplication::sendPostedEvents(&window);
    ASSERT_EQ(window.seen.size(), 3u);
    EXPECT_EQ(window.seen[0].type, 1132);
    EXPECT_EQ(window.seen[0].message.entry.actionId, 501);
    EXPECT_EQ(window.seen[1].message.entryIndex, 1);
    EXPECT_EQ(window.seen[2].type, 1135);
    EXPECT_EQ(window.seen[2].message.job->entryCount(), 2);
}

// Messages gathered by two sinks of one receiver each reach it, whichever sink posted first.
TEST_F(QtMessagesTest, TwoSinksOfOneReceiverEachDeliverTheirOwn) {
    Receiver window;
    auto first = QtMessageSink::create(&window);
    auto second = QtMessageSink::create(&window);
    auto message = [](int key) {
        EngineMessage m;
        m.number = msg::AllActionsListed;
        m.lineKey = key;
        return m;
    };
    first->post(message(1));
    second->post(message(2));
    first->post(message(3));
    QCoreApplication::sendPostedEvents(&window);
    std::vector<int> keys;
    for (const auto& s : window.seen) keys.push_back(s.message.lineKey);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<int>{1, 2, 3}));
    second->post(message(4));
    QCoreApplication::sendPostedEvents(&window);
    ASSERT_EQ(window.seen.size(), 4u);
    EXPECT_EQ(window.seen.back().message.lineKey, 4);
}

TEST_F(QtMessagesTest, ADetachedSinkPostsNothing) {
    auto window = std::make_unique<Receiver>();
    auto qtSink = QtMessageSink::create(window.get());
    EngineMessage m;
    m.number = msg::AllActionsListed;
    qtSink->post(m);
    qtSink->detach();
    qtSink->post(m);
    QCoreApplication::sendPostedEvents(window.get());
    EXPECT_EQ(window->seen.size(), 1u);
    qtSink->post(m);
    window.reset();
    qtSink->post(m);  // the receiver is gone: nothing reaches it
}
