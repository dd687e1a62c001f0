#include "engine/qt_message_sink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

namespace calimor::engine {
namespace {

// The time one event spends handing messages to the receiver, once it has handed the first
// kLeastPerEvent.
constexpr qint64 kDeliveryBudgetMs = 4;
constexpr std::size_t kLeastPerEvent = 64;

QEvent::Type gatheredEventType() {
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// Posted to the receiver when messages are gathered; names its sink, since a receiver may have
// more than one.
class GatheredEvent : public QEvent {
public:
    explicit GatheredEvent(const void* sink) : QEvent(gatheredEventType()), sink_(sink) {}
    const void* sink() const { return sink_; }

private:
    const void* sink_;
};

}  // namespace

// Watches the receiver for the sink's event and turns it into the gathered messages. It is
// the receiver's child, so it goes with the receiver, and with it the events not delivered.
class QtMessageSink::Relay : public QObject {
public:
    Relay(QObject* receiver, const std::shared_ptr<QtMessageSink>& sink)
        : QObject(receiver), sink_(sink), which_(sink.get()) {
        receiver->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != gatheredEventType() || watched != parent() ||
            static_cast<GatheredEvent*>(event)->sink() != which_)
            return false;
        if (const std::shared_ptr<QtMessageSink> sink = sink_.lock()) sink->deliver(watched);
        return true;
    }

private:
    std::weak_ptr<QtMessageSink> sink_;
    const void* which_;
};

std::shared_ptr<QtMessageSink> QtMessageSink::create(QObject* receiver) {
    auto sink = std::make_shared<QtMessageSink>(Private{}, receiver);
    if (receiver) new Relay(receiver, sink);
    return sink;
}

void QtMessageSink::post(EngineMessage message) {
    // Posting under the lock: the receiver cannot be destroyed (detach() waits) between the
    // test and the post.
    std::lock_guard lock(mutex_);
    if (!receiver_) return;
    gathered_.push_back(std::move(message));
    if (eventPosted_) return;
    eventPosted_ = true;
    QCoreApplication::postEvent(receiver_, new GatheredEvent(this));
}

void QtMessageSink::deliver(QObject* receiver) {
    // The messages there now, for a few milliseconds (and at least a few dozen): later ones,
    // and those left when the time is used, come with the next event, so that a flood of
    // messages never keeps the receiver's thread from painting.
    QElapsedTimer used;
    used.start();
    std::size_t count;
    {
        std::lock_guard lock(mutex_);
        eventPosted_ = false;
        count = gathered_.size();
    }
    // One at a time from the front: a receiver that runs a nested event loop while it handles
    // a message lets the next event deliver the following ones, still in order.
    const QPointer<QObject> alive(receiver);
    std::size_t delivered = 0;
    for (; count > 0 && alive; --count) {
        EngineMessage message;
        {
            std::lock_guard lock(mutex_);
            if (gathered_.empty()) return;
            if (++delivered > kLeastPerEvent && used.elapsed() >= kDeliveryBudgetMs) {
                if (!eventPosted_) {
                    eventPosted_ = true;
                    QCoreApplication::postEvent(receiver, new GatheredEvent(this));
                }
                return;
            }
            message = std::move(gathered_.front());
            gathered_.pop_front();
        }
        EngineEvent event(std::move(message));
        QCoreApplication::sendEvent(receiver, &event);
    }
}

void QtMessageSink::detach() {
    std::lock_guard lock(mutex_);
    receiver_ = nullptr;
}

}  // namespace calimor::engine
