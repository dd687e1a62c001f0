/*
 * GUI tests for the replace window, which act on its widgets by object name inside a lab fixture.
 * Most tests open the window on a computer and key, type a text to find and its replacement, and
 * press Replace. They wait for walkEnded, then check the lab registry, the result rows, the log
 * and the journal file. Message boxes go through RegMessages: answers are queued before the action
 * and the recorded questions are checked afterwards. Other dialogs are handled by a callback
 * registered with onNextDialog before the click that opens them. The tests cover input checks,
 * replacing across several computers, confirmation, stopping a slow walk, and opening the window
 * from the editor's command and from the key browser.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "gui_harness.h"
#include "platform/win32_types.h"
#include "regedit/dialog_bdr.h"
#include "regedit/dialog_remplace_bdr.h"
#include "regedit/reg_messages.h"
#include "regedit_fixture.h"

namespace calimor::test {
namespace {

using namespace platform;
using regedit::CDialogRemplaceBdr;
using regedit::RegMessages;

// kKey is the key that most tests search and fill with values.
const std::string kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\R";

// String data as the registry stores it, ending in a NUL; used both to set values and to state
// expected ones.
std::string sz(const std::string& text) { return text + '\0'; }

struct ReplaceWindowTest : ::testing::Test {
    RegeditFixture f;
    std::unique_ptr<CDialogRemplaceBdr> window;

    void openOn(const QString& computer, const QString& keyPath = QString::fromStdString(kKey)) {
        // The window receives the platform's registry and the host's computer name, not the editor
        // itself.
        window = std::make_unique<CDialogRemplaceBdr>(f.platform->registry(), f.platform->host().computerName(),
                                                      f.appFolder(), computer, keyPath);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QTreeWidget* results() const { return window->findChild<QTreeWidget*>("resultList"); }
    QPushButton* button(const char* name) const { return window->findChild<QPushButton*>(name); }
    QCheckBox* box(const char* name) const { return window->findChild<QCheckBox*>(name); }
    void tick(const char* name, bool on) {
        // Clicks only when the state differs, so ticking a box twice leaves it as asked. The point
        // (6, 8) lands on the box's indicator.
        if (box(name)->isChecked() != on) QTest::mouseClick(box(name), Qt::LeftButton, Qt::NoModifier, QPoint(6, 8));
    }
    // Types the texts, presses Replace and waits for the walk to end.
    void replace(const QString& find, const QString& by) {
        harness::typeInto(window.get(), "findText", find);
        harness::typeInto(window.get(), "replaceText", by);
        // The spy is created before the click, so a walk that ends during the click is still
        // counted.
        QSignalSpy ended(window.get(), &CDialogRemplaceBdr::walkEnded);
        QTest::mouseClick(button("replaceButton"), Qt::LeftButton);
        ASSERT_TRUE(ended.wait(20000));
    }
    // Presses Replace expecting one error box; its text.
    QString refusal() {
        // Clearing the records first means only this click's boxes are counted; one Ok answer is
        // queued for the expected box.
        RegMessages::reset();
        RegMessages::setNextAnswer(QMessageBox::Ok);
        QTest::mouseClick(button("replaceButton"), Qt::LeftButton);
        // When the box count is wrong, a marker with the count is returned in place of a text, so
        // the failing comparison shows what happened.
        if (RegMessages::asked().size() != 1) return QStringLiteral("<%1 boxes>").arg(RegMessages::asked().size());
        const RegMessages::Asked& box = RegMessages::asked()[0];
        return box.caption == "Error" && box.icon == QMessageBox::Critical ? box.text : "<not an error box>";
    }
    QStringList rows() const {
        QStringList out;
        QTreeWidget* list = results();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            // Each row is four columns joined by "|": computer, key, value name and data.
            out << QStringList{item->text(0), item->text(1), item->text(2), item->text(3)}.join('|');
        }
        return out;
    }
    std::string value(const std::string& computer, const std::string& name, const std::string& key = kKey) {
        std::uint32_t type = 0;
        std::string data;
        return f.read(computer, key, name, &type, &data) ? data : "<missing>";
    }
    // The log's lines without their date.
    QStringList logged() const {
        QStringList out;
        const QStringList lines = f.logLines();
        // The first line of the log is skipped, and the first field of every other line is
        // dropped. For example, "d;PC1;k;fruit;…" becomes "PC1;k;fruit;…".
        for (qsizetype i = 1; i < lines.size(); ++i) out << fields(lines[i]).mid(1).join(';');
        return out;
    }
};

TEST_F(ReplaceWindowTest, OpensOnTheEditorsComputerAndKeyAndChecksInOrder) {
    // Given in lower case, the name is shown in upper case as the list's only entry.
    openOn("pc1");
    EXPECT_EQ(window->windowTitle(), "Replace - Registry");
    auto* computers = window->findChild<QComboBox*>("computerList");
    EXPECT_EQ(computers->count(), 1);
    EXPECT_EQ(computers->currentText(), "PC1");
    EXPECT_EQ(window->findChild<QLineEdit*>("searchIn")->text(), QString::fromStdString(kKey));
    EXPECT_TRUE(box("values")->isChecked());
    EXPECT_TRUE(box("data")->isChecked());
    EXPECT_FALSE(box("wholeWord")->isChecked());
    EXPECT_FALSE(box("matchCase")->isChecked());
    EXPECT_FALSE(box("confirm")->isChecked());
    EXPECT_FALSE(button("modifyButton")->isEnabled());
    EXPECT_TRUE(button("replaceButton")->isDefault());
    EXPECT_EQ(button("replaceButton")->text(), "&Replace");

    // An empty (or blank) text to find: cleared and focused, nothing asked.
    harness::typeInto(window.get(), "findText", "   ");
    harness::typeInto(window.get(), "replaceText", "x");
    QTest::mouseClick(button("replaceButton"), Qt::LeftButton);
    auto* find = window->findChild<QLineEdit*>("findText");
    EXPECT_TRUE(find->text().isEmpty());
    EXPECT_TRUE(find->hasFocus());
    // No replacement: the same.
    harness::typeInto(window.get(), "findText", "a");
    harness::typeInto(window.get(), "replaceText", "");
    QTest::mouseClick(button("replaceButton"), Qt::LeftButton);
    EXPECT_TRUE(window->findChild<QLineEdit*>("replaceText")->hasFocus());
    // Neither the blank find text nor the empty replacement raises a box; the focus alone points
    // at the field.
    EXPECT_TRUE(RegMessages::asked().isEmpty());
    // Neither Values nor Data.
    harness::typeInto(window.get(), "replaceText", "b");
    tick("values", false);
    tick("data", false);
    EXPECT_EQ(refusal(), "Please check at least one of these boxes: Key, Value, or Data");
    EXPECT_TRUE(box("values")->hasFocus());
    // A refused Replace walks nothing.
    EXPECT_TRUE(results()->topLevelItemCount() == 0);
}

TEST_F(ReplaceWindowTest, NoComputerIsRefusedBeforeTheBoxes) {
    // With no computer, the list is empty.
    openOn("");
    auto* computers = window->findChild<QComboBox*>("computerList");
    EXPECT_EQ(computers->count(), 0);
    harness::typeInto(window.get(), "findText", "a");
    harness::typeInto(window.get(), "replaceText", "b");
    tick("values", false);
    tick("data", false);
    // The missing computer is reported, even though both boxes are also unticked.
    EXPECT_EQ(refusal(), "Please enter or select a computer");
}

TEST_F(ReplaceWindowTest, ReplacesOnEveryComputerOfTheListWithRowsLogAndJournal) {
    // The values set up: a string in kKey, an expandable string in its subkey, and a DWORD on PC1.
    // CONSOLE gets the same string, and a key outside kKey holds one too.
    f.set("PC1", kKey, "fruit", reg::Sz, sz("banana"));
    f.set("PC1", kKey + "\\Sub", "spot", reg::ExpandSz, sz("plan"));
    f.set("PC1", kKey, "count", reg::Dword, std::string("\x0A\0\0\0", 4));
    f.set("CONSOLE", kKey, "fruit", reg::Sz, sz("banana"));
    f.set("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Elsewhere", "fruit", reg::Sz, sz("banana"));
    openOn("PC1");
    // "local" typed into the list joins it, upper-cased, in name order.
    QLineEdit* typed = window->findChild<QComboBox*>("computerList")->lineEdit();
    typed->setFocus();
    // Ctrl+A selects the edit's text, so typing replaces "PC1" in the edit. The list still ends
    // with both names.
    QTest::keyClick(typed, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(typed, "local");
    // Case is ignored by default, and matches are taken from the left without overlap: "banana"
    // becomes "bANANa" and "plan" becomes "plAN". The DWORD is not text, so it stays as it was.
    replace("an", "AN");
    auto* computers = window->findChild<QComboBox*>("computerList");
    ASSERT_EQ(computers->count(), 2);
    EXPECT_EQ(computers->itemText(0), "LOCAL");
    EXPECT_EQ(computers->itemText(1), "PC1");
    EXPECT_EQ(value("PC1", "fruit"), sz("bANANa"));
    // CONSOLE's value changed, so the name LOCAL reached the lab's local computer.
    EXPECT_EQ(value("CONSOLE", "fruit"), sz("bANANa"));
    EXPECT_EQ(value("PC1", "spot", kKey + "\\Sub"), sz("plAN"));
    // This key lies outside the key searched, so its value is untouched.
    EXPECT_EQ(value("PC1", "fruit", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Elsewhere"), sz("banana"));
    const QString key = QString::fromStdString(kKey);
    EXPECT_EQ(rows(), (QStringList{"LOCAL|" + key + "|fruit|bANANa", "PC1|" + key + "|fruit|bANANa",
                                   "PC1|" + key + "\\Sub|spot|plAN"}));
    EXPECT_EQ(button("replaceButton")->text(), "Replace");
    EXPECT_TRUE(window->findChild<QLineEdit*>("findText")->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QStringList lines = logged();
    // Sorted first, so the order in which the lines were written does not matter.
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"LOCAL;" + key + ";fruit;bANANa;Modification;;banana;Success",
                                  "PC1;" + key + ";fruit;bANANa;Modification;;banana;Success",
                                  "PC1;" + key + "\\Sub;spot;plAN;Modification;;plan;Success"}));
    // The journal is there, empty: no key had a name to change.
    QFile journal(window->journalPath());
    ASSERT_TRUE(journal.exists());
    // Only data changed and no value was renamed, so the journal exists and is empty.
    EXPECT_EQ(journal.size(), 0);

    // A row opens the value dialog on its computer; Modify follows the selection.
    QTreeWidget* list = results();
    QTreeWidgetItem* last = list->topLevelItem(2);
    // Selecting a row enables Modify.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(last).center());
    EXPECT_TRUE(button("modifyButton")->isEnabled());
    QString shownName, shownData, shownTitle;
    // Registered before the double click. The callback reads the dialog's title, name and data,
    // then cancels.
    harness::onNextDialog([&](QWidget* dialog) {
        shownTitle = dialog->windowTitle();
        shownName = dialog->findChild<QLineEdit*>("valueName")->text();
        shownData = dialog->findChild<QLineEdit*>("dataLine")->text();
        harness::clickButton(dialog, "cancelButton");
    });
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(last).center());
    // Waits until the callback has run inside the dialog.
    EXPECT_TRUE(harness::waitFor([&] { return !shownName.isEmpty(); }));
    EXPECT_EQ(shownTitle, "Modify value in [PC1]");
    EXPECT_EQ(shownName, "spot");
    EXPECT_EQ(shownData, "plAN");
}

TEST_F(ReplaceWindowTest, ConfirmNoWritesAndLogsNothingForThatValue) {
    f.set("PC1", kKey, "a", reg::Sz, sz("old"));
    // One value whose data contains "old", and one whose name does.
    f.set("PC1", kKey, "oldName", reg::Sz, sz("z"));
    openOn("PC1");
    tick("confirm", true);
    RegMessages::setNextAnswer(QMessageBox::No);
    // Answers are used in order. As the checks below show, No keeps value a's data and Yes lets
    // oldName be renamed to newName.
    RegMessages::setNextAnswer(QMessageBox::Yes);
    replace("old", "new");
    ASSERT_EQ(RegMessages::asked().size(), 2);
    EXPECT_EQ(RegMessages::asked()[0].text, "Do you want to replace OLD?");
    EXPECT_EQ(RegMessages::asked()[0].caption, "Info");
    EXPECT_EQ(RegMessages::asked()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(RegMessages::asked()[1].text, "Do you want to replace OLDNAME?");
    EXPECT_EQ(value("PC1", "a"), sz("old"));
    EXPECT_EQ(value("PC1", "newName"), sz("z"));
    EXPECT_EQ(value("PC1", "oldName"), "<missing>");
    const QString key = QString::fromStdString(kKey);
    // A rename is logged with the new name, empty data, and the old name in its own column.
    EXPECT_EQ(logged(), QStringList{"PC1;" + key + ";newName;;Modification;oldName;;Success"});
    EXPECT_EQ(rows(), QStringList{"PC1|" + key + "|newName|"});
    // The journal keeps the last key's record.
    QFile journal(window->journalPath());
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    // The record holds the new name, the type, data z, the old name, the computer and the key.
    EXPECT_EQ(journal.readAll(), "<setname0>newName\r\n<settype0>REG_SZ\r\n<setvalue0>z\r\n<del0>oldName\r\n"
                                 "<ajtordi0>PC1\r\n<ajtche0>" + QByteArray::fromStdString(kKey) + "\r\n");
}

// A computer that answers slowly: the window paints and answers while the workers wait, and
// Stop (with its question) ends the walk, keeping what was done.
TEST_F(ReplaceWindowTest, StoppingASlowReplaceKeepsTheWindowAliveAndWhatWasDone) {
    // Forty keys, K00 to K39, each with the value v set to "old". A latency set on SLOW slows
    // every answer.
    constexpr int kKeys = 40;
    for (int i = 0; i < kKeys; ++i)
        f.set("SLOW", kKey + QStringLiteral("\\K%1").arg(i, 2, 10, QLatin1Char('0')).toStdString(), "v", reg::Sz,
              sz("old"));
    std::string error;
    ASSERT_TRUE(f.lab->setComputerField("SLOW", "latency", "60", &error)) << error;
    openOn("SLOW");
    harness::typeInto(window.get(), "findText", "old");
    harness::typeInto(window.get(), "replaceText", "new");
    int ticks = 0;
    QTimer timer;
    // Every 20 ms the timer repaints the window and counts a tick. Ten or more ticks show that the
    // event loop kept running during the walk.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        window->repaint();
    });
    timer.start(20);
    QSignalSpy ended(window.get(), &CDialogRemplaceBdr::walkEnded);
    QTest::mouseClick(button("replaceButton"), Qt::LeftButton);
    // While the walk runs, the button reads Stop, and the find text and Cancel are disabled.
    EXPECT_EQ(button("replaceButton")->text(), "Stop");
    EXPECT_FALSE(window->findChild<QLineEdit*>("findText")->isEnabled());
    EXPECT_FALSE(button("cancelButton")->isEnabled());
    // At least three rows must appear, so that some work is done before stopping.
    ASSERT_TRUE(harness::waitFor([&] { return results()->topLevelItemCount() >= 3; }, 20000));
    // Closing is refused while the replace runs.
    window->close();
    EXPECT_TRUE(window->isVisible());
    // Yes answers the question asked before stopping.
    RegMessages::setNextAnswer(QMessageBox::Yes);
    QTest::mouseClick(button("replaceButton"), Qt::LeftButton);
    ASSERT_EQ(RegMessages::asked().size(), 1);
    EXPECT_EQ(RegMessages::asked()[0].text, "Do you really want to stop the replace in progress?");
    EXPECT_EQ(RegMessages::asked()[0].caption, "Replace");
    EXPECT_EQ(button("replaceButton")->text(), "Replace");
    EXPECT_TRUE(button("cancelButton")->isEnabled());
    // walkEnded may already have fired during the click, so the count is checked before waiting.
    ASSERT_TRUE(ended.count() == 1 || ended.wait(20000));
    timer.stop();
    EXPECT_GE(ticks, 10);
    const int done = results()->topLevelItemCount();
    EXPECT_GE(done, 3);
    // Fewer rows than keys means the stop took effect before the walk's end.
    EXPECT_LT(done, kKeys);
    // The latency is set back to 0 so that the reads below answer quickly.
    ASSERT_TRUE(f.lab->setComputerField("SLOW", "latency", "0", &error)) << error;
    int replaced = 0;
    for (int i = 0; i < kKeys; ++i)
        if (value("SLOW", "v", kKey + QStringLiteral("\\K%1").arg(i, 2, 10, QLatin1Char('0')).toStdString()) ==
            sz("new"))
            ++replaced;
    // Every row matches a value that was written, and no other value changed.
    EXPECT_EQ(replaced, done);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ReplaceWindowTest, TheEditorsReplaceCommandOpensItOnItsComputerAndKey) {
    f.set("PC1", kKey, "v", reg::Sz, sz("x"));
    auto editor = f.open("PC1", QString::fromStdString(kKey));
    // Selects the top item before the command is given.
    clickItem(*editor, editor->tree()->topLevelItem(0));
    QString title, computer, searchIn;
    harness::onNextDialog([&](QWidget* dialog) {
        title = dialog->windowTitle();
        computer = dialog->findChild<QComboBox*>("computerList")->currentText();
        searchIn = dialog->findChild<QLineEdit*>("searchIn")->text();
        harness::clickButton(dialog, "cancelButton");
    });
    // The callback registered above records the dialog's fields and cancels it.
    ASSERT_TRUE(harness::triggerCommand(editor.get(), regedit::CDialogBdr::Replace));
    EXPECT_EQ(title, "Replace - Registry");
    EXPECT_EQ(computer, "PC1");
    EXPECT_EQ(searchIn, QString::fromStdString(kKey));
}

// Without a computer the key browser shows this computer, named LOCAL in its title.
TEST_F(ReplaceWindowTest, TheKeyBrowserOfNoComputerIsTheLocalOne) {
    openOn("");
    QString title;
    QStringList roots;
    harness::onNextDialog([&](QWidget* dialog) {
        title = dialog->windowTitle();
        auto* tree = dialog->findChild<QTreeWidget*>("keyTree");
        for (int i = 0; i < tree->topLevelItemCount(); ++i) roots << tree->topLevelItem(i)->text(0);
        // A click on the first root selects it whatever has the focus. (Home would not: once
        // the window is active the tree's focus already made that root current, unselected.)
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree->visualItemRect(tree->topLevelItem(0)).center());
        harness::clickButton(dialog, "selectButton");
        // When Select leaves the browser open, a failure is recorded and the dialog is rejected,
        // so the test does not wait forever on a modal dialog.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "Select left the key browser open";
            static_cast<QDialog*>(dialog)->reject();
        }
    });
    QTest::mouseClick(window->findChild<QToolButton*>("browseButton"), Qt::LeftButton);
    // Waits until the callback has run and no modal dialog remains.
    ASSERT_TRUE(harness::waitFor([&] { return !title.isEmpty() && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(title, "Registry on [LOCAL]");
    EXPECT_EQ(roots.size(), 5);
    // Choosing the first root writes its name into the search field.
    EXPECT_EQ(window->findChild<QLineEdit*>("searchIn")->text(), "HKEY_CLASSES_ROOT");
}

}  // namespace
}  // namespace calimor::test
