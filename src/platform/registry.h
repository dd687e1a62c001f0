#pragma once

// The registry service, in the shape of the Win32 registry calls (advapi32). Every call
// returns a Win32 error code (0 for success). Names are 8-bit texts of the system code page.
// All calls are safe from many threads at once; a handle may be used by one thread at a
// time, predefined roots by all.

#include <cstdint>
#include <string_view>

#include "platform/win32_types.h"

namespace calimor::platform {

// What RegQueryInfoKey reports. Lengths are in characters without the terminating null;
// the last write time is a FILETIME (100 ns units since 1601-01-01 UTC).
struct RegKeyInfo {
    std::uint32_t subKeys = 0;
    std::uint32_t maxSubKeyLength = 0;
    std::uint32_t maxClassLength = 0;
    std::uint32_t values = 0;
    std::uint32_t maxValueNameLength = 0;
    std::uint32_t maxValueLength = 0;
    std::int64_t lastWriteTime = 0;
};

class Registry {
public:
    virtual ~Registry() = default;

    // RegConnectRegistry: `machine` with or without its two leading backslashes; empty means
    // the local computer. A remote computer offers HKEY_LOCAL_MACHINE and HKEY_USERS only.
    // The handle is closed with closeKey.
    virtual int connectRegistry(std::string_view machine, HKey root, HKey* result) = 0;

    // RegOpenKeyEx. An empty sub-key opens the key itself again.
    virtual int openKey(HKey key, std::string_view subKey, std::uint32_t access, HKey* result) = 0;

    // RegCreateKeyEx: opens the key, creating it and any missing parents. `options` holds
    // reg::OptionVolatile / reg::OptionBackupRestore; `disposition` may be null.
    virtual int createKey(HKey key, std::string_view subKey, std::string_view className,
                          std::uint32_t options, std::uint32_t access, HKey* result,
                          std::uint32_t* disposition) = 0;

    // RegQueryValueEx. `type` and `data` may be null. With `data` null the size is reported in
    // `*dataSize`; with a buffer too small the answer is 234 and `*dataSize` the size needed.
    // The empty name is the key's default value.
    virtual int queryValue(HKey key, std::string_view valueName, std::uint32_t* type,
                           std::uint8_t* data, std::uint32_t* dataSize) = 0;

    // RegSetValueEx: the bytes are stored as given, with the type.
    virtual int setValue(HKey key, std::string_view valueName, std::uint32_t type,
                         const std::uint8_t* data, std::uint32_t dataSize) = 0;

    // RegDeleteValue. 2 when there is no such value.
    virtual int deleteValue(HKey key, std::string_view valueName) = 0;

    // RegDeleteKey: the sub-key must have no sub-keys of its own (5 otherwise).
    virtual int deleteKey(HKey key, std::string_view subKey) = 0;

    // RegEnumKeyEx. `*nameSize` holds the buffer size in characters including the null; on
    // success the length without it. 234 when the buffer is too small, 259 past the end.
    // `lastWriteTime` may be null.
    virtual int enumKey(HKey key, std::uint32_t index, char* name, std::uint32_t* nameSize,
                        std::int64_t* lastWriteTime) = 0;

    // RegEnumValue: values in the order they were created. The name follows the rules of
    // enumKey; type and data those of queryValue (each may be null).
    virtual int enumValue(HKey key, std::uint32_t index, char* name, std::uint32_t* nameSize,
                          std::uint32_t* type, std::uint8_t* data, std::uint32_t* dataSize) = 0;

    // RegQueryInfoKey.
    virtual int queryInfoKey(HKey key, RegKeyInfo* info) = 0;

    // RegSaveKey: writes the key and its branch to a new Windows hive file (183 when the
    // file exists).
    virtual int saveKey(HKey key, std::string_view fileName) = 0;

    // RegRestoreKey: replaces the key's values and sub-keys by the hive file's root.
    virtual int restoreKey(HKey key, std::string_view fileName, std::uint32_t flags) = 0;

    // RegCloseKey. Closing a predefined root succeeds and does nothing.
    virtual int closeKey(HKey key) = 0;
};

}  // namespace calimor::platform
