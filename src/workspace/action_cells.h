#pragma once

#include <QString>

#include "workspace/grid_cells.h"

class QWidget;

namespace calimor {

struct ActionRecord;
class WorkspaceGrid;

// The editable cells of an action row, shared by the action browser and the selection tabs:
// the computers the row goes to, the user kinds it reaches and its wanted value.
namespace actioncol {
inline constexpr int Computers = 5;
inline constexpr int Users = 6;
inline constexpr int Status = 7;
}  // namespace actioncol

// A computers cell with one item per name of the list (split at ","), every item checked.
CMyExtGridCellCheckListComboBox makeComputersCell(const QString& computerList);
// The computers cell of a list made once, with the text it shows, for every row given that
// same list: the items of a default list of thousands of names are held once and shared by the
// rows (a row whose list the user changes gets items of its own when its cell is written).
class SharedComputersCell {
public:
    // The cell of `computerList`, made again only when the list differs from the last one.
    const CMyExtGridCellCheckListComboBox& cell(const QString& computerList);
    // What that cell shows.
    const QString& shownText() const { return shown_; }

private:
    QString list_;
    CMyExtGridCellCheckListComboBox cell_;
    QString shown_;
    bool made_ = false;
};
// Puts the shared cell of `computerList` in the computers column of the row.
void setComputersCell(WorkspaceGrid& grid, int row, int column, SharedComputersCell& shared,
                      const QString& computerList);

// The checked names joined by ",", each taken once.
QString checkedComputers(const CMyExtGridCellCheckListComboBox& cell);

// The users cell of an action scope, with its first check marks; `kinds` (user kind numbers
// joined by ",") checks exactly those items instead when not empty.
CMyExtGridCellCheckListComboBox makeUsersCell(int scope, const QString& kinds = {});
// The numbers of the checked items joined by ",", in item order.
QString userKinds(const CMyExtGridCellCheckListComboBox& cell);

// Puts the Status cell of `action` in the row: its first state, or the state `wantedValue`
// (in wanted-value form) stands for when given. The actions editor shows it in its own column.
void setStatusCell(WorkspaceGrid& grid, int row, const ActionRecord& action,
                   const QString* wantedValue = nullptr, int column = actioncol::Status);
// The wanted value the Status cell of the row gives ("A:1", "A:0", "Not configured", a data
// item or a typed text; empty while a hint is shown).
QString wantedValueOf(const WorkspaceGrid& grid, int row, const ActionRecord& action);
// The check at the end of an edit of the Status cell: a number out of range, or not a number,
// is refused with a message and the hint comes back; a cleared entry gets its hint back.
void checkStatusEdit(WorkspaceGrid& grid, int row, const ActionRecord& action, QWidget* parent);

// The items of a list field of a record (separated by the character with code 1).
QStringList listItems(const std::string& field);

}  // namespace calimor
