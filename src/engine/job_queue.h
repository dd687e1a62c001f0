#pragma once

// The program's one job queue. Jobs wait in order; a job starts as soon as the limits allow
// it: at most 40 running jobs of the types that reach the registry of computers (6 and 12)
// and at most 50 running jobs in all. The first waiting job is always the next to start, and
// it starts only while both counts are below their limits, whatever its type, so the order
// of the queue is the order of starting.
//
// Each running job has its own worker thread at the lowest priority. A manager thread starts
// workers when a job arrives or a worker ends (no polling), and joins every worker that has
// ended. shutdown() (or the destructor) drops the jobs still waiting, lets the running ones
// end and joins every thread.
//
// Plain C++: the work itself is the runner's, which the queue calls on the worker thread.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <deque>
#include <vector>

#include "engine/job.h"

namespace calimor::engine {

class JobQueue {
public:
    using Runner = std::function<void(const JobPtr&)>;

    struct Limits {
        int remoteChange = 40;  // running jobs of types 6 and 12
        int total = 50;         // running jobs of every type
    };

    struct Stats {
        int waiting = 0;
        int runningRemoteChange = 0;
        int runningOther = 0;
        int peakRunning = 0;
        int peakRemoteChange = 0;
        std::uint64_t started = 0;
        std::uint64_t finished = 0;
    };

    explicit JobQueue(Runner runner) : JobQueue(std::move(runner), Limits{}) {}
    JobQueue(Runner runner, Limits limits);
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // A copy of the job goes to the end (enqueue) or the head (enqueueFirst) of the queue.
    // The result is the queue's copy, which the worker and the messages share; null once the
    // queue is shut down (the job is not run).
    JobPtr enqueue(const Job& job);
    JobPtr enqueueFirst(const Job& job);

    // Takes the waiting jobs that `which` chooses out of the queue, unrun, and gives them back
    // in queue order (running jobs are not touched).
    std::vector<JobPtr> dropWaiting(const std::function<bool(const Job&)>& which);

    // Waits until no job waits and none runs.
    void waitIdle();
    // Drops the waiting jobs, waits for the running ones and joins every thread. Idempotent.
    void shutdown();

    // True once shutdown() has begun.
    bool stopping() const;
    Stats stats() const;
    // The running workers, as the decimal number of each followed by ";".
    std::string runningWorkers() const;

private:
    JobPtr add(const Job& job, bool first);
    bool canStartLocked() const;
    // False when no thread could be made (the job goes back to the head).
    bool startHeadLocked();
    void manage();
    void work(std::uint64_t id, JobPtr job);

    Runner runner_;
    const Limits limits_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;  // the manager: a job arrived, a worker ended, stop
    std::condition_variable idle_;  // waitIdle
    std::deque<JobPtr> waiting_;
    std::map<std::uint64_t, std::thread> running_;
    std::vector<std::thread> ended_;  // workers that have ended, to be joined
    std::uint64_t nextWorker_ = 1;
    Stats stats_;
    bool stopping_ = false;
    std::thread manager_;
};

// Lowers the calling thread to the lowest scheduling priority the system grants (best
// effort).
void lowerCurrentThreadPriority();

}  // namespace calimor::engine
