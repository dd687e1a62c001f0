/*
 * Turns the --action or --selection, --computers and --users options into action lines for apply
 * and check. chooseLines first reads the computers and users, then builds a source list: either
 * one line from --action, with its wanted value taken from --value or from the action's first
 * value, or every line of a selection file. It then copies each source line into the choice,
 * putting the option values in place of the line's own. Lines with unknown actions, no computers,
 * or users the action's scope refuses are rejected. Every failure fills *error and returns false.
 */
#include "line_choice.h"

#include <algorithm>

#include "actions/action_list.h"
#include "actions/application_lines.h"
#include "actions/selection_file.h"
#include "actions/text_file.h"
#include "engine/wanted_value.h"
#include "platform/computer_list.h"
#include "resources/main_strings.h"

namespace calimor::cli {
namespace {

// The user kinds in the order of the users cell.
constexpr int kKindOrder[] = {str::AllUsersKind, str::LoggedUsersKind, str::AdministratorKind, str::UserKind,
                              str::GuestKind};

// Maps a --users word to the kinds it checks. Every word but "all" also checks the logged kind, so
// a group word means the logged users of that group.
struct KindWord {
    const char* word;
    std::vector<int> kinds;
};

const std::vector<KindWord>& kindWords() {
    static const std::vector<KindWord> words = {
        {"all", {str::AllUsersKind}},
        {"logged", {str::LoggedUsersKind, str::AdministratorKind, str::UserKind, str::GuestKind}},
        {"administrators", {str::LoggedUsersKind, str::AdministratorKind}},
        {"users", {str::LoggedUsersKind, str::UserKind}},
        {"guests", {str::LoggedUsersKind, str::GuestKind}},
    };
    return words;
}

// The result follows kKindOrder, not the input order, and each kind appears once. For example,
// {UserKind, LoggedUsersKind, UserKind} joins as LoggedUsersKind then UserKind. Kinds outside
// kKindOrder are dropped.
std::string joinKinds(const std::vector<int>& kinds) {
    std::string joined;
    for (int kind : kKindOrder)
        if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end())
            joined += (joined.empty() ? "" : ",") + std::to_string(kind);
    return joined;
}

// Only ASCII digits count, so a sign or a blank makes the text not a number. The empty text gives
// false.
bool allDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the action's users cell offers what the line asks for.
bool scopeAllows(int scope, const std::string& kinds, bool accounts, std::string* error) {
    // Named accounts count as users, so an action limited to AllUsers refuses them just as it
    // refuses the logged kind. Any scope other than AllUsers and LoggedUsers allows both.
    const bool machineWide = holdsUserKind(kinds, str::AllUsersKind);
    const bool users = accounts || holdsUserKind(kinds, str::LoggedUsersKind);
    if (scope == AllUsers && users) {
        *error = "this action is for all users of a computer only (--users all)";
        return false;
    }
    if (scope == LoggedUsers && machineWide) {
        *error = "this action is for logged users or named accounts only, not --users all";
        return false;
    }
    return true;
}

// A file that can be read but yields no line is also an error, so a run built from a selection
// always has a line.
bool readSelection(const std::string& path, LineList* lines, std::string* error) {
    const bool read = forEachLine(path, [lines](std::string_view text) { appendSelectionLine(*lines, text); });
    if (!read) {
        *error = "the selection file " + path + " cannot be read";
        return false;
    }
    if (lines->empty()) {
        *error = "the selection file " + path + " holds no action";
        return false;
    }
    return true;
}

}  // namespace

// An @ prefix reads a .sta file; otherwise the option is split as a computer list and each name is
// trimmed. Empty names are then dropped, so "a,,b" gives two names, and the rest pass through
// takeEachOnce before being joined into the single string a line holds.
bool readComputers(const std::string& option, std::string* computers, std::string* error) {
    std::vector<std::string> names;
    if (!option.empty() && option.front() == '@') {
        const std::string path = option.substr(1);
        if (!readStaForDialog(path, &names)) {
            *error = "the computer list " + path + " cannot be read";
            return false;
        }
    } else {
        for (const std::string& name : splitComputerList(option)) names.push_back(trimBlanks(name));
    }
    names.erase(std::remove(names.begin(), names.end(), std::string()), names.end());
    if (names.empty()) {
        *error = "no computer given in --computers " + option;
        return false;
    }
    *computers = joinComputerList(takeEachOnce(names));
    return true;
}

