#pragma once

// The platform: the services of one backend, handed to engines and windows. Nothing above
// this folder knows which backend is behind them.

#include <memory>
#include <string>

#include "platform/directory.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/netapi.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/shutdown.h"

namespace calimor::platform {

struct PlatformServices {
    std::shared_ptr<Registry> registry;
    std::shared_ptr<NetworkManagement> network;
    std::shared_ptr<Security> security;
    std::shared_ptr<RemoteShutdown> shutdown;
    std::shared_ptr<Files> files;
    std::shared_ptr<DirectorySearch> directory;
    std::shared_ptr<Host> host;
};

class Platform {
public:
    // `description` says which network is in use ("Lab: /path/lab.db").
    Platform(std::string backend, std::string description, PlatformServices services);

    const std::string& backend() const { return backend_; }
    const std::string& description() const { return description_; }

    Registry& registry() const { return *services_.registry; }
    NetworkManagement& network() const { return *services_.network; }
    Security& security() const { return *services_.security; }
    RemoteShutdown& shutdown() const { return *services_.shutdown; }
    Files& files() const { return *services_.files; }
    DirectorySearch& directory() const { return *services_.directory; }
    Host& host() const { return *services_.host; }

private:
    std::string backend_;
    std::string description_;
    PlatformServices services_;
};

}  // namespace calimor::platform
