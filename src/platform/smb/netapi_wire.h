#pragma once

// What the network management pipes (srvsvc, wkssvc, samr, netlogon) share on the wire: the
// server name every call starts with.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/smb/ndr.h"

namespace calimor::platform::smb {

// "\\NAME" from "NAME" or "\\NAME"; an empty name stays empty.
std::string uncServerName(std::string_view server);

// The server name argument ([string, unique] wchar_t*): null for an empty name.
void writeServerName(NdrWriter& w, std::string_view server);

// An information level's answer: the level (a union's discriminant), a pointer to its
// structure, read by `body`, then the status (a WERROR). The status as a Win32 code; a success
// without the structure or with another level's fails the reader.
int readLevelAnswer(NdrReader& r, std::uint32_t level, const std::function<void()>& body);

}  // namespace calimor::platform::smb