bool readUsers(const std::string& option, std::string* kinds, std::vector<std::string>* accounts,
               std::string* error) {
    std::vector<int> chosen;
    accounts->clear();
    // The --users list is split in the same way as a computer list. On entry, accounts is cleared.
    for (const std::string& raw : computerNames(option)) {
        const std::string part = trimBlanks(raw);
        if (part.empty()) continue;
        auto word = std::find_if(kindWords().begin(), kindWords().end(),
                                 [&](const KindWord& w) { return part == w.word; });
        if (word != kindWords().end()) {
            chosen.insert(chosen.end(), word->kinds.begin(), word->kinds.end());
        } else if (allDigits(part)) {
            // Only the first nine digits are converted, so stoi stays within int. The result must
            // still be one of the kinds, so leading zeros are accepted: "0164" is read as 164.
            const int number = std::stoi(part.substr(0, 9));
            if (std::find(std::begin(kKindOrder), std::end(kKindOrder), number) == std::end(kKindOrder)) {
                *error = "unknown user kind " + part + " (203, 164, 230, 231 or 232)";
                return false;
            }
            chosen.push_back(number);
        } else {
            // Anything that is neither a word nor a number is taken as an account name, kept as
            // written.
            accounts->push_back(part);
        }
    }
    *kinds = joinKinds(chosen);
    // This covers a list of blank parts only, such as --users ",".
    if (kinds->empty() && accounts->empty()) {
        *error = "no user given in --users " + option;
        return false;
    }
    return true;
}

// LoggedUsers gets the kinds of the "logged" word (index 1 of kindWords, so that order matters).
// Every other scope gets the machine-wide kind.
std::string firstUserKinds(int scope) {
    if (scope == LoggedUsers) return joinKinds(kindWords()[1].kinds);
    return std::to_string(str::AllUsersKind);
}

bool chooseLines(const Arguments& args, const CListeOption& actions, bool needValue, LineChoice* choice,
                 std::string* error) {
    const bool byAction = args.has("--action"), bySelection = args.has("--selection");
    // Giving both options, or neither, is refused.
    if (byAction == bySelection) {
        *error = "give either --action ID or --selection FILE.fso";
        return false;
    }
    if (bySelection && args.has("--value")) {
        *error = "--value goes with --action; a selection's lines carry their own values";
        return false;
    }
    std::string computers, kinds;
    if (args.has("--computers") && !readComputers(args.value("--computers"), &computers, error)) return false;
    if (args.has("--users") && !readUsers(args.value("--users"), &kinds, &choice->accounts, error)) return false;

    LineList source;
    if (byAction) {
        const std::string id = args.value("--action");
        // Text that is not all digits, or longer than eight digits, is never looked up. This keeps
        // stoi within range.
        const ActionRecord* action = allDigits(id) && id.size() < 9 ? actions.find(std::stoi(id)) : nullptr;
        // Theme ids are found in the same list but are not actions.
        if (!action || isThemeId(action->id)) {
            *error = "unknown action " + id + " (calimor actions lists them)";
            return false;
        }
        // A selection line carries its own computers, but --action has none without the option.
        if (computers.empty()) {
            *error = "--computers is needed with --action";
            return false;
        }
        std::string wanted;
        if (needValue) {
            const bool ok = args.has("--value") ? engine::wantedValueFromText(*action, args.value("--value"), &wanted, error)
                                                : engine::firstWantedValue(*action, &wanted, error);
            if (!ok) {
                *error = "action " + id + ": " + *error;
                return false;
            }
        }
        // The users come from the action's scope and are replaced below when --users is given.
        source.append(action->id, action->titleId, action->descriptionId, computers, firstUserKinds(action->scope), "",
                      "", wanted, "", 0, 0);
    } else if (!readSelection(args.value("--selection"), &source, error)) {
        return false;
    }

    int index = 0;
    for (const LineList::Line& line : source) {
        ++index;
        const ActionRecord* action = actions.find(line->actionId);
        const std::string where = bySelection ? "line " + std::to_string(index) + " of the selection: " : "";
        if (!action || isThemeId(action->id)) {
            *error = where + "unknown action " + std::to_string(line->actionId);
            return false;
        }
        ActionLine chosen = *line;
        if (!computers.empty()) chosen.computers = computers;
        // --users replaces the line's users even when it named only accounts, which leaves the
        // kinds empty; the accounts then stand for the users in the scope check.
        if (args.has("--users")) chosen.users = kinds;
        if (chosen.computers.empty()) {
            *error = where + "no computer (give --computers)";
            return false;
        }
        if (!scopeAllows(action->scope, chosen.users, !choice->accounts.empty(), error)) {
            *error = where + "action " + std::to_string(action->id) + ": " + *error;
            return false;
        }
        choice->lines.push_back(std::move(chosen));
    }
    return true;
}

}  // namespace calimor::cli
