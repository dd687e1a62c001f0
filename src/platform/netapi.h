#pragma once

// The network management service, in the shape of netapi32's calls. Server names are given
// with two leading backslashes ("\\PC1"), as the Win32 calls take them; a name without them is
// accepted too, and an empty name means the local computer. Results come in vectors and
// records instead of buffers freed with NetApiBufferFree; every call returns a Win32 or
// network error code (0 for success, 234 when more entries remain).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace calimor::platform {

// SERVER_INFO_101. `versionMajor` keeps the flag bits above its low four bits as sent.
struct ServerInfo101 {
    std::uint32_t platformId = 0;
    std::string name;
    std::uint32_t versionMajor = 0;
    std::uint32_t versionMinor = 0;
    std::uint32_t type = 0;
    std::string comment;
};

// WKSTA_INFO_102.
struct WkstaInfo102 {
    std::uint32_t platformId = 0;
    std::string computerName;
    std::string lanGroup;
    std::uint32_t versionMajor = 0;
    std::uint32_t versionMinor = 0;
    std::string lanRoot;
    std::uint32_t loggedOnUsers = 0;
};

// WKSTA_USER_INFO_1.
struct WkstaUserInfo1 {
    std::string userName;
    std::string logonDomain;
    std::string otherDomains;
    std::string logonServer;
};

// USER_INFO_1 (the password is never given).
struct UserInfo1 {
    std::string name;
    std::uint32_t passwordAge = 0;
    std::uint32_t privilege = 0;  // UserPrivGuest, UserPrivUser, UserPrivAdmin
    std::string homeDir;
    std::string comment;
    std::uint32_t flags = 0;
    std::string scriptPath;
};

// NET_DISPLAY_MACHINE (display information level 2). The name ends with "$".
struct NetDisplayMachine {
    std::string name;
    std::string comment;
    std::uint32_t flags = 0;
    std::uint32_t userId = 0;
    std::uint32_t nextIndex = 0;  // index to start the next call from
};

class NetworkManagement {
public:
    virtual ~NetworkManagement() = default;

    // NetServerEnum at level 101 (other levels: 124) from the browse list, asked of the local
    // computer. `serverType` selects entries holding any of its flags; sv::DomainEnum lists
    // the domains instead. An empty `domain` means the local computer's domain.
    virtual int serverEnum(std::uint32_t level, std::uint32_t serverType, std::string_view domain,
                           std::vector<ServerInfo101>* entries) = 0;

    // NetServerGetInfo at level 101.
    virtual int serverGetInfo(std::string_view server, std::uint32_t level, ServerInfo101* info) = 0;

    // NetWkstaGetInfo at level 102.
    virtual int wkstaGetInfo(std::string_view server, std::uint32_t level, WkstaInfo102* info) = 0;

    // NetWkstaUserEnum at level 1: one entry per interactive session, in logon order.
    virtual int wkstaUserEnum(std::string_view server, std::uint32_t level,
                              std::vector<WkstaUserInfo1>* entries) = 0;

    // NetUserGetInfo at level 1 of an account of the computer itself (a domain controller's
    // accounts are the domain's). 2221 when the computer has no such account.
    virtual int userGetInfo(std::string_view server, std::string_view userName,
                            std::uint32_t level, UserInfo1* info) = 0;

    // NetGetDCName: the primary domain controller of `domain` (or of the server's own domain
    // when empty), as "\\NAME". 2453 when the domain has none.
    virtual int getDcName(std::string_view server, std::string_view domain, std::string* dcName) = 0;

    // NetQueryDisplayInformation at level 2 (computer accounts), from `index`, entries in
    // name order; a block holds at most `entriesRequested` entries and about
    // `preferredMaxLength` bytes (at least one entry). 234 when more entries follow: call
    // again from the last entry's nextIndex.
    virtual int queryDisplayInformation(std::string_view server, std::uint32_t level,
                                        std::uint32_t index, std::uint32_t entriesRequested,
                                        std::uint32_t preferredMaxLength,
                                        std::vector<NetDisplayMachine>* entries) = 0;
};

}  // namespace calimor::platform
