#pragma once

// The files seam over SMB: "\\PC\C$\BOOT.INI" is smb://PC/C$/BOOT.INI through the session of
// PC; any path not starting with two backslashes is a file of this machine ("C:\..." paths
// answer 3: this machine has no drives). A file created is written to a temporary name beside
// the target and renamed over it when its handle is closed. DOS attributes are read from the
// mode bits libsmbclient derives from them and set through its "system.dos_attr.mode" xattr.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/smb/session_pool.h"

namespace calimor::platform::smb {

// "\\PC\SHARE\dir\name" taken apart. Components are checked: no "." or "..", no empty ones,
// no control characters; a share and a file name must be present.
struct UncPath {
    std::string computer;
    std::string share;
    std::vector<std::string> components;  // the path inside the share, at least one

    // URL path below "smb://HOST/": the share and the components, percent-encoded.
    std::string encodedPath() const;
    std::string encodedShare() const;
    std::string encodedParent() const;  // share and all components but the last
};

// 0 and `*path` filled; 53 without a computer name, 67 for a malformed share name, 3 without a
// file name, 123 for a "." or ".." or empty component or a control character.
int parseUncPath(std::string_view text, UncPath* path);

bool isUncPath(std::string_view text);

class SmbFiles : public Files {
public:
    explicit SmbFiles(std::shared_ptr<SessionPool> pool);
    ~SmbFiles() override;

    int openForReading(std::string_view path, FileHandle* handle) override;
    int create(std::string_view path, std::uint32_t attributes, FileHandle* handle) override;
    int read(FileHandle handle, char* buffer, std::uint32_t size, std::uint32_t* bytesRead) override;
    int write(FileHandle handle, const char* data, std::uint32_t size, std::uint32_t* bytesWritten) override;
    int close(FileHandle handle) override;
    int copy(std::string_view from, std::string_view to, bool failIfExists) override;
    int remove(std::string_view path) override;
    int getAttributes(std::string_view path, std::uint32_t* attributes) override;
    int setAttributes(std::string_view path, std::uint32_t attributes) override;

private:
    struct OpenFile;
    FileHandle add(std::shared_ptr<OpenFile> file);
    std::shared_ptr<OpenFile> find(FileHandle handle);
    std::shared_ptr<OpenFile> take(FileHandle handle);
    int finish(OpenFile& file, bool store);
    // The parts of a \\computer\share path and the computer's session.
    int reach(std::string_view path, UncPath* unc, std::shared_ptr<ComputerSession>* session);

    std::shared_ptr<SessionPool> pool_;
    std::mutex mutex_;
    std::map<FileHandle, std::shared_ptr<OpenFile>> open_;
    std::atomic<FileHandle> next_{4};
};

}  // namespace calimor::platform::smb
