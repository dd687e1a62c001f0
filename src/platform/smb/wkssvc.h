#pragma once

// The workstation service (wkssvc pipe): NetrWkstaGetInfo at level 102 and NetrWkstaUserEnum
// at level 1.

#include <string_view>
#include <vector>

#include "platform/netapi.h"
#include "platform/smb/pipe_provider.h"

namespace calimor::platform::smb::wkssvc {

inline constexpr std::string_view PipeName = "wkssvc";
RpcInterface interface();

namespace op {
inline constexpr std::uint16_t WkstaGetInfo = 0;
inline constexpr std::uint16_t WkstaUserEnum = 2;
}

// WKSTA_INFO_102 of `server`. Win32 code.
int wkstaGetInfo102(PipeProvider& pipes, std::string_view server, WkstaInfo102* info);

// Every WKSTA_USER_INFO_1 entry of `server`: the calls go on with the resume handle the server
// gives while it answers 234. Win32 code; `entries` holds what was read before a failure.
int wkstaUserEnum1(PipeProvider& pipes, std::string_view server, std::vector<WkstaUserInfo1>* entries);

}  // namespace calimor::platform::smb::wkssvc
