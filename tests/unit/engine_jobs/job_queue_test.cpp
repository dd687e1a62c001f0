// The job queue: its limits, its order, starting as soon as a slot frees, and shutdown.
// Jobs here do their own work (Job::work) and hold until a gate opens, so what runs at the
// same time is known without any timing.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/job_queue.h"
#include "engine/messages.h"

using namespace calimor::engine;

namespace {

// Counts the jobs inside their work and holds them until opened.
class Gate {
public:
    void enter(int tag) {
        std::unique_lock lock(mutex_);
        ++inside_;
        peak_ = std::max(peak_, inside_);
        order_.push_back(tag);
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        --inside_;
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits (at most a minute, so a broken queue fails instead of hanging) until `count`
    // jobs are inside.
    bool waitInside(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(1), [&] { return inside_ >= count; });
    }
    int peak() {
        std::lock_guard lock(mutex_);
        return peak_;
    }
    std::vector<int> order() {
        std::lock_guard lock(mutex_);
        return order_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int inside_ = 0, peak_ = 0;
    bool open_ = false;
    std::vector<int> order_;
};

Job gatedJob(int type, Gate& gate, int tag) {
    Job job;
    job.type = type;
    job.work = [&gate, tag](Job&) { gate.enter(tag); };
    return job;
}

void runNothing(const JobPtr& job) {
    if (job->work) job->work(*job);
}

}  // namespace

TEST(JobQueueTest, SixtyApplyJobsRunFortyAtOnceAndAllEnd) {
    Gate gate;
    JobQueue queue(runNothing);
    std::vector<JobPtr> jobs;
    for (int i = 0; i < 60; ++i) jobs.push_back(queue.enqueue(gatedJob(JobApplyLine, gate, i)));
    ASSERT_TRUE(gate.waitInside(40));
    auto held = queue.stats();
    EXPECT_EQ(held.runningRemoteChange, 40);
    EXPECT_EQ(held.waiting, 20);
    EXPECT_EQ(gate.peak(), 40);
    gate.open();
    queue.waitIdle();
    const auto done = queue.stats();
    EXPECT_EQ(done.finished, 60u);
    EXPECT_EQ(done.peakRemoteChange, 40);
    EXPECT_EQ(gate.peak(), 40);
    for (const auto& job : jobs) EXPECT_EQ(job->done.load(), 1);
}

TEST(JobQueueTest, CheckJobsShareTheLimitOfFortyAndAllJobsTheLimitOfFifty) {
    struct Case {
        const char* name;
        int others;   // jobs of type 9 enqueued first
        int remote;   // then jobs of types 6 and 12
        int expectOthers, expectRemote, expectWaiting;
    };
    const Case cases[] = {
        {"remote only", 0, 45, 0, 40, 5},
        {"fifteen others first", 15, 45, 15, 35, 10},
        {"others alone stop at fifty", 55, 0, 50, 0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Gate gate;
        JobQueue queue(runNothing);
        for (int i = 0; i < c.others; ++i) queue.enqueue(gatedJob(JobLoggedUsers, gate, i));
        for (int i = 0; i < c.remote; ++i)
            queue.enqueue(gatedJob(i % 2 ? JobCheckActions : JobApplyLine, gate, 100 + i));
        ASSERT_TRUE(gate.waitInside(c.expectOthers + c.expectRemote));
        const auto s = queue.stats();
        EXPECT_EQ(s.runningOther, c.expectOthers);
        EXPECT_EQ(s.runningRemoteChange, c.expectRemote);
        EXPECT_EQ(s.waiting, c.expectWaiting);
        gate.open();
        queue.waitIdle();
        EXPECT_EQ(queue.stats().finished, std::uint64_t(c.others + c.remote));
        EXPECT_LE(queue.stats().peakRunning, 50);
        EXPECT_LE(queue.stats().peakRemoteChange, 40);
    }
}

TEST(JobQueueTest, TheFirstWaitingJobGoesFirstWhateverItsType) {
    // With 40 remote jobs running, a waiting remote job at the head holds back the jobs of
    // other types behind it: the order of starting is the order of the queue.
    Gate gate;
    JobQueue queue(runNothing);
    for (int i = 0; i < 41; ++i) queue.enqueue(gatedJob(JobApplyLine, gate, i));
    queue.enqueue(gatedJob(JobListActions, gate, 1000));
    ASSERT_TRUE(gate.waitInside(40));
    const auto s = queue.stats();
    EXPECT_EQ(s.runningRemoteChange, 40);
    EXPECT_EQ(s.runningOther, 0);
    EXPECT_EQ(s.waiting, 2);
    gate.open();
    queue.waitIdle();
    EXPECT_EQ(gate.order().size(), 42u);
}

TEST(JobQueueTest, EnqueueFirstGoesBeforeTheWaitingJobs) {
    Gate first, rest;
    JobQueue queue(runNothing, JobQueue::Limits{1, 1});
    queue.enqueue(gatedJob(JobApplyLine, first, 0));
    ASSERT_TRUE(first.waitInside(1));
    for (int tag : {1, 2, 3}) queue.enqueue(gatedJob(JobApplyLine, rest, tag));
    queue.enqueueFirst(gatedJob(JobLoggedUsers, rest, 9));
    queue.enqueueFirst(gatedJob(JobListActions, rest, 8));
    rest.open();
    first.open();
    queue.waitIdle();
    EXPECT_EQ(rest.order(), (std::vector<int>{8, 9, 1, 2, 3}));
    EXPECT_EQ(queue.stats().peakRunning, 1);
}

TEST(JobQueueTest, AJobStartsWhenASlotFreesWithoutAnyTick) {
    // One slot: each job starts only when the one before has ended, and none is left behind.
    JobQueue queue(runNothing, JobQueue::Limits{1, 1});
    std::mutex m;
    std::vector<int> order;
    for (int i = 0; i < 200; ++i) {
        Job job;
        job.type = i % 3 ? JobApplyLine : JobListActions;
        job.work = [&, i](Job&) {
            std::lock_guard lock(m);
            order.push_back(i);
        };
        queue.enqueue(job);
    }
    queue.waitIdle();
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(order[std::size_t(i)], i);
    EXPECT_EQ(queue.stats().peakRunning, 1);
    EXPECT_EQ(queue.runningWorkers(), "");
}

TEST(JobQueueTest, TheRunningWorkersAreListedByNumber) {
    Gate gate;
    JobQueue queue(runNothing);
    for (int i = 0; i < 3; ++i) queue.enqueue(gatedJob(JobApplyLine, gate, i));
    ASSERT_TRUE(gate.waitInside(3));
    EXPECT_EQ(queue.runningWorkers(), "1;2;3;");
    gate.open();
    queue.waitIdle();
    EXPECT_EQ(queue.runningWorkers(), "");
}

TEST(JobQueueTest, ShutdownDropsWaitingJobsAndWaitsForRunningOnes) {
    Gate gate;
    bool lateRan = false;
    auto queue = std::make_unique<JobQueue>(runNothing, JobQueue::Limits{1, 1});
    JobPtr running = queue->enqueue(gatedJob(JobApplyLine, gate, 0));
    Job late;
    late.type = JobApplyLine;
    late.work = [&](Job&) { lateRan = true; };
    JobPtr waiting = queue->enqueue(late);
    ASSERT_TRUE(gate.waitInside(1));
    std::thread stopper([&] { queue->shutdown(); });
    while (!queue->stopping()) std::this_thread::yield();
    gate.open();
    stopper.join();
    EXPECT_EQ(running->done.load(), 1);
    EXPECT_FALSE(lateRan);
    EXPECT_EQ(waiting->done.load(), 0);
    EXPECT_EQ(queue->enqueue(late), nullptr) << "a stopped queue takes no job";
    queue.reset();  // the destructor after shutdown does nothing more
}

TEST(JobQueueTest, AJobThatThrowsStillEndsAndFreesItsSlot) {
    JobQueue queue(runNothing, JobQueue::Limits{1, 1});
    Job bad;
    bad.type = JobApplyLine;
    bad.work = [](Job&) { throw std::runtime_error("broken work"); };
    JobPtr first = queue.enqueue(bad);
    bool ran = false;
    Job good;
    good.type = JobApplyLine;
    good.work = [&](Job&) { ran = true; };
    queue.enqueue(good);
    queue.waitIdle();
    EXPECT_EQ(first->done.load(), 1);
    EXPECT_TRUE(ran);
}

TEST(JobQueueTest, TheQueueRunsACopyOfTheJob) {
    JobQueue queue(runNothing);
    Job job;
    job.type = JobLoggedUsers;
    job.computer = "PC1";
    job.work = [](Job& j) { j.users = "changed"; };
    JobPtr copy = queue.enqueue(job);
    queue.waitIdle();
    EXPECT_EQ(copy->users, "changed");
    EXPECT_EQ(copy->computer, "PC1");
    EXPECT_EQ(job.users, "") << "the caller's job is not touched";
}

TEST(JobQueueTest, AFinishedJobLetsGoOfItsSink) {
    // A sink that keeps its messages keeps the jobs they carry; the jobs must not keep it.
    auto collecting = std::make_shared<CollectingSink>();
    std::weak_ptr<CollectingSink> weak = collecting;
    JobQueue queue([](const JobPtr& job) {
        EngineMessage m;
        m.number = msg::ActionsListed;
        m.job = job;
        job->window->post(std::move(m));
    });
    Job job;
    job.type = JobListActions;
    job.window = collecting;
    JobPtr queued = queue.enqueue(job);
    job.window.reset();
    queue.waitIdle();
    EXPECT_EQ(collecting->messages().size(), 1u);
    EXPECT_EQ(queued->window, nullptr);
    collecting.reset();
    EXPECT_TRUE(weak.expired());
}

TEST(JobQueueTest, WorkersRunAtTheLowestPriority) {
    JobQueue queue(runNothing);
    std::atomic<int> niceness{-100};
    Job job;
    job.type = JobApplyLine;
    job.work = [&](Job&) {
        errno = 0;
        niceness = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    };
    queue.enqueue(job);
    queue.waitIdle();
    EXPECT_EQ(niceness.load(), 19);
}
