#pragma once

// Registry operations on a named computer, over the platform's registry service: find the
// root of a key path, reach that root, test or create a key, read a value as text, write a
// value from text, delete a value, list sub-keys. The operations keep no state: any number of
// threads may call them at once. Errors are Win32 codes (0 for success).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/value_text.h"
#include "platform/win32_types.h"

namespace calimor::platform {
class Registry;
}

namespace calimor::engine {

using platform::HKey;

// The root of a key path and the rest of it.
struct SplitKeyPath {
    std::optional<HKey> root;  // none when the path starts with no root name
    std::string subKey;
};

// Recognises "HKEY_CLASSES_ROOT", "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_CONFIG",
// "HKEY_CURRENT_USER", "HKEY_USERS" (in this order, exact case) at the start of the path. The
// sub-key path is the text after the first backslash; a path without one is used whole.
SplitKeyPath splitKeyPath(std::string_view keyPath);

// The message `listSubKeys` gives when it cannot connect: "Unable to connect to computer: %s".
std::string unableToConnectText(std::string_view computer);

// The system's text of an error as messages about connecting show it: "Return message: %s"
// with the text (for 0 the text of success).
std::string returnMessageText(int error);

class RegistryAccess {
public:
    // `localComputerName` is the program-wide name of the computer the program runs on.
    RegistryAccess(platform::Registry& registry, std::string localComputerName)
        : registry_(registry), localComputerName_(std::move(localComputerName)) {}

    platform::Registry& registry() const { return registry_; }
    const std::string& localComputerName() const { return localComputerName_; }

    // Equality with the local computer's name.
    bool isLocalComputer(std::string_view computer) const;

    // The root on the computer: the predefined root for the local computer, otherwise a
    // connection to "\\computer" that the caller closes with closeRoot. A root a remote
    // computer does not offer is never replaced by the local one.
    int connectRoot(std::string_view computer, HKey root, HKey* handle) const;
    int closeRoot(HKey handle) const;

    // 0 when the key opens for querying.
    int keyExists(HKey root, std::string_view subKey) const;
    // Creates the key (non-volatile, all access) and closes it at once.
    int createKey(HKey root, std::string_view subKey) const;
    // The value's text form; a value larger than 2048 bytes cannot be read (234).
    int readValueText(HKey root, std::string_view subKey, std::string_view valueName, std::string* text) const;
    // Writes the bytes of the text form of `type`; the key is not created. A REG_MULTI_SZ is
    // never written: the key is opened and closed and the answer is 0.
    int writeValueText(HKey root, std::string_view subKey, std::string_view valueName, std::uint32_t type,
                       std::string_view text) const;
    int deleteValue(HKey root, std::string_view subKey, std::string_view valueName) const;

    // The value's type and all its bytes, up to `maxSize` (a larger value answers 234): what
    // an application records before it changes a value, so that a restore puts back exactly
    // what was there.
    int readValue(HKey root, std::string_view subKey, std::string_view valueName, std::size_t maxSize,
                  RawValue* value) const;
    // Stores the type and bytes as they are; the key is not created.
    int writeValue(HKey root, std::string_view subKey, std::string_view valueName, const RawValue& value) const;

    // The same operations on a key already open, so that a line's steps on one key cost one
    // opening. createOpenKey creates the key (non-volatile, all access) or opens it, tells
    // which (`*created`), and leaves it open for closeKey.
    int createOpenKey(HKey root, std::string_view subKey, HKey* key, bool* created) const;
    int closeKey(HKey key) const;
    int readValueAt(HKey key, std::string_view valueName, std::size_t maxSize, RawValue* value) const;
    int writeValueTextAt(HKey key, std::string_view valueName, std::uint32_t type, std::string_view text) const;
    int writeValueAt(HKey key, std::string_view valueName, const RawValue& value) const;
    int deleteValueAt(HKey key, std::string_view valueName) const;

    // The sub-key names of a key path on a computer, in enumeration order, at most `limit` of
    // them; `*cut` (when given) tells whether the key holds more (platform::enumerateSubKeyNames).
    // When the computer cannot be reached, `onConnectFailure` gets the message to show (and the
    // error code) and the list is empty; a key that does not open gives an empty list.
    using ConnectFailure = std::function<void(const std::string& message, int error)>;
    std::vector<std::string> listSubKeys(std::string_view computer, std::string_view keyPath,
                                         const ConnectFailure& onConnectFailure,
                                         std::size_t limit = std::numeric_limits<std::size_t>::max(),
                                         bool* cut = nullptr) const;

private:
    platform::Registry& registry_;
    std::string localComputerName_;
};

}  // namespace calimor::engine
