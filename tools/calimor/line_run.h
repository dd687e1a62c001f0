#pragma once

#include <QObject>
#include <memory>
#include <string>

#include "actions/action_line.h"
#include "interruption.h"
#include "output.h"

namespace calimor::engine {
class QtMessageSink;
}

namespace calimor::cli {

class Session;

// Runs application lines as the application window does: each line one apply job of the
// queue; the logged-on users of a computer looked up first (a job of their own) when a line
// asks for them; every line that ends goes to the day's change log and to the output.
class LineRun : public QObject {
public:
    LineRun(Session& session, const Output& output);
    ~LineRun() override;

    LineList& lines() { return lines_; }
    // Looks up the logged-on users of `computer` that `from`'s user kinds keep; one line per
    // user starts once they are known.
    void lookUpUsers(const ActionLine& from, const std::string& computer);
    // Starts every pending line.
    void startPending();
    // Runs until every line has ended: 0 when all succeeded, 1 when one failed.
    int wait();

protected:
    bool event(QEvent* event) override;

private:
    void lineEnded(const ActionLine& line);
    // Interrupted: the waiting jobs are taken back unrun, the running lines stop early.
    void stop();
    void oneLess();

    Session& session_;
    const Output& output_;
    std::string logFile_;
    std::shared_ptr<engine::QtMessageSink> sink_;
    LineList lines_;
    Progress progress_;
    bool stopping_ = false;
    int outstanding_ = 0;  // jobs handed to the queue and not ended
    int started_ = 0;
    int ended_ = 0;
    int failed_ = 0;
    Interruption interruption_{[this] { stop(); }};
};

// The record printed for an application line that ended.
Record lineRecord(const ActionLine& line, const std::string& title);

}  // namespace calimor::cli
