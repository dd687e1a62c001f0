#pragma once

// Secrets (passwords) are overwritten before their memory is given back.

#include <string>

namespace calimor::platform {

// Overwrites the whole buffer of `s` (its capacity, not only its length: earlier contents may
// linger past it), then empties it.
void wipeString(std::string& s);

}  // namespace calimor::platform
