#pragma once

#include <QIcon>
#include <QList>
#include <QTableView>
#include <functional>
#include <vector>

#include "workspace/grid_cells.h"
#include "workspace/grid_model.h"
#include "workspace/grid_commands.h"
#include "workspace/grid_owner.h"

class QAction;
class QPrinter;

namespace calimor {

class StripMenu;
class WorkspaceCellDelegate;

// The grid of every list window of the workspace (application window, selection tabs, log
// window, action browser, actions editor). Its mode, given by the owning window before the grid
// is filled, decides where commands go (routeCommand), which context menu it shows and what a
// double click does.
//
// Row identity: column 0 is never shown and holds, as decimal text, the row's line number
// (modes 0 to 3) or action identifier (mode 4). Rows are selected whole, several at a time;
// the selected rows are visited in display order.
class WorkspaceGrid : public QTableView {
    Q_OBJECT
public:
    struct Column {
        QString header;
        int width = 0;  // 0: never shown
    };

    // Who gets a routed command. Without a resolver, the grid's owner. The selected-actions
    // window gives its tabs' grids a resolver that answers its current tab (or nothing), the
    // main window gives the browser's grid one that answers the browser.
    using TargetResolver = std::function<GridOwner*()>;

    explicit WorkspaceGrid(int mode, GridOwner* owner = nullptr, QWidget* parent = nullptr);
    ~WorkspaceGrid() override;

    int mode() const { return mode_; }
    GridOwner* owner() const { return owner_; }
    void setOwner(GridOwner* owner) { owner_ = owner; }
    void setTargetResolver(TargetResolver resolver) { resolver_ = std::move(resolver); }
    GridOwner* target() const;

    // Layout. `columns` includes column 0; headers are bold.
    void setColumns(const QList<Column>& columns);
    // The picture list cells refer to by index.
    void setPictures(const QList<QIcon>& pictures) { pictures_ = pictures; }
    QIcon picture(int index) const;
    GridModel* cells() const { return model_; }

    // Rows.
    int appendRow(int id);  // returns the new row; its cells are empty read-only texts
    // One row per id, added at once; returns the first new row.
    int appendRows(const std::vector<int>& ids);
    int rowCount() const;
    bool hasRows() const;         // the grid has rows
    bool hasSelectedRow() const;  // the grid has rows and one of them is selected
    int idOfRow(int row) const;   // column 0 read with decimal string-to-integer conversion
    int rowOfId(int id) const;    // -1 when no row has it
    QList<int> selectedRows() const;  // in display order
    QList<int> selectedIds() const;   // in display order
    void removeRowAt(int row);
    void clearRows();

    // Cells. Every setter replaces the cell (kind, value and picture).
    CellKind cellKind(int row, int column) const;
    QString text(int row, int column) const;  // what the cell shows
    void setText(int row, int column, const QString& text, int picture = -1);
    void setEditableText(int row, int column, const QString& text);
    void setHintText(int row, int column, const QString& hint);  // shown in hint style
    bool isHintShown(int row, int column) const;
    void setCheckList(int row, int column, const CMyExtGridCellCheckListComboBox& cell);
    // The same with the text the closed cell shows already made (cell.displayText()), so
    // that rows given one cell share one text.
    void setCheckList(int row, int column, const CMyExtGridCellCheckListComboBox& cell,
                      const QString& shown);
    CMyExtGridCellCheckListComboBox checkList(int row, int column) const;
    void setCombo(int row, int column, const CMyExtGridCellComboBox& cell, bool editable = true);
    CMyExtGridCellComboBox combo(int row, int column) const;
    void setDateTime(int row, int column, const DateTimeCell& cell, bool editable = false);
    DateTimeCell dateTime(int row, int column) const;
    void setProgress(int row, int column, const ProgressCell& cell);
    ProgressCell progress(int row, int column) const;
    void setCheck(int row, int column, bool checked, int picture = -1, bool editable = true);
    bool isChecked(int row, int column) const;
    void setPicture(int row, int column, int picture);
    int pictureOf(int row, int column) const;

    // Runs a command as the mode routes it: print and print preview here, Apply and Restore
    // after the question, everything else in the target window. Returns true when the command
    // reached an operation of the target (or printed).
    bool runCommand(int command);
    // Makes a window's toolbar or menu action run `command` through this grid, and names it
    // "command<N>" with data N.
    void bindCommand(QAction* action, int command);
    // An engine progress message (1124 to 1128) about a line; the application window's grid
    // hands it to its owner, other grids ignore it.
    void deliverEngineMessage(int message, int lineNumber);

    // The mode's context menu; each item carries its command number as data and as the object
    // name "command<N>".
    StripMenu* createContextMenu(QWidget* parent = nullptr);

    // Prints the shown columns of every row; returns the number of pages.
    int printRows(QPrinter* printer);
    void print();
    void printPreview();

    static const QString& applyQuestion();

signals:
    // Rows were added or removed, or the selection changed: windows re-enable their commands.
    void rowStateChanged();
    // The rows were printed (also for each page set of a preview).
    void rowsPrinted(int pages);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    const GridModel::Cell* cellAt(int row, int column) const { return model_->cell(row, column); }
    // An editable check-list or combo cell: a click or F4 opens its list.
    bool isDropDownCell(const QModelIndex& index) const;
    // Changes a cell; `fresh` cells start over as an empty cell of the kind.
    void change(int row, int column, const std::function<void(GridModel::Cell&)>& how);
    static void reset(GridModel::Cell& cell, CellKind kind, bool editable);
    void dispatch(GridOwner* target, GridOperation operation);
    void selectForContextMenu(int row);
    void onCellCommitted(const QModelIndex& index);
    void onCheckToggled(const QModelIndex& index, bool checked);

    int mode_;
    GridOwner* owner_;
    TargetResolver resolver_;
    GridModel* model_;
    WorkspaceCellDelegate* delegate_;
    QList<QIcon> pictures_;
    int chosenCommand_ = 0;
};

}  // namespace calimor
