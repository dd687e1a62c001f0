#include "workspace/workspace_grid.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

#include "workspace/grid_delegate.h"
#include "workspace/grid_printer.h"
#include "workspace/messages.h"
#include "workspace/strip_menu.h"

namespace calimor {
namespace {

// Decimal string-to-integer conversion: leading blanks, a sign and the digits that follow;
// anything else ends the number, and no digits give 0.
int decimalToInt(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    return static_cast<int>(std::strtol(bytes.constData(), nullptr, 10));
}

constexpr int kFirstEngineMessage = 1124;
constexpr int kLastEngineMessage = 1128;
constexpr int kStatusColumn = 7;

QAction* addCommand(QMenu* menu, const GridMenuItem& item, int* chosen) {
    QAction* action = menu->addAction(item.text);
    action->setObjectName(QStringLiteral("command%1").arg(item.command));
    action->setData(item.command);
    const int command = item.command;
    QObject::connect(action, &QAction::triggered, menu, [chosen, command] { *chosen = command; });
    return action;
}

}  // namespace

WorkspaceGrid::WorkspaceGrid(int mode, GridOwner* owner, QWidget* parent)
    : QTableView(parent),
      mode_(mode),
      owner_(owner),
      model_(new GridModel(this)),
      delegate_(new WorkspaceCellDelegate(this)) {
    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    verticalHeader()->hide();
    QFont bold = horizontalHeader()->font();
    bold.setBold(true);
    horizontalHeader()->setFont(bold);

    connect(delegate_, &WorkspaceCellDelegate::cellCommitted, this,
            &WorkspaceGrid::onCellCommitted);
    connect(delegate_, &WorkspaceCellDelegate::checkToggled, this,
            &WorkspaceGrid::onCheckToggled);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &WorkspaceGrid::rowStateChanged);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &WorkspaceGrid::rowStateChanged);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &WorkspaceGrid::rowStateChanged);
    connect(model_, &QAbstractItemModel::modelReset, this, &WorkspaceGrid::rowStateChanged);
}

WorkspaceGrid::~WorkspaceGrid() = default;

GridOwner* WorkspaceGrid::target() const { return resolver_ ? resolver_() : owner_; }

const QString& WorkspaceGrid::applyQuestion() {
    static const QString text =
        QStringLiteral("Do you really want apply these changes to all the selected actions?\n");
    return text;
}

// --- Layout ----------------------------------------------------------------------------------

void WorkspaceGrid::setColumns(const QList<Column>& columns) {
    model_->setColumnCount(static_cast<int>(columns.size()));
    QFont bold = horizontalHeader()->font();
    bold.setBold(true);
    for (int c = 0; c < columns.size(); ++c) {
        model_->setHeaderData(c, Qt::Horizontal, columns[c].header, Qt::DisplayRole);
        model_->setHeaderData(c, Qt::Horizontal, bold, Qt::FontRole);
        const bool hidden = c == 0 || columns[c].width <= 0;
        setColumnHidden(c, hidden);
        if (!hidden) setColumnWidth(c, columns[c].width);
    }
}

QIcon WorkspaceGrid::picture(int index) const {
    return index >= 0 && index < pictures_.size() ? pictures_[index] : QIcon();
}

// --- Rows ------------------------------------------------------------------------------------

int WorkspaceGrid::appendRow(int id) { return appendRows({id}); }

int WorkspaceGrid::appendRows(const std::vector<int>& ids) {
    if (model_->columnCount() < 1) model_->setColumnCount(1);
    const int first = model_->rowCount();
    if (ids.empty()) return first;
    // The ids go in before the views hear of the rows.
    model_->beginBatch();
    model_->appendRows(int(ids.size()));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const QString id = QString::number(ids[i]);
        model_->changeCell(first + int(i), 0, [&id](GridModel::Cell& c) { c.text = id; });
    }
    model_->endBatch();
    return first;
}

int WorkspaceGrid::rowCount() const { return model_->rowCount(); }
bool WorkspaceGrid::hasRows() const { return model_->rowCount() > 0; }

bool WorkspaceGrid::hasSelectedRow() const {
    return hasRows() && !selectionModel()->selectedRows().isEmpty();
}

int WorkspaceGrid::idOfRow(int row) const {
    const GridModel::Cell* cell = cellAt(row, 0);
    return cell ? decimalToInt(cell->text) : 0;
}

int WorkspaceGrid::rowOfId(int id) const {
    for (int r = 0; r < model_->rowCount(); ++r)
        if (idOfRow(r) == id) return r;
    return -1;
}

