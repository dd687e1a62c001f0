#include "engine/qt_message_sink.h"

#include <QCoreApplication>

namespace calimor::engine {

void QtMessageSink::post(EngineMessage message) {
    // Posting under the lock: the receiver cannot be destroyed (detach() waits) between the
    // test and the post.
    std::lock_guard lock(mutex_);
    if (!receiver_) return;
    QCoreApplication::postEvent(receiver_, new EngineEvent(std::move(message)));
}

void QtMessageSink::detach() {
    std::lock_guard lock(mutex_);
    receiver_ = nullptr;
}

}  // namespace calimor::engine
