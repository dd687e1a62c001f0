#pragma once

// What a registry key browser reads: the predefined roots it shows and the names of a key's
// sub-keys. The reading waits on the network for a remote computer: callers run it on a
// worker, never on a window's thread.

#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace calimor::platform {

struct RegistryRoot {
    const char* name;  // "HKEY_LOCAL_MACHINE" ...
    HKey key;
};

// The five predefined roots, in the order a key tree shows them: HKEY_CLASSES_ROOT,
// HKEY_CURRENT_CONFIG, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS.
std::span<const RegistryRoot> registryRoots();
// The root names a browser shows for a computer: all five for this computer, only
// HKEY_LOCAL_MACHINE and HKEY_USERS (the ones a remote registry serves) for another.
std::vector<std::string> browsedRootNames(bool local);
// The root a key path begins with, tried in the order HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE,
// HKEY_CURRENT_CONFIG, HKEY_CURRENT_USER, HKEY_USERS; the sub-key path (what follows the first
// backslash, empty for the root itself) goes to *subKey when given. Null when the path begins
// with no root name.
const RegistryRoot* rootOfPath(std::string_view path, std::string* subKey = nullptr);

// How many sub-keys of one key a key browser shows at most; it tells the user of a key that
// holds more.
inline constexpr std::size_t kMostShownSubKeys = 100000;

// The names of the sub-keys of an open key, in the order the registry enumerates them, ending
// at the first failure or after `limit` names. Names as long as the key's longest are read.
// `*cut` (when given) tells whether the key holds more sub-keys than were read: the listing
// stopped at `limit` with more names to come, or the registry answered 234 (more data), which
// is how a server says it will list no more.
std::vector<std::string> enumerateSubKeyNames(Registry& registry, HKey key,
                                              std::size_t limit = std::numeric_limits<std::size_t>::max(),
                                              bool* cut = nullptr);

// The sub-key names of the key at `keyPath` ("HKEY_LOCAL_MACHINE\SOFTWARE") of `computer`
// (empty: this computer through its predefined roots; otherwise its root is connected and
// closed again), as enumerateSubKeyNames gives them, `*cut` too. Empty (and not cut) when the
// path names no root or the root cannot be connected or the key opened.
std::vector<std::string> readSubKeyNames(Registry& registry, const std::string& computer, std::string_view keyPath,
                                         std::size_t limit = std::numeric_limits<std::size_t>::max(),
                                         bool* cut = nullptr);

}  // namespace calimor::platform
