/*
 * Grows the string to its capacity so explicit_bzero clears every byte before emptying.
 */
#include "platform/wipe.h"

#include <string.h>

namespace calimor::platform {

void wipeString(std::string& s) {
    s.resize(s.capacity());
    if (!s.empty()) ::explicit_bzero(s.data(), s.size());
    s.clear();
}

}  // namespace calimor::platform
