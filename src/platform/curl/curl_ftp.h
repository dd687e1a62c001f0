#pragma once

// The FTP service over libcurl. A connection is one curl handle that keeps its control
// connection from call to call; a directory search reads the whole listing (curl parses the
// LIST lines) and hands it out entry by entry. Handles may be used from any thread, each by
// one thread at a time.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/ftp.h"

namespace calimor::platform {

class CurlFtp : public InternetFtp {
public:
    CurlFtp();
    ~CurlFtp() override;

    int open(std::string_view agent, InternetHandle* internet) override;
    int setTimeout(InternetHandle handle, int option, std::uint32_t milliseconds) override;
    int connect(InternetHandle internet, std::string_view server, int port, std::string_view user,
                std::string_view password, InternetHandle* connection) override;
    int findFirstFile(InternetHandle connection, std::string_view searchPath, FtpFindData* data,
                      InternetHandle* search) override;
    int findNextFile(InternetHandle search, FtpFindData* data) override;
    int getFile(InternetHandle connection, std::string_view remotePath, std::string_view localPath,
                bool failIfExists) override;
    int closeHandle(InternetHandle handle) override;

    struct Object;

private:
    // The object of a handle, shared so that a close on another thread cannot pull it away
    // from a running call.
    std::shared_ptr<Object> find(InternetHandle handle) const;
    InternetHandle add(std::shared_ptr<Object> object);

    mutable std::mutex mutex_;
    std::map<InternetHandle, std::shared_ptr<Object>> objects_;
    InternetHandle next_ = 1;
};

}  // namespace calimor::platform
