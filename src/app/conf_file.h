#pragma once

#include <string>

namespace calimor {

// The update settings kept in conf.ini.
struct UpdateSettings {
    int autoUpdate = 0;   // <AutoUpd>: check for updates at every start without asking
    int askUpdate = 1;    // <AskUpd>: ask at every start whether to check

    // Menu toggles: switching one on switches the other off; switching off leaves the other.
    void toggleAutoUpdate();
    void toggleAskUpdate();
};

// Reads conf.ini. A missing file is created at once with the defaults. A line holding
// "<AutoUpd>" has its first 9 characters dropped and the rest read as a number, else a line
// holding "<AskUpd>" its first 8: the tag is expected at the start of its line.
UpdateSettings readConf(const std::string& path);
void writeConf(const std::string& path, const UpdateSettings& settings);

}  // namespace calimor
