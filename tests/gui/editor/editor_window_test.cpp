/*
 * Drives the actions editor window of the main frame through its toolbar commands, grid clicks and
 * definition pages, and checks the personal actions list it edits. SetUp points CALIMOR_PROFILE at
 * a temporary profile and builds program values and a lab-backed platform. Each test seeds
 * `actions` before calling start(), because the frame is built over that list. runWithPages
 * registers a handler for the next modal window before it triggers a command, so the pages are
 * answered while the command is still running. Tests compare personalIds() with rowIds() to check
 * that the list and the grid agree.
 */
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <filesystem>

#include "actions/action_list.h"
#include "app/main_frame.h"
#include "app/program_values.h"
#include "app/tool_windows.h"
#include "editor/dialog_creat_option.h"
#include "engine/engine.h"
#include "engine/value_text.h"
#include "explorer_driver.h"
#include "network/dialog_explorer.h"
#include "platform/lab/lab_platform.h"
#include "temp_folder.h"
#include "test_lab.h"
#include "wizard_driver.h"
#include "workspace/application_window.h"
#include "workspace/browser_window.h"
#include "workspace/file_dialogs.h"
#include "workspace/theme_tab.h"

namespace calimor::test {
namespace {

// Default key for personal() and for the toggles made through the pages; the tests compare the
// grid's key column against it.
constexpr const char* kKey = "HKEY_LOCAL_MACHINE\\Software\\Policies\\Calimor Editor";

// Builds a complete enable/disable DWORD record under `id`, either for addPersonal or for
// Engine::checkOne. Only id, title and keyPath vary, and the description always becomes "About "
// plus the title.
ActionData personal(int id, const std::string& title, const std::string& keyPath = kKey) {
    ActionData d;
    d.id = id;
    d.title = title;
    d.description = "About " + title;
    d.parentId = 7;
    d.image = 30;
    d.display = 1;
    d.osText = "All versions";
    d.scope = AllUsers;
    d.type = EnableDisable;
    d.keyPath = keyPath;
    d.valueName = "Value";
    d.valueType = ValueDword;
    d.enableValue = "1";
    d.disableValue = "0";
    return d;
}

// The main frame on a temporary profile and a small lab, with its tool windows installed as
// the program installs them.
class EditorWindow : public ::testing::Test, protected ExplorerDriver {
protected:
    void SetUp() override {
        // Both fakes are reset first, because tests queue answers and file names into them and
        // count what was asked.
        Messages::reset();
        FileDialogs::reset();
        // Set before the program values are established and before any frame is built, so both run
        // against the temporary profile.
        qputenv("CALIMOR_PROFILE", QByteArray::fromStdString(profile.path()));
        values = establishProgramValues(program.path(), "LOCALPC");
        lab = testing::makeTestLab(labDir.file("lab.db"));
        // ASSERT in SetUp stops the test here, before a platform is made over a missing lab.
        ASSERT_TRUE(lab);
        labPlatform = platform::lab::makeLabPlatform(lab);
    }
    void TearDown() override {
        // Watchers are cancelled and the frame is destroyed before the pending-answer check. An
        // answer queued but never consumed therefore fails the test that queued it.
        harness::cancelWatchers();
        frame.reset();
        EXPECT_EQ(Messages::pendingAnswers(), 0);
        qunsetenv("CALIMOR_PROFILE");
    }
    void start() {
        // The frame works over the fixture's `actions`, so records added before this call are the
        // ones it starts with. After frame.reset(), a second call builds a fresh frame and a fresh
        // set of tool windows.
        frame = std::make_unique<CMainFrame>(values, actions, labPlatform.get());
        tools = ToolWindows::install(*frame);
        frame->show();
    }
    // Tools > Actions Editor.
    CDialogCreatOption* openEditor() {
        // The command is triggered and the Editor tool window is then looked up. A window of
        // another type gives null, with a failure recorded.
        EXPECT_TRUE(harness::triggerCommand(frame.get(), cmd::ActionsEditor));
        auto* editor = qobject_cast<CDialogCreatOption*>(frame->toolWindow(ToolWindow::Editor));
        EXPECT_NE(editor, nullptr);
        if (editor) {
            // Waiting for exposure before returning makes later clicks and key presses reach a
            // shown window.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(editor));
        }
        return editor;
    }
    // Returns the result of triggerCommand on the editor's toolbar, which the tests assert on.
    bool run(CDialogCreatOption* editor, int command) { return harness::triggerCommand(editor->toolBar(), command); }
    // Runs `command` of the editor with the definition pages answered by `drive`.
    void runWithPages(CDialogCreatOption* editor, int command, std::function<void(WizardDriver&)> drive,
                      QString* caption = nullptr) {
        // Set only inside the modal handler, so the EXPECT below fails if no modal appeared.
        bool driven = false;
        harness::onNextModal([&](QWidget* modal) {
            auto* sheet = qobject_cast<CMyResizablePropertySheet*>(modal);
            // Any other modal is closed and reported, so the command's modal loop ends instead of
            // hanging the test.
            if (!sheet) {
                ADD_FAILURE() << "not the definition pages";
                modal->close();
                return;
            }
            if (caption) *caption = sheet->windowTitle();
            WizardDriver w{sheet};
            drive(w);
            driven = true;
            // When `drive` neither finished nor cancelled, the sheet is still visible and is
            // rejected here so the command can return.
            if (sheet->isVisible()) sheet->reject();
        });
        // The edit command is reached by a double-click on column 2. value(0) of an empty
        // selection gives 0, so with nothing selected the first row is opened.
        if (command == gridcmd::MenuEditAction)
            harness::doubleClickCell(editor->grid(), editor->grid()->selectedRows().value(0), 2);
        else
            EXPECT_TRUE(run(editor, command));
        EXPECT_TRUE(driven);
    }
    // A new type-1 action through the pages.
    static void defineToggle(WizardDriver& w, const QString& title, const QString& key) {
        // Fills the first page, passes two pages with next(), then fills the key page and
        // finishes. The first test shows the two description lines stored joined as "Madehere".
        w.type("title1000", title);
        w.typeLines("description1001", {"Made", "here"});
        w.next();
        w.next();
        w.type("key6066", key);
        w.type("valueName1001", "Value");
        w.choose("valueType6028", 1);  // REG_DWORD
        w.type("enable1002", "1");
        w.type("disable1003", "0");
        w.finish();
    }
    void selectRows(CDialogCreatOption* editor, std::initializer_list<int> rows) {
        // The first click is plain and replaces the selection; each later one is Ctrl-clicked and
        // adds its row. All clicks go to column 2.
        bool first = true;
        for (int row : rows) {
            harness::clickCell(editor->grid(), row, 2, harness::CellSpot::Centre,
                               first ? Qt::NoModifier : Qt::ControlModifier);
            first = false;
        }
    }
    std::vector<int> personalIds() const {
        // Ids come in the list's own order, not sorted; the import test expects 150 after 8003.
        std::vector<int> ids;
        for (const ActionRecord& r : actions)
            if (r.personal) ids.push_back(r.id);
        return ids;
    }
    static std::vector<int> rowIds(CDialogCreatOption* editor) {
        // Grid rows read top to bottom, for comparison with personalIds().
        std::vector<int> ids;
        for (int r = 0; r < editor->grid()->rowCount(); ++r) ids.push_back(editor->grid()->idOfRow(r));
        return ids;
    }

