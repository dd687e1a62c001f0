#pragma once

#include <string>
#include <vector>

#include "actions/action_line.h"
#include "arguments.h"

namespace calimor {
class CListeOption;
}

namespace calimor::cli {

// What a command works on, taken from its options: action lines (an action with its wanted
// value, or the lines of a selection file), the computers and the users.
struct LineChoice {
    // One line per action: computers joined by ",", user kinds, wanted value.
    std::vector<ActionLine> lines;
    // Account names given by name: each gets its own line on every computer.
    std::vector<std::string> accounts;
};

// --computers: names joined by ",", or @FILE of a computer list (.sta, one name a line).
bool readComputers(const std::string& option, std::string* computers, std::string* error);

// --users: "all", "logged", "administrators", "users", "guests" or the kind numbers 203,
// 164, 230, 231, 232, joined by ","; any other name is an account name. Logged users of no
// named group are those of every group.
bool readUsers(const std::string& option, std::string* kinds, std::vector<std::string>* accounts,
               std::string* error);

// The user kinds an action's users cell checks at first.
std::string firstUserKinds(int scope);

// The lines of --action ID [--value V] or --selection FILE.fso, with --computers and --users
// in place of the lines' own when given. `needValue`: apply takes a wanted value, check none.
bool chooseLines(const Arguments& args, const CListeOption& actions, bool needValue, LineChoice* choice,
                 std::string* error);

}  // namespace calimor::cli
