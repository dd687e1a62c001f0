#pragma once

#include <memory>
#include <string>

#include "actions/action_list.h"
#include "app/catalog_binding.h"
#include "app/network_choice.h"
#include "app/program_values.h"

namespace calimor::engine {
class Engine;
class JobQueue;
}  // namespace calimor::engine

namespace calimor::cli {

// What every command works with, set up as the program sets it up: the profile's folders,
// the catalog's actions with the personal ones, the network of network.ini (the lab by
// default), the engine and the one job queue.
class Session {
public:
    Session();
    ~Session();

    // The folders and the action list; false with `error` when the profile cannot be had.
    bool openActions(const std::string& programFolder, std::string* error);
    // The network, the engine and the queue; false with `error`.
    bool openNetwork(std::string* error);

    const ProgramValues& values() const { return values_; }
    CListeOption& actions() { return actions_; }
    engine::Engine& engine() { return *engine_; }
    engine::JobQueue& queue() { return *queue_; }

    // Records the actions' states (applied, failed) in the state file, as the program does
    // when it closes.
    void saveStates();

    // An action's title as the windows show it, and its description as the catalog has it.
    std::string title(const ActionRecord& action) const;
    std::string description(const ActionRecord& action) const;

private:
    ProgramValues values_;
    CatalogBinding catalog_;
    CListeOption actions_;
    NetworkChoice network_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::JobQueue> queue_;
};

}  // namespace calimor::cli
