#pragma once

#include <string>

namespace calimor::platform {

// Windows' English message text of a Win32 or network error code, without its final line
// break ("The network path was not found." for 53). A code with no text here reads as
// "Unknown error N (0xNNNNNNNN).", so that a message never ends with nothing.
std::string systemErrorText(int code);
// True when the code has its own text (not the unknown-error one).
bool hasSystemErrorText(int code);

}  // namespace calimor::platform
