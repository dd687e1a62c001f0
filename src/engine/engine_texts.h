#pragma once

// The texts the engines put in lines and check entries. The user kinds, the logged-users
// stand-ins and the operating-system names are numbered texts of the main string table (see
// resources/main_strings.h); these step and result texts are the engine's own.

#include <string>
#include <string_view>
#include <vector>

namespace calimor::engine::text {

// Short statuses in place of an old value, and check results.
inline constexpr std::string_view NotSearched = "Not searched";
inline constexpr std::string_view Unaccessible = "Unaccessible";
inline constexpr std::string_view ActionUndefined = "Action undefined";
inline constexpr std::string_view Enable = "Enable";
inline constexpr std::string_view Disable = "Disable";

// Steps.
inline constexpr std::string_view UserCheckFailed = "Checking the user account: failure";
inline constexpr std::string_view ConnectionFailed = "Connection to computer: failure";
inline constexpr std::string_view OsCheckFailed = "Checking the type of OS: failure";
inline constexpr std::string_view OsCheckDone = "Checking the type of OS: successful";
inline constexpr std::string_view UserInfoFailed = "Retrieving remote user informations : failure";
inline constexpr std::string_view UserInfoDone = "Retrieving remote user informations : successful";
inline constexpr std::string_view RegistryConnectFailed = "Connecting the register: failure";
inline constexpr std::string_view RegistryConnectDone = "Connecting the register: successful";
inline constexpr std::string_view KeyOpenFailed = "Opening of the key: failure";
inline constexpr std::string_view KeyOpenDone = "Opening of the key: successful";
inline constexpr std::string_view KeyCreateFailed = "Creating the registry key: failure";
inline constexpr std::string_view KeyCreateDone = "Creating the registry key: successful";
inline constexpr std::string_view ValueReadDone = "Retrieving the value: successful";
inline constexpr std::string_view ValueReadFailed = "Retrieving the value: failure";
inline constexpr std::string_view ChangesFailed = "Changes finished: failure";
inline constexpr std::string_view ChangesDone = "Changes finished: successful";

// Results ("%s" is completed as said).
inline constexpr std::string_view Successful = "Successful";
inline constexpr std::string_view UnableToConnect = "Unable to connect to computer: %s";      // "Return message: %s"
inline constexpr std::string_view OsDoesNotApply = "This action does not apply to the OS: \"%s\"";  // OS text
inline constexpr std::string_view UserInfoFailure = "Failed to recovery of user informations:%s";  // error text
inline constexpr std::string_view RegistryConnectFailure = "Failed connecting to the register:%s";
inline constexpr std::string_view KeyOpenFailure = "Failed opening of the registry key:%s";
inline constexpr std::string_view KeyCreateFailure = "Failed to create the registry key: %s";
inline constexpr std::string_view NumberOutOfRange = "Failure: You must enter a number between %s and %s.";
inline constexpr std::string_view ChangeFailure = "Failed to change the value: %s";
// A value that is there but cannot be recorded is not changed.
inline constexpr std::string_view ValueReadFailure =
    "Failed to read the value before the change: %s The value was left unchanged.";
inline constexpr std::string_view ValueTooLarge =
    "The value before the change is larger than %s bytes and cannot be recorded for a restore: it was left unchanged.";
// The program closed while the line ran.
inline constexpr std::string_view StoppedBeforeChange = "Stopped before the change: the program was closing.";

// The items of a list, split at every separator (an empty text is one empty item).
std::vector<std::string> splitItems(std::string_view text, char separator);

// `pattern` with its "%s" in turn replaced by the arguments.
std::string format(std::string_view pattern, std::string_view first, std::string_view second = {});

}  // namespace calimor::engine::text
