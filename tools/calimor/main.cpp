// calimor: the Calimor engine for scripts (apply, check, restore, actions).

#include <QCoreApplication>
#include <cstdio>
#include <map>
#include <set>

#include "arguments.h"
#include "commands.h"
#include "help_texts.h"
#include "session.h"

namespace {

using namespace calimor::cli;

// Valued options take a value, and repeatable ones may be given more than once. --json, --all and
// --help are flags accepted for every command.
struct CommandSpec {
    std::set<std::string> valued;
    std::set<std::string> repeatable;
    int (*run)(const Arguments&, Session&, const Output&);
};

const std::map<std::string, CommandSpec>& commands() {
    static const std::map<std::string, CommandSpec> table = {
        {"apply", {{"--action", "--value", "--selection", "--computers", "--users"}, {}, applyCommand}},
        {"check", {{"--action", "--selection", "--computers", "--users"}, {}, checkCommand}},
        {"restore", {{"--log", "--line"}, {"--line"}, restoreCommand}},
        {"actions", {{"--theme", "--search"}, {}, actionsCommand}},
    };
    return table;
}

int usage(const std::string& message) {
    complain(message);
    std::fputs("Try 'calimor --help'.\n", stderr);
    return kBadInput;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage("no command given");
    if (args[0] == "--help" || args[0] == "help") {
        // Both `help X` and `--help X` print X's page; any further arguments are ignored.
        const char* text = helpText(args.size() > 1 ? args[1] : std::string());
        if (!text) return usage("unknown command " + args[1]);
        std::fputs(text, stdout);
        return kAllSucceeded;
    }
    const auto command = commands().find(args[0]);
    if (command == commands().end()) return usage("unknown command " + args[0]);
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    const Arguments parsed = parseArguments(rest, command->second.valued, {"--json", "--all", "--help"},
                                            command->second.repeatable);
    // A recognized --help prints the page even when the parse also reported an error.
    if (parsed.has("--help")) {
        // Not null here, because every name in the command table has a page.
        std::fputs(helpText(args[0]), stdout);
        return kAllSucceeded;
    }
    if (!parsed.error.empty()) return usage(args[0] + ": " + parsed.error);
    // --all is parsed as a flag for every command, but only restore takes it.
    if (parsed.has("--all") && args[0] != "restore") return usage(args[0] + ": unknown option --all");

    Session session;
    std::string error;
    // The actions are opened from the executable's folder before any command runs, so a failure
    // there ends with kBadInput.
    if (!session.openActions(QCoreApplication::applicationDirPath().toStdString(), &error)) {
        complain(error);
        return kBadInput;
    }
    const Output output(parsed.has("--json"));
    return command->second.run(parsed, session, output);
}