    // Members are destroyed in reverse order, so `frame` goes before the actions list, values,
    // platform and lab it was built over.
    TempFolder profile;
    TempFolder program;
    testing::TempDir labDir;
    ProgramValues values;
    std::shared_ptr<platform::lab::Lab> lab;
    std::unique_ptr<platform::Platform> labPlatform;
    CListeOption actions;
    std::unique_ptr<CMainFrame> frame;
    ToolWindows* tools = nullptr;
};

TEST_F(EditorWindow, OpensFromTheToolsMenuAndTheFirstNewActionIs8001) {
    start();
    // The command must be enabled before the editor is opened through it.
    ASSERT_TRUE(frame->command(cmd::ActionsEditor)->isEnabled());
    CDialogCreatOption* editor = openEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windowTitle(), "Actions editor");
    EXPECT_EQ(editor->grid()->rowCount(), 0);
    EXPECT_FALSE(harness::findCommand(editor->toolBar(), 5092)->isEnabled());
    EXPECT_FALSE(harness::findCommand(editor->toolBar(), 5018)->isEnabled());

    QString caption;
    // No personal action exists yet, so the new action takes the first personal id, 8001.
    runWithPages(editor, 5091, [](WizardDriver& w) { defineToggle(w, "Hide the clock", kKey); }, &caption);
    EXPECT_EQ(caption, "Creating a new action");
    ASSERT_EQ(personalIds(), std::vector<int>{8001});
    const ActionRecord* made = actions.find(8001);
    EXPECT_EQ(made->title, "Hide the clock");
    EXPECT_EQ(made->description, "Madehere");
    EXPECT_EQ(made->osText, "All versions");
    EXPECT_EQ(made->state, NotApplied);
    EXPECT_EQ(made->display, 1);
    // The pages give a new action parent 1 and picture 24, where personal() seeds use 7 and 30.
    EXPECT_EQ(made->parentId, 1);
    EXPECT_EQ(made->image, 24);
    EXPECT_EQ(made->valueType, ValueDword);
    ASSERT_EQ(rowIds(editor), std::vector<int>{8001});
    WorkspaceGrid* grid = editor->grid();
    EXPECT_TRUE(grid->isChecked(0, CDialogCreatOption::ColDisplay));
    EXPECT_EQ(grid->text(0, CDialogCreatOption::ColAction), "Hide the clock");
    EXPECT_EQ(grid->pictureOf(0, CDialogCreatOption::ColAction), 24);
    EXPECT_EQ(grid->text(0, CDialogCreatOption::ColKey), kKey);
    const CMyExtGridCellComboBox status = grid->combo(0, CDialogCreatOption::ColStatus);
    // The status combo holds three entries; only the first and last are checked by text.
    ASSERT_EQ(status.count(), 3);
    EXPECT_EQ(status.items()[0].text, "Enable");
    EXPECT_EQ(status.items()[2].text, "Not configured");
    EXPECT_TRUE(harness::findCommand(editor->toolBar(), 5018)->isEnabled());

