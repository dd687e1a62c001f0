#pragma once

// The registry of the editor's target computer, by key path. Every call may wait on the
// network: the window calls them through its worker (RegistryWorker). A remote root is
// connected for each call and closed after it; a local editor uses the predefined roots.

#include <functional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "regedit/value_texts.h"

namespace calimor::regedit {

struct ValueData {
    std::string name;  // empty for the default value
    std::uint32_t type = 0;
    Bytes data;
};

struct KeyContents {
    int connectError = 0;  // the remote root could not be connected
    int openError = 0;     // the key could not be opened
    std::vector<ValueData> values;     // in the order enumerated
    std::vector<std::string> subKeys;  // in the order enumerated
    // The key holds more values (sub-keys) than were read: the limit was reached with more to
    // come, or the registry answered 234 (more data) in place of the next one.
    bool valuesCut = false;
    bool subKeysCut = false;
};

// How much of a key enumerateKey reads.
struct EnumerateControl {
    bool values = true;            // false: the sub-key names only
    std::function<bool()> stopped;  // asked after every value and name; true ends the reading
};

class RegistrySession {
public:
    // At most this many values and sub-key names are taken from one key.
    static constexpr std::size_t kItemLimit = 10000;

    // `computer` empty means the local computer.
    RegistrySession(platform::Registry& registry, std::string computer, bool local);

    const std::string& computer() const { return computer_; }
    bool local() const { return local_; }
    platform::Registry& registry() const { return registry_; }

    // The values and sub-keys of a key, at most `limit` of each. Enumeration ends at the first
    // failure; what was read so far is kept.
    KeyContents readKey(const std::string& path, const EnumerateControl& control = {},
                        std::size_t limit = kItemLimit) const;
    // Creates (or opens) a key; `options` as RegCreateKeyEx.
    int createKey(const std::string& path, std::uint32_t options = platform::reg::OptionNonVolatile) const;
    int queryValue(const std::string& path, const std::string& name, ValueData* out) const;
    int setValue(const std::string& path, const std::string& name, std::uint32_t type,
                 const Bytes& data) const;
    int deleteValue(const std::string& path, const std::string& name) const;

    // Deletes a key with every key below it, deepest first. Each level that fails is reported
    // to `failed` (its full path and code) in the order the failures happen; the answer is the
    // code of the key itself (0 when it is gone).
    using FailureSink = std::function<void(const std::string& path, int code)>;
    int deleteBranch(const std::string& path, const FailureSink& failed) const;

    // Branch save and restore of the registry's own format (a hive file).
    int saveKey(const std::string& path, const std::string& fileName) const;
    int restoreKey(const std::string& path, const std::string& fileName) const;

    // Opens the root of `path` (connected for a remote editor). `*root` is closed with
    // closeRoot. 0, or the code of the failed connection; 2 for a path with no root name.
    int openRoot(const std::string& path, KeyPath* split, platform::HKey* root) const;
    void closeRoot(platform::HKey root) const;
    // Opens a key by path with `access`.
    int openKey(const std::string& path, std::uint32_t access, platform::HKey* key) const;
    void closeKey(platform::HKey key) const;

private:
    int deleteBranchAt(platform::HKey root, const std::string& rootName, const std::string& subKey,
                       const FailureSink& failed) const;
    platform::Registry& registry_;
    std::string computer_;
    bool local_;
};

// Reads all of a value from an open key, whatever its size.
int readValue(platform::Registry& registry, platform::HKey key, const std::string& name, ValueData* out);
// The values and sub-key names of an open key, at most `limit` of each (see KeyContents).
void enumerateKey(platform::Registry& registry, platform::HKey key, std::size_t limit, KeyContents* out,
                  const EnumerateControl& control = {});

}  // namespace calimor::regedit
