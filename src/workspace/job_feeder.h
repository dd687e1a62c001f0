#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/job.h"

namespace calimor {

namespace engine {
class JobQueue;
}

// Hands jobs to the job queue from a thread of its own, in the order they were given. The
// queue holds its lock while it starts its workers; a window that queues thousands of jobs
// would wait for it at every one, so it gives them here and goes on painting.
class JobFeeder {
public:
    // `refused` is called on the feeder's thread with each job the queue refuses (it is
    // shutting down).
    JobFeeder(engine::JobQueue& queue, std::function<void(const engine::Job&)> refused);
    // Jobs not handed to the queue yet are dropped.
    ~JobFeeder();
    JobFeeder(const JobFeeder&) = delete;
    JobFeeder& operator=(const JobFeeder&) = delete;

    void feed(std::vector<engine::Job> jobs);
    // The jobs not handed to the queue yet, in order; none is handed after this returns (a
    // job being handed when it is called is in the queue when it returns).
    std::vector<engine::Job> takeBack();

private:
    void run();

    engine::JobQueue& queue_;
    const std::function<void(const engine::Job&)> refused_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<engine::Job> waiting_;
    bool handing_ = false;
    bool stopping_ = false;
    std::thread thread_;  // started with the first jobs
};

}  // namespace calimor
