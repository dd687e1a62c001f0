#pragma once

// The domain controller's name from the netlogon pipe: NetrGetDCName, which both Windows and
// Samba's domain controller answer.

#include <string>
#include <string_view>

#include "platform/smb/pipe_provider.h"

namespace calimor::platform::smb::netlogon {

inline constexpr std::string_view PipeName = "netlogon";
RpcInterface interface();

namespace op {
inline constexpr std::uint16_t GetDcName = 11;
}

// The primary domain controller of `domain` (the server's own domain when empty), as
// "\\NAME", asked of `server`. 2453 when the domain has none, or when the server has no
// netlogon service to ask (no such pipe, 1722, or operation: a stand-alone server knows no
// domain controller).
int getDcName(PipeProvider& pipes, std::string_view server, std::string_view domain, std::string* dcName);

}  // namespace calimor::platform::smb::netlogon
