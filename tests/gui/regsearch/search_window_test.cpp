/*
 * Drives the registry search window through its widgets. It covers opening defaults, name and data
 * matching, walks over every root and the input checks in order. It also covers stopping a slow
 * walk, modifying a found value, sorting by titles, browsing for a key and choosing computers.
 * Each test builds its own SearchFixture, seeds lab computers, opens the window, acts with
 * simulated clicks and keys, and compares the results as pipe-joined rows. Modal dialogs are
 * handled by callbacks registered before the triggering click, and message boxes by answers queued
 * on RegMessages whose record is checked afterwards.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include "gui_harness.h"
#include "platform/win32_types.h"
#include "regedit/dialog_bdr.h"
#include "regedit/dialog_recherche_bdr.h"
#include "regedit/log_bdr.h"
#include "regedit/reg_messages.h"
#include "regedit/registry_walk.h"
#include "regedit/sort_header.h"
#include "regedit/walk_result_model.h"
#include "search_helpers.h"

namespace calimor::test {
namespace {

using namespace platform;
using regedit::CDialogRechercheBdr;
using regedit::RegMessages;

TEST(SearchWindow, OpensWithTheEditorsComputerAndKeyAndItsDefaults) {
    SearchFixture s;
    // The lower-case name appears upper-cased as the list's only entry.
    auto w = s.open("pc1", "HKEY_LOCAL_MACHINE\\SOFTWARE");
    EXPECT_EQ(w->windowTitle(), "Search - Registry");
    auto* computers = w->findChild<QComboBox*>("computerList");
    EXPECT_EQ(computers->count(), 1);
    EXPECT_EQ(computers->currentText(), "PC1");
    EXPECT_EQ(w->findChild<QLineEdit*>("searchIn")->text(), "HKEY_LOCAL_MACHINE\\SOFTWARE");
    for (const char* box : {"keysBox", "valuesBox", "dataBox"}) EXPECT_TRUE(w->findChild<QCheckBox*>(box)->isChecked());
    for (const char* box : {"matchCaseBox", "wholeWordBox"}) EXPECT_FALSE(w->findChild<QCheckBox*>(box)->isChecked());
    // Modify and Save start disabled because there are no rows yet.
    EXPECT_FALSE(w->findChild<QPushButton*>("modifyButton")->isEnabled());
    EXPECT_FALSE(w->findChild<QPushButton*>("saveButton")->isEnabled());
    auto* list = w->resultList();
    QStringList titles;
    for (int c = 0; c < list->model()->columnCount(); ++c) titles << list->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"Computer", "Key", "Value", "Data"}));
    EXPECT_EQ(list->header()->sectionSize(1), 200);
}

// Names and data of one key compared with and without Match case and Whole word.
TEST(SearchWindow, RunAndRunOnceWithAndWithoutWholeWordAndTwoRowsForXx) {
    SearchFixture s;
    const std::string cv = "HKEY_LOCAL_MACHINE\\SOFTWARE\\CV";
    s.f.ensureKey("PC1", cv + "\\Run");
    s.f.set("PC1", cv, "RunOnce", reg::Sz, std::string("c:\\a.exe\0", 9));
    s.f.set("PC1", cv, "x", reg::Sz, std::string("x\0", 2));
    auto w = s.open("PC1", QString::fromStdString(cv));
    struct Case {
        const char* text;
        bool matchCase, wholeWord;
        QStringList rows;
    } cases[] = {
        {"run", false, false,
         {"PC1|HKEY_LOCAL_MACHINE\\SOFTWARE\\CV|RunOnce|", "PC1|HKEY_LOCAL_MACHINE\\SOFTWARE\\CV\\Run||"}},
        {"run", false, true, {"PC1|HKEY_LOCAL_MACHINE\\SOFTWARE\\CV\\Run||"}},
        {"run", true, false, {}},
        {"RunOnce", true, true, {"PC1|HKEY_LOCAL_MACHINE\\SOFTWARE\\CV|RunOnce|"}},
        {"x", false, true, {"PC1|HKEY_LOCAL_MACHINE\\SOFTWARE\\CV|x|", "PC1|HKEY_LOCAL_MACHINE\\SOFTWARE\\CV|x|x"}},
    };
    // One window serves every case, so each search replaces the previous rows. Without Whole word,
    // "run" finds the value RunOnce and the key Run. With it, only the key named exactly Run
    // matches, and Match case rejects "run" against both. "x" yields two rows, one for the value's
    // name and one for its data.
    for (const Case& c : cases) {
        s.setBox(*w, "matchCaseBox", c.matchCase);
        s.setBox(*w, "wholeWordBox", c.wholeWord);
        s.search(*w, c.text);
        EXPECT_EQ(s.rows(*w), c.rows) << c.text << " case " << c.matchCase << " whole " << c.wholeWord;
    }
    // None of these searches raised a message box.
    EXPECT_TRUE(RegMessages::asked().isEmpty());
}

TEST(SearchWindow, ANumberIsFoundByItsHexadecimalTextNotItsDecimal) {
    SearchFixture s;
    s.f.set("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\N", "ten", reg::Dword, bytes({10, 0, 0, 0}));
    auto w = s.open("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\N");
    s.setBox(*w, "valuesBox", false);
    // A DWORD's data is matched as its text 0x0000000A, so the full text and the lone digit "a"
    // both match with case ignored. The decimal "10" never matches.
    for (const char* text : {"0x0000000A", "a"}) {
        s.search(*w, text);
        EXPECT_EQ(s.rows(*w), QStringList{"PC1|HKEY_LOCAL_MACHINE\\SOFTWARE\\N|ten|0x0000000A"}) << text;
    }
    s.search(*w, "10");
    EXPECT_TRUE(s.rows(*w).isEmpty());
}

// An empty "Search in:" walks every root: a remote computer answers for two of them, the
// local one (named LOCAL in the list) for all five; nothing is said about the others.
TEST(SearchWindow, EveryRootOfARemoteComputerAndOfLocal) {
    SearchFixture s;
    for (const char* computer : {"PC1", "CONSOLE"}) {
        s.f.set(computer, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Needle", "v", reg::Sz, std::string("a\0", 2));
        s.f.set(computer, "HKEY_USERS\\.DEFAULT\\Needle", "v", reg::Sz, std::string("a\0", 2));
    }
    s.f.set("CONSOLE", "HKEY_CURRENT_USER\\Needle", "v", reg::Sz, std::string("a\0", 2));
    // An empty path walks every root, but PC1 yields rows only from HKEY_LOCAL_MACHINE and
    // HKEY_USERS, and no message appears.
    auto w = s.open("PC1", "");
    s.search(*w, "needle");
    EXPECT_EQ(s.rows(*w), (QStringList{"PC1|HKEY_LOCAL_MACHINE\\SOFTWARE\\Needle||", "PC1|HKEY_USERS\\.DEFAULT\\Needle||"}));

    // An empty computer opens the local machine, listed as LOCAL, whose walk also reaches
    // HKEY_CURRENT_USER; only membership of each row is checked.
    auto local = s.open("", "");
    EXPECT_EQ(local->findChild<QComboBox*>("computerList")->currentText(), "LOCAL");
    s.search(*local, "needle");
    const QStringList rows = s.rows(*local);
    EXPECT_TRUE(rows.contains("LOCAL|HKEY_CURRENT_USER\\Needle||")) << rows.join("\n").toStdString();
    EXPECT_TRUE(rows.contains("LOCAL|HKEY_USERS\\.DEFAULT\\Needle||"));
    EXPECT_TRUE(rows.contains("LOCAL|HKEY_LOCAL_MACHINE\\SOFTWARE\\Needle||"));
    EXPECT_TRUE(RegMessages::asked().isEmpty());
}

TEST(SearchWindow, TheThreeChecksInTheirOrder) {
    SearchFixture s;
    auto w = s.open("PC1", "HKEY_LOCAL_MACHINE");
    auto* text = w->findChild<QLineEdit*>("searchText");
    // Spaces only: the field is emptied and focused, nothing said.
    harness::typeInto(w.get(), "searchText", "   ");
    s.clickSearch(*w);
    EXPECT_TRUE(text->text().isEmpty());
    EXPECT_EQ(w->focusWidget(), text);
    EXPECT_TRUE(RegMessages::asked().isEmpty());
    // Blank text starts nothing.
    EXPECT_FALSE(w->running());

    // No computer: the list emptied by hand and nothing typed.
    auto* computers = w->findChild<QComboBox*>("computerList");
    computers->clear();
    // clear removes the items and clearEditText the typed text, so no computer name is left.
    computers->clearEditText();
    // The answer is queued before the click because the message box is modal.
    RegMessages::setNextAnswer(QMessageBox::Ok);
    harness::typeInto(w.get(), "searchText", "x");
    s.clickSearch(*w);
    ASSERT_EQ(RegMessages::asked().size(), 1);
    EXPECT_EQ(RegMessages::asked().last().text, "Please enter or select a computer");
    EXPECT_EQ(RegMessages::asked().last().caption, "Error");
    EXPECT_EQ(RegMessages::asked().last().icon, QMessageBox::Critical);

    // A typed name is upper-cased and added; then no box ticked.
    harness::typeInto(w.get(), "computerEdit", "pc9");
    for (const char* box : {"keysBox", "valuesBox", "dataBox"}) s.setBox(*w, box, false);
    RegMessages::setNextAnswer(QMessageBox::Ok);
    s.clickSearch(*w);
    ASSERT_EQ(RegMessages::asked().size(), 2);
    EXPECT_EQ(RegMessages::asked().last().text, "Please check at least one of these boxes: Key, Value, or Data");
    EXPECT_EQ(w->focusWidget(), w->findChild<QCheckBox*>("keysBox"));
    // The typed name is now the list's single entry, upper-cased, although the search was refused.
    EXPECT_EQ(computers->count(), 1);
    EXPECT_EQ(computers->itemText(0), "PC9");
    EXPECT_FALSE(w->running());
}

// A slow computer: rows come while the walk goes on, the window answers, and Stop asks first,
// then gives the window back with the rows found so far.
TEST(SearchWindow, StoppingASlowSearchKeepsItsRowsAndEnablesModifyAndSave) {
    SearchFixture s;
    std::string error;
    // A 15 latency on SLOW slows its answers, keeping the walk running while the checks below run.
    ASSERT_TRUE(s.f.lab->setComputerField("SLOW", "latency", "15", &error)) << error;
    // Forty subkeys, k100 to k139, each with a matching value, give the walk enough work to be
    // stopped midway.
    for (int i = 0; i < 40; ++i)
        s.f.set("SLOW", "HKEY_LOCAL_MACHINE\\SOFTWARE\\S\\k" + std::to_string(100 + i), "hit", reg::Sz,
                std::string("a\0", 2));
    auto w = s.open("SLOW", "HKEY_LOCAL_MACHINE\\SOFTWARE\\S");
    harness::typeInto(w.get(), "searchText", "hit");
    s.clickSearch(*w);
    auto* button = w->findChild<QPushButton*>("searchButton");
    // While running, Search reads Stop and the text field and Cancel are disabled.
    EXPECT_TRUE(w->running());
    EXPECT_EQ(button->text(), "Stop");
    EXPECT_FALSE(w->findChild<QLineEdit*>("searchText")->isEnabled());
    EXPECT_FALSE(w->findChild<QPushButton*>("cancelButton")->isEnabled());
    // The window's thread keeps running its own timers while the computer answers.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(5);
    // At least three rows must arrive during the walk, and more than three timer ticks by then
    // show the event loop kept turning.
    ASSERT_TRUE(harness::waitFor([&] { return w->results()->rowCount() >= 3; }, 20000));
    EXPECT_GT(ticks, 3);

    // No keeps it running.
    RegMessages::setNextAnswer(QMessageBox::No);
    s.clickSearch(*w);
    EXPECT_TRUE(w->running());
    ASSERT_EQ(RegMessages::asked().size(), 1);
    EXPECT_EQ(RegMessages::asked().last().text, "Do you really want to stop the search in progress?");
    EXPECT_EQ(RegMessages::asked().last().caption, "Search");
    EXPECT_EQ(RegMessages::asked().last().icon, QMessageBox::Warning);

    RegMessages::setNextAnswer(QMessageBox::Yes);
    s.clickSearch(*w);
    // Yes frees the window at once, so the button reads Search again and Modify and Save turn on;
    // the walk's own end is awaited below.
    EXPECT_FALSE(w->running());
    EXPECT_EQ(button->text(), "Search");
    EXPECT_TRUE(w->findChild<QPushButton*>("modifyButton")->isEnabled());
    EXPECT_TRUE(w->findChild<QPushButton*>("saveButton")->isEnabled());
    ASSERT_TRUE(harness::waitFor([&] { return !w->walk().running(); }, 20000));
    const int kept = w->results()->rowCount();
    EXPECT_GE(kept, 3);
    // Rows found before Stop are kept and the rest never arrive, so the count lies between 3 and
    // 39.
    EXPECT_LT(kept, 40);
}

TEST(SearchWindow, ModifyOpensTheValueDialogOnTheRowsComputerAndIsOffForKeyRows) {
    SearchFixture s;
    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\M";
    s.f.set("PC1", key, "target", reg::Sz, std::string("old\0", 4));
    s.f.ensureKey("PC1", key + "\\targetKey");
    auto w = s.open("PC1", QString::fromStdString(key));
    // With Data off, the hits are the value named target and the key targetKey.
    s.setBox(*w, "dataBox", false);
    s.search(*w, "target");
    ASSERT_EQ(s.rows(*w), (QStringList{"PC1|HKEY_LOCAL_MACHINE\\SOFTWARE\\M|target|",
                                       "PC1|HKEY_LOCAL_MACHINE\\SOFTWARE\\M\\targetKey||"}));
    auto* modify = w->findChild<QPushButton*>("modifyButton");
    s.clickRow(*w, 1);
    // A key row has no value to modify, so Modify goes off; the value row turns it back on.
    EXPECT_FALSE(modify->isEnabled());
    s.clickRow(*w, 0);
    EXPECT_TRUE(modify->isEnabled());
    QString title, name;
    // The value dialog is modal. Its handler records title and name, types the new data and
    // confirms.
    harness::onNextDialog([&](QWidget* dialog) {
        title = dialog->windowTitle();
        name = dialog->findChild<QLineEdit*>("valueName")->text();
        harness::typeInto(dialog, "dataLine", "new");
        harness::clickButton(dialog, "okButton");
    });
    QTest::mouseClick(modify, Qt::LeftButton);
    // name is only set inside the handler, so this wait covers the dialog.
    ASSERT_TRUE(harness::waitFor([&] { return !name.isEmpty(); }));
    EXPECT_EQ(title, "Modify value in [PC1]");
    EXPECT_EQ(name, "target");
    std::uint32_t type = 0;
    std::string data;
    ASSERT_TRUE(s.f.read("PC1", key, "target", &type, &data));
    // The lab registry holds the new data with its terminating null.
    EXPECT_EQ(data, std::string("new\0", 4));
    // The change went to the operation log; the list is left as it was.
    EXPECT_TRUE(s.f.logLines().join("\n").contains("new"));
    EXPECT_EQ(w->results()->rowCount(), 2);
}

TEST(SearchWindow, TitlesSortTheListAndTheSortedTitleCarriesItsArrow) {
    SearchFixture s;
    for (const char* computer : {"PC1", "SLOW"})
        for (const char* k : {"b", "A", "c"})
            s.f.ensureKey(computer, std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\") + k + "Hit");
    auto w = s.open("SLOW", "HKEY_LOCAL_MACHINE\\SOFTWARE\\T");
    // Adding PC1 beside SLOW makes the search cover both computers.
    harness::typeInto(w.get(), "computerEdit", "PC1");
    s.search(*w, "hit");
    // Rows stay in the order of the computer column as they come in.
    QStringList computers;
    for (const QString& row : s.rows(*w)) computers << row.section('|', 0, 0);
    EXPECT_EQ(computers, (QStringList{"PC1", "PC1", "PC1", "SLOW", "SLOW", "SLOW"}));
    // The static_cast relies on the window having installed a SortHeader on its list.
    auto* header = static_cast<regedit::SortHeader*>(w->resultList()->header());
    auto keys = [&] {
        QStringList out;
        // Each row is reduced to its last key part and computer, as in AHit@PC1.
        for (const QString& row : s.rows(*w)) out << row.section('|', 1, 1).section('\\', -1) + "@" + row.section('|', 0, 0);
        return out;
    };
    ASSERT_TRUE(header->sectionsClickable());
    ASSERT_TRUE(header->isEnabled());
    s.clickHeader(*w, 1);
    // Sorting by Key ignores case (AHit before bHit). In both directions, equal keys keep PC1
    // before SLOW.
    EXPECT_EQ(keys(), (QStringList{"AHit@PC1", "AHit@SLOW", "bHit@PC1", "bHit@SLOW", "cHit@PC1", "cHit@SLOW"}));
    EXPECT_EQ(header->sortedSection(), 1);
    EXPECT_TRUE(header->ascending());
    s.clickHeader(*w, 1);
    EXPECT_EQ(keys(), (QStringList{"cHit@PC1", "cHit@SLOW", "bHit@PC1", "bHit@SLOW", "AHit@PC1", "AHit@SLOW"}));
    EXPECT_FALSE(header->ascending());
    s.clickHeader(*w, 0);
    EXPECT_EQ(header->sortedSection(), 0);
    EXPECT_TRUE(header->ascending());
    // A new column starts ascending, and rows with the same computer keep their previous
    // descending key order, so cHit@PC1 comes first.
    EXPECT_EQ(keys().first(), "cHit@PC1");
    // The section is drawn by the window: its picture differs from a plain section's arrowless one.
    const QImage sorted = header->grab(QRect(header->sectionViewportPosition(0), 0, header->sectionSize(0), header->height())).toImage();
    s.clickHeader(*w, 0);
    const QImage descending = header->grab(QRect(header->sectionViewportPosition(0), 0, header->sectionSize(0), header->height())).toImage();
    // The same section grabbed ascending and then descending must differ, showing the arrow
    // follows the direction.
    EXPECT_NE(sorted, descending);
}

TEST(SearchWindow, TheKeyBrowserPutsTheChosenKeyIntoSearchIn) {
    SearchFixture s;
    s.f.ensureKey("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Zeta\\Inner");
    auto w = s.open("PC1", "");
    QString title;
    QStringList roots;
    // The key browser is modal. Its handler records the title and roots, walks the tree by
    // keyboard and presses Select.
    harness::onNextDialog([&](QWidget* dialog) {
        title = dialog->windowTitle();
        auto* tree = dialog->findChild<QTreeWidget*>("keyTree");
        for (int i = 0; i < tree->topLevelItemCount(); ++i) roots << tree->topLevelItem(i)->text(0);
        tree->setFocus();
        // Down the tree with the keyboard: HKEY_LOCAL_MACHINE, SOFTWARE, Zeta.
        QTest::keyClick(tree, Qt::Key_Home);
        for (const char* name : {"SOFTWARE", "Zeta"}) {
            // The first Right expands the current item and the second steps to its first child;
            // Down then moves until the named child is current.
            QTest::keyClick(tree, Qt::Key_Right);
            QTest::keyClick(tree, Qt::Key_Right);
            while (tree->currentItem() && tree->currentItem()->text(0) != name) QTest::keyClick(tree, Qt::Key_Down);
        }
        harness::clickButton(dialog, "selectButton");
    });
    QTest::mouseClick(w->findChild<QToolButton*>("browseButton"), Qt::LeftButton);
    // The wait ends once the dialog has run and no modal widget remains, so searchIn has been
    // written.
    ASSERT_TRUE(harness::waitFor([&] { return !title.isEmpty() && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(title, "Registry on [PC1]");
    // A remote computer offers only these two roots.
    EXPECT_EQ(roots, (QStringList{"HKEY_LOCAL_MACHINE", "HKEY_USERS"}));
    EXPECT_EQ(w->findChild<QLineEdit*>("searchIn")->text(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Zeta");
}

// F3 in the editor opens the window on the editor's computer and the key of the current item.
TEST(SearchWindow, TheEditorsSearchCommandOpensItOnTheCurrentKey) {
    SearchFixture s;
    s.f.set("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Ed", "v", reg::Sz, std::string("a\0", 2));
    auto editor = s.f.open("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Ed");
    QTreeWidgetItem* key = editor->tree()->topLevelItem(0);
    clickItem(*editor, key->child(0));  // a value: its key is used
    QString computer, path;
    harness::onNextDialog([&](QWidget* dialog) {
        computer = dialog->findChild<QComboBox*>("computerList")->currentText();
        path = dialog->findChild<QLineEdit*>("searchIn")->text();
        harness::clickButton(dialog, "cancelButton");
    });
    // F3 reaches the window only through this enabled command.
    EXPECT_TRUE(harness::findCommand(editor.get(), regedit::CDialogBdr::Search)->isEnabled());
    QTest::keyClick(editor->tree(), Qt::Key_F3);
    EXPECT_EQ(computer, "PC1");
    EXPECT_EQ(path, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Ed");
}

// Select opens the computer selection with the window's list; a computer added there and OK
// fill the list again, in list order; Cancel leaves it as it was.
TEST(SearchWindow, SelectChoosesTheComputersOfTheList) {
    SearchFixture s;
    s.f.set("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Ed", "v", reg::Sz, std::string("a\0", 2));
    auto editor = s.f.open("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Ed");
    QStringList offered, afterOk, afterCancel;
    // The window opened by F3 is modal itself, so everything runs inside its handler, with a
    // nested handler for each selection dialog.
    harness::onNextDialog([&](QWidget* window) {
        auto* list = window->findChild<QComboBox*>("computerList");
        auto* select = window->findChild<QPushButton*>("selectButton");
        EXPECT_TRUE(select->isEnabled());
        harness::onNextDialog([&](QWidget* selection) {
            auto* selected = selection->findChild<QListWidget*>("list1006");
            // If the list isn't found, offered stays empty and the check below fails.
            for (int i = 0; selected && i < selected->count(); ++i) offered << selected->item(i)->text();
            harness::typeInto(selection, "edit1005", "pc7");
            harness::clickButton(selection, "button1009");
            // This round, closed with button1, leaves PC7 upper-cased after PC1. The next, closed
            // with button2, leaves the list unchanged, so PC9 never appears.
            harness::clickButton(selection, "button1");
        });
        harness::clickButton(window, "selectButton");
        for (int i = 0; i < list->count(); ++i) afterOk << list->itemText(i);
        harness::onNextDialog([&](QWidget* selection) {
            harness::typeInto(selection, "edit1005", "pc9");
            harness::clickButton(selection, "button1009");
            harness::clickButton(selection, "button2");
        });
        harness::clickButton(window, "selectButton");
        for (int i = 0; i < list->count(); ++i) afterCancel << list->itemText(i);
        harness::clickButton(window, "cancelButton");
    });
    QTest::keyClick(editor->tree(), Qt::Key_F3);
    EXPECT_EQ(offered, QStringList{"PC1"});
    EXPECT_EQ(afterOk, (QStringList{"PC1", "PC7"}));
    EXPECT_EQ(afterCancel, (QStringList{"PC1", "PC7"}));
}

}  // namespace
}  // namespace calimor::test
