#pragma once

// Files, in the shape of CreateFile, ReadFile, WriteFile, CopyFile, DeleteFile and
// Get/SetFileAttributes. Paths are either Windows paths of a computer
// ("\\PC1\C$\BOOT.INI" on an administrative share, "C:\BOOT.INI" on the local computer) or
// paths of this machine ("/home/..."). A file created is written when its handle is closed,
// and replaces the old one atomically.

#include <cstdint>
#include <string_view>

namespace calimor::platform {

using FileHandle = std::uint64_t;
inline constexpr FileHandle InvalidFileHandle = 0;

class Files {
public:
    virtual ~Files() = default;

    // CreateFile with GENERIC_READ and OPEN_EXISTING. 2 when there is no such file, 3 when its
    // folder or share does not exist, 53 when the computer cannot be reached.
    virtual int openForReading(std::string_view path, FileHandle* handle) = 0;

    // CreateFile with GENERIC_WRITE and CREATE_ALWAYS and the given attributes (fa::...).
    // 5 when an existing file is read-only.
    virtual int create(std::string_view path, std::uint32_t attributes, FileHandle* handle) = 0;

    // ReadFile: up to `size` bytes; 0 bytes read at the end of the file.
    virtual int read(FileHandle handle, char* buffer, std::uint32_t size, std::uint32_t* bytesRead) = 0;

    // WriteFile.
    virtual int write(FileHandle handle, const char* data, std::uint32_t size,
                      std::uint32_t* bytesWritten) = 0;

    // CloseHandle: a file created is stored now (its error, if any, is the answer).
    virtual int close(FileHandle handle) = 0;

    // CopyFile: 80 when `failIfExists` and the target exists, 5 when the target is read-only.
    virtual int copy(std::string_view from, std::string_view to, bool failIfExists) = 0;

    // DeleteFile: 5 when the file is read-only.
    virtual int remove(std::string_view path) = 0;

    // GetFileAttributes / SetFileAttributes (read-only, hidden, system, archive).
    virtual int getAttributes(std::string_view path, std::uint32_t* attributes) = 0;
    virtual int setAttributes(std::string_view path, std::uint32_t attributes) = 0;
};

}  // namespace calimor::platform
