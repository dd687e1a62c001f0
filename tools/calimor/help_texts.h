#pragma once

#include <string>

namespace calimor::cli {

// The manual page of a command ("" for the program as a whole); null for an unknown command.
const char* helpText(const std::string& command);

}  // namespace calimor::cli
