#include "network/worker_calls.h"

#include <mutex>

#include "engine/job_queue.h"
#include "engine/qt_message_sink.h"

namespace calimor {

namespace {
// The event of a reply that is ready; its line key is the call's number.
constexpr int kReplyReady = 1150;
}  // namespace

// Replies made on workers, waiting for the window's thread.
struct WorkerCalls::Replies {
    std::mutex mutex;
    std::map<int, Reply> ready;
};

WorkerCalls::WorkerCalls(engine::JobQueue& queue, QObject* parent)
    : QObject(parent),
      queue_(queue),
      sink_(engine::QtMessageSink::create(this)),
      replies_(std::make_shared<Replies>()) {}

WorkerCalls::~WorkerCalls() {
    sink_->detach();
}

bool WorkerCalls::call(Work work) {
    const int id = next_++;
    engine::Job job;
    job.work = [id, work = std::move(work), replies = replies_, sink = sink_](engine::Job&) {
        Reply reply = work();
        {
            std::lock_guard lock(replies->mutex);
            replies->ready[id] = std::move(reply);
        }
        engine::EngineMessage message;
        message.number = kReplyReady;
        message.lineKey = id;
        sink->post(std::move(message));
    };
    if (!queue_.enqueue(job)) return false;
    ++pending_;
    return true;
}

bool WorkerCalls::event(QEvent* event) {
    if (event->type() != QEvent::Type(kReplyReady)) return QObject::event(event);
    const int id = static_cast<engine::EngineEvent*>(event)->message().lineKey;
    Reply reply;
    {
        std::lock_guard lock(replies_->mutex);
        auto it = replies_->ready.find(id);
        if (it == replies_->ready.end()) return true;
        reply = std::move(it->second);
        replies_->ready.erase(it);
    }
    // The last reply runs once nothing is under way any more: a message box it shows, say,
    // no longer has the wait cursor of the window that asked.
    if (--pending_ == 0) emit idle();
    if (reply) reply();
    return true;
}

}  // namespace calimor
