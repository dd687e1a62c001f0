/*
 * Builds the state that commands share, in two steps that must run in order: openActions settles
 * the program values and fills the action list, then openNetwork opens the chosen network and
 * builds the engine and job queue on those values. networkReady wraps openNetwork and reports any
 * error through complain. Personal actions carry their own title and description, while the rest
 * are looked up in the catalog by id.
 */
#include "session.h"

#include "app/action_store.h"
#include "commands.h"
#include "engine/engine.h"
#include "engine/job_queue.h"
#include "platform/platform.h"
#include "terminal_logon.h"

namespace calimor::cli {

Session::Session() = default;

Session::~Session() {
    // Workers still hold the engine: the queue ends first.
    if (queue_) queue_->shutdown();
    queue_.reset();
    engine_.reset();
}

bool Session::openActions(const std::string& programFolder, std::string* error) {
    values_ = establishProgramValues(programFolder, {});
    // An empty config folder means no profile could be had; saveStates checks the same value and
    // writes nothing.
    if (values_.configFolder.empty()) {
        *error = "the profile folder cannot be made (set CALIMOR_PROFILE or HOME)";
        return false;
    }
    copyCatalogIntoConfig(values_);
    fillActionList(values_, catalog_, actions_);
    return true;
}

bool Session::openNetwork(std::string* error) {
    network_ = calimor::openNetwork(values_, askLogonOnTerminal);
    if (!network_.platform) {
        *error = network_.error;
        return false;
    }
    // A network.ini naming an unknown backend falls back to the lab; scripts must not run on
    // another network than the one they named.
    if (!network_.error.empty()) {
        *error = network_.error;
        // Any error text here makes the whole step fail, even though a platform was opened.
        return false;
    }
    // Stored before the engine is made, because the engine takes this name.
    values_.localComputerName = network_.platform->host().computerName();
    engine_ = std::make_unique<engine::Engine>(*network_.platform, actions_, values_.localComputerName);
    // The job callback uses engine_ through this, so the engine must outlive the queue, as the
    // destructor's order keeps.
    queue_ = std::make_unique<engine::JobQueue>([this](const engine::JobPtr& job) { engine_->runJob(job); });
    return true;
}

void Session::saveStates() {
    if (!values_.configFolder.empty()) actions_.writeStates(values_.stateFilePath(), !catalog_.loaded());
}

bool networkReady(Session& session) {
    std::string error;
    if (session.openNetwork(&error)) return true;
    complain(error);
    return false;
}

std::string Session::title(const ActionRecord& action) const {
    return action.personal ? action.title : catalog_.string(action.titleId);
}

std::string Session::description(const ActionRecord& action) const {
    return action.personal ? action.description : catalog_.string(action.descriptionId);
}

}  // namespace calimor::cli
