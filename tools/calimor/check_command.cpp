#include <QCoreApplication>
#include <QObject>

#include "actions/action_list.h"
#include "commands.h"
#include "engine/check_jobs.h"
#include "engine/engine_texts.h"
#include "engine/job_queue.h"
#include "engine/qt_message_sink.h"
#include "interruption.h"
#include "line_choice.h"
#include "session.h"

namespace calimor::cli {
namespace {

// Prints the check entries as they come; ends the loop when every job has finished.
class CheckRun : public QObject {
public:
    CheckRun(Session& session, const Output& output)
        : session_(session), output_(output), sink_(engine::QtMessageSink::create(this)), progress_("computers checked") {}
    ~CheckRun() override { sink_->detach(); }

    void start(const LineList& lines) {
        for (engine::Job& job : engine::checkJobsOf(lines)) {
            job.window = sink_;
            if (session_.queue().enqueue(job)) ++jobs_;
        }
        total_ = jobs_;
        progress_.show(0, total_);
    }

    int wait() {
        if (jobs_ > 0) QCoreApplication::exec();
        return failed_ ? kSomeFailed : kAllSucceeded;
    }

protected:
    bool event(QEvent* event) override {
        const int type = int(event->type());
        if (type != engine::msg::JobReady && type != engine::msg::CheckFinished) return QObject::event(event);
        const engine::EngineMessage& message = static_cast<engine::EngineEvent*>(event)->message();
        if (type == engine::msg::JobReady) {
            print(message.entry);
            return true;
        }
        progress_.show(total_ - jobs_ + 1, total_);
        if (--jobs_ <= 0) QCoreApplication::exit(0);
        return true;
    }

private:
    void print(const engine::CheckEntry& entry) {
        // The engine names a computer with the backslashes it added.
        std::string computer = entry.computer;
        computer.erase(0, computer.find_first_not_of('\\'));
        const bool reached = entry.stateText != engine::text::Unaccessible &&
                             entry.stateText != engine::text::ActionUndefined;
        if (!reached) failed_ = true;
        const ActionRecord* action = session_.actions().find(entry.actionId);
        Record record;
        record.text("status", reached ? "ok" : "failed")
            .text("computer", computer)
            .text("user", entry.user)
            .number("actionId", entry.actionId)
            .text("action", action ? session_.title(*action) : std::string())
            .text("state", entry.stateText);
        output_.print(record);
    }

    Session& session_;
    const Output& output_;
    std::shared_ptr<engine::QtMessageSink> sink_;
    Progress progress_;
    int jobs_ = 0;
    int total_ = 0;
    bool failed_ = false;
    // Interrupted: the computers not reached yet are left out; those being checked end.
    Interruption interruption_{[this] {
        const auto dropped = session_.queue().dropWaiting(
            [sink = sink_.get()](const engine::Job& job) { return job.window.get() == sink; });
        if (dropped.empty()) return;
        failed_ = true;
        jobs_ -= int(dropped.size());
        if (jobs_ <= 0) QCoreApplication::exit(0);
    }};
};

}  // namespace

int checkCommand(const Arguments& args, Session& session, const Output& output) {
    LineChoice choice;
    std::string error;
    if (!chooseLines(args, session.actions(), false, &choice, &error)) {
        complain(error);
        return kBadInput;
    }
    if (!networkReady(session)) return kBadInput;
    LineList lines;
    for (const ActionLine& line : choice.lines) {
        if (!line.users.empty()) lines.copy(line);
        // A named account is checked as itself.
        for (const std::string& account : choice.accounts) lines.copy(line).users = account;
    }
    CheckRun run(session, output);
    run.start(lines);
    return run.wait();
}

}  // namespace calimor::cli
