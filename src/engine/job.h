#pragma once

// One unit of work of the job queue. A job is handed to the queue as a value (the queue keeps
// its own copy) and lives in a shared_ptr from then on: the worker holds it while it runs,
// and every message about it carries it, so a window may keep reading it until it has
// handled the job's last message.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace calimor {
struct ActionLine;
}

namespace calimor::engine {

class MessageSink;
struct Job;

enum JobType : int {
    JobListServers = 1,      // types 1 to 5: network enumeration into the explorer tree
    JobListWorkstations = 2,
    JobEnumeration3 = 3,
    JobEnumeration4 = 4,
    JobEnumeration5 = 5,
    JobApplyLine = 6,        // applies one application line
    JobLoggedUsers = 9,      // resolves the logged users of a computer, then 1132
    JobListAllActions = 10,  // 1133
    JobListActions = 11,     // 1134
    JobCheckActions = 12,    // checks a group of actions on one computer
    JobUpdateCheck = 13,
    JobListSubKeys = 14,     // sub-keys of a key into the explorer tree
};

// Jobs of these types share the smaller of the two limits of running jobs.
inline bool isRemoteChangeJob(int type) { return type == JobApplyLine || type == JobCheckActions; }

// One result of a check job.
struct CheckEntry {
    int actionId = 0;
    int titleId = 0;
    int descriptionId = 0;
    std::string computer;
    std::string user;
    std::string stateText;
};

// The copyable fields of a job.
struct JobFields {
    int type = 0;
    // Opaque handles of the window that asked for the job (types 1 to 5 and 14): the tree,
    // the item to fill and the main window. The engine never touches them.
    void* target = nullptr;
    int flag = 0;
    void* node = nullptr;
    void* mainWindow = nullptr;
    // Where the worker posts its messages; none means nobody listens. The queue lets go of
    // it when the job's work has ended.
    std::shared_ptr<MessageSink> window;
    // Type 6: the line's number, also the last argument of every progress message.
    int lineKey = 0;
    // Type 6: the line itself, taken from the window's list when the job is made (on the
    // window's thread), so the worker never searches a list the window is changing. A null
    // line is a line that was not found: nothing is done.
    std::shared_ptr<ActionLine> line;
    std::string computer;
    std::string users;
    std::string result;
    std::string idList;
    std::string titleIdList;
    std::string descriptionIdList;
    int actionId = 0;
    int titleId = 0;
    int descriptionId = 0;
    // The work of the types whose operations belong to other windows (1 to 5, 13, 14); for
    // the engine's own types it may replace the engine's work (tests, benchmarks).
    std::function<void(Job&)> work;
};

struct Job : JobFields {
    Job() = default;
    Job(const Job& other) : JobFields(other), done(other.done.load()), results_(other.entries()) {}
    Job& operator=(const Job&) = delete;

    // Set by the worker when the job is finished.
    std::atomic<int> done{0};

    // The entries of a check job. A window reads them while the worker may still append
    // more, so they are reached through these calls only.
    int addEntry(CheckEntry entry) {
        std::lock_guard lock(resultsMutex_);
        results_.push_back(std::move(entry));
        return int(results_.size()) - 1;
    }
    // A copy of entry `index`; false when there is none.
    bool entry(int index, CheckEntry* out) const {
        std::lock_guard lock(resultsMutex_);
        if (index < 0 || index >= int(results_.size())) return false;
        *out = results_[std::size_t(index)];
        return true;
    }
    std::vector<CheckEntry> entries() const {
        std::lock_guard lock(resultsMutex_);
        return results_;
    }
    int entryCount() const {
        std::lock_guard lock(resultsMutex_);
        return int(results_.size());
    }

private:
    mutable std::mutex resultsMutex_;
    std::vector<CheckEntry> results_;
};

using JobPtr = std::shared_ptr<Job>;

}  // namespace calimor::engine