    // Cancel adds nothing.
    runWithPages(editor, 5091, [](WizardDriver& w) { w.click("cancel"); });
    EXPECT_EQ(personalIds(), std::vector<int>{8001});
    // The window is kept: the command shows the same one again.
    editor->close();
    // Closing only hides the window; reopening returns the same pointer.
    EXPECT_EQ(openEditor(), editor);
}

TEST_F(EditorWindow, SeveralRowsDeletedWithOneQuestionAndIdsGoOnFromTheHighest) {
    // Ids 8003 and 8004 are left free, to show that new ids do not fill gaps.
    for (int id : {8001, 8002, 8005}) actions.addPersonal(personal(id, "a" + std::to_string(id)), NotApplied);
    start();
    CDialogCreatOption* editor = openEditor();
    ASSERT_EQ(rowIds(editor), (std::vector<int>{8001, 8002, 8005}));

    selectRows(editor, {0, 1});
    // The first Delete is answered No, so all three records stay.
    Messages::setNextAnswer(QMessageBox::No);
    QTest::keyClick(editor->grid(), Qt::Key_Delete);
    EXPECT_EQ(personalIds().size(), 3u);
    Messages::setNextAnswer(QMessageBox::Yes);
    QTest::keyClick(editor->grid(), Qt::Key_Delete);
    // Two Delete presses gave two questions: the second one covers both selected rows, 8001 and
    // 8002.
    ASSERT_EQ(Messages::asked().size(), 2);
    EXPECT_EQ(Messages::asked()[1].text,
              "Do you really want to delete, on your personnal selection, all the selected actions?\n");
    EXPECT_EQ(Messages::asked()[1].caption, "Warning");
    EXPECT_EQ(personalIds(), std::vector<int>{8005});
    EXPECT_EQ(rowIds(editor), std::vector<int>{8005});

    // The highest remaining id is 8005, so the new action takes 8006, not a free lower id.
    runWithPages(editor, 5091, [](WizardDriver& w) { defineToggle(w, "Next", kKey); });
    EXPECT_EQ(personalIds(), (std::vector<int>{8005, 8006}));
    EXPECT_EQ(rowIds(editor), (std::vector<int>{8005, 8006}));
}

// The explorer's action trees already open follow the editor: a new personal action appears
// under the computer's "Actions", a deleted one goes.
TEST_F(EditorWindow, ExplorerActionTreesFollowPersonalActions) {
    start();
    frame->explorerBar()->show();
    tree = frame->explorer()->tree();
    QTreeWidgetItem* local = openPath({"Local computer"});
    ASSERT_TRUE(local);
    // Exactly one child is expected; its text, whatever it is, becomes the middle element of the
    // Actions path.
    ASSERT_EQ(local->childCount(), 1);
    const QStringList actionsPath{"Local computer", local->child(0)->text(0), "Actions"};
    ASSERT_TRUE(openPath(actionsPath));
    // Looks up the Actions node again on each call and searches all its descendants breadth first.
    // It returns false when the node is gone.
    auto listed = [&](const QString& title) {
        QTreeWidgetItem* node = item(actionsPath);
        QList<QTreeWidgetItem*> pending;
        for (int i = 0; node && i < node->childCount(); ++i) pending << node->child(i);
        while (!pending.isEmpty()) {
            QTreeWidgetItem* i = pending.takeFirst();
            if (i->text(0) == title) return true;
            for (int c = 0; c < i->childCount(); ++c) pending << i->child(c);
        }
        return false;
    };
    EXPECT_FALSE(listed("Hide the clock"));

    CDialogCreatOption* editor = openEditor();
    runWithPages(editor, 5091, [](WizardDriver& w) { defineToggle(w, "Hide the clock", kKey); });
    EXPECT_TRUE(listed("Hide the clock"));

    selectRows(editor, {0});
    Messages::setNextAnswer(QMessageBox::Yes);
    QTest::keyClick(editor->grid(), Qt::Key_Delete);
    ASSERT_TRUE(personalIds().empty());
    EXPECT_FALSE(listed("Hide the clock"));
    // The Actions node itself stays after its last personal action is deleted.
    EXPECT_TRUE(item(actionsPath));
}

TEST_F(EditorWindow, ImportRenumbersOnlyClashesWithPersonalActions) {
    // A catalog record with id 150, which also appears as a personal id in the imported file.
    actions.addCatalogRecord(150, NotApplied, 1150, 2150, "All versions", AllUsers, 7, 30, EnableDisable, kKey,
                             "V", ValueDword, "1", "0");
    actions.addPersonal(personal(8001, "mine"), NotApplied);
    CListeOption file;
    // All three are written as AppliedOk; the import is expected to reset the renumbered ones to
    // NotApplied.
    for (int id : {8001, 8002, 150}) file.addPersonal(personal(id, "imported " + std::to_string(id)), AppliedOk);
    const std::string path = profile.path() + "/imported.csv";
    ASSERT_TRUE(file.writePersonal(path));
    start();
    CDialogCreatOption* editor = openEditor();

    FileDialogs::setNextFileName(QString::fromStdString(path));
    ASSERT_TRUE(run(editor, 5019));
    EXPECT_EQ(FileDialogs::asked().back().request.filter, "File of personal actions (*.csv)");
    // Trace: imported 8001 clashes with the existing personal 8001 and gets 8002. Imported 8002
    // then clashes with that new 8002 and gets 8003. Imported 150 clashes only with a catalog
    // record, so it keeps 150.
    EXPECT_EQ(personalIds(), (std::vector<int>{8001, 8002, 8003, 150}));
    EXPECT_EQ(actions.find(8002)->title, "imported 8001");
    EXPECT_EQ(actions.find(8003)->title, "imported 8002");
    EXPECT_EQ(rowIds(editor), (std::vector<int>{8001, 8002, 8003, 150}));
    EXPECT_EQ(actions.find(8003)->osText, "All versions");
    // Only the renumbered records are checked for the reset state.
    for (int id : {8002, 8003}) EXPECT_EQ(actions.find(id)->state, NotApplied);
}

// What the editor saves reads back unchanged, byte for byte, through the next run too.
TEST_F(EditorWindow, SavedActionsReadBackUnchanged) {
    ActionData list = personal(8001, "List; with a separator");
    list.type = ListSelection;
    // The literal is split so the parser does not read "\x012" as a single hex escape.
    list.enableValue = "1\x01" "2";
    list.disableValue = "One;\x01Two";
    // The leading space, the semicolons and the \x01 separators all have to come back unchanged
    // from the file.
    list.osText = " Windows XP, Windows 2000";
    actions.addPersonal(list, NotApplied);
    start();
    CDialogCreatOption* editor = openEditor();
    runWithPages(editor, 5091, [](WizardDriver& w) { defineToggle(w, "Semi; colon", "HKEY_LOCAL_MACHINE\\A;B"); });

    const std::string first = profile.path() + "/first.csv";
    FileDialogs::setNextFileName(QString::fromStdString(first));
    ASSERT_TRUE(run(editor, 5018));
    EXPECT_EQ(FileDialogs::asked().back().kind, FileDialogs::Kind::Save);
    EXPECT_EQ(FileDialogs::asked().back().request.defaultSuffix, "csv");

    // A file that cannot be written is said so.
    FileDialogs::setNextFileName(QString::fromStdString(profile.path() + "/no such folder/x.csv"));
    Messages::setNextAnswer(QMessageBox::Ok);
    ASSERT_TRUE(run(editor, 5018));
    // One message in total: the earlier successful save asked nothing.
    ASSERT_EQ(Messages::asked().size(), 1);
    EXPECT_TRUE(Messages::asked()[0].text.startsWith("The file ")) << Messages::asked()[0].text.toStdString();

    frame->close();  // My_Act.csv written
    frame.reset();
    // Clearing the list means the second start can only get these actions back from the personal
    // file written on close.
    actions.clear();
    start();
    editor = openEditor();
    ASSERT_EQ(rowIds(editor), (std::vector<int>{8001, 8002}));
    EXPECT_EQ(editor->grid()->text(1, CDialogCreatOption::ColAction), "Semi; colon");
    EXPECT_EQ(actions.find(8001)->disableValue, "One;\x01Two");
    EXPECT_EQ(actions.find(8002)->keyPath, "HKEY_LOCAL_MACHINE\\A;B");
    const std::string second = profile.path() + "/second.csv";
    FileDialogs::setNextFileName(QString::fromStdString(second));
    ASSERT_TRUE(run(editor, 5018));
    // The second save must match the first byte for byte, and so must the personal file written
    // when the frame closed.
    EXPECT_EQ(readBytes(second), readBytes(first));
    EXPECT_EQ(readBytes(values.personalFilePath()), readBytes(first));
}

TEST_F(EditorWindow, EditByDoubleClickKeepsIdAndStateAndDisplayToggles) {
    actions.addPersonal(personal(8001, "first"), NotApplied);
    actions.addPersonal(personal(8002, "second"), AppliedOk);
    start();
    CDialogCreatOption* editor = openEditor();
    // Row 1 is 8002, the AppliedOk record, so the edit path is opened on it.
    selectRows(editor, {1});
    QString caption;
    runWithPages(editor, gridcmd::MenuEditAction, [](WizardDriver& w) {
        EXPECT_EQ(w.get<QLineEdit>("title1000")->text(), "second");
        w.type("title1000", "changed");
        w.next();
        w.next();
        EXPECT_EQ(w.get<QLineEdit>("enable1002")->text(), "1");
        w.type("key6066", "HKEY_LOCAL_MACHINE\\Other");
        w.finish();
    }, &caption);
    EXPECT_EQ(caption, "Edit a action");
    EXPECT_EQ(personalIds(), (std::vector<int>{8001, 8002}));
    EXPECT_EQ(actions.find(8002)->title, "changed");
    EXPECT_EQ(actions.find(8002)->keyPath, "HKEY_LOCAL_MACHINE\\Other");
    // Editing keeps the id and the AppliedOk state, while title and key change.
    EXPECT_EQ(actions.find(8002)->state, AppliedOk);
    EXPECT_EQ(editor->grid()->text(1, CDialogCreatOption::ColAction), "changed");
    EXPECT_EQ(editor->grid()->text(1, CDialogCreatOption::ColKey), "HKEY_LOCAL_MACHINE\\Other");

    // The Display box: a click on it hides the action from the lists.
    const QRect box = editor->grid()->visualRect(editor->grid()->cells()->index(0, CDialogCreatOption::ColDisplay));
    QTest::mouseClick(editor->grid()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(box.left() + 10, box.center().y()));
    EXPECT_EQ(actions.find(8001)->display, 0);
    EXPECT_FALSE(editor->grid()->isChecked(0, CDialogCreatOption::ColDisplay));
}

// A personal action made in the pages shows in the browser's Themes tab, is applied to a lab
// computer and checked there.
TEST_F(EditorWindow, NewActionIsListedAppliedAndChecked) {
    start();
    CDialogPrincip* browser = frame->browser();
    // The Themes tab is made current before the action is added, so the tab has to update itself.
    browser->tabs()->setCurrentIndex(CDialogPrincip::ThemesTab);
    CDialogCreatOption* editor = openEditor();
    runWithPages(editor, 5091, [](WizardDriver& w) { defineToggle(w, "Hide the clock", kKey); });
    // The Themes tab shows the first theme ("Windows", picture 24): the new action is there.
    ASSERT_TRUE(harness::waitFor([&] { return browser->grid()->rowOfId(0) >= 0 || browser->grid()->rowCount() > 0; }));
    bool listed = false;
    for (int r = 0; r < browser->grid()->rowCount(); ++r)
        listed = listed || browser->grid()->text(r, CDialogPrincip::ColAction) == "Hide the clock";
    EXPECT_TRUE(listed);

    // A line for action 8001 on PC1; its remaining arguments are passed as they stand.
    ActionLine& line = tools->applicationLines().append(8001, 0, 0, "PC1", "203", "", "", "A:1",
                                                        "13/12/2026 10:00:00", 1, 0);
    line.machineWide = 1;
    tools->showAndStartPending();
    auto* window = tools->applicationWindow();
    // Waits up to 60000 ms for every line to finish.
    ASSERT_TRUE(harness::waitFor([window] { return window->runningCount() == 0; }, 60000));
    EXPECT_EQ(tools->applicationLines().begin()->get()->succeeded, 1) << tools->applicationLines().begin()->get()->result;
    // A successful line sets the action's state to AppliedOk in the shared list.
    EXPECT_EQ(actions.find(8001)->state, AppliedOk);

    // A separate engine reads PC1 through the lab platform, which confirms the value really
    // changed there.
    engine::Engine checker(*labPlatform, actions, "LOCALPC");
    EXPECT_EQ(checker.checkOne(*actions.find(8001), "PC1", "All users"), "Enable");
}

// Lines that use a personal action keep what they started with while the editor changes and
// deletes it; nothing is freed under them.
TEST_F(EditorWindow, ActionChangedAndDeletedWhileItsLinesRun) {
    platform::lab::ComputerRecord slow = testing::testComputer(
        "SLOWPC", platform::sv::Workstation | platform::sv::Server | platform::sv::Nt, 5, 1);
    // 300 ms of latency per call keeps the lines running while the editor edits and deletes the
    // action.
    slow.latencyMs = 300;
    std::string error;
    ASSERT_TRUE(lab->addComputer(slow, &error)) << error;
    actions.addPersonal(personal(8001, "clock"), NotApplied);
    start();
    for (int i = 0; i < 4; ++i) {
        ActionLine& line = tools->applicationLines().append(8001, 0, 0, "SLOWPC", "203", "", "", "A:1",
                                                            "13/12/2026 10:00:00", 1, 0);
        line.machineWide = 1;
    }
    tools->showAndStartPending();
    auto* window = tools->applicationWindow();
    // Every line has its record once its first step is reported.
    ASSERT_TRUE(harness::waitFor([&] {
        WorkspaceGrid* grid = window->grid();
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->progress(r, CDialogAppliqOption::ColProgress).percent < 10) return false;
        return grid->rowCount() == 4;
    }));
    // Guards the test's premise: if the lines had already ended, the edit and delete would prove
    // nothing.
    ASSERT_GT(window->runningCount(), 0) << "the lines ended before the change";

