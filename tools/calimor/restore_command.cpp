/*
 * Reads a change log, picks lines by --line or every succeeded line with --all, and applies each
 * chosen line's old value through a LineRun as a restore line. Usage errors and an unreadable or
 * empty log give kBadInput before the network is opened. Refused lines (failed, or with an unknown
 * action) are reported while the others still run, and they make the result kSomeFailed.
 */
#include <set>
#include <tuple>

#include "actions/action_list.h"
#include "actions/application_lines.h"
#include "actions/change_log.h"
#include "actions/text_file.h"
#include "commands.h"
#include "line_run.h"
#include "resources/main_strings.h"
#include "session.h"

namespace calimor::cli {
namespace {

// The main string number of the message given when a chosen line did not succeed.
constexpr int kOnlySucceeded = 196;  // "The return to the old value applies only to ..."

// The numbers of --line (each a number or numbers joined by ","), from 1.
bool lineNumbers(const Arguments& args, int count, std::vector<int>* numbers, std::string* error) {
    for (const std::string& option : args.all("--line")) {
        for (const std::string& part : computerNames(option)) {
            const int n = plainDecimal(part);
            // A part whose number prints differently from its trimmed text is refused; "+3" or
            // "07" can never match.
            if (std::to_string(n) != trimBlanks(part) || n < 1 || n > count) {
                *error = "--line " + part + ": the log has lines 1 to " + std::to_string(count);
                return false;
            }
            numbers->push_back(n);
        }
    }
    return true;
}

}  // namespace

int restoreCommand(const Arguments& args, Session& session, const Output& output) {
    const std::string path = args.value("--log");
    std::string error;
    if (path.empty()) error = "--log FILE.csv is needed";
    else if (args.has("--all") == args.has("--line")) error = "give either --line N or --all";
    else if (!fileExists(path)) error = "the change log " + path + " cannot be read";
    if (!error.empty()) {
        complain(error);
        return kBadInput;
    }
    LineList log;
    readLogFile(path, log);
    std::vector<const ActionLine*> byIndex;
    for (const LineList::Line& line : log) byIndex.push_back(line.get());
    if (byIndex.empty()) {
        complain("the change log " + path + " holds no line");
        return kBadInput;
    }
    std::vector<int> numbers;
    if (args.has("--all")) {
        // With --all, lines that failed are skipped without any message.
        for (int n = 1; n <= int(byIndex.size()); ++n)
            if (byIndex[std::size_t(n - 1)]->succeeded) numbers.push_back(n);
    } else if (!lineNumbers(args, int(byIndex.size()), &numbers, &error)) {
        complain(error);
        return kBadInput;
    }
    if (!networkReady(session)) return kBadInput;

    LineRun run(session, output);
    bool refused = false;
    // A value changed several times is given back the value it had before the first change.
    std::set<std::tuple<int, std::string, std::string>> taken;
    for (int n : numbers) {
        const ActionLine& line = *byIndex[std::size_t(n - 1)];
        const std::string where = "line " + std::to_string(n) + ": ";
        if (!line.succeeded) {
            complain(where + mainString(kOnlySucceeded));
            refused = true;
            continue;
        }
        if (!session.actions().find(line.actionId)) {
            complain(where + "action " + std::to_string(line.actionId) + " is not known here");
            refused = true;
            continue;
        }
        // Repeats of the same action, computers and users are skipped silently. With --line, the
        // order of the numbers given decides which line counts as first.
        if (!taken.emplace(line.actionId, line.computers, line.users).second) continue;
        // The logged old value becomes the wanted value of the new line.
        ActionLine& made = run.lines().append(line.actionId, line.titleId, line.descriptionId, line.computers,
                                              line.users, "", "", line.oldValue, lineDateNow(), 1, 0);
        made.restore = 1;
    }
    run.startPending();
    const int code = run.wait();
    session.saveStates();
    // Any refused line makes the result kSomeFailed, even when every line that ran succeeded.
    return refused ? kSomeFailed : code;
}

}  // namespace calimor::cli
