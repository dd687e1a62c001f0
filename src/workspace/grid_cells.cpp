#include "workspace/grid_cells.h"

namespace calimor {

// --- CMyExtGridCellCheckListComboBox ---------------------------------------------------------

void CMyExtGridCellCheckListComboBox::addItem(const QString& text, bool checked, int indent,
                                              int tag) {
    items_.append(Item{text, checked, indent, tag});
}

bool CMyExtGridCellCheckListComboBox::isChecked(int index) const {
    return index >= 0 && index < count() && items_[index].checked;
}

void CMyExtGridCellCheckListComboBox::setChecked(int index, bool checked) {
    if (index >= 0 && index < count()) items_[index].checked = checked;
}

bool CMyExtGridCellCheckListComboBox::isReadOnly() const {
    return readOnly_ || (rules_ == Rules::Users && count() == 1);
}

int CMyExtGridCellCheckListComboBox::checkedCount(int from, int to) const {
    int n = 0;
    for (int i = from; i <= to && i < count(); ++i) n += items_[i].checked ? 1 : 0;
    return n;
}

bool CMyExtGridCellCheckListComboBox::click(int index) {
    if (index < 0 || index >= count() || isReadOnly()) return false;
    switch (rules_) {
    case Rules::Free:
        break;
    case Rules::Computers:
        // At least one computer stays checked.
        if (items_[index].checked && checkedCount(0, count() - 1) == 1) return false;
        break;
    case Rules::Users:
        return clickUsers(index);
    case Rules::OperatingSystems:
        return clickOperatingSystems(index);
    }
    items_[index].checked = !items_[index].checked;
    return true;
}

bool CMyExtGridCellCheckListComboBox::clickOperatingSystems(int index) {
    const int checked = checkedCount(0, count() - 1);
    if (items_[index].checked && checked == 1) return false;  // the last one stays
    if (index == 0) {
        for (Item& item : items_) item.checked = false;
        items_[0].checked = true;
        return true;
    }
    items_[0].checked = false;
    items_[index].checked = !items_[index].checked;
    return true;
}

// Users cells: with 4 items "Logged users" then the three groups; with 5 items "All users",
// "Logged users" then the groups. While "Logged users" is checked at least one group stays
// checked; checking a group brings "Logged users" with it; something always stays checked.
bool CMyExtGridCellCheckListComboBox::clickUsers(int a) {
    auto toggle = [this](int i) { items_[i].checked = !items_[i].checked; };
    const QList<Item>& it = items_;
    if (count() == 4) {
        if (a == 0) return false;
        if (it[a].checked && checkedCount(1, 3) == 1) return false;
        toggle(a);
        return true;
    }
    if (count() != 5) {
        toggle(a);
        return true;
    }
    const bool all = it[0].checked;
    const bool logged = it[1].checked;
    const bool onlyGroup = a >= 2 && it[a].checked && checkedCount(2, 4) == 1;
    if (a == 0) {
        if (all && !logged) return false;  // something must stay checked
        toggle(0);
        return true;
    }
    if (a == 1) {
        if (!all) return false;  // without "All users", "Logged users" stays
        if (logged) {
            for (int g = 2; g <= 4; ++g) items_[g].checked = false;
        } else {
            items_[3].checked = true;  // "User" comes with "Logged users"
        }
        toggle(1);
        return true;
    }
    // A group.
    if (logged) {
        if (onlyGroup) return false;
        toggle(a);
        return true;
    }
    items_[1].checked = true;
    toggle(a);
    return true;
}

QStringList CMyExtGridCellCheckListComboBox::checkedTexts() const {
    QStringList texts;
    for (const Item& item : items_)
        if (item.checked) texts.append(item.text);
    return texts;
}

QList<int> CMyExtGridCellCheckListComboBox::checkedTags() const {
    QList<int> tags;
    for (const Item& item : items_)
        if (item.checked) tags.append(item.tag);
    return tags;
}

QString CMyExtGridCellCheckListComboBox::displayText() const {
    // A list of thousands of computers would be laid out whole at every paint of the cell:
    // the text stops at kMostShownCharacters, with an ellipsis for the items not shown.
    QString shown;
    for (const Item& item : items_) {
        if (!item.checked) continue;
        if (!shown.isEmpty()) {
            if (shown.size() >= kMostShownCharacters) {
                shown += QStringLiteral(", \u2026");
                break;
            }
            shown += QStringLiteral(", ");
        }
        shown += item.text.trimmed();
    }
    return shown;
}

// --- CMyExtGridCellComboBox ------------------------------------------------------------------

void CMyExtGridCellComboBox::addItem(const QString& text, int picture, int indent) {
    items_.append(Item{text, picture, indent});
}

void CMyExtGridCellComboBox::setCurrentIndex(int index) {
    current_ = index >= 0 && index < count() ? index : -1;
    freeText_.clear();
}

QString CMyExtGridCellComboBox::currentText() const {
    return current_ >= 0 ? items_[current_].text : freeText_;
}

int CMyExtGridCellComboBox::currentPicture() const {
    return current_ >= 0 ? items_[current_].picture : -1;
}

void CMyExtGridCellComboBox::setCurrentText(const QString& text) {
    for (int i = 0; i < count(); ++i) {
        if (items_[i].text == text) {
            setCurrentIndex(i);
            return;
        }
    }
    current_ = -1;
    freeText_ = text;
}

}  // namespace calimor
