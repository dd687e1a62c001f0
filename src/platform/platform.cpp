#include "platform/platform.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace calimor::platform {

const char* predefinedKeyName(HKey key) {
    switch (key) {
    case HKeyClassesRoot: return "HKEY_CLASSES_ROOT";
    case HKeyCurrentUser: return "HKEY_CURRENT_USER";
    case HKeyLocalMachine: return "HKEY_LOCAL_MACHINE";
    case HKeyUsers: return "HKEY_USERS";
    case HKeyCurrentConfig: return "HKEY_CURRENT_CONFIG";
    default: return "";
    }
}

Platform::Platform(std::string backend, std::string description, PlatformServices services)
    : backend_(std::move(backend)), description_(std::move(description)),
      services_(std::move(services)) {}

std::string defaultUserProfileFolder() {
    if (const char* profile = std::getenv("CALIMOR_PROFILE"); profile && *profile) return profile;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return data;
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share";
    return ".";
}

std::string hostComputerName() {
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0 || !buffer[0]) return "CONSOLE";
    std::string name(std::string_view(buffer).substr(0, std::string_view(buffer).find('.')).substr(0, 15));
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace calimor::platform
