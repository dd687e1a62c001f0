// bench_apply [latency-ms]
//
// One built-in action applied machine-wide to 1,000 lab computers, then to every logged-on
// user of 200 lab computers (their users resolved by logged-users jobs first), through the
// program's job queue. Then the same work with a dispatcher that starts at most one job per
// 30 ms tick. Prints, for each dispatcher and for each part of the work and the whole, lines
// per second, the median and 99th-percentile time of a line, the peak of running jobs, and the
// connections made to computers and calls on their registry keys per line (for the logged
// users, those of the lines after the logged-users jobs); its last line is the ratio of the
// tick dispatcher's time to ours.
//
// Every lab computer answers after `latency-ms` (default 20) on each connection.

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "actions/action_line.h"
#include "actions/action_list.h"
#include "catalog/catalog_exports.h"
#include "engine/engine.h"
#include "engine/job_queue.h"
#include "platform/lab/lab.h"
#include "platform/lab/lab_platform.h"
#include "platform/win32_types.h"

using namespace calimor;
using namespace calimor::engine;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kMachineComputers = 1000;
constexpr int kUserComputers = 200;
constexpr int kUsersPerComputer = 3;

// Times of lines and peak of running jobs, whatever the dispatcher.
struct Measure {
    std::mutex mutex;
    std::vector<double> lineMs;
    int running = 0;
    int peak = 0;

    void begin() {
        std::lock_guard lock(mutex);
        peak = std::max(peak, ++running);
    }
    void end(double ms, bool line) {
        std::lock_guard lock(mutex);
        --running;
        if (line) lineMs.push_back(ms);
    }
};

// The dispatcher of the old design: every 30 ms it starts the first waiting job when the
// limits allow, one per tick; the workers are joined at the end.
class TickDispatcher {
public:
    explicit TickDispatcher(std::function<void(const JobPtr&)> runner) : runner_(std::move(runner)) {
        dispatcher_ = std::thread([this] { loop(); });
    }
    ~TickDispatcher() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        dispatcher_.join();
        for (auto& t : workers_) t.join();
    }
    JobPtr enqueue(const Job& job) {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::make_shared<Job>(job));
        ++outstanding_;
        return waiting_.back();
    }
    void waitIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return outstanding_ == 0; });
    }

private:
    void loop() {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stop_) return;
                if (remote_ < 40 && remote_ + other_ < 50 && !waiting_.empty()) {
                    JobPtr job = waiting_.front();
                    waiting_.erase(waiting_.begin());
                    (isRemoteChangeJob(job->type) ? remote_ : other_)++;
                    workers_.emplace_back([this, job] {
                        lowerCurrentThreadPriority();
                        runner_(job);
                        std::lock_guard l(mutex_);
                        (isRemoteChangeJob(job->type) ? remote_ : other_)--;
                        if (--outstanding_ == 0) idle_.notify_all();
                    });
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    }

    std::function<void(const JobPtr&)> runner_;
    std::mutex mutex_;
    std::condition_variable idle_;
    std::vector<JobPtr> waiting_;
    std::vector<std::thread> workers_;
    int remote_ = 0, other_ = 0, outstanding_ = 0;
    bool stop_ = false;
    std::thread dispatcher_;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

struct Work {
    const ActionRecord* machineAction;
    const ActionRecord* userAction;
    std::vector<std::string> machineComputers;
    std::vector<std::string> userComputers;
};

struct PhaseResult {
    double seconds = 0;
    std::size_t lines = 0;
    std::size_t succeeded = 0;
    double medianMs = 0, p99Ms = 0;
    int peak = 0;
    platform::lab::Lab::Traffic traffic;  // of the lines
};

platform::lab::Lab::Traffic operator-(const platform::lab::Lab::Traffic& a, const platform::lab::Lab::Traffic& b) {
    return {a.connections - b.connections, a.keyCalls - b.keyCalls};
}

struct RunResult {
    PhaseResult machineWide;  // one line per computer, for all users
    PhaseResult loggedUsers;  // the logged users of each computer (jobs of type 9), then one line per user
    PhaseResult total;
};

