#pragma once

// Facts about the machine the program runs on, as the network in use sees it.

#include <string>

namespace calimor::platform {

class Host {
public:
    virtual ~Host() = default;
    // GetComputerName.
    virtual std::string computerName() = 0;
    // The user profile folder standing for "Application Data": $CALIMOR_PROFILE, else
    // $XDG_DATA_HOME, else ~/.local/share.
    virtual std::string userProfileFolder() = 0;
};

// The profile folder rule above, for any backend.
std::string defaultUserProfileFolder();

}  // namespace calimor::platform