QList<int> WorkspaceGrid::selectedRows() const {
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) rows.append(index.row());
    std::sort(rows.begin(), rows.end(), [this](int a, int b) {
        return verticalHeader()->visualIndex(a) < verticalHeader()->visualIndex(b);
    });
    return rows;
}

QList<int> WorkspaceGrid::selectedIds() const {
    QList<int> ids;
    for (int row : selectedRows()) ids.append(idOfRow(row));
    return ids;
}

void WorkspaceGrid::removeRowAt(int row) {
    if (row >= 0 && row < model_->rowCount()) model_->removeRows(row, 1);
}

void WorkspaceGrid::clearRows() {
    if (model_->rowCount() > 0) model_->removeRows(0, model_->rowCount());
}

// --- Cells -----------------------------------------------------------------------------------

void WorkspaceGrid::change(int row, int column, const std::function<void(GridModel::Cell&)>& how) {
    model_->changeCell(row, column, how);
}

void WorkspaceGrid::reset(GridModel::Cell& cell, CellKind kind, bool editable) {
    cell = GridModel::Cell{};
    cell.kind = kind;
    if (editable) cell.flags |= Qt::ItemIsEditable;
}

CellKind WorkspaceGrid::cellKind(int row, int column) const {
    const GridModel::Cell* cell = cellAt(row, column);
    return cell ? cell->kind : CellKind::Text;
}

QString WorkspaceGrid::text(int row, int column) const {
    const GridModel::Cell* cell = cellAt(row, column);
    return cell ? cell->text : QString();
}

void WorkspaceGrid::setText(int row, int column, const QString& text, int picture) {
    change(row, column, [&](GridModel::Cell& c) {
        reset(c, CellKind::Text, false);
        c.text = text;
        c.picture = picture;
    });
}

void WorkspaceGrid::setEditableText(int row, int column, const QString& text) {
    change(row, column, [&](GridModel::Cell& c) {
        reset(c, CellKind::HintText, true);
        c.text = text;
    });
}

void WorkspaceGrid::setHintText(int row, int column, const QString& hint) {
    change(row, column, [&](GridModel::Cell& c) {
        reset(c, CellKind::HintText, true);
        c.text = hint;
        c.hintShown = true;
    });
}

bool WorkspaceGrid::isHintShown(int row, int column) const {
    const GridModel::Cell* cell = cellAt(row, column);
    return cell && cell->hintShown;
}

void WorkspaceGrid::setCheckList(int row, int column, const CMyExtGridCellCheckListComboBox& cell) {
    setCheckList(row, column, cell, cell.displayText());
}

void WorkspaceGrid::setCheckList(int row, int column, const CMyExtGridCellCheckListComboBox& cell,
                                 const QString& shown) {
    // A cell of the kind keeps its place and flags: an open editor writes back through here.
    change(row, column, [&](GridModel::Cell& c) {
        if (c.kind != CellKind::CheckList) reset(c, CellKind::CheckList, !cell.isReadOnly());
        c.value = QVariant::fromValue(cell);
        c.text = shown;
    });
}

CMyExtGridCellCheckListComboBox WorkspaceGrid::checkList(int row, int column) const {
    const GridModel::Cell* cell = cellAt(row, column);
    return cell ? cell->value.value<CMyExtGridCellCheckListComboBox>() : CMyExtGridCellCheckListComboBox();
}

void WorkspaceGrid::setCombo(int row, int column, const CMyExtGridCellComboBox& cell, bool editable) {
    change(row, column, [&](GridModel::Cell& c) {
        if (c.kind != CellKind::Combo) reset(c, CellKind::Combo, editable);
        else c.flags.setFlag(Qt::ItemIsEditable, editable);
        c.value = QVariant::fromValue(cell);
        c.text = cell.currentText();
        c.picture = cell.currentPicture();
    });
}

CMyExtGridCellComboBox WorkspaceGrid::combo(int row, int column) const {
    const GridModel::Cell* cell = cellAt(row, column);
    return cell ? cell->value.value<CMyExtGridCellComboBox>() : CMyExtGridCellComboBox();
}

void WorkspaceGrid::setDateTime(int row, int column, const DateTimeCell& cell, bool editable) {
    change(row, column, [&](GridModel::Cell& c) {
        if (c.kind != CellKind::DateTime) {
            const int picture = c.picture;
            reset(c, CellKind::DateTime, editable);
            c.picture = picture;
        }
        c.value = QVariant::fromValue(cell);
        c.text = cell.displayText();
    });
}

DateTimeCell WorkspaceGrid::dateTime(int row, int column) const {
    const GridModel::Cell* cell = cellAt(row, column);
    return cell ? cell->value.value<DateTimeCell>() : DateTimeCell();
}

