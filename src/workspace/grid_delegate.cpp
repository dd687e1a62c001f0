#include "workspace/grid_delegate.h"

#include <QAbstractItemView>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStylePainter>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>

#include "workspace/workspace_grid.h"

namespace calimor {
namespace {

CellKind kindOf(const QModelIndex& index) {
    return static_cast<CellKind>(index.data(cellrole::Kind).toInt());
}

bool hasDropButton(const QModelIndex& index) {
    const CellKind kind = kindOf(index);
    return (kind == CellKind::CheckList || kind == CellKind::Combo || kind == CellKind::DateTime) &&
           index.flags().testFlag(Qt::ItemIsEditable);
}

QString indented(const QString& text, int indent) {
    return QString(indent * 4, QLatin1Char(' ')) + text;
}

// A cell's drop-down list is at least as wide as its widest item (check box and picture
// included), however narrow the column.
void widenListToItems(QComboBox* box) {
    QAbstractItemView* list = box->view();
    int width = list->sizeHintForColumn(0) + 2 * list->frameWidth();
    if (box->count() > box->maxVisibleItems())
        width += list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    list->setMinimumWidth(width);
}

}  // namespace

// --- CheckListComboEditor --------------------------------------------------------------------

CheckListComboEditor::CheckListComboEditor(QWidget* parent)
    : QComboBox(parent), list_(new QStandardItemModel(this)) {
    setModel(list_);
    // view() creates the popup, which installs its own filters first; ours run before them.
    view()->viewport()->installEventFilter(this);
    view()->installEventFilter(this);
}

void CheckListComboEditor::setCell(const CMyExtGridCellCheckListComboBox& cell) {
    cell_ = cell;
    list_->clear();
    for (const auto& item : cell_.items()) {
        auto* row = new QStandardItem(indented(item.text, item.indent));
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        list_->appendRow(row);
    }
    refreshChecks();
}

void CheckListComboEditor::refreshChecks() {
    for (int i = 0; i < cell_.count() && i < list_->rowCount(); ++i)
        list_->item(i)->setCheckState(cell_.isChecked(i) ? Qt::Checked : Qt::Unchecked);
    update();
}

void CheckListComboEditor::clickItem(int index) {
    if (!cell_.click(index)) return;
    refreshChecks();
    emit cellChanged();
}

void CheckListComboEditor::showPopup() {
    widenListToItems(this);
    QComboBox::showPopup();
}

void CheckListComboEditor::hidePopup() {
    QComboBox::hidePopup();
    emit popupClosed();
}

bool CheckListComboEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view()->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = view()->indexAt(mouse->position().toPoint());
            if (mouse->button() == Qt::LeftButton && index.isValid()) clickItem(index.row());
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) return true;
    } else if (watched == view() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Space:
            clickItem(view()->currentIndex().row());
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            hidePopup();
            return true;
        default:
            break;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void CheckListComboEditor::paintEvent(QPaintEvent*) {
    // The closed box shows the checked items, not a current item.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = cell_.displayText();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

// --- GridComboEditor -------------------------------------------------------------------------

void GridComboEditor::showPopup() {
    widenListToItems(this);
    QComboBox::showPopup();
}

void GridComboEditor::hidePopup() {
    QComboBox::hidePopup();
    emit popupClosed();
}

// --- WorkspaceCellDelegate -------------------------------------------------------------------

WorkspaceCellDelegate::WorkspaceCellDelegate(WorkspaceGrid* grid)
    : QStyledItemDelegate(grid), grid_(grid) {}

QRect WorkspaceCellDelegate::dropButtonRect(const QRect& cell) {
    const int width = qMin(16, cell.width());
    return QRect(cell.right() - width + 1, cell.top(), width, cell.height());
}

void WorkspaceCellDelegate::initStyleOption(QStyleOptionViewItem* option,
                                            const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant picture = index.data(cellrole::Picture);
    if (picture.isValid() && picture.toInt() >= 0) {
        const QIcon icon = grid_->picture(picture.toInt());
        if (!icon.isNull()) {
            option->icon = icon;
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->decorationSize = QSize(16, 16);
        }
    }
    if (index.data(cellrole::HintShown).toBool()) {
        option->font.setItalic(true);
        option->palette.setColor(QPalette::Text, QColor(128, 128, 128));
        option->palette.setColor(QPalette::HighlightedText, QColor(192, 192, 192));
    }
    if (hasDropButton(index)) {
        // Keep the text clear of the drop-down button.
        option->rect.setRight(option->rect.right() - dropButtonRect(option->rect).width());
    }
}

QString WorkspaceCellDelegate::cutText(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    if (!style) return {};
    if (kindOf(index) == CellKind::Progress) {
        // As paintProgress lays the text out.
        const QString text = index.data(cellrole::Value).value<ProgressCell>().text;
        const int room = option.rect.width() - 6;
        return QFontMetrics(option.font).horizontalAdvance(text) > room ? text : QString();
    }
    QStyleOptionViewItem shown = option;
    initStyleOption(&shown, index);
    if (shown.text.isEmpty()) return {};
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &shown, widget);
    // The style keeps a margin on each side of the text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int room = textRect.width() - 2 * margin;
    return QFontMetrics(shown.font).horizontalAdvance(shown.text) > room ? shown.text : QString();
}

bool WorkspaceCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                      const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid() || index.data(Qt::ToolTipRole).isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString whole = cutText(option, index);
    if (whole.isEmpty()) {
        QToolTip::hideText();
        return true;  // no tip: the text shows whole
    }
    QToolTip::showText(event->globalPos(), whole, view->viewport(), option.rect);
    return true;
}

void WorkspaceCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    if (kindOf(index) == CellKind::Progress) {
        paintProgress(painter, option, index.data(cellrole::Value).value<ProgressCell>());
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
    if (hasDropButton(index)) {
        QStyleOption arrow;
        arrow.rect = dropButtonRect(option.rect).adjusted(3, 0, -3, 0);
        arrow.palette = option.palette;
        arrow.state = option.state;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        if (style) style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, widget);
    }
}

void WorkspaceCellDelegate::paintProgress(QPainter* painter, const QStyleOptionViewItem& option,
                                          const ProgressCell& cell) const {
    painter->save();
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
    const QRect bar = option.rect.adjusted(1, 1, -1, -1);
    const int percent = qBound(0, cell.percent, 100);
    if (percent > 0 && bar.width() > 0) {
        QLinearGradient gradient(bar.topLeft(), bar.topRight());
        gradient.setColorAt(0.0, cell.from);
        gradient.setColorAt(1.0, cell.to);
        QRect filled = bar;
        filled.setWidth(bar.width() * percent / 100);
        painter->fillRect(filled, gradient);
    }
    painter->setPen(cell.textColor);
    painter->setFont(option.font);
    const QRect textRect = bar.adjusted(2, 0, -2, 0);
    const QString text = QFontMetrics(option.font).elidedText(cell.text, Qt::ElideRight,
                                                              textRect.width());
    painter->drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter->restore();
}

void WorkspaceCellDelegate::finishLater(QWidget* editor) const {
    // Deferred, so that a choice made in the list is written back before the editor goes.
    if (editor->property("calimorClosing").toBool()) return;  // the list may close twice
    editor->setProperty("calimorClosing", true);
    auto* self = const_cast<WorkspaceCellDelegate*>(this);
    QTimer::singleShot(0, editor, [self, editor] {
        emit self->closeEditor(editor, QAbstractItemDelegate::NoHint);
    });
}