    CDialogCreatOption* editor = openEditor();
    selectRows(editor, {0});
    runWithPages(editor, gridcmd::MenuEditAction, [](WizardDriver& w) {
        w.next();
        w.next();
        w.type("key6066", "HKEY_LOCAL_MACHINE\\Software\\Elsewhere");
        w.finish();
    });
    EXPECT_EQ(actions.find(8001)->keyPath, "HKEY_LOCAL_MACHINE\\Software\\Elsewhere");
    selectRows(editor, {0});
    Messages::setNextAnswer(QMessageBox::Yes);
    // With the Yes answer queued, this command removes 8001 from the list.
    ASSERT_TRUE(run(editor, 5020));
    EXPECT_EQ(actions.find(8001), nullptr);

    ASSERT_TRUE(harness::waitFor([window] { return window->runningCount() == 0; }, 60000));
    for (const auto& line : tools->applicationLines()) EXPECT_EQ(line->succeeded, 1) << line->result;
    engine::Engine reader(*labPlatform, actions, "LOCALPC");
    ActionData old = personal(8001, "clock");
    // SLOWPC holds the old key's value and not the moved one, so the lines used the record they
    // started with.
    EXPECT_EQ(reader.checkOne(old, "SLOWPC", "All users"), "Enable");
    ActionData moved = personal(8001, "clock", "HKEY_LOCAL_MACHINE\\Software\\Elsewhere");
    EXPECT_NE(reader.checkOne(moved, "SLOWPC", "All users"), "Enable");
}

}  // namespace
}  // namespace calimor::test
