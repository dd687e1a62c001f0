#pragma once

#include <QComboBox>
#include <QStringList>
#include <functional>

namespace calimor::regedit {

// The editable, sorted list of computer names of the search and replace windows.
class ComputerListBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int kNameLimit = 31;

    explicit ComputerListBox(QWidget* parent = nullptr);

    // Adds a name at its place in the sorted list unless an entry with exactly this text exists;
    // answers its index.
    int addName(const QString& name);
    // What a search or replace does first: the name typed in the edit, upper-cased, is added
    // (an empty edit adds nothing) and the first entry is selected.
    void takeTypedName();
    // The names in list order.
    QStringList names() const;
    // The names joined with "," in list order, and the list filled again from such a text
    // (names trimmed of spaces, empty ones left out, the first entry selected).
    QString joinedNames() const;
    void setJoinedNames(const QString& text);
    // The computer the key browser opens: the selected entry, or the edit's text when the list
    // is empty.
    QString browsedComputer() const;

    // The computer selection of the windows' Select button: given the names joined with ","
    // and the window, it answers the chosen names the same way, or false when cancelled.
    using Chooser = std::function<bool(QWidget* owner, QString& names)>;
    // Runs the chooser on the list and, on OK, fills the list again from its answer.
    void choose(const Chooser& chooser, QWidget* owner);
};

}  // namespace calimor::regedit
