#pragma once

// The engine's messages as queued Qt events. The event's type is the message number (1124,
// 1126 ...), so a window handles them in event() by number; the event carries the message,
// and with it the line or the job, which stay valid while the event exists.

#include <QEvent>
#include <QObject>

#include <memory>
#include <mutex>

#include "engine/messages.h"

namespace calimor::engine {

class EngineEvent : public QEvent {
public:
    explicit EngineEvent(EngineMessage message)
        : QEvent(QEvent::Type(message.number)), message_(std::move(message)) {}
    const EngineMessage& message() const { return message_; }

private:
    EngineMessage message_;
};

// Posts each message to one receiver with QCoreApplication::postEvent. The receiver calls
// detach() before it is destroyed (workers may still hold the sink): later messages are
// dropped, and pending ones go with the receiver.
class QtMessageSink : public MessageSink {
public:
    static std::shared_ptr<QtMessageSink> create(QObject* receiver) {
        return std::make_shared<QtMessageSink>(receiver);
    }
    explicit QtMessageSink(QObject* receiver) : receiver_(receiver) {}

    void post(EngineMessage message) override;
    void detach();

private:
    std::mutex mutex_;
    QObject* receiver_;
};

}  // namespace calimor::engine
