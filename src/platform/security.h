#pragma once

// The security service: account names to security identifiers (SIDs), in the shape of
// LookupAccountName, and the parts of a SID as GetSidIdentifierAuthority,
// GetSidSubAuthorityCount and GetSidSubAuthority give them. A SID travels in its binary form:
// revision, sub-authority count, six authority bytes (most significant first), then the
// sub-authorities as 32-bit little-endian numbers.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace calimor::platform {

inline constexpr std::uint8_t SidRevision = 1;
inline constexpr std::uint8_t SidMaxSubAuthorities = 15;

// SID_NAME_USE.
enum class SidNameUse { User = 1, Group, Domain, Alias, WellKnownGroup, DeletedAccount, Invalid,
                        Unknown, Computer };

struct Sid {
    std::uint8_t revision = SidRevision;
    std::array<std::uint8_t, 6> authority{};
    std::vector<std::uint32_t> subAuthorities;

    // "S-1-5-21-..." with the authority in decimal (as it is commonly written); false for a
    // malformed text.
    static bool parse(std::string_view text, Sid* sid);
    std::string text() const;
    std::vector<std::uint8_t> bytes() const;
    static bool fromBytes(const std::uint8_t* data, std::size_t size, Sid* sid);
};

// IsValidSid over a binary SID of `size` bytes.
bool isValidSid(const std::uint8_t* sid, std::size_t size);
// GetSidIdentifierAuthority: the six authority bytes.
std::array<std::uint8_t, 6> sidIdentifierAuthority(const std::uint8_t* sid);
// GetSidSubAuthorityCount.
std::uint8_t sidSubAuthorityCount(const std::uint8_t* sid);
// GetSidSubAuthority (index below the count).
std::uint32_t sidSubAuthority(const std::uint8_t* sid, std::uint32_t index);

class Security {
public:
    virtual ~Security() = default;

    // LookupAccountName on `systemName` ("\\PC1", "PC1", or empty for the local computer) for
    // "DOMAIN\user" or "user". Buffer rules of Win32: with `sidSize` or `domainSize` too small
    // (or null buffers) the answer is 122 and both sizes are set to what is needed (the domain
    // size counting its null); on success the domain size is its length without the null.
    // 1332 when no account has that name.
    virtual int lookupAccountName(std::string_view systemName, std::string_view accountName,
                                  std::uint8_t* sid, std::uint32_t* sidSize, char* domain,
                                  std::uint32_t* domainSize, SidNameUse* use) = 0;
};

}  // namespace calimor::platform
