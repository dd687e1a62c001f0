/*
 * Helpers that run the GUI tests offscreen and drive widgets as a user would, through QTest mouse
 * and key events. prepareEnvironment must run before QApplication is built: it picks the offscreen
 * platform when none is set, makes a temporary runtime folder and, if requestScreenSize was called
 * before it, a screen file. The onNext helpers start 10 ms timers named harnessWatcher, parented
 * to the application, that wait for a popup or modal and handle it once; cancelWatchers stops any
 * still waiting. The typing, clicking and cell helpers throw or return false when their control is
 * missing or disabled.
 */
#include "gui_harness.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace harness {
namespace {

// Empty until prepareEnvironment creates the folder; an empty folder turns off the screen file.
std::string& runtimeFolder() {
    static std::string folder;
    return folder;
}

// An empty size, the default, means no screen file is written.
QSize& requestedScreen() {
    static QSize size;
    return size;
}

// The offscreen platform takes its screens from a file named in its options.
void useRequestedScreen() {
    // Only the offscreen platform reads this file, so any other platform is left untouched.
    const QSize size = requestedScreen();
    if (size.isEmpty() || runtimeFolder().empty() || qgetenv("QT_QPA_PLATFORM") != "offscreen") return;
    const std::string file = runtimeFolder() + "/screens.json";
    FILE* out = std::fopen(file.c_str(), "w");
    if (!out) return;
    std::fprintf(out,
                 "{\"screens\": [{\"name\": \"test\", \"x\": 0, \"y\": 0, \"width\": %d, \"height\": %d, "
                 "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n",
                 size.width(), size.height());
    std::fclose(out);
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray::fromStdString(file));
    // atexit handlers run in reverse order, so this removal runs before the rmdir registered in
    // prepareEnvironment and the folder is empty when removed.
    std::atexit([] { std::remove((runtimeFolder() + "/screens.json").c_str()); });
}

// A timer that polls `probe` until it returns true or the attempts (10 ms apart) run out, then goes away.
void poll(std::function<bool()> probe, int attempts) {
    // Parenting to qApp lets cancelWatchers find the timer by its name.
    auto* timer = new QTimer(qApp);
    timer->setObjectName(QStringLiteral("harnessWatcher"));
    timer->setInterval(10);
    // The counter is shared because the lambda holds its own copy of each capture; with 300
    // attempts polling ends after about 3 s, and an attempts value of 0 or less still probes once.
    auto left = std::make_shared<int>(attempts);
    // Using the timer as the context object disconnects the lambda once deleteLater destroys the
    // timer.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, probe = std::move(probe), left] {
        if (probe() || --*left <= 0) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

QPoint cellPoint(QTableView* view, int row, int column, CellSpot spot) {
    const QRect rect = view->visualRect(view->model()->index(row, column));
    // A drop button point lies 6 px inside the cell's right edge, at mid height.
    if (spot == CellSpot::DropButton) return QPoint(rect.right() - 6, rect.center().y());
    return rect.center();
}

// Searches submenus depth first and returns the first non-separator action whose data equals
// command, or null.
QAction* findInMenu(const QMenu* menu, int command) {
    for (QAction* action : menu->actions()) {
        if (action->menu()) {
            if (QAction* found = findInMenu(action->menu(), command)) return found;
        } else if (!action->isSeparator() && action->data().toInt() == command) {
            return action;
        }
    }
    return nullptr;
}

// Focuses a text field and removes its text with Ctrl+A and Delete, as a user would.
void clearAsTyped(QWidget* edit) {
    // Throwing stops the test step at once instead of sending keys to a field that would ignore
    // them.
    if (!edit) throw std::runtime_error("no field");
    if (!edit->isEnabled())
        throw std::runtime_error("field " + edit->objectName().toStdString() + " is disabled");
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
}

// Closing one popup can leave a parent popup active, so the loop runs until none is left.
void closePopups() {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

}  // namespace

void prepareEnvironment() {
    // A platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    char pattern[] = "/tmp/calimor-gui-XXXXXX";
    // mkdtemp fills in the X's of pattern in place; on failure no runtime folder is set and no
    // screen file can be written.
    if (const char* folder = mkdtemp(pattern)) {
        runtimeFolder() = folder;
        qputenv("XDG_RUNTIME_DIR", folder);
        // rmdir removes only an empty folder.
        std::atexit([] { rmdir(runtimeFolder().c_str()); });
    }
    // The requested size has to be set before this call; set later, it is never read.
    useRequestedScreen();
}

bool requestScreenSize(int width, int height) {
    // Takes effect only when prepareEnvironment runs afterwards.
    requestedScreen() = QSize(width, height);
    return true;
}

QAction* findCommand(QWidget* root, int command) {
    const QString name = QStringLiteral("command%1").arg(command);
    // The root's own actions and those of its children are searched together.
    QList<QAction*> actions = root->actions();
    actions += root->findChildren<QAction*>();
    // A name of the form command<n> wins over a data match, which the second pass tries only when
    // no name matches.
    for (QAction* action : actions) {
        if (action->objectName() == name) return action;
    }
    for (QAction* action : actions) {
        if (!action->isSeparator() && !action->menu() && action->data().toInt() == command)
            return action;
    }
    return nullptr;
}

bool triggerCommand(QWidget* root, int command) {
    QAction* action = findCommand(root, command);
    // Returns false without triggering when the action is missing or disabled.
    if (!action || !action->isEnabled()) return false;
    action->trigger();
    return true;
}

bool clickButton(QWidget* root, const QString& objectName) {
    auto* button = root->findChild<QAbstractButton*>(objectName);
    if (!button || !button->isEnabled()) return false;
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    return true;
}

void clickCell(QTableView* view, int row, int column, CellSpot spot,
               Qt::KeyboardModifiers modifiers) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers,
                      cellPoint(view, row, column, spot));
}

