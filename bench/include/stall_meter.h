#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace calimor::bench {

// The GUI thread's heartbeat: a 5 ms timer on that thread; the longest gap between two of its
// turns, less the interval, is the longest stall. On a loaded machine much of a stall is time
// the thread waited for a processor: the processor time the thread used between two turns
// (its own work) is kept beside it.
class StallMeter {
public:
    static constexpr int kInterval = 5;

    StallMeter() {
        timer_.setInterval(kInterval);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = beat_.elapsed();
            const qint64 cpu = threadCpuUs();
            longest_ = std::max(longest_, now - last_ - kInterval);
            longestCpuUs_ = std::max(longestCpuUs_, cpu - lastCpuUs_);
            last_ = now;
            lastCpuUs_ = cpu;
        });
    }
    // Starts again from nothing.
    void start() {
        longest_ = longestCpuUs_ = 0;
        beat_.start();
        last_ = 0;
        lastCpuUs_ = threadCpuUs();
        timer_.start();
    }
    void stop() { timer_.stop(); }
    qint64 longestMs() const { return longest_; }
    double longestCpuMs() const { return longestCpuUs_ / 1000.0; }
    // "longest stall of the GUI thread: ... ms (most processor time it used between two turns: ... ms)"
    void print(const char* prefix = "") const {
        std::printf("%slongest stall of the GUI thread: %lld ms (most processor time it used between two turns: "
                    "%.1f ms)\n",
                    prefix, static_cast<long long>(longest_), longestCpuMs());
    }

private:
    static qint64 threadCpuUs() {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    }

    QElapsedTimer beat_;
    QTimer timer_;
    qint64 last_ = 0, longest_ = 0;
    qint64 lastCpuUs_ = 0, longestCpuUs_ = 0;
};

}  // namespace calimor::bench
