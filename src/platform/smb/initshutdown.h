#pragma once

// Remote shutdown over DCE/RPC: the "InitShutdown" pipe's BaseInitiateShutdown and
// BaseAbortShutdown, and the same two calls as the registry service offers them
// (BaseInitiateSystemShutdown, BaseAbortSystemShutdown on "winreg") for computers without the
// shutdown pipe. Both take the same arguments in the same layout and answer a WERROR.

#include <cstdint>
#include <string_view>

#include "platform/smb/dcerpc.h"
#include "platform/smb/ndr.h"

namespace calimor::platform::smb::shutdown {

inline constexpr std::string_view PipeName = "InitShutdown";
RpcInterface rpcInterface();
inline constexpr std::uint16_t OpInitiate = 0;
inline constexpr std::uint16_t OpAbort = 1;

inline constexpr std::string_view RegistryPipeName = "winreg";
RpcInterface registryInterface();
inline constexpr std::uint16_t RegistryOpInitiate = 24;
inline constexpr std::uint16_t RegistryOpAbort = 25;

// The longest delay a computer accepts: ten years.
inline constexpr std::uint32_t MaxTimeoutSeconds = 315360000u;

// The arguments of an initiation. The message travels as a counted string whose length leaves
// out the terminating null and whose capacity counts it; an empty message is an empty string.
// False (and an empty request) for a message that is no valid UTF-8 or too long for a counted
// string.
bool encodeInitiate(std::string_view message, std::uint32_t timeoutSeconds, bool forceAppsClosed,
                    bool rebootAfterShutdown, Bytes* request);
Bytes encodeAbort();
// The WERROR of either answer.
std::uint32_t decodeResult(NdrReader& r);

}  // namespace calimor::platform::smb::shutdown
