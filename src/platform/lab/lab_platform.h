#pragma once

// The lab backend: every service of the platform over one lab database.

#include <memory>
#include <string>

#include "platform/platform.h"

namespace calimor::platform::lab {

class Lab;

// The platform of the lab at `path` (created empty when missing and `create` is set).
// Null with a line in `*error` when the file cannot be opened as a lab.
std::unique_ptr<Platform> openLabPlatform(const std::string& path, bool create, std::string* error);
// The platform of the lab at `path`, made with the demo network when the file does not exist
// yet (the program's default network); `localName` names the computer marked local.
std::unique_ptr<Platform> openOrCreateDemoLab(const std::string& path, const std::string& localName,
                                              std::string* error);
// The platform of a lab already open.
std::unique_ptr<Platform> makeLabPlatform(std::shared_ptr<Lab> lab);

}  // namespace calimor::platform::lab
