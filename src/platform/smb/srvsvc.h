#pragma once

// The server service (srvsvc pipe): NetrServerGetInfo at level 101.

#include <string_view>

#include "platform/netapi.h"
#include "platform/smb/pipe_provider.h"

namespace calimor::platform::smb::srvsvc {

inline constexpr std::string_view PipeName = "srvsvc";
RpcInterface interface();

namespace op {
inline constexpr std::uint16_t ServerGetInfo = 21;
}

// SERVER_INFO_101 of `server` ("\\NAME" or "NAME"). Win32 code.
int serverGetInfo101(PipeProvider& pipes, std::string_view server, ServerInfo101* info);

}  // namespace calimor::platform::smb::srvsvc
