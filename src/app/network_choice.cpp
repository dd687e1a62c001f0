#include "app/network_choice.h"

#include <filesystem>

#include "actions/tag_file.h"
#include "actions/text_file.h"
#include "platform/lab/demo_network.h"
#include "platform/lab/lab_platform.h"
#include "platform/platform.h"

namespace calimor {

std::string defaultLabPath(const ProgramValues& values) {
    const std::string base = values.appDataFolder.empty() ? std::string(".") : values.appDataFolder;
    return base + "/Lab/lab.db";
}

namespace {

// A lab named in the settings must exist; the default lab is made with the demo network (under
// a temporary name, then renamed) the first time it is used.
std::unique_ptr<platform::Platform> openLab(const std::string& path, bool isDefault,
                                            std::string* error) {
    if (!isDefault) {
        if (!fileExists(path)) {
            *error = "The lab network " + path + " does not exist.";
            return nullptr;
        }
        return platform::lab::openLabPlatform(path, false, error);
    }
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    return platform::lab::openOrCreateDemoLab(path, platform::lab::hostComputerName(), error);
}

}  // namespace

NetworkChoice openNetwork(const ProgramValues& values) {
    NetworkChoice choice;
    const TagValues settings = TagValues::read(values.configFolder + "/network.ini");
    const std::string backend = settings.findText("<Backend>").value_or("lab");
    if (backend != "lab")
        choice.error = "The network backend \"" + backend + "\" is not known; the lab is used.";
    if (backend == "lab") {
        if (auto labPath = settings.findText("<Lab>"); labPath && !labPath->empty()) {
            choice.platform = openLab(*labPath, false, &choice.error);
            if (choice.platform) return choice;
        }
    }
    std::string error;
    choice.platform = openLab(defaultLabPath(values), true, &error);
    if (!choice.platform && choice.error.empty()) choice.error = error;
    return choice;
}

}  // namespace calimor
