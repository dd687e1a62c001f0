/*
 * Resolves an account name to its SID, domain and kind by asking the computer's lsarpc pipe,
 * answering buffer sizes the two-call way: too-small buffers get the needed sizes back.
 */
#include "platform/smb/smb_security.h"

#include <cstring>

#include "platform/smb/lsarpc.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {

int SmbSecurity::lookupAccountName(std::string_view systemName, std::string_view accountName, std::uint8_t* sid,
                                   std::uint32_t* sidSize, char* domain, std::uint32_t* domainSize,
                                   SidNameUse* use) {
    if (!sidSize || !domainSize) return err::InvalidParameter;
    if (accountName.empty()) return err::NoneMapped;
    lsa::TranslatedName name;
    // Any free session of the computer will do (each keeps the accounts it looked up).
    int error = 0;
    const std::shared_ptr<void> session = pipes_->keepOpenForCalls(systemName, &error);
    // A null session with no error code set still fails, as 53.
    if (!session) return error ? error : int(err::BadNetPath);
    error = pipes_->withPipeOf(session, systemName, lsa::PipeName,
                               [&](Pipe& pipe) { return lsa::lookupName(pipe, accountName, &name); });
    if (error) return error;
    const auto neededSid = std::uint32_t(name.sid.size());
    const auto neededDomain = std::uint32_t(name.domain.size() + 1);
    // Null or small buffers copy nothing; both needed sizes come back. Domain "CORP" needs 5
    // bytes, so a domainSize of 4 answers InsufficientBuffer and 5.
    if (!sid || !domain || *sidSize < neededSid || *domainSize < neededDomain) {
        *sidSize = neededSid;
        *domainSize = neededDomain;
        return err::InsufficientBuffer;
    }
    std::memcpy(sid, name.sid.data(), name.sid.size());
    std::memcpy(domain, name.domain.c_str(), neededDomain);
    *sidSize = neededSid;
    *domainSize = neededDomain - 1;
    if (use) *use = name.use;
    return 0;
}

}  // namespace calimor::platform::smb
