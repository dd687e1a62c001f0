/*
 * Tests the registry editor window, opened through a fixture that seeds each lab computer's
 * registry and builds editors for a computer name and an optional start key. The tests read the
 * tree through helpers, drive it with clicks, keys and context-menu events, and check what the
 * window shows. They also check its title, which commands are enabled, and which messages it asks
 * through RegMessages. RegMessages answers are queued before the step that raises the message, so
 * the modal box is answered without a user. Settings and read timing are checked against the file
 * and the wall clock.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QTimer>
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

// Each case opens a new editor from one fixture. The title bracket shows LOCAL for an empty name
// and otherwise the name given, while the root count follows whether the computer is local.
TEST(EditorWindow, LocalShowsFiveRootsRemoteTwo) {
    RegeditFixture f;
    struct Case {
        QString computer;
        QStringList roots;
        QString title;
    } cases[] = {
        {QString(), {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS"},
         "Registry [LOCAL]"},
        // The name of the computer the editor runs on is local too.
        {"CONSOLE", {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS"},
         "Registry [CONSOLE]"},
        {"PC1", {"HKEY_LOCAL_MACHINE", "HKEY_USERS"}, "Registry [PC1]"},
    };
    for (const auto& c : cases) {
        auto editor = f.open(c.computer);
        // Streaming the computer name labels which case failed.
        EXPECT_EQ(topTexts(*editor), c.roots) << c.computer.toStdString();
        EXPECT_EQ(editor->windowTitle(), c.title);
    }
}

// Expected order: the default line first, then values by name ignoring case (bin, List, Path,
// Zeta), then sub-keys in the same order (Empty, Sub1, sub2).
TEST(EditorWindow, ValueLinesSortedBeforeSubKeysWithTheUndefinedDefault) {
    RegeditFixture f;
    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\X";
    // The DWORD bytes 0A 00 00 00 are read little-endian as 10, shown as "0x0000000A (10)". The
    // binary bytes 01 02 are shown last byte first as "0x0201".
    f.set("PC1", key, "Zeta", reg::Dword, bytes({10, 0, 0, 0}));
    f.set("PC1", key, "bin", reg::Binary, bytes({1, 2}));
    // The explicit length keeps the embedded NULs that the const char* constructor would stop at.
    // Each string of the list is shown followed by a space, giving "a b ".
    f.set("PC1", key, "List", reg::MultiSz, std::string("a\0b\0\0", 5));
    f.set("PC1", key, "Path", reg::ExpandSz, std::string("%SystemRoot%\0", 13));
    f.ensureKey("PC1", key + "\\sub2");
    f.ensureKey("PC1", key + "\\Sub1");
    f.ensureKey("PC1", key + "\\Empty");
    auto editor = f.open("PC1");
    QTreeWidgetItem* x = itemAt(*editor, {"HKEY_LOCAL_MACHINE", "SOFTWARE", "X"});
    expandItem(*editor, x);
    EXPECT_EQ(childTexts(x), (QStringList{"(default) (REG_SZ) : (undefined value)", "bin (REG_BINARY) : 0x0201",
                                          "List (REG_MULTI_SZ) : a b ", "Path (REG_EXPAND_SZ) : %SystemRoot%",
                                          "Zeta (REG_DWORD) : 0x0000000A (10)", "Empty", "Sub1", "sub2"}));
    QTreeWidgetItem* empty = child(*editor, x, "Empty");
    expandItem(*editor, empty);
    EXPECT_EQ(childTexts(empty), QStringList{"(default) (REG_SZ) : (undefined value)"});
    // A set default value takes its place, and no undefined line is added.
    f.set("PC1", key + "\\Sub1", "", reg::Sz, std::string("here\0", 5));
    QTreeWidgetItem* sub1 = child(*editor, x, "Sub1");
    expandItem(*editor, sub1);
    EXPECT_EQ(childTexts(sub1), QStringList{"(default) (REG_SZ) : here"});
}

TEST(EditorWindow, InitialKeyPathGivesTheRootItemTitleAndPrefix) {
    RegeditFixture f;
    f.set("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\X", "Path", reg::Sz, std::string("on PC1\0", 7));
    // The same key on CONSOLE holds other text, so seeing "on PC1" proves the read went to PC1.
    f.set("CONSOLE", "HKEY_LOCAL_MACHINE\\SOFTWARE\\X", "Path", reg::Sz, std::string("local\0", 6));
    {
        // The trailing backslash is accepted. The title takes the parent path, and the tree's
        // single root is the last component, expanded and current.
        auto editor = f.open("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\X\\");
        EXPECT_EQ(editor->windowTitle(), "Registry [PC1], HKEY_LOCAL_MACHINE\\SOFTWARE");
        ASSERT_EQ(topTexts(*editor), QStringList{"X"});
        QTreeWidgetItem* x = editor->tree()->topLevelItem(0);
        EXPECT_TRUE(x->isExpanded());
        EXPECT_EQ(editor->tree()->currentItem(), x);
        EXPECT_EQ(childTexts(x), (QStringList{"(default) (REG_SZ) : (undefined value)", "Path (REG_SZ) : on PC1"}));
    }
    {
        auto editor = f.open(QString(), "HKEY_USERS");
        EXPECT_EQ(editor->windowTitle(), "Registry [LOCAL]");
        ASSERT_EQ(topTexts(*editor), QStringList{"HKEY_USERS"});
        QTreeWidgetItem* users = editor->tree()->topLevelItem(0);
        EXPECT_TRUE(users->isExpanded());
        EXPECT_TRUE(childTexts(users).contains(".DEFAULT"));
        // A hive given as the start key leaves no prefix, and the title keeps no path.
        EXPECT_TRUE(editor->branchPrefix().isEmpty());
    }
}

TEST(EditorWindow, RefreshRereadsOnlyAnExpandedKey) {
    RegeditFixture f;
    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\R";
    f.set("PC1", key, "a", reg::Sz, std::string("1\0", 2));
    f.ensureKey("PC1", key + "\\Inner");
    auto editor = f.open("PC1");
    QTreeWidgetItem* r = itemAt(*editor, {"HKEY_LOCAL_MACHINE", "SOFTWARE", "R"});
    expandItem(*editor, r);
    QTreeWidgetItem* inner = child(*editor, r, "Inner");
    expandItem(*editor, inner);
    f.set("PC1", key, "b", reg::Sz, std::string("2\0", 2));

    // Collapsed: F5 leaves it as it was.
    collapseItem(*editor, r);
    QTest::keyClick(editor->tree(), Qt::Key_F5);
    // Three children: the default line, "a" and "Inner". The "b" value written after expansion is
    // absent because F5 did nothing on a collapsed key.
    EXPECT_EQ(r->childCount(), 3);

    // Expanded: the key is read again, its open sub-keys come back unread and closed; F5 on a
    // value refreshes its key.
    expandItem(*editor, r);
    // F5 is pressed with a value current, so the refresh applies to the value's parent key.
    clickItem(*editor, child(*editor, r, "a (REG_SZ) : 1"));
    QTest::keyClick(editor->tree(), Qt::Key_F5);
    EXPECT_EQ(childTexts(r), (QStringList{"(default) (REG_SZ) : (undefined value)", "a (REG_SZ) : 1", "b (REG_SZ) : 2",
                                          "Inner"}));
    QTreeWidgetItem* again = child(*editor, r, "Inner");
    EXPECT_FALSE(again->isExpanded());
    ASSERT_EQ(again->childCount(), 1);
    // A re-read sub-key gets one child with empty text, a placeholder that keeps the expand arrow
    // until the key is read.
    EXPECT_TRUE(again->child(0)->text(0).isEmpty());
}

TEST(EditorWindow, EditIsEnabledOnValuesOnlyAndTheContextMenuFollowsTheItem) {
    RegeditFixture f;
    f.set("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\C", "v", reg::Sz, std::string("x\0", 2));
    auto editor = f.open("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\C");
    QTreeWidgetItem* c = editor->tree()->topLevelItem(0);
    // A key is current here, so Edit must be disabled.
    clickItem(*editor, c);
    EXPECT_FALSE(editor->command(CDialogBdr::Edit)->isEnabled());
    QTreeWidgetItem* v = child(*editor, c, "v (REG_SZ) : x");

    QStringList seen;
    harness::chooseInNextPopup(0, &seen);
    const QPoint at = editor->tree()->visualItemRect(v).center();
    QWidget* viewport = editor->tree()->viewport();
    // A QTest mouse click does not raise a context-menu event, so the click sets the current item
    // and the event is then sent by hand at the same point.
    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    // The popup may open after sendEvent returns, so the test polls until its entries have been
    // recorded.
    EXPECT_TRUE(harness::waitFor([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(editor->tree()->currentItem(), v);
    EXPECT_TRUE(editor->command(CDialogBdr::Edit)->isEnabled());
    EXPECT_EQ(seen, (QStringList{"&Refresh", "-", "Add &key", "Add &value", "&Edit", "-", "&Search", "Re&place", "-",
                                 "&Delete"}));
    // Both multi-computer windows are there.
    EXPECT_TRUE(editor->command(CDialogBdr::Search)->isEnabled());
    EXPECT_TRUE(editor->command(CDialogBdr::Replace)->isEnabled());
}

TEST(EditorWindow, ARemoteComputerThatCannotBeReachedIsReported) {
    RegeditFixture f;
    std::string error;
    // Turning off remote_registry for PC1 makes its registry unreachable, so expanding a hive
    // fails.
    ASSERT_TRUE(f.lab->setComputerField("PC1", "remote_registry", "0", &error)) << error;
    auto editor = f.open("PC1");
    QTreeWidgetItem* hklm = child(*editor, nullptr, "HKEY_LOCAL_MACHINE");
    // The answer is queued before the expansion, which shows the error box.
    regedit::RegMessages::setNextAnswer(QMessageBox::Ok);
    expandItem(*editor, hklm);
    EXPECT_EQ(hklm->childCount(), 0);
    ASSERT_EQ(regedit::RegMessages::asked().size(), 1);
    EXPECT_EQ(regedit::RegMessages::asked()[0].text,
              "Cannot load the registry. Verify if the \"Remote Registry\" service is started on PC1.");
    EXPECT_EQ(regedit::RegMessages::asked()[0].caption, "Error");
}

// A computer that answers slowly: the window keeps painting and answering timers while the
// key is read, under the wait cursor, and the read's result lands in order.
TEST(EditorWindow, TheWindowStaysAliveWhileASlowComputerIsRead) {
    RegeditFixture f;
    std::string error;
    f.set("SLOW", "HKEY_LOCAL_MACHINE\\SOFTWARE\\S", "v", reg::Sz, std::string("x\0", 2));
    // Each read on SLOW is delayed by 400 ms. The 350 ms floor allows timer slack, and 5 ticks of
    // a 20 ms timer is far below the roughly 20 a live event loop gives.
    ASSERT_TRUE(f.lab->setComputerField("SLOW", "latency", "400", &error)) << error;
    auto editor = f.open("SLOW");
    int ticks = 0;
    bool waitCursorSeen = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        editor->tree()->viewport()->repaint();
        const QCursor* cursor = QApplication::overrideCursor();
        // The cursor is sampled inside each tick because it is restored by the time expandItem
        // returns.
        waitCursorSeen = waitCursorSeen || (cursor && cursor->shape() == Qt::WaitCursor);
    });
    timer.start(20);
    QElapsedTimer clock;
    clock.start();
    QTreeWidgetItem* hklm = child(*editor, nullptr, "HKEY_LOCAL_MACHINE");
    expandItem(*editor, hklm);
    const qint64 took = clock.elapsed();
    timer.stop();
    EXPECT_GE(took, 350);
    EXPECT_GE(ticks, 5) << "the window's thread stood still during " << took << " ms";
    EXPECT_TRUE(waitCursorSeen);
    // No override cursor may be left once the read ends.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(childTexts(hklm).contains("SOFTWARE"));
}

TEST(EditorWindow, TheSettingsFileIsMadeWhenMissingAndNeverRewritten) {
    RegeditFixture f;
    const QString path = f.appFolder() + "/Config/confbdr.ini";
    f.open("PC1");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The first open writes defaults with CRLF line ends: position 150,150 and size 600 by 400.
    EXPECT_EQ(file.readAll(), QByteArray("<leftpos>150\r\n<toppos>150\r\n<sizex>600\r\n<sizey>400\r\n"));
    file.close();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is cut to one line, so it is incomplete when the next editor opens.
    file.write("<leftpos>1\r\n");
    file.close();
    f.open("PC1");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The second open leaves even an incomplete file as written.
    EXPECT_EQ(file.readAll(), QByteArray("<leftpos>1\r\n"));
}

}  // namespace
}  // namespace calimor::test