void doubleClickCell(QTableView* view, int row, int column) {
    const QPoint point = cellPoint(view, row, column, CellSpot::Centre);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
}

void rightClickCell(QTableView* view, int row, int column) {
    QWidget* viewport = view->viewport();
    const QPoint point = cellPoint(view, row, column, CellSpot::Centre);
    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, point);
    // The context menu event is sent as well, so a handler of that event runs after the right
    // click.
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, viewport->mapToGlobal(point));
    QApplication::sendEvent(viewport, &event);
}

QComboBox* openCellList(QTableView* view, int row, int column) {
    clickCell(view, row, column, CellSpot::DropButton);
    QComboBox* combo = nullptr;
    // The cell's combo editor is created as a child of the viewport after the click, so it is
    // looked for on each poll.
    waitFor([&] {
        combo = view->viewport()->findChild<QComboBox*>();
        return combo && combo->view()->isVisible();
    });
    // Null when no list opened before waitFor gave up.
    return combo && combo->view()->isVisible() ? combo : nullptr;
}

void clickListItem(QComboBox* combo, int item) {
    QAbstractItemView* list = combo->view();
    const QRect rect = list->visualRect(list->model()->index(item, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

void typeInto(QWidget* root, const QString& objectName, const QString& text) {
    auto* edit = root->findChild<QLineEdit*>(objectName);
    if (!edit) throw std::runtime_error("no field " + objectName.toStdString());
    typeInto(edit, text);
}

void typeInto(QLineEdit* edit, const QString& text) {
    clearAsTyped(edit);
    QTest::keyClicks(edit, text);
}

void typeLines(QWidget* root, const QString& objectName, const QString& text) {
    auto* edit = root->findChild<QPlainTextEdit*>(objectName);
    if (!edit) throw std::runtime_error("no field " + objectName.toStdString());
    typeLines(edit, text);
}

void typeLines(QPlainTextEdit* edit, const QString& text) {
    clearAsTyped(edit);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, lines[i]);
    }
}

bool typeIntoCell(QTableView* view, int row, int column, const QString& text) {
    const QModelIndex index = view->model()->index(row, column);
    view->setCurrentIndex(index);
    view->edit(index);
    // The line editor the view opens is found as a child of its viewport; none means the cell is
    // not editable.
    auto* editor = view->viewport()->findChild<QLineEdit*>();
    if (!editor) return false;
    // Selecting all first makes the typed text replace the cell's text.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits and closes the editor from its event loop.
    return waitFor([view] { return !view->viewport()->findChild<QLineEdit*>(); });
}

// Separators read "-" and submenus get a trailing '>', as in {"Copy", "-", "Sort>"}.
QStringList menuItemTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) texts << QStringLiteral("-");
        else if (action->menu()) texts << action->text() + QLatin1Char('>');
        else texts << action->text();
    }
    return texts;
}