void WorkspaceGrid::setProgress(int row, int column, const ProgressCell& cell) {
    change(row, column, [&](GridModel::Cell& c) {
        if (c.kind != CellKind::Progress) reset(c, CellKind::Progress, false);
        c.value = QVariant::fromValue(cell);
        c.text = cell.text;
    });
}

ProgressCell WorkspaceGrid::progress(int row, int column) const {
    const GridModel::Cell* cell = cellAt(row, column);
    return cell ? cell->value.value<ProgressCell>() : ProgressCell();
}

void WorkspaceGrid::setCheck(int row, int column, bool checked, int picture, bool editable) {
    change(row, column, [&](GridModel::Cell& c) {
        reset(c, CellKind::Check, false);
        if (editable) c.flags |= Qt::ItemIsUserCheckable;
        c.check = checked ? Qt::Checked : Qt::Unchecked;
        c.picture = picture;
    });
}

bool WorkspaceGrid::isChecked(int row, int column) const {
    const GridModel::Cell* cell = cellAt(row, column);
    return cell && cell->kind == CellKind::Check && cell->check == Qt::Checked;
}

void WorkspaceGrid::setPicture(int row, int column, int picture) {
    change(row, column, [&](GridModel::Cell& c) { c.picture = picture; });
}

int WorkspaceGrid::pictureOf(int row, int column) const {
    const GridModel::Cell* cell = cellAt(row, column);
    return cell ? cell->picture : -1;
}

// --- Commands --------------------------------------------------------------------------------

bool WorkspaceGrid::runCommand(int command) {
    const GridRoute route = routeCommand(mode_, command);
    if (route.operation == GridOperation::Print) {
        print();
        return true;
    }
    if (route.operation == GridOperation::PrintPreview) {
        printPreview();
        return true;
    }
    if (!route.routed()) return false;
    // A command whose target window does not exist does nothing, not even ask.
    GridOwner* target = this->target();
    if (!target) return false;
    if (route.confirm && !Messages::confirm(this, applyQuestion())) return false;
    if (route.operation == GridOperation::None) return false;
    // The question may have run events; ask again for the target.
    target = this->target();
    if (!target) return false;
    dispatch(target, route.operation);
    return true;
}

void WorkspaceGrid::bindCommand(QAction* action, int command) {
    action->setObjectName(QStringLiteral("command%1").arg(command));
    action->setData(command);
    connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
}

void WorkspaceGrid::dispatch(GridOwner* target, GridOperation operation) {
    switch (operation) {
    case GridOperation::Apply: target->apply(); break;
    case GridOperation::Restore: target->restore(); break;
    case GridOperation::Check: target->check(); break;
    case GridOperation::AddToCurrentSelection: target->addToCurrentSelection(); break;
    case GridOperation::AddToNewSelection: target->addToNewSelection(); break;
    case GridOperation::EditComputers: target->editComputers(); break;
    case GridOperation::LoadComputers: target->loadComputers(); break;
    case GridOperation::ReplaceComputers: target->replaceComputers(); break;
    case GridOperation::Save: target->save(); break;
    case GridOperation::Load: target->load(); break;
    case GridOperation::DeleteSelected: target->deleteSelected(); break;
    case GridOperation::Clear: target->clear(); break;
    case GridOperation::StartSearch: target->startSearch(); break;
    case GridOperation::EraseAll: target->eraseAll(); break;
    case GridOperation::CreateAction: target->createAction(); break;
    case GridOperation::EditAction: target->editAction(); break;
    case GridOperation::None:
    case GridOperation::Print:
    case GridOperation::PrintPreview:
        break;
    }
}

void WorkspaceGrid::deliverEngineMessage(int message, int lineNumber) {
    if (mode_ != gridmode::Application || !owner_) return;
    if (message < kFirstEngineMessage || message > kLastEngineMessage) return;
    owner_->engineMessage(message, lineNumber);
}

void WorkspaceGrid::onCellCommitted(const QModelIndex& index) {
    if (index.column() != kStatusColumn) return;
    if (mode_ != gridmode::SelectionTab && mode_ != gridmode::Browser) return;
    // Told once the editor is gone, so the window may rewrite the cell or show a message.
    const QPersistentModelIndex cell(index);
    QTimer::singleShot(0, this, [this, cell] {
        if (cell.isValid() && owner_) owner_->statusCellEdited(cell.row());
    });
}

void WorkspaceGrid::onCheckToggled(const QModelIndex& index, bool checked) {
    if (mode_ != gridmode::Browser && mode_ != gridmode::Editor) return;
    if (owner_) owner_->checkToggled(index.row(), index.column(), checked);
}

// --- Context menu ----------------------------------------------------------------------------

