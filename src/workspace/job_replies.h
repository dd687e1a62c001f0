#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>

#include "engine/job.h"

namespace calimor::engine {
class JobQueue;
class QtMessageSink;
struct EngineMessage;
}  // namespace calimor::engine

namespace calimor {

// Sends jobs through the queue on behalf of a window and hands each message about a job back
// to the handler given with it, on the window's thread. A job's handler is forgotten after
// its last message (`lastMessage`).
class JobReplies : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const engine::EngineMessage&)>;

    JobReplies(engine::JobQueue& queue, QObject* parent = nullptr);
    ~JobReplies() override;

    // Queues `job` at the head of the queue (its messages come here) and returns the queue's
    // copy; null when the queue is stopping.
    engine::JobPtr send(engine::Job job, int lastMessage, Handler handler);
    int waiting() const { return static_cast<int>(handlers_.size()); }

protected:
    bool event(QEvent* event) override;

private:
    struct Pending {
        int lastMessage;
        Handler handler;
    };
    engine::JobQueue& queue_;
    std::shared_ptr<engine::QtMessageSink> sink_;
    std::map<const engine::Job*, Pending> handlers_;
};

}  // namespace calimor
