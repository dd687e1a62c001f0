#include "engine/engine.h"

#include "platform/platform.h"

namespace calimor::engine {

Engine::Engine(platform::Registry& registry, platform::NetworkManagement& network, platform::Security& security,
               CListeOption& actions, std::string localComputerName)
    : registry_(registry, std::move(localComputerName)), resolver_(network, security, &registry_), actions_(actions) {}

Engine::Engine(const platform::Platform& platform, CListeOption& actions, std::string localComputerName)
    : Engine(platform.registry(), platform.network(), platform.security(), actions, std::move(localComputerName)) {}

void Engine::runJob(const JobPtr& job) const {
    if (!job) return;
    if (job->work) {
        job->work(*job);
        return;
    }
    auto post = [&job](int number) {
        if (!job->window) return;
        EngineMessage m;
        m.number = number;
        m.job = job;
        job->window->post(std::move(m));
    };
    switch (job->type) {
    case JobApplyLine:
        // A line that was not found when the job was made: nothing to do.
        if (job->line) applyLine(job->line, job->window, job->lineKey);
        break;
    case JobLoggedUsers:
        job->users = resolver_.loggedUsers(trimBlanks(job->computer), job->users);
        post(msg::JobReady);
        break;
    case JobListAllActions: post(msg::AllActionsListed); break;
    case JobListActions: post(msg::ActionsListed); break;
    case JobCheckActions: checkJob(job); break;
    default: break;  // the work of the other types belongs to their windows
    }
}

}  // namespace calimor::engine
