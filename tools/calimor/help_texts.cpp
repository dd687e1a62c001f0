/*
 * Holds the manual pages that main prints, and picks one by command name. Each page is a raw
 * string literal in an anonymous namespace, so the text keeps its line breaks and indentation
 * exactly as written and can only be reached through helpText. main prints the result with fputs
 * for `--help`, `help` and `COMMAND --help`. A null result tells main that the command name is
 * unknown.
 */
#include "help_texts.h"

namespace calimor::cli {
namespace {

// The page for the program as a whole, returned for an empty command name. Its exit status section
// matches kAllSucceeded, kSomeFailed and kBadInput of commands.h (0, 1, 2). If those values
// change, this text must change with them.
const char* const kOverview = R"(NAME
    calimor - apply, check and restore Calimor actions from scripts

SYNOPSIS
    calimor apply   --action ID [--value V] --computers NAMES|@FILE.sta [--users LIST] [--json]
    calimor apply   --selection FILE.fso [--computers NAMES|@FILE.sta] [--users LIST] [--json]
    calimor check   --action ID|--selection FILE.fso [--computers ...] [--users LIST] [--json]
    calimor restore --log FILE.csv --line N [--line N ...] | --all [--json]
    calimor actions [--theme ID] [--search TEXT] [--json]
    calimor COMMAND --help

DESCRIPTION
    calimor works as the Calimor program does, on the same profile and network: the
    profile folder is $CALIMOR_PROFILE (else $XDG_DATA_HOME, else ~/.local/share), the
    network the one named in Ostrel/Calimor/Config/network.ini (the lab network when
    there is none). Every application line that ends is appended to the day's change
    log (Config/Log/<dd-MM-yyyy>.csv), where the log window shows it and from which it
    can be restored.

    On an SMB network calimor logs on with the Kerberos ticket of the session when
    there is one (kinit); otherwise it asks for an account on the terminal, the
    password without echo. Accounts are never taken as arguments and never stored.

OUTPUT
    One line per result on standard output: the fields below joined by tabs, or with
    --json one JSON object per line. Progress goes to standard error when it is a
    terminal; messages go to standard error.

EXIT STATUS
    0   every line succeeded
    1   some line failed (or a computer could not be reached by a check)
    2   bad usage or input: unknown command or option, unknown action, a value the
        action does not take, a file that cannot be read; nothing is run then
)";

// The page of apply. Its options match the valued options of apply in main's command table, and
// --json is accepted by every command. Keep the two in step when an option is added, because the
// table, not this text, decides what gets parsed.
const char* const kApply = R"(NAME
    calimor apply - apply actions to computers

SYNOPSIS
    calimor apply --action ID [--value V] --computers NAMES|@FILE.sta [--users LIST] [--json]
    calimor apply --selection FILE.fso [--computers NAMES|@FILE.sta] [--users LIST] [--json]

DESCRIPTION
    Makes one application line per computer and per user, as the action browser does,
    and runs them through the job queue. Each line that ends is printed and appended to
    the day's change log.

OPTIONS
    --action ID        the action (calimor actions lists them)
    --value V          the wanted value, as the browser's value cell takes it:
                       Enable, Disable or Not configured (any letter case) for an
                       Enable/Disable action; a number within the action's range; any
                       text for free data; a list item's description (or its data).
                       Without it: Enable, or a list's first item. Numbers and free
                       data need a value.
    --selection FILE   the lines of a selection file (.fso), each with its value,
                       computers and users
    --computers LIST   computer names joined by ",", or @FILE of a computer list
                       (.sta: one name a line); replaces a selection's computers
    --users LIST       joined by ",": all (the machine-wide part, 203), logged (the
                       users logged on, 164), administrators, users, guests (logged
                       users of that group), or account names (DOMAIN\user) each
                       getting its own line. Default: what the action's users cell
                       checks at first.
    --json             one JSON object a line

OUTPUT
    status (ok|failed), computer, user (203: all users), action id, action title,
    value before the change, wanted value, result, last step, date. Values are in the
    change log's form: A:1 Enable, A:0 Disable, Not configured, hex(T):... exact data.

EXIT STATUS
    0 every line succeeded, 1 some line failed, 2 bad usage or input.
)";

// The page of check. Like check's entry in main's command table, it lists no --value. The option
// texts point back to apply, so a change to how apply reads --computers or --users should be
// mirrored here.
const char* const kCheck = R"(NAME
    calimor check - read the current state of actions on computers

SYNOPSIS
    calimor check --action ID --computers NAMES|@FILE.sta [--users LIST] [--json]
    calimor check --selection FILE.fso [--computers NAMES|@FILE.sta] [--users LIST] [--json]

DESCRIPTION
    Runs the check engine, one job per computer, as the check window does. --action,
    --selection, --computers and --users are read as by calimor apply; no value is
    taken. Nothing is changed and nothing is logged.

OUTPUT
    status (ok, or failed when the computer could not be reached or the action is
    undefined), computer, user, action id, action title, current state.

EXIT STATUS
    0 every computer was reached, 1 some could not be, 2 bad usage or input.
)";

// The page of restore. --line is the only repeatable option in main's table, and main refuses
// --all for every other command, as this text assumes. The rule that only the first of several
// lines is restored matches the `taken` set in restoreCommand.
const char* const kRestore = R"(NAME
    calimor restore - give changed values back their value before the change

SYNOPSIS
    calimor restore --log FILE.csv --line N [--line N ...] [--json]
    calimor restore --log FILE.csv --all [--json]

DESCRIPTION
    Reads a change log and, for each chosen line that succeeded, applies its value
    before the change as the log window's restore does ("Not configured" deletes the
    value). The restore lines are appended to the day's change log like any other.
    When several chosen lines changed the same action for the same computer and user,
    only the first is restored: its old value is the one from before the changes.

OPTIONS
    --log FILE.csv     the change log (Config/Log/<dd-MM-yyyy>.csv of the profile)
    --line N           the Nth line of the log (from 1); may be repeated or hold
                       numbers joined by ","; a line that failed is refused
    --all              every line of the log that succeeded
    --json             one JSON object a line

OUTPUT
    As calimor apply.

EXIT STATUS
    0 every line restored, 1 some failed or were refused, 2 bad usage or input.
)";

// The page of actions. Unlike the other command pages, it has no exit status section.
const char* const kActions = R"(NAME
    calimor actions - list the actions

SYNOPSIS
    calimor actions [--theme ID] [--search TEXT] [--json]

DESCRIPTION
    Lists the built-in and personal actions of the profile.

OPTIONS
    --theme ID         only the actions under theme ID (1 to 53), at any depth
    --search TEXT      only the actions whose title or description holds TEXT
                       (letter case ignored)
    --json             one JSON object a line

OUTPUT
    id, title, type, scope (users), operating systems, values the action takes.
)";

}  // namespace

// Compares the name exactly, so letter case matters: "Apply" gets null. The empty name is checked
// first and stands for the program as a whole; main passes it when `--help` or `help` comes alone.
const char* helpText(const std::string& command) {
    if (command.empty()) return kOverview;
    if (command == "apply") return kApply;
    if (command == "check") return kCheck;
    if (command == "restore") return kRestore;
    if (command == "actions") return kActions;
    // Returns null rather than the overview, so that main can report the unknown command and exit
    // with kBadInput.
    return nullptr;
}

}  // namespace calimor::cli
