/*
 * Keeps an editable Qt combo box of computer names in case-insensitive order. The names can be
 * turned into one comma-joined text and back, which is how the chooser callback edits them.
 */
#include "regedit/computer_list_box.h"

#include <QLineEdit>

namespace calimor::regedit {

ComputerListBox::ComputerListBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // NoInsert keeps Enter from adding the typed text itself, so entries come only through
    // addName.
    setInsertPolicy(QComboBox::NoInsert);
    setDuplicatesEnabled(false);
    lineEdit()->setMaxLength(kNameLimit);
}

int ComputerListBox::addName(const QString& name) {
    int at = 0;
    for (; at < count(); ++at) {
        if (itemText(at) == name) return at;
        // Stops at the first entry sorting after the name: with "alpha" and "GAMMA", "beta" goes
        // in at 1.
        if (name.compare(itemText(at), Qt::CaseInsensitive) < 0) break;
    }
    // An equal name in another case sorts before this one; look past it for an exact twin.
    for (int i = at; i < count(); ++i)
        if (itemText(i) == name) return i;
    insertItem(at, name);
    return at;
}

void ComputerListBox::takeTypedName() {
    // Cut to kNameLimit characters and upper-cased before it is added.
    const QString typed = currentText().left(kNameLimit).toUpper();
    if (!typed.isEmpty()) addName(typed);
    if (count() > 0) setCurrentIndex(0);
}

QStringList ComputerListBox::names() const {
    QStringList out;
    for (int i = 0; i < count(); ++i) out << itemText(i);
    return out;
}

QString ComputerListBox::joinedNames() const { return names().join(QLatin1Char(',')); }

void ComputerListBox::setJoinedNames(const QString& text) {
    clear();
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QString name = part.trimmed();
        if (!name.isEmpty()) addName(name);
    }
    if (count() > 0) setCurrentIndex(0);
}

QString ComputerListBox::browsedComputer() const {
    return count() == 0 ? currentText() : (currentIndex() >= 0 ? itemText(currentIndex()) : currentText());
}

void ComputerListBox::choose(const Chooser& chooser, QWidget* owner) {
    if (!chooser) return;
    QString names = joinedNames();
    if (chooser(owner, names)) setJoinedNames(names);
}

}  // namespace calimor::regedit
