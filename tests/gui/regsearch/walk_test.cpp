#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <mutex>
#include <set>

#include "gui_harness.h"
#include "platform/win32_types.h"
#include "regedit/registry_session.h"
#include "regedit/registry_walk.h"
#include "regedit_fixture.h"

namespace calimor::test {
namespace {

using namespace platform;
using regedit::RegistryWalk;
using regedit::WalkContext;
using regedit::WalkKey;
using regedit::WalkRequest;
using regedit::WalkRow;
using regedit::WalkVisitor;

// Writes down what the walk shows it, and lets a test act on each key.
struct Recorder {
    std::mutex mutex;
    std::vector<std::string> keys;  // "computer:display path"
    std::vector<std::string> subKeyCalls;
    std::map<std::string, WalkKey> byPath;
    std::atomic<int> inside{0}, most{0};
    std::function<void(WalkContext&, const WalkKey&)> onKey;
    int delayMs = 0;

    RegistryWalk::VisitorFactory factory() {
        struct Visitor : WalkVisitor {
            Recorder& r;
            explicit Visitor(Recorder& rec) : r(rec) {}
            void key(WalkContext& context, const WalkKey& key) override {
                const int now = ++r.inside;
                for (int m = r.most; now > m && !r.most.compare_exchange_weak(m, now);) {}
                {
                    std::lock_guard lock(r.mutex);
                    r.keys.push_back(context.computer() + ":" + key.displayPath());
                    r.byPath[context.computer() + ":" + key.path()] = key;
                }
                if (r.onKey) r.onKey(context, key);
                if (r.delayMs) QThread::msleep(r.delayMs);
                --r.inside;
            }
            void subKey(WalkContext& context, const WalkKey& parent, const std::string& name) override {
                std::lock_guard lock(r.mutex);
                r.subKeyCalls.push_back(context.computer() + ":" + parent.displayPath() + ">" + name);
            }
        };
        return [this](WalkContext&) { return std::make_unique<Visitor>(*this); };
    }
};

struct WalkTest : ::testing::Test {
    RegeditFixture f;
    RegistryWalk walk{f.platform->registry(), f.platform->host().computerName()};
    std::vector<WalkRow> rows;
    int batches = 0;
    bool finished = false;

    WalkTest() {
        QObject::connect(&walk, &RegistryWalk::rowsReady, [this](const std::vector<WalkRow>& batch) {
            ++batches;
            rows.insert(rows.end(), batch.begin(), batch.end());
        });
        QObject::connect(&walk, &RegistryWalk::finished, [this] { finished = true; });
    }

