#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>

class QAbstractButton;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTableView;
class QTimer;
class QWidget;

// Helpers for GUI tests that drive the program's windows as a user would, under the offscreen
// platform.
namespace harness {

// Call first in a test main, before the QApplication: selects the offscreen platform and a
// private runtime folder, and the screen a test program asked for.
void prepareEnvironment();

// The offscreen platform's screen is 800 by 800 pixels. A test program whose windows are sized
// for a desktop asks for a larger one from a static initialiser (before main runs):
//     static const bool wideScreen = harness::requestScreenSize(1600, 1000);
bool requestScreenSize(int width, int height);

// The action of `root` (or of its menus) with the command number `command`: object name
// "command<N>" or data N. Null when none.
QAction* findCommand(QWidget* root, int command);
// Triggers it when it exists and is enabled; returns whether it was triggered.
bool triggerCommand(QWidget* root, int command);

// Clicks the button of `root` with that object name; returns whether it was found and enabled.
bool clickButton(QWidget* root, const QString& objectName);

// Where in a cell a click lands.
enum class CellSpot { Centre, DropButton };

// Mouse on a table cell (in the viewport, as the user's pointer would).
void clickCell(QTableView* view, int row, int column, CellSpot spot = CellSpot::Centre,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void doubleClickCell(QTableView* view, int row, int column);
// Right button press and release on the cell, then the context menu event the platform sends.
void rightClickCell(QTableView* view, int row, int column);

// Opens the drop-down list of a cell (a click on its drop-down button) and returns the cell's
// combo box editor once its list is shown; null when no list opened.
QComboBox* openCellList(QTableView* view, int row, int column);
// Clicks item `item` of an open combo box list, as the pointer would.
void clickListItem(QComboBox* combo, int item);
// Types `text` into the line edit of `root` with that object name as the user would: focus,
// Ctrl+A and Delete to clear the old text, then the keys of `text`, so validators, input
// limits and the field's signals see real typing. Throws std::runtime_error when there is no
// such field or it is disabled (a user could not type there).
void typeInto(QWidget* root, const QString& objectName, const QString& text);
void typeInto(QLineEdit* edit, const QString& text);
// The same for a multi-line edit: the lines of `text` (split at "\n") typed with Return
// between them.
void typeLines(QWidget* root, const QString& objectName, const QString& text);
void typeLines(QPlainTextEdit* edit, const QString& text);

// Types `text` into a text cell as the user would (its editor opened, the old text selected and
// replaced, Return pressed) and waits until the editor is gone; returns whether it was.
bool typeIntoCell(QTableView* view, int row, int column, const QString& text);

// Runs `handler` on the next popup menu to open (polled from a timer), then closes every
// popup. The watcher stops after one popup, after `attempts` polls (10 ms apart) or at
// cancelWatchers().
void onNextPopup(std::function<void(QMenu*)> handler, int attempts = 3000);
// Chooses the item with command `command` in the next popup menu (in it or one of its
// submenus), as a click on it would. The texts of the popup's items, in order, with "-" for a
// separator and "name>" for a submenu, go to *seenItems when given.
void chooseInNextPopup(int command, QStringList* seenItems = nullptr);
// The texts of a menu's items, as above.
QStringList menuItemTexts(const QMenu* menu);

// Runs `handler` on the next modal dialog that is not the one active now (polled from a timer
// that stops before the handler runs, so a handler that waits in a local event loop is not
// entered twice). Gives up after `attempts` polls (10 ms apart) or at cancelWatchers().
void onNextDialog(std::function<void(QWidget*)> handler, int attempts = 3000);

// Runs `handler` on the next modal widget to appear (QApplication::activeModalWidget(), polled
// from a timer).
void onNextModal(std::function<void(QWidget*)> handler, int attempts = 3000);
// Clicks a standard button (QMessageBox::Yes, QDialogButtonBox::Cancel ...) of the next modal
// box, or rejects it when it has no such button.
void answerNextModal(int standardButton);
// Rejects (closes) the next modal dialog.
void rejectNextModal();

// Stops every watcher of onNextPopup and onNextModal that has not fired yet.
void cancelWatchers();

// Saves a picture of the widget as PNG; returns whether the file was written.
bool grabToPng(QWidget* widget, const QString& fileName);

// Counts the paint events a widget receives from its making on, to show that a window kept
// painting during a long piece of work.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget);
    int paints() const { return paints_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int paints_ = 0;
};

// Waits, processing events, until `condition` holds or the time is out; returns the condition.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

}  // namespace harness
