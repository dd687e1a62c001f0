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

// The OS text of a computer's server type and version (major version without its flag
// bits); empty when the table has no row for them.
std::string osTextOf(std::uint32_t serverType, std::uint32_t versionMajor, std::uint32_t versionMinor);

// The action's osText holds the OS text or "All versions" (case-sensitive; an empty OS text
// matches every action).
bool osMatches(const ActionData& action, std::string_view osText);

// "S-1-..." of a binary SID: the authority in decimal when its two high bytes are 0,
// otherwise "0x" and its six bytes in lower-case hexadecimal; then each sub-authority.
// Empty for an invalid SID.
std::string sidText(const std::uint8_t* sid, std::size_t size);

// The key path to use on a computer: "HKEY_USERS" at the start becomes "HKEY_CURRENT_USER";
// then, for all users (the flag, a list of user kinds holding "203", or the text "All users"),
// the first "HKEY_CURRENT_USER" becomes "HKEY_LOCAL_MACHINE".
std::string targetKeyPath(const ActionData& action, std::string_view users, bool allUsers);

class TargetResolver {
public:
    TargetResolver(platform::NetworkManagement& network, platform::Security& security)
        : network_(network), security_(security) {}

    // The computer's OS text (see osTextOf); the error of the server information call, or 0.
    int identifyOs(std::string_view computer, std::string* osText) const;

    // The logged-on users that the user kinds keep, as "DOMAIN\user" joined by ",", each
    // once; "The current session is not available" when the sessions cannot be listed, "No
    // open session" when nobody is kept.
    std::string loggedUsers(std::string_view computer, std::string_view userKinds) const;

    // The account (a name without domain) is an account of the computer whose privilege
    // level's token (230 administrator, 231 user, 232 guest) the user kinds hold.
    bool isUserInGroups(std::string_view computer, std::string_view userName,
                        std::string_view userKinds) const;

    // The SID text of an account on the computer; empty with the error in `*error`.
    std::string accountSid(std::string_view computer, std::string_view account, int* error) const;

private:
    platform::NetworkManagement& network_;
    platform::Security& security_;
};

// "\\" + the computer name, unless it already starts with it.
std::string withBackslashes(std::string_view computer);
// The computer name without its leading backslashes.
std::string_view bareName(std::string_view computer);

}  // namespace calimor::engine
