#pragma once

// Questions to a computer that do not depend on each other are asked at the same time, so that
// a line or a job waits for the slowest answer rather than for their sum.

#include <atomic>
#include <cstddef>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace calimor::engine {

// Runs a piece of work on a thread of its own while the caller goes on, and waits for it at
// wait() or at the end of its scope. When no thread can be made the work runs at once.
class Alongside {
public:
    explicit Alongside(const std::function<void()>& work) {
        if (!work) return;
        try {
            thread_ = std::thread(work);
        } catch (const std::system_error&) {
            work();
        }
    }
    ~Alongside() { wait(); }
    Alongside(const Alongside&) = delete;
    Alongside& operator=(const Alongside&) = delete;

    void wait() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};

// Calls `work(i)` for each i below `count`, at most `width` at once (the calling thread among
// them), and returns when all are done.
inline void forEachAtOnce(std::size_t count, std::size_t width, const std::function<void(std::size_t)>& work) {
    std::atomic<std::size_t> next{0};
    auto drain = [&] {
        for (std::size_t i = next++; i < count; i = next++) work(i);
    };
    std::vector<std::thread> helpers;
    for (std::size_t h = 1; h < width && h < count; ++h) {
        try {
            helpers.emplace_back(drain);
        } catch (const std::system_error&) {
            break;  // fewer helpers: the others take their share
        }
    }
    drain();
    for (auto& t : helpers) t.join();
}

}  // namespace calimor::engine
