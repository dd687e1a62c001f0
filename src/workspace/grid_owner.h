#pragma once

namespace calimor {

// The window a WorkspaceGrid routes its commands and cell events to. Every operation does
// nothing unless the window overrides it; which operations a mode reaches is fixed by
// routeCommand(). Operations work on the window's own grid and its selected rows
// (WorkspaceGrid::selectedIds()); Apply and Restore are called only after the user answered
// Yes to the grid's question.
class GridOwner {
public:
    virtual ~GridOwner() = default;

    virtual void apply() {}
    virtual void restore() {}
    virtual void check() {}
    virtual void addToCurrentSelection() {}
    virtual void addToNewSelection() {}
    virtual void editComputers() {}
    virtual void loadComputers() {}
    virtual void replaceComputers() {}
    virtual void save() {}
    virtual void load() {}
    virtual void deleteSelected() {}
    virtual void clear() {}
    virtual void startSearch() {}
    virtual void eraseAll() {}
    virtual void createAction() {}
    virtual void editAction() {}

    // Cell events of the grid, forwarded by mode: the end of an edit of the Status column
    // (column 7, selection tabs and browser); a check box toggled by the user (browser and
    // editor); an engine progress message about the line `lineNumber` (application window).
    virtual void statusCellEdited(int row) {}
    virtual void checkToggled(int row, int column, bool checked) {}
    virtual void engineMessage(int message, int lineNumber) {}
};

}  // namespace calimor
