#pragma once

// The engine's messages as Qt events on the receiver's thread. The event's type is the
// message number (1124, 1126 ...), so a window handles them in event() by number; the event
// carries the message, and with it the line or the job, which stay valid while the message
// exists.

#include <QEvent>
#include <QObject>

#include <deque>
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

// Hands each message to one receiver on the receiver's thread, in the order posted. Workers
// add their messages to a locked list; one event is posted to the receiver when the list
// starts to fill, and on the receiver's thread the messages gathered by then are sent to it
// one by one as EngineEvents. Thousands of messages a second thus cost a few posted events,
// not one each.
//
// The receiver calls detach() before it is destroyed (workers may still hold the sink): later
// messages are dropped, and the gathered ones still reach the receiver while it exists.
class QtMessageSink : public MessageSink {
    struct Private {};

public:
    static std::shared_ptr<QtMessageSink> create(QObject* receiver);
    QtMessageSink(Private, QObject* receiver) : receiver_(receiver) {}

    void post(EngineMessage message) override;
    void detach();

private:
    class Relay;
    // On the receiver's thread: sends the messages gathered when the event was posted.
    void deliver(QObject* receiver);

    std::mutex mutex_;
    QObject* receiver_;
    std::deque<EngineMessage> gathered_;
    bool eventPosted_ = false;
};

}  // namespace calimor::engine
