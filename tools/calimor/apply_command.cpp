#include "actions/application_lines.h"
#include "actions/action_list.h"
#include "commands.h"
#include "line_choice.h"
#include "line_run.h"
#include "session.h"

namespace calimor::cli {

int applyCommand(const Arguments& args, Session& session, const Output& output) {
    LineChoice choice;
    std::string error;
    if (!chooseLines(args, session.actions(), true, &choice, &error)) {
        complain(error);
        return kBadInput;
    }
    if (!networkReady(session)) return kBadInput;
    LineRun run(session, output);
    const std::string date = lineDateNow();
    std::string accounts;
    for (const std::string& name : choice.accounts) accounts += (accounts.empty() ? "" : ",") + name;
    for (const ActionLine& line : choice.lines) {
        for (const std::string& computer : appendApplicationLines(run.lines(), line, date))
            run.lookUpUsers(line, computer);
        if (!accounts.empty())
            for (const std::string& computer : computerNames(line.computers))
                appendUserLines(run.lines(), line, computer, accounts, date);
    }
    run.startPending();
    const int code = run.wait();
    session.saveStates();
    return code;
}

}  // namespace calimor::cli
