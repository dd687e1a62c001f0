/*
 * Drives application lines through the session's job queue and waits in the Qt event loop until
 * every job it enqueued has ended. startPending and lookUpUsers enqueue jobs whose window is this
 * run's sink, and each job raises outstanding_. The engine's events then go through event(): a
 * user lookup becomes new lines that are started, an ended line is logged and printed, and every
 * one of them calls oneLess, which leaves the loop at zero. stop takes back the waiting jobs and
 * counts each unstarted line as failed.
 */
#include "line_run.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "actions/action_list.h"
#include "actions/application_lines.h"
#include "actions/change_log.h"
#include "engine/engine.h"
#include "engine/job_queue.h"
#include "engine/qt_message_sink.h"
#include "resources/main_strings.h"
#include "session.h"

namespace calimor::cli {

// The field order here is the column order of the text form.
Record lineRecord(const ActionLine& line, const std::string& title) {
    Record record;
    record.text("status", line.succeeded ? "ok" : "failed")
        .text("computer", line.computers)
        .text("user", line.users)
        .number("actionId", line.actionId)
        .text("action", title)
        .text("oldValue", line.oldValue)
        .text("wantedValue", line.wantedValue)
        .text("result", line.result)
        .text("step", line.stepText)
        .text("date", line.date);
    return record;
}

LineRun::LineRun(Session& session, const Output& output)
    : session_(session),
      output_(output),
      logFile_(session.values().logFilePath()),
      sink_(engine::QtMessageSink::create(this)),
      progress_("lines ended") {}

// The queue's jobs hold the sink too, so it is detached from this object before the object goes.
LineRun::~LineRun() { sink_->detach(); }

void LineRun::lookUpUsers(const ActionLine& from, const std::string& computer) {
    engine::Job job;
    job.type = engine::JobLoggedUsers;
    job.computer = computer;
    job.users = from.users;
    job.result = from.wantedValue;
    job.actionId = from.actionId;
    job.titleId = from.titleId;
    job.descriptionId = from.descriptionId;
    job.window = sink_;
    if (session_.queue().enqueue(job)) ++outstanding_;
}

void LineRun::startPending() {
    for (const LineList::Line& line : lines_) {
        if (line->pending == 0) continue;
        if (!session_.actions().find(line->actionId)) continue;  // stays pending, as in the window
        line->running = 1;
        line->pending = 0;
        engine::Job job;
        job.type = engine::JobApplyLine;
        job.lineKey = line->number;
        job.line = line;
        job.window = sink_;
        // A job the queue refuses is not counted, but its line stays marked as running and no
        // longer pending.
        if (!session_.queue().enqueue(job)) continue;
        ++outstanding_;
        ++started_;
    }
    progress_.show(ended_, started_);
}

bool LineRun::event(QEvent* event) {
    const int type = int(event->type());
    if (type != engine::msg::LineFailed && type != engine::msg::LineSucceeded && type != engine::msg::JobReady)
        return QObject::event(event);
    const engine::EngineMessage& message = static_cast<engine::EngineEvent*>(event)->message();
    if (type == engine::msg::JobReady) {
        if (!message.job) return true;
        message.job->done = 1;
        // After a stop, no user lines are made from a lookup, but the lookup still counts down.
        if (!stopping_) {
            ActionLine from;
            from.actionId = message.job->actionId;
            from.titleId = message.job->titleId;
            from.descriptionId = message.job->descriptionId;
            from.wantedValue = message.job->result;
            appendUserLines(lines_, from, message.job->computer, message.job->users, lineDateNow());
            startPending();  // before the lookup counts as ended, so the run goes on
        }
        oneLess();
        return true;
    }
    // A message without a line still counts down, so the run cannot wait on it forever.
    if (message.line) lineEnded(*message.line);
    oneLess();
    return true;
}

void LineRun::lineEnded(const ActionLine& line) {
    // The line is appended to the log only when the session gives a log path. It is printed either
    // way.
    if (!logFile_.empty()) appendLogLine(logFile_, line);
    ++ended_;
    if (!line.succeeded) ++failed_;
    const ActionRecord* action = session_.actions().find(line.actionId);
    output_.print(lineRecord(line, action ? session_.title(*action) : std::string()));
    progress_.show(ended_, started_);
}

void LineRun::stop() {
    stopping_ = true;
    session_.engine().requestStop();
    const std::vector<engine::JobPtr> dropped = session_.queue().dropWaiting(
        [sink = sink_.get()](const engine::Job& job) { return job.window.get() == sink; });
    for (const engine::JobPtr& job : dropped) {
        if (job->line) {
            ActionLine& line = *job->line;
            line.running = 0;
            line.stepText = mainString(str::LineNotStarted);
            line.result = mainString(str::LineNotStarted);
            ++ended_;
            ++failed_;
            const ActionRecord* action = session_.actions().find(line.actionId);
            output_.print(lineRecord(line, action ? session_.title(*action) : std::string()));
        }
        // Every dropped job counts down, lookups included, so the loop ends once the running jobs
        // have ended.
        oneLess();
    }
}

void LineRun::oneLess() {
    // The `<=` test lets a count that is already at zero or below still leave the loop.
    if (--outstanding_ <= 0) QCoreApplication::exit(0);
}

int LineRun::wait() {
    // When nothing was enqueued, the loop is never entered and the result comes from the counts
    // alone.
    if (outstanding_ > 0) QCoreApplication::exec();
    return failed_ == 0 ? 0 : 1;
}

}  // namespace calimor::cli
