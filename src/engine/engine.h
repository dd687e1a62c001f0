#pragma once

// The remote engine: applies action lines and checks actions on computers, over the
// platform's services, and does the work of the job types it owns (6, 9, 10, 11, 12) for the
// job queue. Every call may run on any worker thread at once; the engine keeps no state of
// its own but the request to stop. Every remote step is one call of the platform's services, each bounded by the
// backend's time-out, so no job waits for ever on a computer that does not answer.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "actions/action_line.h"
#include "actions/action_list.h"
#include "engine/job.h"
#include "engine/messages.h"
#include "engine/registry_access.h"
#include "engine/target_resolution.h"

namespace calimor::platform {
class Platform;
}

namespace calimor::engine {

class Engine {
public:
    // `actions` is the program's main action list; the engine only reads it and records
    // results with setResult. `localComputerName` is the program-wide name of this computer.
    Engine(platform::Registry& registry, platform::NetworkManagement& network, platform::Security& security,
           CListeOption& actions, std::string localComputerName);
    Engine(const platform::Platform& platform, CListeOption& actions, std::string localComputerName);

    const RegistryAccess& registry() const { return registry_; }
    const TargetResolver& resolver() const { return resolver_; }

    // The work of a job, by its type; a job with its own `work` runs that instead. Types with
    // no work of the engine and no `work` only end. Give it to the JobQueue as its runner.
    void runJob(const JobPtr& job) const;

    // Applies one line step by step, writing the line's engine fields and posting 1124, 1126
    // and one of 1127 / 1128 (with `lineKey`) to `window`, which may be null.
    void applyLine(const std::shared_ptr<ActionLine>& line, const std::shared_ptr<MessageSink>& window,
                   int lineKey) const;
    void applyLine(const std::shared_ptr<ActionLine>& line, const std::shared_ptr<MessageSink>& window) const {
        applyLine(line, window, line ? line->number : 0);
    }

    // The work of a check job: one entry per action and user, each posted with 1132, then
    // 1135.
    void checkJob(const JobPtr& job) const;
    // The state text of one action for one user ("All users", an account name, or a text
    // standing for nobody) on one computer.
    std::string checkOne(const ActionData& action, std::string_view computer, std::string_view user) const;
    std::string stateText(std::string_view keyPath, std::string_view valueName, std::string_view enableValue,
                          std::string_view disableValue, std::string_view computer, std::string_view user,
                          int actionType) const;

    // Asks the lines being applied to end before their next step (the program is closing);
    // a line whose value was already written ends as it is. Lasts for the engine's life.
    void requestStop() { stop_ = true; }
    bool stopRequested() const { return stop_.load(); }

private:
    std::atomic<bool> stop_{false};
    mutable std::mutex endOrder_;
    RegistryAccess registry_;
    TargetResolver resolver_;
    CListeOption& actions_;
};

// The wanted value of a controlled number: non-empty, digits only, and between the minimum
// and the maximum (both included), compared as unsigned decimal numbers of any length.
bool numberInRange(std::string_view wanted, std::string_view minimum, std::string_view maximum);

}  // namespace calimor::engine
