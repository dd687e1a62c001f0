#pragma once

#include <QString>
#include <string>
#include <vector>

#include "workspace/wait_cursor.h"

class QWidget;

namespace calimor {

struct ActionRecord;
struct ToolWindowLayout;
class WorkspaceGrid;
class CMyExtGridCellComboBox;
struct DateTimeCell;
struct ProgressCell;

// A value of a line (old or wanted, in wanted-value form) as the application and log windows
// show it for the action's type, with its picture (-1 for none). A value recorded in its exact
// form (the value before a change that its text form would not give back) shows as its text.
struct ShownValue {
    QString text;
    int picture = -1;
};
ShownValue valueShownByType(const ActionRecord& action, const std::string& value);
// "A:0" as "Disable" and "A:1" as "Enable", any other text as it stands.
QString enableDisableText(const std::string& value);

// Picture numbers of the program's picture list used by the tool windows.
namespace picture {
inline constexpr int Enable = 77;
inline constexpr int Disable = 78;
inline constexpr int Date = 88;
inline constexpr int CheckTab = 63;
}  // namespace picture

// Reads a tool window's keys from View_pos.ini: the widths of grid columns 1 to n-1 under
// "<col" + suffix + "i>" (the defaults when absent) and the rectangle, applied only when all
// four of its values were found. True when the rectangle was applied.
bool applySavedLayout(const std::string& viewPositionsPath, const std::string& suffix, QWidget* window,
                      WorkspaceGrid* grid, const std::vector<int>& defaultWidths);
// Widens `window` so that columns `columnsWidth` pixels wide show whole beside `besideWidth`
// pixels of frames, margins and a scroll bar, never beyond the free width of its screen. A
// window already wide enough keeps its width.
void fitWidthToColumns(QWidget* window, int columnsWidth, int besideWidth);
// The pixels a grid takes beside its columns: its frame and a vertical scroll bar.
int gridFrameWidth(const WorkspaceGrid* grid);
// What the window contributes to View_pos.ini at close.
ToolWindowLayout currentLayout(const QWidget* window, const WorkspaceGrid* grid);


}  // namespace calimor