QWidget* WorkspaceCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const {
    auto* self = const_cast<WorkspaceCellDelegate*>(this);
    switch (kindOf(index)) {
    case CellKind::CheckList: {
        const auto cell = index.data(cellrole::Value).value<CMyExtGridCellCheckListComboBox>();
        if (cell.isReadOnly()) return nullptr;
        auto* editor = new CheckListComboEditor(parent);
        connect(editor, &CheckListComboEditor::cellChanged, self,
                [self, editor] { emit self->commitData(editor); });
        connect(editor, &CheckListComboEditor::popupClosed, self,
                [this, editor] { finishLater(editor); });
        QTimer::singleShot(0, editor, &QComboBox::showPopup);
        return editor;
    }
    case CellKind::Combo: {
        auto* editor = new GridComboEditor(parent);
        connect(editor, &QComboBox::activated, self, [self, editor] {
            emit self->commitData(editor);
        });
        connect(editor, &GridComboEditor::popupClosed, self,
                [this, editor] { finishLater(editor); });
        QTimer::singleShot(0, editor, &QComboBox::showPopup);
        return editor;
    }
    case CellKind::DateTime: {
        auto* editor = new QDateTimeEdit(parent);
        editor->setCalendarPopup(true);
        return editor;
    }
    case CellKind::Progress:
    case CellKind::Check:
        return nullptr;
    case CellKind::Text:
    case CellKind::HintText:
        break;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void WorkspaceCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    switch (kindOf(index)) {
    case CellKind::CheckList:
        if (auto* box = qobject_cast<CheckListComboEditor*>(editor))
            box->setCell(index.data(cellrole::Value).value<CMyExtGridCellCheckListComboBox>());
        return;
    case CellKind::Combo:
        if (auto* box = qobject_cast<GridComboEditor*>(editor)) {
            const auto cell = index.data(cellrole::Value).value<CMyExtGridCellComboBox>();
            const QSignalBlocker quiet(box);
            box->clear();
            for (const auto& item : cell.items())
                box->addItem(grid_->picture(item.picture), indented(item.text, item.indent));
            box->setCurrentIndex(cell.currentIndex());
        }
        return;
    case CellKind::DateTime:
        if (auto* edit = qobject_cast<QDateTimeEdit*>(editor)) {
            const auto cell = index.data(cellrole::Value).value<DateTimeCell>();
            edit->setDisplayFormat(cell.format);
            edit->setDateTime(cell.value.isValid() ? cell.value : QDateTime::currentDateTime());
        }
        return;
    default:
        QStyledItemDelegate::setEditorData(editor, index);
    }
}

void WorkspaceCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                         const QModelIndex& index) const {
    switch (kindOf(index)) {
    case CellKind::CheckList:
        if (auto* box = qobject_cast<CheckListComboEditor*>(editor))
            grid_->setCheckList(index.row(), index.column(), box->cell());
        break;
    case CellKind::Combo:
        if (auto* box = qobject_cast<GridComboEditor*>(editor)) {
            auto cell = index.data(cellrole::Value).value<CMyExtGridCellComboBox>();
            if (box->currentIndex() < 0) return;
            cell.setCurrentIndex(box->currentIndex());
            grid_->setCombo(index.row(), index.column(), cell);
        }
        break;
    case CellKind::DateTime:
        if (auto* edit = qobject_cast<QDateTimeEdit*>(editor)) {
            auto cell = index.data(cellrole::Value).value<DateTimeCell>();
            cell.value = edit->dateTime();
            grid_->setDateTime(index.row(), index.column(), cell);
        }
        break;
    default:
        QStyledItemDelegate::setModelData(editor, model, index);
        model->setData(index, false, cellrole::HintShown);
        break;
    }
    emit cellCommitted(index);
}

void WorkspaceCellDelegate::updateEditorGeometry(QWidget* editor,
                                                 const QStyleOptionViewItem& option,
                                                 const QModelIndex& index) const {
    if (qobject_cast<QComboBox*>(editor) || qobject_cast<QDateTimeEdit*>(editor)) {
        editor->setGeometry(option.rect);
        return;
    }
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
}

bool WorkspaceCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                        const QStyleOptionViewItem& option,
                                        const QModelIndex& index) {
    if (kindOf(index) != CellKind::Check)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (!index.flags().testFlag(Qt::ItemIsUserCheckable) ||
        !index.flags().testFlag(Qt::ItemIsEnabled))
        return false;
    // A click anywhere in the cell, or Space on it, toggles the box.
    bool toggle = false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        toggle = mouse->button() == Qt::LeftButton &&
                 option.rect.contains(mouse->position().toPoint());
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return false;
    case QEvent::KeyPress:
        toggle = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
        break;
    default:
        return false;
    }
    if (!toggle) return false;
    const bool checked = index.data(Qt::CheckStateRole).toInt() != Qt::Checked;
    model->setData(index, checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    emit checkToggled(index, checked);
    return true;
}

}  // namespace calimor
