#include "app/conf_file.h"

#include <string_view>

#include "actions/text_file.h"

namespace calimor {

void UpdateSettings::toggleAutoUpdate() {
    if (autoUpdate == 0) {
        autoUpdate = 1;
        askUpdate = 0;
    } else {
        autoUpdate = 0;
    }
}

void UpdateSettings::toggleAskUpdate() {
    if (askUpdate == 0) {
        askUpdate = 1;
        autoUpdate = 0;
    } else {
        askUpdate = 0;
    }
}

UpdateSettings readConf(const std::string& path) {
    UpdateSettings settings;
    if (!fileExists(path)) {
        writeConf(path, settings);
        return settings;
    }
    forEachLine(path, [&](std::string_view line) {
        if (line.empty()) return;
        if (line.find("<AutoUpd>") != std::string_view::npos)
            settings.autoUpdate = plainDecimal(line.substr(std::min<std::size_t>(9, line.size())));
        else if (line.find("<AskUpd>") != std::string_view::npos)
            settings.askUpdate = plainDecimal(line.substr(std::min<std::size_t>(8, line.size())));
    });
    return settings;
}

void writeConf(const std::string& path, const UpdateSettings& settings) {
    writeFileAtomically(path, "<AutoUpd>" + std::to_string(settings.autoUpdate) + "\r\n" +
                                  "<AskUpd>" + std::to_string(settings.askUpdate) + "\r\n");
}

}  // namespace calimor
