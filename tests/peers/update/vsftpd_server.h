#pragma once

// A private vsftpd on loopback for the update tests: anonymous and read-only, its own port
// and folder in the build tree (anon_root), the update folder "/pub/Zip/Upgrade/CQ" inside.
// vsftpd runs in a process group of its own, ended with every session it forked when the
// object goes; the group also dies with the test process. Needs root (vsftpd confines
// anonymous sessions with chroot).

#include <memory>
#include <string>

#include "loopback_servers.h"

namespace calimor::test {

class VsftpdServer {
public:
    struct Options {
        int maxRate = 0;  // bytes per second of a transfer, 0 unlimited
    };

    static std::unique_ptr<VsftpdServer> start(const Options& options, std::string* error);
    ~VsftpdServer();

    int port() const { return port_; }
    // The folder behind "/pub/Zip/Upgrade/CQ".
    const std::string& updateFolder() const { return updateFolder_; }
    // Empties the update folder, then puts files in it (readable by the server).
    void clear() const;
    void put(const std::string& name, const std::string& content) const;

private:
    VsftpdServer() = default;

    std::string dir_;
    std::string updateFolder_;
    int port_ = 0;
    int pid_ = -1;
};


}  // namespace calimor::test
