#include "engine/messages.h"

namespace calimor::engine {

void CollectingSink::post(EngineMessage message) {
    {
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
    }
    changed_.notify_all();
}

std::vector<EngineMessage> CollectingSink::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

void CollectingSink::waitUntil(const std::function<bool(const std::vector<EngineMessage>&)>& done) const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done(messages_); });
}

}  // namespace calimor::engine
