#pragma once

// What the engine's workers tell the windows. A worker never calls a window: it posts
// numbered messages to a MessageSink, and the sink hands them to the window's thread (a Qt
// event, see qt_message_sink.h) or, in tests and tools, collects them.
//
// A message about a line carries the line (shared), and one about a job carries the job, so
// both stay valid until the window has handled the message, even when the window has removed
// the line from its list meanwhile.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/job.h"

namespace calimor::engine {

// Message numbers.
namespace msg {
inline constexpr int OldValueKnown = 1124;   // the line's old value is set
inline constexpr int StepDone = 1126;        // a step succeeded: progress and step text set
inline constexpr int LineFailed = 1127;      // the line ended in failure
inline constexpr int LineSucceeded = 1128;   // the line ended in success
inline constexpr int JobReady = 1132;        // job 9: logged users resolved; job 12: one entry ready
inline constexpr int AllActionsListed = 1133;  // job 10
inline constexpr int ActionsListed = 1134;     // job 11
inline constexpr int CheckFinished = 1135;     // job 12 has finished
}  // namespace msg

// The fields the apply worker writes in its line, as they were when a message was posted.
// While the line runs the worker goes on writing the line itself; a window shows what the
// message carries.
struct LineSnapshot {
    int progress = -1;
    int succeeded = 0;
    int running = 0;
    std::string stepText;
    std::string oldValue;
    std::string result;
};

struct EngineMessage {
    int number = 0;
    // Line messages (1124 to 1128): the line's number and the line itself.
    int lineKey = 0;
    std::shared_ptr<ActionLine> line;
    LineSnapshot snapshot;
    // Job messages (1132 to 1135): the job.
    JobPtr job;
    // 1132 of a check job: the entry's index (from 0) and a copy of the entry.
    int entryIndex = -1;
    CheckEntry entry;
};

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Called on worker threads; must not block for long.
    virtual void post(EngineMessage message) = 0;
};

// A sink that keeps every message in order, for tests and tools.
class CollectingSink : public MessageSink {
public:
    void post(EngineMessage message) override;
    std::vector<EngineMessage> messages() const;
    // Waits until `done` holds for the messages received so far.
    void waitUntil(const std::function<bool(const std::vector<EngineMessage>&)>& done) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<EngineMessage> messages_;
};

}  // namespace calimor::engine
