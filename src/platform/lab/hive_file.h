#pragma once

// Windows registry hive files (regf), written and read through libhivex.

#include <cstdint>
#include <string>
#include <vector>

namespace calimor::platform::lab {

struct HiveValue {
    std::string name;  // empty for the key's default value
    std::uint32_t type = 0;
    std::string data;  // the bytes as stored
};

struct HiveNode {
    std::string name;
    std::int64_t lastWriteTime = 0;  // FILETIME
    std::vector<HiveValue> values;
    std::vector<HiveNode> children;
};

// Deepest branch accepted when reading (the Windows registry's own limit of key levels).
inline constexpr int kMaxHiveDepth = 512;
// Most keys accepted when reading one file.
inline constexpr std::size_t kMaxHiveKeys = 1000000;

// Writes `root` and its branch as a new hive file at `path`, replaced atomically. Returns a
// Win32 code (0 on success) and a line for people in `*error`.
int writeHiveFile(const std::string& path, const HiveNode& root, std::string* error);

// Reads a hive file: the root node with its whole branch. A file that is not a hive, or is
// damaged, gives 1017 and a line in `*error`; a missing file 2.
int readHiveFile(const std::string& path, HiveNode* root, std::string* error);

}  // namespace calimor::platform::lab
