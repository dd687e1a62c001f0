#pragma once

#include <QComboBox>
#include <QStyledItemDelegate>

#include "workspace/grid_cells.h"

class QStandardItemModel;

namespace calimor {

class WorkspaceGrid;

// The editor of a check-list cell: a drop-down whose list items are check items. A click on an
// item of the open list goes through the cell's click rules and leaves the list open.
//
// The combo box's own list would toggle a checkable item on the button release (and the popup
// would close on it); the release is handled here instead, in an event filter installed after
// the popup's own, and swallowed, so an item toggles exactly once.
class CheckListComboEditor : public QComboBox {
    Q_OBJECT
public:
    explicit CheckListComboEditor(QWidget* parent = nullptr);

    void setCell(const CMyExtGridCellCheckListComboBox& cell);
    const CMyExtGridCellCheckListComboBox& cell() const { return cell_; }
    // A click on item `index` of the list, through the click rules.
    void clickItem(int index);

    void showPopup() override;
    void hidePopup() override;

signals:
    void cellChanged();
    void popupClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshChecks();

    QStandardItemModel* list_;
    CMyExtGridCellCheckListComboBox cell_;
};

// The editor of a combo cell: reports the closing of its list.
class GridComboEditor : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
    void hidePopup() override;

signals:
    void popupClosed();
};

// Paints and edits every cell kind of a WorkspaceGrid.
class WorkspaceCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit WorkspaceCellDelegate(WorkspaceGrid* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // The drop-down button area of a cell of the given rectangle.
    static QRect dropButtonRect(const QRect& cell);

signals:
    // A value written back from an editor.
    void cellCommitted(const QModelIndex& index) const;
    // A check cell toggled by the user.
    void checkToggled(const QModelIndex& index, bool checked) const;

public:
    // The whole text of a cell whose text is cut where the grid shows it; empty when the
    // text shows whole.
    QString cutText(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // A cell whose text is cut shows its whole text as its tip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    void paintProgress(QPainter* painter, const QStyleOptionViewItem& option,
                       const ProgressCell& cell) const;
    void finishLater(QWidget* editor) const;

    WorkspaceGrid* grid_;
};

}  // namespace calimor
