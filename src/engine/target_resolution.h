#pragma once

// What the engine must know about a computer before it applies or checks an action there:
// its operating system, the users logged on to it, and where a user's settings live in its
// registry. Stateless: each call asks the network afresh, from any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "actions/action_record.h"

namespace calimor::platform {
class NetworkManagement;
class Security;
struct WkstaUserInfo1;
}  // namespace calimor::platform

namespace calimor::engine {

// User kind tokens (numbers of the main string table's texts).
inline constexpr std::string_view kTokenAllUsers = "203";
inline constexpr std::string_view kTokenLoggedUsers = "164";
inline constexpr std::string_view kTokenAdministrators = "230";
inline constexpr std::string_view kTokenUsers = "231";
inline constexpr std::string_view kTokenGuests = "232";

// The texts standing in place of a list of logged-on users.
const std::string& noOpenSessionText();        // "No open session"
const std::string& sessionNotAvailableText();  // "The current session is not available"
const std::string& allUsersText();             // "All users"
// True for one of the two texts above.
bool isNoUsersText(std::string_view users);

// A user field that is a list of user kinds (decimal tokens joined by ",") rather than an
// account name. Tokens are only looked for in such lists, so that an account whose name
// holds "203" is not taken for all users.
bool isUserKindList(std::string_view users);
// The list of user kinds holds the token (substring test, as the tokens are read).
bool kindsHold(std::string_view users, std::string_view token);

// The OS text of a computer's server type, version (major version without its flag bits) and
// build number (0 when not known: only version 10 needs it, to tell Windows 10 from 11 and the
// servers from 2016 on apart). Never empty: a system the table does not know is "Unknown
// system (version M.m)", which no action names, so that only actions for all versions apply
// to it.
std::string osTextOf(std::uint32_t serverType, std::uint32_t versionMajor, std::uint32_t versionMinor,
                     std::uint32_t build = 0);

// A list of OS names joined by "," (an action's osText, a choice of systems) names the OS
// text as one of its items, or names "All versions" (case-sensitive, blanks around items
// ignored). Whole items are compared, so that "Windows Server 2008" is not taken for "Windows
// Server 2008 R2".
bool osListHolds(std::string_view osList, std::string_view osText);
// The action's osText holds the OS text or "All versions".
bool osMatches(const ActionData& action, std::string_view osText);

// "S-1-..." of a binary SID: the authority in decimal when its two high bytes are 0,
// otherwise "0x" and its six bytes in lower-case hexadecimal; then each sub-authority.
// Empty for an invalid SID.
std::string sidText(const std::uint8_t* sid, std::size_t size);

// The key path to use on a computer: "HKEY_USERS" at the start becomes "HKEY_CURRENT_USER";
// then, for all users (the flag, a list of user kinds holding "203", or the text "All users"),
// the first "HKEY_CURRENT_USER" becomes "HKEY_LOCAL_MACHINE".
std::string targetKeyPath(const ActionData& action, std::string_view users, bool allUsers);

class RegistryAccess;

class TargetResolver {
public:
    // `registry` (may be null) reads the build number of computers of version 10.
    TargetResolver(platform::NetworkManagement& network, platform::Security& security,
                   const RegistryAccess* registry = nullptr)
        : network_(network), security_(security), registry_(registry) {}

    // The computer's OS text (see osTextOf); the error of the server information call, or 0.
    // For version 10 the build number is read from the computer's registry; when it cannot
    // be read the text says only "Windows 10 or 11" or "Windows Server 2016 or later".
    int identifyOs(std::string_view computer, std::string* osText) const;

    // The logged-on users that the user kinds keep, as "DOMAIN\user" joined by ",", each
    // once; "The current session is not available" when the sessions cannot be listed, "No
    // open session" when nobody is kept.
    std::string loggedUsers(std::string_view computer, std::string_view userKinds) const;

    // The account (a name without domain) is an account of the computer whose privilege
    // level's token (230 administrator, 231 user, 232 guest) the user kinds hold.
    bool isUserInGroups(std::string_view computer, std::string_view userName,
                        std::string_view userKinds) const;
    // The same for a logged-on session: a local account is judged by the computer, a domain
    // account by its logon domain (the server that logged it on, else the domain's
    // controller), where the computer's own database does not know it.
    bool isSessionInGroups(std::string_view computer, const platform::WkstaUserInfo1& session,
                           std::string_view userKinds) const;

    // The SID text of an account on the computer; empty with the error in `*error`.
    std::string accountSid(std::string_view computer, std::string_view account, int* error) const;

private:
    std::uint32_t buildNumber(std::string_view computer) const;

    platform::NetworkManagement& network_;
    platform::Security& security_;
    const RegistryAccess* registry_;
};

// "\\" + the computer name, unless it already starts with it.
std::string withBackslashes(std::string_view computer);
// The computer name without its leading backslashes.
std::string_view bareName(std::string_view computer);

}  // namespace calimor::engine