StripMenu* WorkspaceGrid::createContextMenu(QWidget* parent) {
    const GridMenu& definition = contextMenuOf(mode_);
    auto* menu = new StripMenu(parent);
    menu->setObjectName(QStringLiteral("menu%1").arg(definition.id));
    for (const GridMenuItem& item : definition.items) {
        if (item.isSeparator()) {
            menu->addSeparator();
        } else if (!item.children.empty()) {
            auto* sub = new StripMenu(item.text, menu);
            for (const GridMenuItem& child : item.children) addCommand(sub, child, &chosenCommand_);
            menu->addMenu(sub);
        } else {
            addCommand(menu, item, &chosenCommand_);
        }
    }
    return menu;
}

void WorkspaceGrid::selectForContextMenu(int row) {
    const QModelIndex index = model_->index(row, 0);
    if (!selectionModel()->isRowSelected(row, QModelIndex())) {
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                            QItemSelectionModel::Rows);
    }
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    setFocus(Qt::MouseFocusReason);
    scrollTo(index);
}

void WorkspaceGrid::contextMenuEvent(QContextMenuEvent* event) {
    int row = -1;
    if (event->reason() == QContextMenuEvent::Mouse) {
        // Mouse context menus come through the viewport, in its coordinates.
        row = indexAt(event->pos()).row();
    } else if (currentIndex().isValid()) {
        row = currentIndex().row();
    }
    if (row < 0) {
        event->ignore();
        return;
    }
    event->accept();
    selectForContextMenu(row);

    QPointer<WorkspaceGrid> self(this);
    StripMenu* menu = createContextMenu(this);
    chosenCommand_ = 0;
    menu->exec(event->globalPos());
    if (!self) return;
    menu->deleteLater();
    const int command = chosenCommand_;
    chosenCommand_ = 0;
    if (command != 0) runCommand(command);
}

// --- Keyboard and mouse ----------------------------------------------------------------------

void WorkspaceGrid::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier &&
        state() != QAbstractItemView::EditingState) {
        if (const int command = deleteKeyCommand(mode_)) runCommand(command);
        event->accept();
        return;
    }
    // F4 and Alt+Down open a drop-down cell, as they open any drop-down list (F2 edits every
    // editable cell through the view's own trigger).
    const bool openKey = (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier) ||
                         (event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier);
    if (openKey && state() != QAbstractItemView::EditingState && isDropDownCell(currentIndex())) {
        edit(currentIndex());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void WorkspaceGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // The selection rule of the context menu; the menu itself comes with the context menu
        // event.
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid()) selectForContextMenu(index.row());
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

bool WorkspaceGrid::isDropDownCell(const QModelIndex& index) const {
    if (!index.isValid() || !index.flags().testFlag(Qt::ItemIsEditable)) return false;
    const CellKind kind = cellKind(index.row(), index.column());
    return kind == CellKind::CheckList || kind == CellKind::Combo;
}

void WorkspaceGrid::mouseReleaseEvent(QMouseEvent* event) {
    // A click on a drop-down cell (anywhere in a list cell, on the button of a date cell) opens
    // its list at once, before the view's own handling, which would open it only on a row
    // already selected and after the double-click interval.
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier &&
        index.isValid() && index.flags().testFlag(Qt::ItemIsEditable) &&
        state() != QAbstractItemView::EditingState) {
        const bool onButton = WorkspaceCellDelegate::dropButtonRect(visualRect(index)).contains(pos);
        const bool dateCell = cellKind(index.row(), index.column()) == CellKind::DateTime;
        if (isDropDownCell(index) || (dateCell && onButton)) {
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            edit(index);
        }
    }
    QTableView::mouseReleaseEvent(event);
}

void WorkspaceGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // On a drop-down cell the two clicks belong to its list: the first one opened it.
    if (event->button() == Qt::LeftButton && isDropDownCell(index)) {
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && index.isValid()) {
        if (mode_ == gridmode::Browser) {
            runCommand(gridcmd::MenuAddCurrent);
            event->accept();
            return;
        }
        if (mode_ == gridmode::Editor) {
            runCommand(gridcmd::MenuEditAction);
            event->accept();
            return;
        }
    }
    QTableView::mouseDoubleClickEvent(event);
}

// --- Printing --------------------------------------------------------------------------------

int WorkspaceGrid::printRows(QPrinter* printer) {
    const int pages = printGridRows(*this, printer);
    emit rowsPrinted(pages);
    return pages;
}

void WorkspaceGrid::print() { printGridWithDialog(*this); }
void WorkspaceGrid::printPreview() { previewGrid(*this); }

}  // namespace calimor