    void run(WalkRequest request, Recorder& recorder) {
        finished = false;
        ASSERT_TRUE(walk.start(std::move(request), recorder.factory()));
        ASSERT_TRUE(harness::waitFor([this] { return finished; }, 30000));
        EXPECT_FALSE(walk.running());
    }
};

TEST_F(WalkTest, KeysDepthFirstInEnumerationOrderFromAPathWithItsTrailingBackslash) {
    for (const char* k : {"HKEY_LOCAL_MACHINE\\SOFTWARE\\W\\b\\deep", "HKEY_LOCAL_MACHINE\\SOFTWARE\\W\\A",
                          "HKEY_LOCAL_MACHINE\\SOFTWARE\\W\\c"})
        f.ensureKey("PC1", k);
    f.set("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\W", "second", reg::Sz, std::string("x\0", 2));
    Recorder r;
    WalkRequest request;
    request.computers = {"PC1"};
    request.startPath = "HKEY_LOCAL_MACHINE\\SOFTWARE\\W\\";
    run(request, r);
    EXPECT_EQ(r.keys, (std::vector<std::string>{
                          "PC1:HKEY_LOCAL_MACHINE\\SOFTWARE\\W", "PC1:HKEY_LOCAL_MACHINE\\SOFTWARE\\W\\A",
                          "PC1:HKEY_LOCAL_MACHINE\\SOFTWARE\\W\\b", "PC1:HKEY_LOCAL_MACHINE\\SOFTWARE\\W\\b\\deep",
                          "PC1:HKEY_LOCAL_MACHINE\\SOFTWARE\\W\\c"}));
    // Each sub-key is announced just before it is walked.
    EXPECT_EQ(r.subKeyCalls.front(), "PC1:HKEY_LOCAL_MACHINE\\SOFTWARE\\W>A");
    EXPECT_EQ(r.subKeyCalls.size(), 4u);
    EXPECT_EQ(walk.keysWalked(), 5);
}

TEST_F(WalkTest, RootsOfALocalAndARemoteComputerAndTheLocalNames) {
    Recorder r;
    WalkRequest request;
    request.computers = {"PC1", "LOCAL", "console", ""};
    request.readValues = false;
    run(request, r);
    std::map<std::string, std::vector<std::string>> roots;
    for (const auto& [path, key] : r.byPath)
        if (key.subKey.empty()) roots[key.computer].push_back(key.rootName);
    // Every local name reaches the five roots; the remote computer offers two, the others are
    // skipped without a word. Order of the walk: HKLM, HKU, HKCR, HKCU, HKCC.
    const std::vector<std::string> five = {"HKEY_LOCAL_MACHINE", "HKEY_USERS", "HKEY_CLASSES_ROOT",
                                           "HKEY_CURRENT_USER", "HKEY_CURRENT_CONFIG"};
    auto order = [&](const std::string& computer) {
        std::vector<std::string> seen;
        for (const auto& k : r.keys)
            for (const auto& root : five)
                if (k == computer + ":" + root + "\\") seen.push_back(root);
        return seen;
    };
    EXPECT_EQ(order("LOCAL"), five);
    EXPECT_EQ(order("console"), five);
    EXPECT_EQ(order(""), five);
    EXPECT_EQ(order("PC1"), (std::vector<std::string>{"HKEY_LOCAL_MACHINE", "HKEY_USERS"}));
}

TEST_F(WalkTest, ValuesCarryTheirExactBytesAndTheComparedText) {
    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\V";
    f.set("PC1", key, "big", reg::Binary, std::string(5000, '\x7f'));
    f.set("PC1", key, "number", reg::Dword, bytes({10, 0, 0, 0}));
    f.set("PC1", key, "list", reg::MultiSz, std::string("a\0b\0\0", 5));
    f.set("PC1", key, "", reg::Sz, std::string(300, 'z') + '\0');
    Recorder r;
    WalkRequest request;
    request.computers = {"PC1"};
    request.startPath = key;
    request.stringEnd = '\x01';
    run(request, r);
    const WalkKey& k = r.byPath.at("PC1:" + key);
    ASSERT_EQ(k.values.size(), 4u);  // a value past the old buffers does not end the listing
    EXPECT_EQ(k.values[0].data.size(), 5000u);
    EXPECT_EQ(k.values[0].text.size(), 255u);
    EXPECT_EQ(k.values[1].text, "0x0000000A");
    EXPECT_EQ(k.values[2].text, "a\x01"
                                "b\x01");
    EXPECT_EQ(k.values[3].name, "");
    EXPECT_EQ(k.values[3].text, std::string(255, 'z'));
    EXPECT_EQ(k.values[3].type, reg::Sz);
}

TEST(WalkTexts, ComparisonLocalNamesAndDataTexts) {
    using regedit::walkTextMatches;
    struct Case {
        const char* candidate;
        const char* wanted;
        bool matchCase, wholeWord, expected;
    } cases[] = {
        {"RunOnce", "run", false, false, true},  {"RunOnce", "run", false, true, false},
        {"Run", "run", false, true, true},       {"Run", "run", true, false, false},
        {"Run", "Run", true, true, true},        {"0x0000000A", "A", false, false, true},
        {"0x0000000A", "10", false, false, false}, {"\xe9t\xe9", "\xc9T\xc9", false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(walkTextMatches(c.candidate, c.wanted, c.matchCase, c.wholeWord), c.expected)
            << c.candidate << " / " << c.wanted << " case " << c.matchCase << " whole " << c.wholeWord;
    using regedit::isLocalComputer;
    EXPECT_TRUE(isLocalComputer("", "CONSOLE"));
    EXPECT_TRUE(isLocalComputer("LOCAL", "CONSOLE"));
    EXPECT_TRUE(isLocalComputer("console", "CONSOLE"));
    EXPECT_FALSE(isLocalComputer("PC1", "CONSOLE"));
    EXPECT_EQ(regedit::walkDataText(reg::Binary, {1, 2}), "0x0201");
    EXPECT_EQ(regedit::walkDataText(reg::Dword, {10, 0, 0, 0}), "0x0000000A");
}

TEST_F(WalkTest, ComputersRunAtOnceUpToTheBound) {
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i) {
        platform::lab::ComputerRecord c;
        c.name = "W" + std::to_string(i);
        c.domain = "TESTDOM";
        std::string error;
        ASSERT_TRUE(f.lab->addComputer(c, &error)) << error;
        f.ensureKey(c.name, "HKEY_LOCAL_MACHINE\\SOFTWARE\\P\\Q");
        names.push_back(c.name);
    }
    Recorder r;
    r.delayMs = 150;
    WalkRequest request;
    request.computers = names;
    request.startPath = "HKEY_LOCAL_MACHINE\\SOFTWARE\\P";
    request.parallel = 2;
    run(request, r);
    EXPECT_EQ(r.keys.size(), 8u);
    EXPECT_EQ(r.most.load(), 2);
    Recorder all;
    all.delayMs = 150;
    request.parallel = WalkRequest::kDefaultParallel;
    run(request, all);
    EXPECT_EQ(all.most.load(), 4);
}

TEST_F(WalkTest, RowsArriveInBatchesInTheirOrderAndStoppingKeepsThem) {
    std::string error;
    ASSERT_TRUE(f.lab->setComputerField("SLOW", "latency", "20", &error)) << error;
    for (int i = 0; i < 30; ++i) f.ensureKey("SLOW", "HKEY_LOCAL_MACHINE\\SOFTWARE\\S\\k" + std::to_string(100 + i));
    Recorder r;
    r.onKey = [](WalkContext& context, const WalkKey& key) {
        context.addRow({context.computer(), key.displayPath(), {}, {}});
    };
    WalkRequest request;
    request.computers = {"SLOW"};
    request.startPath = "HKEY_LOCAL_MACHINE\\SOFTWARE\\S";
    ASSERT_TRUE(walk.start(request, r.factory()));
    // Rows reach the window while the walk goes on; the window's thread never waited.
    ASSERT_TRUE(harness::waitFor([this] { return rows.size() >= 3; }, 20000));
    EXPECT_TRUE(walk.running());
    EXPECT_FALSE(walk.start(request, r.factory()));
    walk.stop();
    ASSERT_TRUE(harness::waitFor([this] { return finished; }, 20000));
    EXPECT_LT(rows.size(), 31u);
    EXPECT_GE(rows.size(), 3u);
    // Every key walked gave its row, in the order of the walk.
    ASSERT_EQ(rows.size(), r.keys.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ("SLOW:" + rows[i].key, r.keys[i]);
    EXPECT_LT(batches, int(rows.size()) + 1);
}

TEST_F(WalkTest, QuestionsRunOnTheWindowThreadOneAtATimeAndVisitorsWriteThroughTheSession) {
    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Q";
    std::vector<std::string> names;
    for (const char* name : {"PC1", "SLOW"}) {
        f.set(name, key, "v", reg::Sz, std::string("old\0", 4));
        names.push_back(name);
    }
    std::atomic<int> showing{0}, overlap{0}, onWindowThread{0};
    Recorder r;
    r.onKey = [&](WalkContext& context, const WalkKey& k) {
        if (k.values.empty()) return;
        const int answer = context.ask(
            [&] {
                if (++showing > 1) ++overlap;
                if (QThread::currentThread() == qApp->thread()) ++onWindowThread;
                QTest::qWait(100);  // a modal box would run a loop here
                --showing;
                return context.computer() == "PC1" ? 1 : 2;
            },
            -1);
        if (answer == 1) context.session().setValue(k.path(), "v", reg::Sz, regedit::textBytes("new"));
    };
    WalkRequest request;
    request.computers = names;
    request.startPath = key;
    run(request, r);
    EXPECT_EQ(onWindowThread.load(), 2);
    EXPECT_EQ(overlap.load(), 0);
    std::uint32_t type = 0;
    std::string data;
    ASSERT_TRUE(f.read("PC1", key, "v", &type, &data));
    EXPECT_EQ(data, std::string("new\0", 4));
    ASSERT_TRUE(f.read("SLOW", key, "v", &type, &data));
    EXPECT_EQ(data, std::string("old\0", 4));
}

TEST_F(WalkTest, AQuestionAfterStopIsAnsweredWithoutBeingShownAndAPathWithoutRootWalksNothing) {
    f.set("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Q", "v", reg::Sz, std::string("a\0", 2));
    int shown = 0, answer = 0;
    Recorder r;
    r.onKey = [&](WalkContext& context, const WalkKey&) {
        QMetaObject::invokeMethod(&walk, [this] { walk.stop(); }, Qt::BlockingQueuedConnection);
        answer = context.ask([&] { return ++shown; }, 7);
    };
    WalkRequest request;
    request.computers = {"PC1"};
    request.startPath = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Q";
    run(request, r);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(answer, 7);

    Recorder none;
    request.startPath = "SOFTWARE\\Q";
    run(request, none);
    EXPECT_TRUE(none.keys.empty());
}

}  // namespace
}  // namespace calimor::test
