#pragma once

#include <QString>
#include <vector>

namespace calimor {

// Which list window a grid serves. Set by the owning window before the grid is filled.
namespace gridmode {
inline constexpr int Application = 0;   // CDialogAppliqOption
inline constexpr int SelectionTab = 1;  // CDialogSelectOption
inline constexpr int Log = 2;           // CDialogHistoOption
inline constexpr int Browser = 3;       // CDialogPrincip
inline constexpr int Editor = 4;        // CDialogCreatOption
}  // namespace gridmode

// Command numbers the grid routes (menus and toolbars of the list windows).
namespace gridcmd {
inline constexpr int Print = 57607;
inline constexpr int PrintPreview = 57609;
// Context menu items.
inline constexpr int MenuApply = 5051;          // application and log windows
inline constexpr int MenuRestore = 5056;
inline constexpr int MenuDeleteLine = 5050;     // application window, editor
inline constexpr int MenuClearLines = 5055;
inline constexpr int MenuApplyRows = 5059;      // browser and selection tabs
inline constexpr int MenuCheckRows = 5060;
inline constexpr int MenuAddCurrent = 5061;
inline constexpr int MenuAddNew = 5062;
inline constexpr int MenuSave = 5063;
inline constexpr int MenuDeleteRows = 5064;
inline constexpr int MenuClearRows = 5065;
inline constexpr int MenuDeleteLog = 5066;
inline constexpr int MenuClearLog = 5067;
inline constexpr int MenuLoad = 5070;
inline constexpr int ComputersEdit = 5078;
inline constexpr int ComputersLoad = 5079;
inline constexpr int ComputersReplace = 5080;
inline constexpr int MenuCreateAction = 5095;
inline constexpr int MenuEditAction = 5096;
}  // namespace gridcmd

// What a routed command does in the target window.
enum class GridOperation {
    None,
    Apply,
    Restore,
    Check,
    AddToCurrentSelection,
    AddToNewSelection,
    EditComputers,
    LoadComputers,
    ReplaceComputers,
    Save,
    Load,
    DeleteSelected,
    Clear,
    StartSearch,
    EraseAll,
    CreateAction,
    EditAction,
    // Handled by the grid itself in every mode.
    Print,
    PrintPreview,
};

struct GridRoute {
    bool confirm = false;  // the Apply/Restore question comes first; only Yes goes on
    GridOperation operation = GridOperation::None;

    bool routed() const { return confirm || operation != GridOperation::None; }
    bool operator==(const GridRoute&) const = default;
};

// The routing table: what `command` does in a grid of `mode`. Unknown commands and modes give
// an empty route.
GridRoute routeCommand(int mode, int command);

// The command the Delete key runs in `mode` (0 when the mode has none).
int deleteKeyCommand(int mode);

// The name of an operation, for logs and test reports.
const char* operationName(GridOperation operation);

// One item of a context menu: a command with its text, a separator (command 0, empty text and no
// children), or a submenu (text and children).
struct GridMenuItem {
    int command = 0;
    QString text;
    std::vector<GridMenuItem> children;

    bool isSeparator() const { return command == 0 && text.isEmpty() && children.empty(); }
};

struct GridMenu {
    int id = 0;  // the menu's resource number
    std::vector<GridMenuItem> items;
};

// The context menu of `mode` (an empty menu with id 0 for an unknown mode).
const GridMenu& contextMenuOf(int mode);

}  // namespace calimor
