#include "engine/job_queue.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace calimor::engine {

void lowerCurrentThreadPriority() {
#if defined(__linux__)
    // On Linux the nice value is per thread.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    (void)::setpriority(PRIO_PROCESS, tid, 19);
#endif
}

JobQueue::JobQueue(Runner runner, Limits limits) : runner_(std::move(runner)), limits_(limits) {
    manager_ = std::thread([this] { manage(); });
}

JobQueue::~JobQueue() { shutdown(); }

JobPtr JobQueue::enqueue(const Job& job) { return add(job, false); }

JobPtr JobQueue::enqueueFirst(const Job& job) { return add(job, true); }

JobPtr JobQueue::add(const Job& job, bool first) {
    auto copy = std::make_shared<Job>(job);
    copy->done = 0;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return nullptr;
        if (first)
            waiting_.push_front(copy);
        else
            waiting_.push_back(copy);
        stats_.waiting = int(waiting_.size());
    }
    wake_.notify_one();
    return copy;
}

bool JobQueue::canStartLocked() const {
    return !stopping_ && !waiting_.empty() && stats_.runningRemoteChange < limits_.remoteChange &&
           stats_.runningRemoteChange + stats_.runningOther < limits_.total;
}

bool JobQueue::startHeadLocked() {
    JobPtr job = waiting_.front();
    const std::uint64_t id = nextWorker_;
    // Created under the lock: the worker needs the lock to end, so its thread object is in
    // running_ before it can look for it there.
    std::thread thread;
    try {
        thread = std::thread([this, id, job] { work(id, job); });
    } catch (const std::system_error&) {
        return false;  // no thread for now: the job stays first
    }
    ++nextWorker_;
    running_.emplace(id, std::move(thread));
    waiting_.pop_front();
    stats_.waiting = int(waiting_.size());
    if (isRemoteChangeJob(job->type))
        ++stats_.runningRemoteChange;
    else
        ++stats_.runningOther;
    ++stats_.started;
    stats_.peakRunning = std::max(stats_.peakRunning, stats_.runningRemoteChange + stats_.runningOther);
    stats_.peakRemoteChange = std::max(stats_.peakRemoteChange, stats_.runningRemoteChange);
    return true;
}

void JobQueue::manage() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] {
            return !ended_.empty() || canStartLocked() || (stopping_ && running_.empty());
        });
        if (!ended_.empty()) {
            std::vector<std::thread> ended;
            ended.swap(ended_);
            lock.unlock();
            for (auto& t : ended) t.join();
            lock.lock();
            continue;
        }
        while (canStartLocked())
            if (!startHeadLocked()) {
                // The system has no thread to give: try again when a worker ends, or soon
                // when none runs.
                if (running_.empty()) wake_.wait_for(lock, std::chrono::milliseconds(100));
                else wake_.wait(lock, [this] { return stopping_ || !ended_.empty(); });
                break;
            }
        if (stopping_ && running_.empty() && ended_.empty()) break;
    }
}

void JobQueue::work(std::uint64_t id, JobPtr job) {
    lowerCurrentThreadPriority();
    try {
        runner_(job);
    } catch (...) {
        // A job's work reports its failures itself; nothing escapes a worker.
    }
    // Nothing more is posted for this job: let go of the window's sink, so that a sink that
    // keeps the messages (and with them the job) does not keep itself alive.
    job->window.reset();
    job->done = 1;
    {
        std::lock_guard lock(mutex_);
        if (isRemoteChangeJob(job->type))
            --stats_.runningRemoteChange;
        else
            --stats_.runningOther;
        ++stats_.finished;
        auto it = running_.find(id);
        if (it != running_.end()) {
            ended_.push_back(std::move(it->second));
            running_.erase(it);
        }
    }
    wake_.notify_one();
    idle_.notify_all();
}

void JobQueue::waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return (waiting_.empty() || stopping_) && running_.empty(); });
}

std::vector<JobPtr> JobQueue::dropWaiting(const std::function<bool(const Job&)>& which) {
    std::vector<JobPtr> dropped;
    {
        std::lock_guard lock(mutex_);
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            if (which(**it)) {
                dropped.push_back(*it);
                it = waiting_.erase(it);
            } else {
                ++it;
            }
        }
        stats_.waiting = int(waiting_.size());
    }
    idle_.notify_all();
    return dropped;
}

void JobQueue::shutdown() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
        stats_.waiting = 0;
    }
    wake_.notify_one();
    idle_.notify_all();
    if (manager_.joinable()) manager_.join();
}

bool JobQueue::stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

JobQueue::Stats JobQueue::stats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

std::string JobQueue::runningWorkers() const {
    std::lock_guard lock(mutex_);
    std::string text;
    for (const auto& [id, thread] : running_) text += std::to_string(id) + ";";
    return text;
}

}  // namespace calimor::engine