// The handler runs once on the first menu seen, then every popup is closed.
void onNextPopup(std::function<void(QMenu*)> handler, int attempts) {
    poll([handler = std::move(handler)] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return false;
        handler(menu);
        closePopups();
        return true;
    }, attempts);
}

void chooseInNextPopup(int command, QStringList* seenItems) {
    onNextPopup([command, seenItems](QMenu* menu) {
        // The seen items are stored even when command is not found; a disabled action is left
        // untriggered and the popup is closed either way.
        if (seenItems) *seenItems = menuItemTexts(menu);
        if (QAction* action = findInMenu(menu, command)) {
            if (action->isEnabled()) action->trigger();
        }
    });
}

void onNextDialog(std::function<void(QWidget*)> handler, int attempts) {
    // Unlike onNextModal, the modal active at this call is ignored and only a new one is handled;
    // if it is destroyed the QPointer becomes null and any modal counts.
    QPointer<QWidget> previous = QApplication::activeModalWidget();
    auto* timer = new QTimer(qApp);
    timer->setObjectName(QStringLiteral("harnessWatcher"));
    timer->setInterval(10);
    auto left = std::make_shared<int>(attempts);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, previous, handler = std::move(handler), left] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || (previous && modal == previous.data())) {
            if (--*left <= 0) {
                timer->stop();
                timer->deleteLater();
            }
            return;
        }
        // The timer is stopped before the handler so it runs only once, even if the handler spins
        // the event loop.
        timer->stop();
        timer->deleteLater();
        handler(modal);
    });
    timer->start();
}

void onNextModal(std::function<void(QWidget*)> handler, int attempts) {
    // A modal already open when this is called is handled on the first tick.
    poll([handler = std::move(handler)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return false;
        handler(modal);
        return true;
    }, attempts);
}

void answerNextModal(int standardButton) {
    onNextModal([standardButton](QWidget* modal) {
        QAbstractButton* button = nullptr;
        // The one int is read as a QMessageBox button or as a button of the first QDialogButtonBox
        // found.
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            button = box->button(static_cast<QMessageBox::StandardButton>(standardButton));
        else if (auto* buttons = modal->findChild<QDialogButtonBox*>())
            button = buttons->button(static_cast<QDialogButtonBox::StandardButton>(standardButton));
        // With no matching button a QDialog is rejected and any other modal closed, so the wait it
        // blocks ends.
        if (button) button->click();
        else if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else modal->close();
    });
}

void rejectNextModal() {
    onNextModal([](QWidget* modal) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else modal->close();
    });
}

void cancelWatchers() {
    // Only direct children of qApp named harnessWatcher are stopped, the timers made by poll and
    // onNextDialog.
    for (QTimer* timer : qApp->findChildren<QTimer*>(QStringLiteral("harnessWatcher"),
                                                      Qt::FindDirectChildrenOnly)) {
        timer->stop();
        timer->deleteLater();
    }
}

bool grabToPng(QWidget* widget, const QString& fileName) {
    return widget->grab().save(fileName, "PNG");
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    // Events keep being processed while waiting; false means the condition was still false at the
    // timeout.
    return QTest::qWaitFor(condition, timeoutMs);
}

PaintCounter::PaintCounter(QWidget* widget) { widget->installEventFilter(this); }

bool PaintCounter::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Paint) ++paints_;
    // Returning false lets every paint event reach the widget; it is only counted.
    return false;
}

}  // namespace harness
