#pragma once

#include <functional>
#include <string>

namespace calimor {

class CListeOption;
namespace platform {
class Platform;
}
namespace engine {
class JobQueue;
}

// What the windows of the workspace share: the main action list, the texts of the loaded
// catalog, the folders of the program and the network in use. Owned by the main window; the
// windows keep a reference for their whole life.
struct WorkspaceContext {
    CListeOption* actions = nullptr;
    // Text number n of the catalog library's table; empty without a catalog.
    std::function<std::string(int)> catalogString;
    std::string configFolder;
    std::string programFolder;
    std::string localComputerName;
    platform::Platform* platform = nullptr;
    // The program's one job queue; null where no network work is possible.
    engine::JobQueue* jobs = nullptr;

    std::string viewPositionsPath() const { return configFolder + "/View_pos.ini"; }
};

}  // namespace calimor
