#pragma once

#include <string>
#include <vector>

namespace calimor {

class TagValues;

// What a tool window contributes to View_pos.ini.
struct ToolWindowLayout {
    bool openedThisRun = false;      // created since the program started
    std::vector<int> columnWidths;   // widths of all grid columns, column 0 included
    int clientWidth = 0;
    int clientHeight = 0;
};

// The layout of the workspace at close, as written to View_pos.ini.
struct WorkspaceLayout {
    std::vector<int> topColumnWidths;  // the action browser's grid, column 0 included
    int themeIndex = 0;                // <IndT>
    int explorerDisplayIndex = 0;      // <IndF>
    int themeDisplayIndex = 0;         // <IndFT>
    int currentTab = -1;               // <OngCur>, written only when 0 or more
    ToolWindowLayout logWindow;        // suffix H
    ToolWindowLayout applicationWindow;  // suffix A
    ToolWindowLayout editorWindow;     // suffix E
    ToolWindowLayout checkWindow;      // suffix V (no column widths)
    bool paneCollapsed = true;         // no selection opened the bottom pane: no <Split>
    int topPaneHeight = 0;
};

// The text of View_pos.ini. A tool window not opened this run keeps the rectangle of the
// previous file (when that file had its top value) but not its column widths. The last line,
// <Split>, has no line end.
std::string formatViewPositions(const WorkspaceLayout& layout, const TagValues& previous);

// Writes View_pos.ini at `path`, carrying over from the file already there.
void writeViewPositions(const std::string& path, const WorkspaceLayout& layout);

// A tool window's rectangle from View_pos.ini, applied only when all four values were found.
struct SavedRect {
    bool found = false;
    int left = 0, top = 0, right = 0, bottom = 0;
};
SavedRect readToolWindowRect(const TagValues& values, const std::string& suffix);

}  // namespace calimor