// Runs the whole work with a queue-like dispatcher (enqueue, waitIdle).
template <class Dispatcher>
RunResult run(const Engine& engine, const platform::lab::Lab& lab, const Work& work, const char* wanted) {
    Measure machineMeasure, userMeasure;
    std::atomic<Measure*> measure{&machineMeasure};
    auto runner = [&](const JobPtr& job) {
        Measure* m = measure.load();
        m->begin();
        const auto start = Clock::now();
        engine.runJob(job);
        m->end(std::chrono::duration<double, std::milli>(Clock::now() - start).count(), job->type == JobApplyLine);
    };
    Dispatcher queue(runner);
    LineList lines;
    auto applyAll = [&](int actionId, const std::vector<std::pair<std::string, std::string>>& targets) {
        for (const auto& [computer, user] : targets) {
            auto& l = lines.append(actionId, 0, 0, computer, user, "", "", wanted, "", 1, 0);
            l.running = 1;
            Job job;
            job.type = JobApplyLine;
            job.lineKey = l.number;
            job.line = lines.findShared(l.number);
            queue.enqueue(job);
        }
    };
    auto finish = [&](PhaseResult& r, Measure& m, Clock::time_point start) {
        r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        for (const auto& l : lines) {
            ++r.lines;
            if (l->succeeded) ++r.succeeded;
        }
        r.medianMs = percentile(m.lineMs, 0.5);
        r.p99Ms = percentile(m.lineMs, 0.99);
        r.peak = m.peak;
    };
    RunResult r;

    const auto machineStart = Clock::now();
    auto traffic = lab.traffic();
    std::vector<std::pair<std::string, std::string>> machineTargets;
    for (const auto& c : work.machineComputers) machineTargets.emplace_back(c, "203");
    applyAll(work.machineAction->id, machineTargets);
    queue.waitIdle();
    finish(r.machineWide, machineMeasure, machineStart);
    r.machineWide.traffic = lab.traffic() - traffic;
    lines.clear();

    measure = &userMeasure;
    const auto userStart = Clock::now();
    std::vector<JobPtr> userJobs;
    for (const auto& c : work.userComputers) {
        Job job;
        job.type = JobLoggedUsers;
        job.computer = c;
        job.users = "164,230,231,232";
        userJobs.push_back(queue.enqueue(job));
    }
    queue.waitIdle();
    std::vector<std::pair<std::string, std::string>> userTargets;
    for (const auto& job : userJobs) {
        const std::string& users = job->users;
        std::size_t s = 0;
        for (;;) {
            const auto e = users.find(',', s);
            userTargets.emplace_back(job->computer, users.substr(s, e == std::string::npos ? e : e - s));
            if (e == std::string::npos) break;
            s = e + 1;
        }
    }
    traffic = lab.traffic();
    applyAll(work.userAction->id, userTargets);
    queue.waitIdle();
    finish(r.loggedUsers, userMeasure, userStart);
    r.loggedUsers.traffic = lab.traffic() - traffic;

    r.total.seconds = r.machineWide.seconds + r.loggedUsers.seconds;
    r.total.lines = r.machineWide.lines + r.loggedUsers.lines;
    r.total.succeeded = r.machineWide.succeeded + r.loggedUsers.succeeded;
    std::vector<double> all = machineMeasure.lineMs;
    all.insert(all.end(), userMeasure.lineMs.begin(), userMeasure.lineMs.end());
    r.total.medianMs = percentile(all, 0.5);
    r.total.p99Ms = percentile(all, 0.99);
    r.total.peak = std::max(machineMeasure.peak, userMeasure.peak);
    r.total.traffic = {r.machineWide.traffic.connections + r.loggedUsers.traffic.connections,
                       r.machineWide.traffic.keyCalls + r.loggedUsers.traffic.keyCalls};
    return r;
}

// The job queue with the runner signature TickDispatcher has.
struct QueueDispatcher {
    explicit QueueDispatcher(std::function<void(const JobPtr&)> runner) : queue(std::move(runner)) {}
    JobPtr enqueue(const Job& job) { return queue.enqueue(job); }
    void waitIdle() { queue.waitIdle(); }
    JobQueue queue;
};

void print(const char* name, const char* part, const PhaseResult& r) {
    const double lines = r.lines ? double(r.lines) : 1.0;
    std::printf("%s, %s: %zu lines (%zu succeeded) in %.2f s, %.1f lines/s, line median %.1f ms, p99 %.1f ms, "
                "peak running jobs %d, per line %.2f connections and %.2f key calls\n",
                name, part, r.lines, r.succeeded, r.seconds, double(r.lines) / r.seconds, r.medianMs, r.p99Ms,
                r.peak, double(r.traffic.connections) / lines, double(r.traffic.keyCalls) / lines);
}

