#pragma once

// The remote shutdown service of the SMB backend: the computer's "InitShutdown" pipe, or its
// registry service's shutdown calls when that pipe is missing or does not know the interface.

#include <memory>

#include "platform/shutdown.h"
#include "platform/smb/pipe_provider.h"

namespace calimor::platform::smb {

class SmbRemoteShutdown final : public RemoteShutdown {
public:
    explicit SmbRemoteShutdown(std::shared_ptr<PipeProvider> pipes) : pipes_(std::move(pipes)) {}

    int initiateSystemShutdown(std::string_view machine, std::string_view message, std::uint32_t timeoutSeconds,
                               bool forceAppsClosed, bool rebootAfterShutdown) override;
    int abortSystemShutdown(std::string_view machine) override;

private:
    int call(std::string_view machine, std::uint16_t op, std::uint16_t registryOp, const Bytes& request);

    std::shared_ptr<PipeProvider> pipes_;
};

}  // namespace calimor::platform::smb
