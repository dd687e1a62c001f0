#pragma once

namespace calimor {

struct ActionRecord;

// The rows of the action browser, as the tabs above its grid fill them.
class ActionRowSink {
public:
    virtual ~ActionRowSink() = default;
    // Empties the grid and the browser's rows.
    virtual void clearRows() = 0;
    // Adds the row of an action record (a node of a view tree or of the main list); an action
    // that is not in the main list, or is hidden, gives no row.
    virtual void addActionRow(const ActionRecord& node) = 0;
    // Sorts the rows again by the grid's current sort order.
    virtual void refresh() = 0;
};

}  // namespace calimor
