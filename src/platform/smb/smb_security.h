#pragma once

// The security service of the SMB backend: LookupAccountName asks the computer's local
// security authority over its "lsarpc" pipe.

#include <memory>

#include "platform/security.h"
#include "platform/smb/pipe_provider.h"

namespace calimor::platform::smb {

class SmbSecurity final : public Security {
public:
    explicit SmbSecurity(std::shared_ptr<PipeProvider> pipes) : pipes_(std::move(pipes)) {}

    int lookupAccountName(std::string_view systemName, std::string_view accountName, std::uint8_t* sid,
                          std::uint32_t* sidSize, char* domain, std::uint32_t* domainSize,
                          SidNameUse* use) override;

private:
    std::shared_ptr<PipeProvider> pipes_;
};

}  // namespace calimor::platform::smb
