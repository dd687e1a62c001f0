#include "workspace/job_replies.h"

#include "engine/job_queue.h"
#include "engine/qt_message_sink.h"

namespace calimor {

JobReplies::JobReplies(engine::JobQueue& queue, QObject* parent)
    : QObject(parent), queue_(queue), sink_(engine::QtMessageSink::create(this)) {}

JobReplies::~JobReplies() { sink_->detach(); }

engine::JobPtr JobReplies::send(engine::Job job, int lastMessage, Handler handler) {
    job.window = sink_;
    // A window's own listings go ahead of the lines waiting in the queue, so that a long
    // application never holds back what the user is looking at.
    engine::JobPtr queued = queue_.enqueueFirst(job);
    if (queued) handlers_[queued.get()] = Pending{lastMessage, std::move(handler)};
    return queued;
}

bool JobReplies::event(QEvent* event) {
    auto* reply = dynamic_cast<engine::EngineEvent*>(event);
    if (!reply) return QObject::event(event);
    const engine::EngineMessage& message = reply->message();
    auto it = handlers_.find(message.job.get());
    if (it == handlers_.end()) return true;
    Handler handler = it->second.handler;
    if (message.number == it->second.lastMessage) handlers_.erase(it);
    handler(message);
    return true;
}

}  // namespace calimor
