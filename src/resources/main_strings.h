#pragma once

#include <string>

namespace calimor {

// Text number `number` of the main program's string table; empty when the table has none.
const std::string& mainString(int number);

// True when the table holds a text under `number`.
bool hasMainString(int number);

// Numbers of the texts the program code names directly.
namespace str {
inline constexpr int ProductName = 220;     // "Calimor"
inline constexpr int AllVersions = 221;     // "All versions"
inline constexpr int CatalogFileName = 341; // "Tomeq_EN.so"

// Message box captions.
inline constexpr int Error = 5006;    // "Error"
inline constexpr int Warning = 198;   // "Warning"
inline constexpr int Information = 264;

// User kinds of a user field: the numbers themselves travel as decimal tokens.
inline constexpr int AllUsersKind = 203;     // "All users"
inline constexpr int LoggedUsersKind = 164;  // "Logged users"
inline constexpr int AdministratorKind = 230;
inline constexpr int UserKind = 231;
inline constexpr int GuestKind = 232;
inline constexpr int AllAndLoggedUsers = 278;

// Texts that stand in place of a list of logged-on users.
inline constexpr int NoOpenSession = 130;
inline constexpr int SessionNotAvailable = 131;

// Operating system names given for a computer's server type and version.
inline constexpr int OsNt4Server = 209;
inline constexpr int Os2000 = 210;
inline constexpr int Os2003 = 211;
inline constexpr int OsXp = 212;
inline constexpr int OsVista = 213;
inline constexpr int OsNt3Server = 215;
// Systems of later versions (Windows 10 and 11, and the servers from 2016, by build number),
// and the ones no action names but those for all versions.
inline constexpr int OsWindows7 = 9200;
inline constexpr int OsWindows8 = 9201;
inline constexpr int OsWindows81 = 9202;
inline constexpr int OsWindows10 = 9203;
inline constexpr int OsWindows11 = 9204;
inline constexpr int OsWindows10Or11 = 9205;  // build unknown
inline constexpr int OsServer2008 = 9206;
inline constexpr int OsServer2008R2 = 9207;
inline constexpr int OsServer2012 = 9208;
inline constexpr int OsServer2012R2 = 9209;
inline constexpr int OsServer2016 = 9210;
inline constexpr int OsServer2019 = 9211;
inline constexpr int OsServer2022 = 9212;
inline constexpr int OsServer2025 = 9213;
inline constexpr int OsServer2016OrLater = 9214;  // build unknown
inline constexpr int OsNt4Workstation = 9215;     // "Windows NT"
inline constexpr int OsWindows9x = 9216;
inline constexpr int OsSamba = 9217;
inline constexpr int OsUnknown = 9218;  // "Unknown system (version %s)"
// Closing while lines are being applied.
inline constexpr int LineNotStarted = 9219;
inline constexpr int LinesStillRunning = 9220;  // "%s lines are still being applied..."
inline constexpr int WaitButton = 9221;
inline constexpr int StopButton = 9222;
inline constexpr int WaitingForLines = 9223;    // "Waiting for %s lines to end..."

// IP address ranges of the computer selection.
inline constexpr int NotAnAddress = 9132;          // "\"%s\" is not an IP address..."
inline constexpr int EmptyAddressRange = 9133;     // "The range from %s to %s holds no address..."
inline constexpr int AddressRangeTooLarge = 9134;  // "The range holds %s addresses..."
// A file the user saves (a selection, a computer list) that could not be written.
inline constexpr int FileNotWritten = 9135;  // "The file %s cannot be written..."
// The tip of the print preview command, told apart from printing.
inline constexpr int PrintPreviewTip = 9136;

inline constexpr int VersionText = 51;        // "Calimor 2008 1.6.0"
inline constexpr int DescriptionPrefix = 38;  // "Description: "
inline constexpr int NotConfigured = 170;
inline constexpr int ReturnMessage = 139;     // "Return message: %s"
inline constexpr int ListOfActions = 228;   // "List of actions"
inline constexpr int SelectedActionsHeading = 233;  // "Selected actions"
inline constexpr int HelpFileName = 244;      // the user guide in the Doc folder
inline constexpr int AllActionsView = 223;         // "All actions"
inline constexpr int AppliedActionsView = 224;     // "Actions applied "
inline constexpr int NotAppliedActionsView = 225;  // "Actions not applied"
inline constexpr int FavouriteActionsView = 226;   // "Favorite actions"
inline constexpr int PersonalActionsView = 318;    // "My personal actions"
// Texts the windows quote without a number of their own.
inline constexpr int NoComputerSelected = 9000;  // "You must select at least one computer."
inline constexpr int NumberHint = 9001;          // "[Enter a number between %s and %s]"
inline constexpr int ValueHint = 9002;           // "[Enter a value]"
inline constexpr int NumberOutOfRange = 9003;    // "You must enter a number between %s and %s!"
inline constexpr int EnableItem = 9004;          // "Enable"
inline constexpr int DisableItem = 9005;         // "Disable"
// Grid column headers of the action lists.
inline constexpr int HeaderId = 9006;
inline constexpr int HeaderDate = 9007;
inline constexpr int HeaderAction = 9008;
inline constexpr int HeaderDescription = 9009;
inline constexpr int HeaderOs = 9010;
inline constexpr int HeaderComputers = 9011;
inline constexpr int HeaderUsers = 9012;
inline constexpr int HeaderStatus = 9013;
// Selections.
inline constexpr int DeleteSelectionRowsQuestion = 9014;
inline constexpr int ClearSelectionQuestion = 9015;
inline constexpr int SelectionFileFilter = 9016;  // "%s (*.fso)|*.fso||"
inline constexpr int SelectionFileKind = 5021;    // "File of your selectioned actions"
// The search tab.
inline constexpr int SearchLabel = 9017;
inline constexpr int SearchButton = 9018;
inline constexpr int ViewAllButton = 9019;
inline constexpr int MatchCase = 9020;
inline constexpr int WholeWord = 9021;
inline constexpr int TitleBox = 9022;
inline constexpr int SearchTip = 235;
inline constexpr int ViewAllTip = 236;
// The workspace's own messages (help, files, address ranges) and its toolbar names.
inline constexpr int HelpFileMissing = 9130;  // "The help file %s cannot be found."
inline constexpr int HelpNotShown = 9131;     // "No program could be started to show ..."
// A wanted value given as a text (the command-line program).
inline constexpr int NotAValueOfAction = 9850;  // "\"%s\" is not a value of this action; it takes %s."
inline constexpr int NoFirstValue = 9851;       // "This action has no value to offer: give one."
inline constexpr int EnableDisableChoices = 9852;
inline constexpr int NumberChoices = 9853;         // "a number between %s and %s"
inline constexpr int FreeTextChoice = 9854;
// Profile files that cannot be read safely.
inline constexpr int ProfileFileRefused = 9950;  // "The file %s is not read: ..."
inline constexpr int NotAComputerName = 9951;    // "\"%s\" cannot be the name of a computer: ..."
inline constexpr int StateFileCut = 9952;        // "The file %s holds more than %d states: ..."
inline constexpr int ComputerListCut = 9953;     // "The network lists more computers ..."
inline constexpr int OpenSelectionsCut = 10200;  // "The file %s holds more selections than ..."
}  // namespace str

}  // namespace calimor
