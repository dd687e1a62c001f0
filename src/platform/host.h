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
// This machine's name as a NetBIOS-like computer name: the host name up to its first dot, upper
// case, at most 15 characters ("CONSOLE" when it has none).
std::string hostComputerName();

}  // namespace calimor::platform
