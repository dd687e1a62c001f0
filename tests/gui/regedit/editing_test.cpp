/*
 * Exercises editing through the registry editor window: adding keys and values, modifying,
 * renaming and deleting them, and the semicolon-separated log each change writes. Each test
 * prepares PC1 through RegeditFixture and opens CDialogBdr on key E. It queues
 * harness::onNextDialog handlers that fill and close the next modal dialog, then fires a command,
 * a key press or a double click. It checks the registry bytes, the tree texts, the boxes
 * RegMessages recorded and f.logLines(). ValueEntry and fillNextValueDialog drive the value
 * dialog, and nested `then` callbacks queue the next dialogs of a series.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "gui_harness.h"
#include "platform/win32_types.h"
#include "regedit/dialog_bdr.h"
#include "regedit/reg_messages.h"
#include "regedit/registry_worker.h"
#include "regedit_fixture.h"

namespace calimor::test {
namespace {

using namespace platform;
using regedit::CDialogBdr;
using regedit::RegMessages;

// Indices into the valueType combo box, as chooseType takes them.
constexpr int kBinary = 0, kDword = 1, kMultiSz = 2, kSz = 4, kQword = 5;

// Fills the next value dialog and presses OK; `then` runs after the OK (the next dialog of a
// series, say), before the editor goes on.
struct ValueEntry {
    // A null name leaves the name field as the dialog shows it.
    QString name;
    int type = -1;  // -1: leave the type
    QString line;   // the one-line data
    QString text;   // the multi-line data
    // Clicks baseDecimal before any data is typed.
    bool decimal = false;
    // setLine and setText choose which data field is typed, so an empty line or text can still be
    // typed on purpose.
    bool setLine = false;
    bool setText = false;
};

// entry and then are copied into the handler, which runs later when the dialog opens.
void fillNextValueDialog(ValueEntry entry, std::function<void()> then = {}) {
    harness::onNextDialog([entry, then](QWidget* dialog) {
        if (!entry.name.isNull()) harness::typeInto(dialog, "valueName", entry.name);
        if (entry.type >= 0) chooseType(dialog, entry.type);
        if (entry.decimal) clickRadio(dialog, "baseDecimal");
        if (entry.setLine) harness::typeInto(dialog, "dataLine", entry.line);
        if (entry.setText) harness::typeLines(dialog, "dataText", entry.text);
        // Runs before OK so that a handler it queues is in place when OK leads to the next dialog.
        if (then) then();
        harness::clickButton(dialog, "okButton");
    });
}

// Queues a handler that presses Cancel in the next dialog.
void cancelNextDialog() {
    harness::onNextDialog([](QWidget* dialog) { harness::clickButton(dialog, "cancelButton"); });
}

struct EditingTest : ::testing::Test {
    RegeditFixture f;
    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\E";
    std::unique_ptr<CDialogBdr> editor;
    // The first top-level item after openOn: the item for key.
    QTreeWidgetItem* keyItem = nullptr;

    void openOn(const QString& computer = "PC1") {
        editor = f.open(computer, QString::fromStdString(key));
        keyItem = editor->tree()->topLevelItem(0);
    }
    // Gives "<missing>" when the value does not exist, as the tests compare.
    std::string value(const std::string& name, std::uint32_t* type = nullptr) {
        return f.dataOf("PC1", key, name, type);
    }
    // True once no modal widget is active, that is once every queued dialog has closed.
    bool waitForNoModal() {
        return harness::waitFor([] { return QApplication::activeModalWidget() == nullptr; });
    }
};

TEST_F(EditingTest, AddKeyCreatesLogsAndShowsIt) {
    f.ensureKey("PC1", key);
    openOn();
    clickItem(*editor, keyItem);
    harness::onNextDialog([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Add key to [PC1]");
        // An all-space name keeps the dialog open, emptied.
        harness::typeInto(dialog, "keyName", "   ");
        harness::clickButton(dialog, "okButton");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialog->findChild<QLineEdit*>("keyName")->text().isEmpty());
        // The blanks around the name are trimmed, and the backslash makes two levels, New and
        // Deep.
        harness::typeInto(dialog, "keyName", " New\\Deep ");
        harness::clickButton(dialog, "okButton");
    });
    ASSERT_TRUE(harness::triggerCommand(editor.get(), CDialogBdr::AddKey));
    EXPECT_TRUE(f.keyExists("PC1", key + "\\New\\Deep"));
    // The new branch shows as one item named with both levels.
    EXPECT_EQ(editor->tree()->currentItem()->text(0), "New\\Deep");
    const QStringList log = f.logLines();
    // The header and one line for the addition.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0], "Operation date;Computer;Key;Value;Content;Access type;Old value;Old data;Result");
    // fields splits a log line into its nine columns; the first, the date, is only checked to be
    // non-empty.
    const QStringList line = fields(log[1]);
    ASSERT_EQ(line.size(), 9);
    EXPECT_FALSE(line[0].isEmpty());
    EXPECT_EQ(line.mid(1), (QStringList{"PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\E\\New\\Deep", "", "", "Addition", "", "",
                                        "Success"}));
}

TEST_F(EditingTest, TheLogSpeaksTheInterfaceLanguage) {
    // Set before the window opens, so titles, log header and results come in French.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    f.ensureKey("PC1", key);
    openOn();
    clickItem(*editor, keyItem);
    harness::onNextDialog([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Ajouter une clé sur [PC1]"));
        harness::typeInto(dialog, "keyName", "New");
        harness::clickButton(dialog, "okButton");
    });
    ASSERT_TRUE(harness::triggerCommand(editor.get(), CDialogBdr::AddKey));
    const QStringList log = f.logLines();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0], QString::fromUtf8("Date opération;Ordinateur;Clé;Valeur;Contenu;Type d'accés;Ancienne valeur;"
                                        "Ancien contenu;Résultat"));
    EXPECT_EQ(fields(log[1]).mid(1), (QStringList{"PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\E\\New", "", "", "Ajout", "", "",
                                                  QString::fromUtf8("Réussi")}));
    EXPECT_EQ(editor->windowTitle(), QString::fromUtf8("Base de registres [PC1], HKEY_LOCAL_MACHINE\\SOFTWARE"));
}

TEST_F(EditingTest, AddValueIsASeriesEndedByCancel) {
    f.ensureKey("PC1", key);
    openOn();
    clickItem(*editor, keyItem);
    // DWORD 10 typed in decimal; binary ABC; a multi-string; then Cancel.
    fillNextValueDialog({"Count", kDword, "10", {}, true, true}, [] {
        // The three hex digits ABC typed for a binary value are stored as BC 0A 00 00, the
        // little-endian bytes of 0xABC.
        fillNextValueDialog({"Blob", kBinary, {}, "ABC", false, false, true}, [] {
            harness::onNextDialog([](QWidget* dialog) {
                // The type chosen last is preselected.
                EXPECT_EQ(dialog->findChild<QComboBox*>("valueType")->currentIndex(), kBinary);
                chooseType(dialog, kMultiSz);
                harness::typeInto(dialog, "valueName", "List");
                harness::typeLines(dialog, "dataText", "one\n\ntwo");
                // Queued before OK, so the fourth dialog opened by this OK is cancelled and the
                // series ends.
                cancelNextDialog();
                harness::clickButton(dialog, "okButton");
            });
        });
    });
    const int callsBefore = editor->worker().calls();
    // Insert starts adding a value.
    QTest::keyClick(editor->tree(), Qt::Key_Insert);
    ASSERT_TRUE(waitForNoModal());
    std::uint32_t type = 0;
    EXPECT_EQ(value("Count", &type), bytes({0x0A, 0, 0, 0}));
    EXPECT_EQ(type, reg::Dword);
    EXPECT_EQ(value("Blob", &type), bytes({0xBC, 0x0A, 0, 0}));
    EXPECT_EQ(type, reg::Binary);
    // The lines one, an empty line and two give one\0two\0\0: the empty line is dropped.
    EXPECT_EQ(value("List", &type), std::string("one\0two\0\0", 9));
    // Four dialogs, each reaching the remote computer as it opens, three writes, and one read
    // of the key at the end.
    EXPECT_EQ(editor->worker().calls() - callsBefore, 8);
    // The tree joins the strings with spaces, a space after each.
    EXPECT_EQ(editor->tree()->currentItem()->text(0), "List (REG_MULTI_SZ) : one two ");
    const QStringList log = f.logLines();
    // The header and one line for each of the three values written.
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(fields(log[1]).mid(1), (QStringList{"PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\E", "Count", "0xA", "Addition",
                                                  "", "", "Success"}));
    EXPECT_EQ(fields(log[2])[4], "0xABC");
    EXPECT_EQ(fields(log[3])[4], "one two ");
}

TEST_F(EditingTest, QwordsAreTypedLikeDwordsOnEightBytes) {
    f.set("PC1", key, "Big", reg::Qword, bytes({1, 0, 0, 0, 0, 0, 0, 0}));
    openOn();
    harness::onNextDialog([](QWidget* dialog) {
        EXPECT_EQ(dialog->findChild<QComboBox*>("valueType")->currentText(), "REG_QWORD");
        // The dialog starts with the stored QWORD 1 in hex.
        EXPECT_EQ(dialog->findChild<QLineEdit*>("dataLine")->text(), "1");
        clickRadio(dialog, "baseDecimal");
        // 4294967296 is 2 to the 32nd, so its eight little-endian bytes are 00 00 00 00 01 00 00
        // 00.
        harness::typeInto(dialog, "dataLine", "4294967296");
        harness::clickButton(dialog, "okButton");
    });
    clickItem(*editor, child(*editor, keyItem, "Big (REG_QWORD) : 0x0000000000000001 (1)"));
    // Return on a selected value opens the modify dialog queued above.
    QTest::keyClick(editor->tree(), Qt::Key_Return);
    ASSERT_TRUE(waitForNoModal());
    std::uint32_t type = 0;
    EXPECT_EQ(value("Big", &type), bytes({0, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(type, reg::Qword);
    EXPECT_EQ(editor->tree()->currentItem()->text(0), "Big (REG_QWORD) : 0x0000000100000000 (4294967296)");
    (void)kSz;
    (void)kQword;
}

TEST_F(EditingTest, DwordRefusesCharactersAboveF) {
    f.ensureKey("PC1", key);
    openOn();
    clickItem(*editor, keyItem);
    harness::onNextDialog([](QWidget* dialog) {
        harness::typeInto(dialog, "valueName", "Bad");
        chooseType(dialog, kDword);
        harness::typeInto(dialog, "dataLine", "1g");
        // Upper-case entry.
        EXPECT_EQ(dialog->findChild<QLineEdit*>("dataLine")->text(), "1G");
        harness::clickButton(dialog, "okButton");
        // OK with a wrong digit keeps the dialog open with its text and shows a box; Cancel then
        // closes it.
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->findChild<QLineEdit*>("dataLine")->text(), "1G");
        harness::clickButton(dialog, "cancelButton");
    });
    // Answers the error box.
    RegMessages::setNextAnswer(QMessageBox::Ok);
    ASSERT_TRUE(harness::triggerCommand(editor.get(), CDialogBdr::AddValue));
    ASSERT_TRUE(waitForNoModal());
    // Nothing was written and nothing logged.
    EXPECT_EQ(value("Bad"), "<missing>");
    ASSERT_EQ(RegMessages::asked().size(), 1);
    EXPECT_EQ(RegMessages::asked()[0].text, "Please enter numeric characters or hexadecimal digits (A-F)!");
    EXPECT_TRUE(f.logLines().isEmpty());
}

TEST_F(EditingTest, ModifyingUnchangedLogsOnlyTheHexadecimalTypes) {
    f.set("PC1", key, "Name", reg::Sz, std::string("text\0", 5));
    f.set("PC1", key, "Num", reg::Dword, bytes({0x01, 0x02, 0, 0}));
    f.set("PC1", key, "Raw", reg::Binary, bytes({0x01, 0x02}));
    openOn();
    for (const char* line : {"Name (REG_SZ) : text", "Num (REG_DWORD) : 0x00000201 (513)", "Raw (REG_BINARY) : 0x0201"}) {
        QTreeWidgetItem* item = child(*editor, keyItem, line);
        harness::onNextDialog([](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Modify value in [PC1]");
            // The type cannot change when a value is modified.
            EXPECT_FALSE(dialog->findChild<QComboBox*>("valueType")->isEnabled());
            harness::clickButton(dialog, "okButton");
        });
        clickItem(*editor, item);
        QTest::keyClick(editor->tree(), Qt::Key_Return);
        ASSERT_TRUE(waitForNoModal());
        // Taken again after each edit, so the next lookup uses the item the tree shows now.
        keyItem = editor->tree()->topLevelItem(0);
    }
    // The bytes are written back exactly, even the two-byte binary.
    EXPECT_EQ(value("Name"), std::string("text\0", 5));
    EXPECT_EQ(value("Num"), bytes({0x01, 0x02, 0, 0}));
    EXPECT_EQ(value("Raw"), bytes({0x01, 0x02}));
    const QStringList log = f.logLines();
    // The header and two lines: the unchanged SZ writes no line, the DWORD and the binary each
    // write one.
    ASSERT_EQ(log.size(), 3);
    // New data 0x201 and old data 201, both in hex without leading zeros.
    EXPECT_EQ(fields(log[1]).mid(1), (QStringList{"PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\E", "Num", "0x201",
                                                  "Modification", "", "201", "Success"}));
    EXPECT_EQ(fields(log[2]).mid(3), (QStringList{"Raw", "0x0201", "Modification", "", "0201", "Success"}));
}

TEST_F(EditingTest, RenamingWritesTheNewNameDeletesTheOldAndLogsOnce) {
    f.set("PC1", key, "A", reg::Sz, std::string("same\0", 5));
    openOn();
    QTreeWidgetItem* a = child(*editor, keyItem, "A (REG_SZ) : same");
    harness::onNextDialog([](QWidget* dialog) {
        harness::typeInto(dialog, "valueName", "B");
        harness::clickButton(dialog, "okButton");
    });
    clickItem(*editor, a);
    // A double click on a value opens the modify dialog.
    QTest::mouseDClick(editor->tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                       editor->tree()->visualItemRect(a).center());
    ASSERT_TRUE(waitForNoModal());
    EXPECT_EQ(value("A"), "<missing>");
    EXPECT_EQ(value("B"), std::string("same\0", 5));
    EXPECT_EQ(editor->tree()->currentItem()->text(0), "B (REG_SZ) : same");
    const QStringList log = f.logLines();
    ASSERT_EQ(log.size(), 2);
    // One line for the rename, with B as value and A as old value.
    EXPECT_EQ(fields(log[1]).mid(3), (QStringList{"B", "", "Modification", "A", "", "Success"}));
}

// A list longer than the tree line shows is edited whole: a line added keeps every string.
TEST_F(EditingTest, ALongMultiStringIsEditedWhole) {
    std::string list;
    // 2000 strings, line10000 to line11999, each ending with a NUL; a last NUL closes the list
    // below.
    for (int i = 0; i < 2000; ++i) list += "line" + std::to_string(10000 + i) + '\0';
    f.set("PC1", key, "Multi", reg::MultiSz, list + '\0');
    openOn();
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < keyItem->childCount() && !item; ++i)
        if (keyItem->child(i)->text(0).startsWith("Multi (REG_MULTI_SZ)")) item = keyItem->child(i);
    ASSERT_TRUE(item);
    int shownLines = 0;
    harness::onNextDialog([&](QWidget* dialog) {
        auto* text = dialog->findChild<QPlainTextEdit*>("dataText");
        shownLines = text->blockCount();
        text->setFocus();
        // Ctrl+End moves to the end of the text, and Return starts a new line for "added".
        QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(text, Qt::Key_Return);
        QTest::keyClicks(text, "added");
        harness::clickButton(dialog, "okButton");
    });
    clickItem(*editor, item);
    QTest::keyClick(editor->tree(), Qt::Key_Return);
    ASSERT_TRUE(waitForNoModal());
    EXPECT_EQ(shownLines, 2000);
    // Every string stays, "added" is appended and the list keeps its closing NUL.
    EXPECT_EQ(value("Multi"), list + std::string("added\0\0", 7));
}

TEST_F(EditingTest, ReadOnlyTypesCannotBeChanged) {
    f.set("PC1", key, "Big", reg::DwordBigEndian, bytes({0, 0, 0, 1}));
    openOn();
    QTreeWidgetItem* big = child(*editor, keyItem, "Big (REG_DWORD_BIG_ENDIAN) : 0x01000000");
    // For this type the dialog shows the type and disables name, type and OK; only Cancel closes
    // it.
    harness::onNextDialog([](QWidget* dialog) {
        auto* types = dialog->findChild<QComboBox*>("valueType");
        EXPECT_EQ(types->currentText(), "REG_DWORD_BIG_ENDIAN");
        EXPECT_FALSE(types->isEnabled());
        EXPECT_FALSE(dialog->findChild<QPushButton*>("okButton")->isEnabled());
        EXPECT_FALSE(dialog->findChild<QLineEdit*>("valueName")->isEnabled());
        harness::clickButton(dialog, "cancelButton");
    });
    clickItem(*editor, big);
    QTest::keyClick(editor->tree(), Qt::Key_Return);
    ASSERT_TRUE(waitForNoModal());
    EXPECT_EQ(value("Big"), bytes({0, 0, 0, 1}));
}

TEST_F(EditingTest, TheDefaultValueCannotBeDeleted) {
    f.ensureKey("PC1", key);
    openOn();
    clickItem(*editor, child(*editor, keyItem, "(default) (REG_SZ) : (undefined value)"));
    RegMessages::setNextAnswer(QMessageBox::Ok);
    // Delete on the default value gives a critical box and changes nothing.
    QTest::keyClick(editor->tree(), Qt::Key_Delete);
    ASSERT_EQ(RegMessages::asked().size(), 1);
    EXPECT_EQ(RegMessages::asked()[0].text, "Impossible to delete selected value");
    EXPECT_EQ(RegMessages::asked()[0].icon, QMessageBox::Critical);
}

TEST_F(EditingTest, DeletingAValueAsksThenLogsWithoutTheRoot) {
    f.set("PC1", key, "Gone", reg::Sz, std::string("x\0", 2));
    openOn();
    QTreeWidgetItem* gone = child(*editor, keyItem, "Gone (REG_SZ) : x");
    clickItem(*editor, gone);
    // Answering No keeps the value.
    RegMessages::setNextAnswer(QMessageBox::No);
    QTest::keyClick(editor->tree(), Qt::Key_Delete);
    EXPECT_EQ(value("Gone"), std::string("x\0", 2));
    RegMessages::setNextAnswer(QMessageBox::Yes);
    QTest::keyClick(editor->tree(), Qt::Key_Delete);
    EXPECT_EQ(value("Gone"), "<missing>");
    ASSERT_EQ(RegMessages::asked().size(), 2);
    EXPECT_EQ(RegMessages::asked()[1].caption, "Delete value from [PC1]");
    EXPECT_EQ(RegMessages::asked()[1].text, "Do you really want to delete \"HKEY_LOCAL_MACHINE\\SOFTWARE\\E\\Gone\"?");
    EXPECT_EQ(childTexts(keyItem), QStringList{"(default) (REG_SZ) : (undefined value)"});
    const QStringList log = f.logLines();
    ASSERT_EQ(log.size(), 2);
    // The key column of a value deletion starts below the root.
    EXPECT_EQ(fields(log[1]).mid(1), (QStringList{"PC1", "SOFTWARE\\E", "Gone", "", "Delete", "", "", "Success"}));
}

TEST_F(EditingTest, DeletingAKeyTakesItsWholeBranchDeepestFirst) {
    // Branch holds A\A1\A11 and B with a value, a branch several levels deep.
    f.ensureKey("PC1", key + "\\Branch\\A\\A1\\A11");
    f.ensureKey("PC1", key + "\\Branch\\B");
    f.set("PC1", key + "\\Branch\\B", "v", reg::Sz, std::string("x\0", 2));
    openOn();
    QTreeWidgetItem* branch = child(*editor, keyItem, "Branch");
    clickItem(*editor, branch);
    RegMessages::setNextAnswer(QMessageBox::Yes);
    // One Yes deletes the whole branch and writes one log line for it.
    ASSERT_TRUE(harness::triggerCommand(editor.get(), CDialogBdr::Delete));
    EXPECT_FALSE(f.keyExists("PC1", key + "\\Branch"));
    EXPECT_TRUE(f.keyExists("PC1", key));
    EXPECT_EQ(RegMessages::asked().last().text,
              "Do you really want to delete \"HKEY_LOCAL_MACHINE\\SOFTWARE\\E\\Branch\" along with all the sub-keys it "
              "contains?");
    EXPECT_EQ(childTexts(keyItem), QStringList{"(default) (REG_SZ) : (undefined value)"});
    const QStringList log = f.logLines();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(fields(log[1]).mid(1), (QStringList{"PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\E\\Branch", "", "", "Delete",
                                                  "", "", "Success"}));
}

TEST_F(EditingTest, AProtectedSubKeyStopsTheBranchWithOneBoxAndLinePerLevel) {
    f.ensureKey("PC1", key + "\\Branch\\Locked");
    std::string error;
    // Protection on Locked makes its deletion fail.
    ASSERT_TRUE(f.lab->setProtection("PC1", key + "\\Branch\\Locked", 2, &error)) << error;
    openOn();
    clickItem(*editor, child(*editor, keyItem, "Branch"));
    // Three answers: Yes to confirm, then Ok for each of the two error boxes.
    RegMessages::setNextAnswer(QMessageBox::Yes);
    RegMessages::setNextAnswer(QMessageBox::Ok);
    RegMessages::setNextAnswer(QMessageBox::Ok);
    QTest::keyClick(editor->tree(), Qt::Key_Delete);
    EXPECT_TRUE(f.keyExists("PC1", key + "\\Branch"));
    // The confirmation, then one box for Locked and one for Branch.
    ASSERT_EQ(RegMessages::asked().size(), 3);
    EXPECT_EQ(RegMessages::asked()[1].text, "Access is denied.");
    const QStringList log = f.logLines();
    // The header and one line per level, deepest first, Locked then Branch, each ending in
    // Failure.
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(fields(log[1])[2], "HKEY_LOCAL_MACHINE\\SOFTWARE\\E\\Branch\\Locked");
    EXPECT_EQ(fields(log[2])[2], "HKEY_LOCAL_MACHINE\\SOFTWARE\\E\\Branch");
    EXPECT_EQ(fields(log[2])[8], "Failure");
    // The Branch item is still found under E.
    EXPECT_NO_THROW(child(*editor, keyItem, "Branch"));
}

}  // namespace
}  // namespace calimor::test
