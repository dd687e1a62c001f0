#pragma once

#include <QString>
#include <QWidget>

#include "actions/action_line.h"
#include "workspace/grid_owner.h"
#include "workspace/selection_hooks.h"

namespace calimor {

class CDialogSec;
class WorkspaceGrid;
struct ActionRecord;
struct WorkspaceContext;

// One tab of the selected-actions window: a prepared set of changes, each line an action with
// its computers, user kinds and wanted value, shown in a grid of mode 1. The tab owns its lines;
// its grid's column 0 holds each row's line number.
class CDialogSelectOption : public QWidget, public GridOwner {
    Q_OBJECT
public:
    CDialogSelectOption(const WorkspaceContext& context, CDialogSec& window,
                        QWidget* parent = nullptr);
    ~CDialogSelectOption() override;

    WorkspaceGrid* grid() const { return grid_; }
    LineList& lines() { return lines_; }
    const LineList& lines() const { return lines_; }

    // Adds the row of the tab's line; a line whose action is not in the action list keeps no
    // row. A line without a date takes the current date and time.
    void addLineRow(ActionLine& line);

    // The operations of the tab's commands, on its selected rows.
    void applySelectedRows();
    void checkSelectedRows();
    void deleteSelectedRows();
    void clearTab();
    void saveToFile();
    void loadFromFile();
    // Replaces the tab's lines with those of a selections file (an unreadable or missing file
    // leaves the tab empty) and shows them.
    void loadFile(const QString& path);
    // Writes every line of the tab to a selections file, replacing it; false when it could not
    // be written.
    bool writeFile(const QString& path);
    void setComputersOfSelectedRows(const QString& computers);
    // Brings every line that has a row up to date from its cells (computers, users, wanted
    // value); users that the row's cell cannot show stay as they were until the cell changes.
    void syncLinesFromGrid();
    void statusEditEnded(int row);

    // The file dialogs' filter of selections files.
    static QString fileFilter();

    // GridOwner
    void apply() override { applySelectedRows(); }
    void check() override { checkSelectedRows(); }
    void addToNewSelection() override;
    void editComputers() override;
    void loadComputers() override;
    void replaceComputers() override;
    void save() override { saveToFile(); }
    void load() override { loadFromFile(); }
    void deleteSelected() override { deleteSelectedRows(); }
    void clear() override { clearTab(); }
    void statusCellEdited(int row) override { statusEditEnded(row); }

private:
    const ActionRecord* actionOf(const ActionLine& line) const;
    // The line of a row and its action, the line brought up to date from the row's cells;
    // null when the row's number is no longer in the list.
    ActionLine* readRow(int row);
    void onLoggedUsers(const LoggedUsersRequest& request, const QString& names);

    const WorkspaceContext& context_;
    CDialogSec& window_;
    WorkspaceGrid* grid_;
    LineList lines_;
};

}  // namespace calimor
