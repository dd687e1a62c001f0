/*
 * Hands jobs given to feed() to the queue on a thread of their own, started with the first batch,
 * one at a time and in order. handing_ marks a job that has left waiting_ but is not yet queued,
 * so takeBack() waits for it. The destructor sets stopping_ and joins the thread.
 */
#include "workspace/job_feeder.h"

#include "engine/job_queue.h"

namespace calimor {

JobFeeder::JobFeeder(engine::JobQueue& queue, std::function<void(const engine::Job&)> refused)
    : queue_(queue), refused_(std::move(refused)) {}

JobFeeder::~JobFeeder() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void JobFeeder::feed(std::vector<engine::Job> jobs) {
    if (jobs.empty()) return;
    {
        std::lock_guard lock(mutex_);
        for (engine::Job& job : jobs) waiting_.push_back(std::move(job));
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    changed_.notify_all();
}

std::vector<engine::Job> JobFeeder::takeBack() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !handing_; });
    std::vector<engine::Job> taken;
    taken.reserve(waiting_.size());
    for (engine::Job& job : waiting_) taken.push_back(std::move(job));
    waiting_.clear();
    return taken;
}

void JobFeeder::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Stopping is checked first, so the destructor's notify ends the loop even with jobs still
        // waiting; those jobs are dropped.
        changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (stopping_) return;
        engine::Job job = std::move(waiting_.front());
        waiting_.pop_front();
        handing_ = true;
        // The lock is released around enqueue(), so feed() and takeBack() are not held up while
        // the queue starts its workers; handing_ keeps takeBack() waiting until this job is
        // settled.
        lock.unlock();
        const bool queued = queue_.enqueue(job) != nullptr;
        if (!queued && refused_) refused_(job);
        lock.lock();
        handing_ = false;
        changed_.notify_all();
    }
}

}  // namespace calimor
