#include "workspace/action_cells.h"

#include "actions/action_line.h"
#include "actions/action_record.h"
#include "resources/main_strings.h"
#include "workspace/messages.h"
#include "workspace/workspace_grid.h"

namespace calimor {
namespace {

QString text(int number) { return QString::fromStdString(mainString(number)); }

// "%s" placeholders filled in order, as the C format of the texts has them.
QString fill(QString format, const QString& first, const QString& second) {
    format.replace(format.indexOf("%s"), 2, first);
    format.replace(format.indexOf("%s"), 2, second);
    return format;
}

QString numberHint(const ActionRecord& action) {
    return fill(text(str::NumberHint), QString::fromStdString(action.enableValue),
                QString::fromStdString(action.disableValue));
}

// Leading blanks, a sign and digits, as the C library reads a number, in 64 bits; values past
// a billion billions stop growing instead of wrapping.
long long wideDecimal(const std::string& t) {
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    long long value = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
        if (value < 1000000000000000000LL) value = value * 10 + (t[i] - '0');
    return negative ? -value : value;
}

}  // namespace

QStringList listItems(const std::string& field) {
    if (field.empty()) return {};
    return QString::fromStdString(field).split(QChar(kListSeparator));
}

CMyExtGridCellCheckListComboBox makeComputersCell(const QString& computerList) {
    CMyExtGridCellCheckListComboBox cell(CMyExtGridCellCheckListComboBox::Rules::Computers);
    for (const QString& name : computerList.split(',', Qt::SkipEmptyParts)) cell.addItem(name, true);
    return cell;
}

const CMyExtGridCellCheckListComboBox& SharedComputersCell::cell(const QString& computerList) {
    if (!made_ || computerList != list_) {
        list_ = computerList;
        cell_ = makeComputersCell(computerList);
        shown_ = cell_.displayText();
        made_ = true;
    }
    return cell_;
}

void setComputersCell(WorkspaceGrid& grid, int row, int column, SharedComputersCell& shared,
                      const QString& computerList) {
    const CMyExtGridCellCheckListComboBox& cell = shared.cell(computerList);
    grid.setCheckList(row, column, cell, shared.shownText());
}

QString checkedComputers(const CMyExtGridCellCheckListComboBox& cell) {
    QStringList taken;
    for (const QString& name : cell.checkedTexts())
        if (!taken.contains(name)) taken << name;
    return taken.join(',');
}

CMyExtGridCellCheckListComboBox makeUsersCell(int scope, const QString& kinds) {
    CMyExtGridCellCheckListComboBox cell(CMyExtGridCellCheckListComboBox::Rules::Users);
    const QStringList wanted = kinds.split(',', Qt::SkipEmptyParts);
    auto item = [&](int number, bool checkedAtFirst, int indent) {
        const bool checked =
            wanted.isEmpty() ? checkedAtFirst : wanted.contains(QString::number(number));
        cell.addItem(text(number), checked, indent, number);
    };
    switch (scope) {
        case AllUsers:
            item(str::AllUsersKind, true, 0);
            if (!wanted.isEmpty()) cell.setChecked(0, true);
            break;
        case LoggedUsers:
            item(str::LoggedUsersKind, true, 0);
            item(str::AdministratorKind, true, 1);
            item(str::UserKind, true, 1);
            item(str::GuestKind, true, 1);
            break;
        default:
            item(str::AllUsersKind, true, 0);
            item(str::LoggedUsersKind, false, 0);
            item(str::AdministratorKind, false, 1);
            item(str::UserKind, false, 1);
            item(str::GuestKind, false, 1);
            break;
    }
    return cell;
}

QString userKinds(const CMyExtGridCellCheckListComboBox& cell) {
    QStringList kinds;
    for (int tag : cell.checkedTags()) kinds << QString::number(tag);
    return kinds.join(',');
}

void setStatusCell(WorkspaceGrid& grid, int row, const ActionRecord& action,
                   const QString* wantedValue, int column) {
    switch (action.type) {
        case EnableDisable: {
            CMyExtGridCellComboBox cell;
            cell.addItem(text(str::EnableItem), 0);
            cell.addItem(text(str::DisableItem), 1);
            cell.addItem(text(str::NotConfigured));
            int index = 0;
            if (wantedValue) index = *wantedValue == "A:1" ? 0 : *wantedValue == "A:0" ? 1 : 2;
            cell.setCurrentIndex(index);
            grid.setCombo(row, column, cell);
            return;
        }
        case ControlledNumber:
        case FreeData: {
            if (wantedValue && !wantedValue->isEmpty())
                grid.setEditableText(row, column, *wantedValue);
            else
                grid.setHintText(row, column,
                                 action.type == ControlledNumber ? numberHint(action)
                                                                 : text(str::ValueHint));
            return;
        }
        case ListSelection: {
            CMyExtGridCellComboBox cell;
            const QStringList descriptions = listItems(action.disableValue);
            for (const QString& d : descriptions) cell.addItem(d);
            if (!descriptions.isEmpty()) cell.setCurrentIndex(0);
            if (wantedValue) {
                const int at = listItems(action.enableValue).indexOf(*wantedValue);
                if (at >= 0 && at < descriptions.size())
                    cell.setCurrentIndex(at);
                else
                    cell.setCurrentText(*wantedValue);
            }
            grid.setCombo(row, column, cell);
            return;
        }
        default:
            grid.setText(row, column, wantedValue ? *wantedValue : QString());
    }
}

QString wantedValueOf(const WorkspaceGrid& grid, int row, const ActionRecord& action) {
    const int column = actioncol::Status;
    switch (action.type) {
        case EnableDisable: {
            const int index = grid.combo(row, column).currentIndex();
            return index == 0 ? "A:1" : index == 1 ? "A:0" : text(str::NotConfigured);
        }
        case ControlledNumber:
        case FreeData:
            return grid.isHintShown(row, column) ? QString() : grid.text(row, column);
        case ListSelection: {
            const QString shown = grid.combo(row, column).currentText().trimmed().toUpper();
            const QStringList descriptions = listItems(action.disableValue);
            const QStringList data = listItems(action.enableValue);
            for (int i = 0; i < descriptions.size(); ++i)
                if (descriptions[i].trimmed().toUpper() == shown)
                    return i < data.size() ? data[i] : QString();
            return grid.combo(row, column).currentText();
        }
        default:
            return grid.text(row, column);
    }
}

void checkStatusEdit(WorkspaceGrid& grid, int row, const ActionRecord& action, QWidget* parent) {
    const int column = actioncol::Status;
    if (action.type == FreeData) {
        const QString entered = grid.text(row, column);
        if (entered.isEmpty() || entered == text(str::ValueHint))
            grid.setHintText(row, column, text(str::ValueHint));
        return;
    }
    if (action.type != ControlledNumber) return;
    const QString hint = numberHint(action);
    const QString entered = grid.isHintShown(row, column) ? hint : grid.text(row, column);
    if (entered == hint) {
        grid.setHintText(row, column, hint);
        return;
    }
    bool digitsOnly = !entered.isEmpty();
    for (QChar c : entered) digitsOnly = digitsOnly && c >= '0' && c <= '9';
    // Bounds are double words: read them in 64 bits, so 4294967295 stays a bound.
    const long long minimum = wideDecimal(action.enableValue);
    const long long maximum = wideDecimal(action.disableValue);
    const long long value = digitsOnly ? wideDecimal(entered.toStdString()) : -1;
    if (digitsOnly && value >= minimum && value <= maximum) {
        grid.setEditableText(row, column, entered);
        return;
    }
    Messages::error(parent, fill(text(str::NumberOutOfRange),
                                 QString::fromStdString(action.enableValue),
                                 QString::fromStdString(action.disableValue)));
    grid.setHintText(row, column, hint);
}

}  // namespace calimor
