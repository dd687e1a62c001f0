#pragma once

// The security account manager (samr pipe): what NetUserGetInfo at level 1 and
// NetQueryDisplayInformation at level 2 need of a computer's account domain (a domain
// controller's is the domain's). Every handle opened is closed again.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/netapi.h"
#include "platform/smb/pipe_provider.h"

namespace calimor::platform::smb::samr {

inline constexpr std::string_view PipeName = "samr";
RpcInterface interface();

namespace op {
inline constexpr std::uint16_t Close = 1;
inline constexpr std::uint16_t LookupDomain = 5;
inline constexpr std::uint16_t EnumerateDomains = 6;
inline constexpr std::uint16_t OpenDomain = 7;
inline constexpr std::uint16_t GetAliasMembership = 16;
inline constexpr std::uint16_t LookupNames = 17;
inline constexpr std::uint16_t OpenUser = 34;
inline constexpr std::uint16_t QueryUserInfo = 36;
inline constexpr std::uint16_t GetGroupsForUser = 39;
inline constexpr std::uint16_t QueryDisplayInfo = 40;
inline constexpr std::uint16_t Connect2 = 57;
}  // namespace op

// Relative ids of the built-in domain and accounts.
inline constexpr std::uint32_t RidGuest = 501;
inline constexpr std::uint32_t AliasAdmins = 544;
inline constexpr std::uint32_t AliasGuests = 546;
// Account use of a looked-up name.
inline constexpr std::uint32_t SidTypeUser = 1;
// The information level of the user account fields.
inline constexpr std::uint16_t UserAccountInformation = 5;
inline constexpr std::uint16_t UserControlInformation = 16;
inline constexpr std::uint16_t DisplayMachine = 2;

// The account control bits of the account manager as the UF_* flags of user information.
std::uint32_t ufFromAccountControl(std::uint32_t control);

// The user fields of one account (user account information).
struct UserAccount {
    std::string name;
    std::string homeDirectory;
    std::string scriptPath;
    std::string adminComment;
    std::uint32_t userId = 0;
    std::uint64_t passwordLastSet = 0;  // FILETIME
    std::uint32_t accountControl = 0;
};

// One computer's account manager, through its samr pipe; the handle-level calls answer Win32
// codes.
class Client {
public:
    Client(PipeProvider& pipes, std::string_view server) : pipes_(pipes), server_(server) {}

    int connect(PolicyHandle* serverHandle);
    int close(PolicyHandle* handle);
    // The names of the server's domains (the account domain and "Builtin").
    int enumerateDomains(const PolicyHandle& serverHandle, std::vector<std::string>* names);
    int lookupDomain(const PolicyHandle& serverHandle, std::string_view name, Bytes* sid);
    int openDomain(const PolicyHandle& serverHandle, std::uint32_t access, const Bytes& sid, PolicyHandle* domain);
    // 2221 when the name is not mapped.
    int lookupName(const PolicyHandle& domain, std::string_view name, std::uint32_t* rid, std::uint32_t* use);
    // 2221 when there is no such user.
    int openUser(const PolicyHandle& domain, std::uint32_t access, std::uint32_t rid, PolicyHandle* user);
    int queryUserAccount(const PolicyHandle& user, UserAccount* account);
    // The account control bits alone (user control information).
    int queryUserControl(const PolicyHandle& user, std::uint32_t* control);
    int getGroupsForUser(const PolicyHandle& user, std::vector<std::uint32_t>* rids);
    // The aliases of `domain` that any of `sids` belongs to.
    int getAliasMembership(const PolicyHandle& domain, const std::vector<Bytes>& sids,
                           std::vector<std::uint32_t>* rids);
    // Machine accounts (display level 2) from `index`; 234 when more follow.
    int queryDisplayMachines(const PolicyHandle& domain, std::uint32_t index, std::uint32_t entries,
                             std::uint32_t preferredLength, std::vector<NetDisplayMachine>* machines);

private:
    int call(std::uint16_t opnum, const NdrWriter& request, const std::function<int(NdrReader&)>& decode);

    PipeProvider& pipes_;
    std::string server_;
};

// NetUserGetInfo at level 1: the account of the server's account domain with its privilege
// level (admin for members of BUILTIN\Administrators, directly or through a group; guest for
// the guest account and members of BUILTIN\Guests; user otherwise). 2221 when there is no such
// user.
int userInfo1(PipeProvider& pipes, std::string_view server, std::string_view userName, UserInfo1* info);

// NetQueryDisplayInformation at level 2 of the server's account domain. An entry listed
// without a trust account flag (Samba's domain controller lists every machine as a normal
// account) gets the flags of its account, asked one by one.
int displayMachines(PipeProvider& pipes, std::string_view server, std::uint32_t index, std::uint32_t entries,
                    std::uint32_t preferredLength, std::vector<NetDisplayMachine>* machines);

}  // namespace calimor::platform::smb::samr
