#pragma once

namespace calimor {

struct ActionLine;

// Where the action browser puts rows it adds to a selection: the selected-actions window.
class SelectionTarget {
public:
    virtual ~SelectionTarget() = default;
    virtual bool hasCurrentTab() const = 0;
    // Opens a new, empty selection tab and makes it current.
    virtual void newSelectionTab() = 0;
    // Copies `line` into the current tab's list and adds the copy's row to its grid.
    virtual void addLineToCurrentTab(const ActionLine& line) = 0;
    // Repaints the current tab's grid after rows were added.
    virtual void refreshCurrentTab() = 0;
};

}  // namespace calimor
