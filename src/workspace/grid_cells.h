#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace calimor {

// What a grid cell is. Stored in the cell under CellKindRole; the grid's delegate paints and
// edits the cell by it.
enum class CellKind {
    Text,       // plain text, optionally editable
    HintText,   // editable text that shows a hint in hint style (grey, italic) while empty
    CheckList,  // CMyExtGridCellCheckListComboBox
    Combo,      // CMyExtGridCellComboBox
    DateTime,   // date and time
    Progress,   // bar with a text and its colours
    Check,      // check box with a picture
};

namespace cellrole {
inline constexpr int Kind = Qt::UserRole + 1;      // CellKind as int
inline constexpr int Value = Qt::UserRole + 2;     // the value class of the kind
inline constexpr int Picture = Qt::UserRole + 3;   // index into the grid's picture list
inline constexpr int HintShown = Qt::UserRole + 4; // bool: the text is the hint, in hint style
inline constexpr int Editable = Qt::UserRole + 5;  // bool
}  // namespace cellrole

// A drop-down list of check items. The click rules decide what a click on an item of the open
// list does, so that a computers cell never loses its last computer and a users cell keeps a
// meaningful combination of "All users", "Logged users" and the groups.
class CMyExtGridCellCheckListComboBox {
public:
    enum class Rules {
        Free,       // every click toggles
        Computers,  // the last checked item cannot be unchecked
        Users,      // the users cell: 1 item read-only, 4 items (logged users), 5 items (both)
        // Item 0 stands for every system ("All versions"): it is never checked together with
        // another item, and the last checked item cannot be unchecked.
        OperatingSystems,
    };

    struct Item {
        QString text;
        bool checked = false;
        int indent = 0;
        int tag = 0;  // what the item stands for (for users cells, the user kind number)

        bool operator==(const Item&) const = default;
    };

    CMyExtGridCellCheckListComboBox() = default;
    explicit CMyExtGridCellCheckListComboBox(Rules rules) : rules_(rules) {}

    void addItem(const QString& text, bool checked, int indent = 0, int tag = 0);
    const QList<Item>& items() const { return items_; }
    int count() const { return static_cast<int>(items_.size()); }
    bool isChecked(int index) const;
    void setChecked(int index, bool checked);

    Rules rules() const { return rules_; }
    void setRules(Rules rules) { rules_ = rules; }
    // A read-only cell ignores every click; a users cell of one item always is.
    bool isReadOnly() const;
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }

    // A click on item `index` of the open list, by the rules. Returns true when a check mark
    // changed.
    bool click(int index);

    QStringList checkedTexts() const;
    QList<int> checkedTags() const;
    // The checked texts joined by ", ": what the closed cell shows. Past kMostShownCharacters
    // the text ends with ", \u2026" (the items are all there, only not shown).
    QString displayText() const;
    static constexpr qsizetype kMostShownCharacters = 2000;

    bool operator==(const CMyExtGridCellCheckListComboBox&) const = default;

private:
    bool clickUsers(int index);
    bool clickOperatingSystems(int index);
    int checkedCount(int from, int to) const;  // checked items in [from, to]

    Rules rules_ = Rules::Free;
    bool readOnly_ = false;
    QList<Item> items_;
};

// A drop-down list of texts, each with an optional picture, one of them shown.
class CMyExtGridCellComboBox {
public:
    struct Item {
        QString text;
        int picture = -1;  // index into the grid's picture list, -1 for none
        int indent = 0;

        bool operator==(const Item&) const = default;
    };

    void addItem(const QString& text, int picture = -1, int indent = 0);
    const QList<Item>& items() const { return items_; }
    int count() const { return static_cast<int>(items_.size()); }
    int currentIndex() const { return current_; }
    void setCurrentIndex(int index);
    // The shown text: the current item's, or the free text when no item is current.
    QString currentText() const;
    int currentPicture() const;
    // Makes the item with this text current (exact match), or keeps the text with no item.
    void setCurrentText(const QString& text);

    bool operator==(const CMyExtGridCellComboBox&) const = default;

private:
    QList<Item> items_;
    int current_ = -1;
    QString freeText_;
};

// A date and time shown in a fixed format.
struct DateTimeCell {
    QDateTime value;
    QString format = QStringLiteral("dd/MM/yyyy HH:mm:ss");

    QString displayText() const { return value.isValid() ? value.toString(format) : QString(); }
    bool operator==(const DateTimeCell&) const = default;
};

// A bar filled to `percent` with a gradient from `from` to `to`, with a text over it.
struct ProgressCell {
    int percent = 0;  // 0 to 100
    QString text;
    QColor from = QColor(80, 167, 255);
    QColor to = QColor(0, 0, 150);
    QColor textColor = Qt::black;

    bool operator==(const ProgressCell&) const = default;
};

}  // namespace calimor

Q_DECLARE_METATYPE(calimor::CMyExtGridCellCheckListComboBox)
Q_DECLARE_METATYPE(calimor::CMyExtGridCellComboBox)
Q_DECLARE_METATYPE(calimor::DateTimeCell)
Q_DECLARE_METATYPE(calimor::ProgressCell)