void print(const char* name, const RunResult& r) {
    print(name, "machine-wide", r.machineWide);
    print(name, "logged users", r.loggedUsers);
    print(name, "all", r.total);
}

}  // namespace

int main(int argc, char** argv) {
    const int latency = argc > 1 ? std::atoi(argv[1]) : 20;
    char pattern[] = "/tmp/calimor-bench-apply-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::string folder = pattern;
    std::string error;

    // The catalog's built-in actions.
    void* library = ::dlopen(CATALOG_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    auto fill = library ? reinterpret_cast<DCalmainFunction>(::dlsym(library, kCatalogEntrySymbol)) : nullptr;
    if (!fill) {
        std::fprintf(stderr, "cannot load the catalog library\n");
        return 1;
    }
    CListeOption actions;
    fill(folder.c_str(), &actions, 0);
    Work work{};
    for (const auto& a : actions) {
        const bool xp = a.osText.find("Windows XP") != std::string::npos || a.osText.find("All versions") != std::string::npos;
        if (!xp || a.type != EnableDisable) continue;
        if (!work.machineAction && a.scope == AllUsers && a.keyPath.rfind("HKEY_LOCAL_MACHINE", 0) == 0)
            work.machineAction = &a;
        if (!work.userAction && a.scope == LoggedUsers && a.keyPath.rfind("HKEY_CURRENT_USER", 0) == 0)
            work.userAction = &a;
    }
    if (!work.machineAction || !work.userAction) return 1;

    // The lab: 1,000 + 200 workstations running XP, each of the 200 with three users logged on.
    const auto built = Clock::now();
    auto lab = platform::lab::Lab::open(folder + "/lab.db", true, &error);
    if (!lab || !lab->addDomain("BENCH", &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    platform::lab::ComputerRecord local;
    local.name = "CONSOLE";
    local.domain = "BENCH";
    local.isLocal = true;
    lab->addComputer(local, &error);
    for (int i = 0; i < kMachineComputers + kUserComputers; ++i) {
        platform::lab::ComputerRecord c;
        c.name = (i < kMachineComputers ? "WS" : "USR") + std::to_string(i);
        c.domain = "BENCH";
        c.serverType = platform::sv::Workstation | platform::sv::Server | platform::sv::Nt;
        c.versionMajor = 5;
        c.versionMinor = 1;
        c.latencyMs = latency;
        if (!lab->addComputer(c, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        if (i < kMachineComputers) {
            work.machineComputers.push_back(c.name);
            continue;
        }
        work.userComputers.push_back(c.name);
        for (int u = 0; u < kUsersPerComputer; ++u) {
            platform::lab::AccountRecord account{0, c.name, "user" + std::to_string(u), "",
                                                 u == 0 ? platform::UserPrivAdmin : platform::UserPrivUser, 0x200, ""};
            if (!lab->addAccount(account, &error) || !lab->logon(c.name, c.name + "\\" + account.name, "", &error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
        }
    }
    auto platform = platform::lab::makeLabPlatform(lab);
    Engine engine(*platform, actions, "CONSOLE");
    std::printf("lab of %d computers built in %.1f s; latency %d ms per connection; action %d machine-wide on "
                "%d computers, action %d for %d logged users on each of %d computers\n",
                kMachineComputers + kUserComputers + 1,
                std::chrono::duration<double>(Clock::now() - built).count(), latency, work.machineAction->id,
                kMachineComputers, work.userAction->id, kUsersPerComputer, kUserComputers);

    const RunResult ours = run<QueueDispatcher>(engine, *lab, work, "A:1");
    print("job queue", ours);
    const RunResult tick = run<TickDispatcher>(engine, *lab, work, "A:0");
    print("30 ms tick dispatcher", tick);

    actions.clear();
    std::filesystem::remove_all(folder);
    std::printf("ratio of the tick dispatcher's time to the job queue's: %.2f\n", tick.total.seconds / ours.total.seconds);
    return ours.total.succeeded == ours.total.lines && tick.total.succeeded == tick.total.lines ? 0 : 2;
}
