#pragma once

#include <string>

namespace calimor::platform {

// Windows' English message text of a Win32 or network error code, without its final line
// break ("The network path was not found." for 53). Empty for a code Windows has no text for.
std::string systemErrorText(int code);

}  // namespace calimor::platform
