#pragma once

// The local security authority's lookup calls over the "lsarpc" pipe: a policy handle
// (LsarOpenPolicy2, or LsarOpenPolicy from servers that lack it), account names to SIDs
// (LsarLookupNames) and LsarClose. Encoders give the NDR of the arguments; decoders read the
// answer, check every count, pointer and domain index against the data and give the call's
// NTSTATUS (the reader fails on anything inconsistent).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/security.h"
#include "platform/smb/dcerpc.h"
#include "platform/smb/ndr.h"

namespace calimor::platform::smb::lsa {

inline constexpr std::string_view PipeName = "lsarpc";
RpcInterface rpcInterface();

namespace opnum {
inline constexpr std::uint16_t Close = 0;
inline constexpr std::uint16_t OpenPolicy = 6;
inline constexpr std::uint16_t LookupNames = 14;
inline constexpr std::uint16_t OpenPolicy2 = 44;
}  // namespace opnum

// Access right of a policy handle that lookups need.
inline constexpr std::uint32_t PolicyLookupNames = 0x00000800;
// LSAP_LOOKUP_LEVEL: names looked up as a workstation would (local accounts, then its domain).
inline constexpr std::uint16_t LookupWorkstation = 1;
// The names a server accepts in one lookup.
inline constexpr std::size_t MaxNames = 1000;

inline constexpr std::uint32_t StatusSomeNotMapped = 0x00000107;
inline constexpr std::uint32_t StatusNoneMapped = 0xC0000073;

Bytes encodeOpenPolicy2(std::uint32_t access);
Bytes encodeOpenPolicy(std::uint32_t access);
// The answer of either opening.
std::uint32_t decodeOpenPolicy(NdrReader& r, PolicyHandle* handle);

Bytes encodeClose(const PolicyHandle& handle);
std::uint32_t decodeClose(NdrReader& r);

// One translated name: its use, its SID (the domain's SID and the relative id; the domain's
// own SID for a domain) and the name of its domain. A name the server could not map has use
// Unknown and no SID.
struct TranslatedName {
    SidNameUse use = SidNameUse::Unknown;
    Bytes sid;
    std::string domain;
};

// False (and an empty request) when a name is no valid UTF-8, too long for a counted string,
// or there are more names than a server takes.
bool encodeLookupNames(const PolicyHandle& handle, const std::vector<std::string>& names, Bytes* request);
// `asked` names were sent: the answer carries exactly one translation per name, or none at all
// with STATUS_NONE_MAPPED.
std::uint32_t decodeLookupNames(NdrReader& r, std::size_t asked, std::vector<TranslatedName>* names);

// The whole lookup of one account name on an lsarpc pipe: opens a policy and looks the name up.
// The policy stays open with the pipe, and a name found is not asked again on it. Win32 code: 1332 when the name maps to no account, 1728 for an answer
// that does not hold together, the server's status otherwise.
int lookupName(Pipe& pipe, std::string_view account, TranslatedName* name);

}  // namespace calimor::platform::smb::lsa
