/*
 * Tests the browser window (CDialogPrincip) with Google Test and Qt Test. BrowserTest builds a
 * small catalog with made-up texts and plugs in recording targets, which capture the application
 * lines, check tabs, selection lines and logged-users requests the browser passes on. It shows the
 * browser before each test, and the tests drive it through theme choices, cell edits, clicks, keys
 * and commands, with Messages given its next answer before a command that asks. BrowserOnLab
 * instead opens a demo lab database in a temporary folder and runs a real Engine behind a
 * JobQueue, so listings and lookups go through jobs. Each lab test destroys the browser in an
 * inner block before shutting the queue down.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <map>
#include <memory>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <filesystem>

#include "actions/action_list.h"
#include "engine/engine.h"
#include "engine/job_queue.h"
#include "gui_harness.h"
#include "platform/lab/lab_platform.h"
#include "platform/platform.h"
#include "workspace/action_cells.h"
#include "workspace/browser_window.h"
#include "workspace/messages.h"
#include "workspace/selection_target.h"
#include "workspace/theme_tab.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_grid.h"
#include "workspace/workspace_targets.h"

namespace calimor {
namespace {

// Command numbers given to harness::triggerCommand; the first lab test passes 5046, the same
// number as kApply, to runCommand directly.
constexpr int kApply = 5046;
constexpr int kCheck = 5047;
constexpr int kAddCurrent = 5040;

// Owns a fresh directory under the system temporary folder: mkdtemp turns the XXXXXX of the
// pattern into a unique suffix and creates it, and the destructor removes the directory with
// everything the test wrote there.
struct TempLabFolder {
    TempLabFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "calimor-lab.XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempLabFolder() { std::filesystem::remove_all(path); }
    std::string path;
};

// Takes the lines the browser hands to the application window in the list it returns;
// showAndStartPending only counts its calls, so a test sees how many times applying was started.
class RecordingApplication : public ApplicationTarget {
public:
    LineList& applicationLines() override { return lines; }
    void showAndStartPending() override { ++started; }
    LineList lines;
    int started = 0;
};

// Takes ownership of each line list opened as a check tab, so a test can count the tabs and read
// their lines.
class RecordingCheck : public CheckTarget {
public:
    void openCheckTab(std::unique_ptr<LineList> lines) override { tabs.push_back(std::move(lines)); }
    std::vector<std::unique_ptr<LineList>> tabs;
};

// hasCurrentTab turns true once newSelectionTab has been called, and every added line is copied
// into the one list current, whatever tab it was meant for.
class RecordingSelection : public SelectionTarget {
public:
    bool hasCurrentTab() const override { return tabs > 0; }
    void newSelectionTab() override { ++tabs; }
    void addLineToCurrentTab(const ActionLine& line) override { current.copy(line); }
    void refreshCurrentTab() override { ++refreshed; }
    int tabs = 0;
    int refreshed = 0;
    LineList current;
};

// A browser over a small list of actions of every scope and type, with made-up catalog texts.
class BrowserTest : public ::testing::Test {
protected:
    // Messages is reset first so answers and asked messages cannot leak in from an earlier test.
    void SetUp() override {
        Messages::reset();
        add(103, 3, 7, EnableDisable, "1", "0");
        add(101, 2, 11, EnableDisable, "1", "0");
        add(365, 1, 22, ListSelection, "2\x01" "3\x01" "4",
            "Notify before download\x01" "Automatic download\x01" "Scheduled installation");
        add(352, 1, 40, ControlledNumber, "0", "10");
        // A personal action with display 0 under theme 11; the first test expects it in no theme
        // listing.
        ActionData hidden;
        hidden.id = 8001;
        hidden.parentId = 11;
        hidden.title = "Hidden";
        hidden.osText = "All versions";
        hidden.display = 0;
        actions.addPersonal(hidden, NotApplied);

        context.actions = &actions;
        // Numbers from 2000 up read as descriptions, 1100 to 1999 as titles, lower ones as theme
        // names; with add's offsets, action 103 gets "Title 1103" and a description built from
        // 2103, which the first test expects in its cell without the "Description: " prefix.
        context.catalogString = [](int n) {
            if (n >= 2000) return "Description: Desc " + std::to_string(n) + " (Immediate)";
            return (n >= 1100 ? "Title " : "Theme ") + std::to_string(n);
        };
        context.localComputerName = "PC1";
        context.configFolder = "/nonexistent";
        browser = std::make_unique<CDialogPrincip>(context);
        // The callback's "PC1,PC2" is the computers list rows show by default; the first test
        // reads it in ColComputers and replaceComputers gives it back.
        browser->setComputersTab(new QWidget, [] { return QString("PC1,PC2"); });
        browser->setApplicationTarget(&application);
        browser->setCheckTarget(&checks);
        browser->setSelectionTarget(&selection);
        // No lookup runs: each request is only stored, and a test answers one itself through
        // onLoggedUsers.
        browser->setLoggedUsersResolver([this](const LoggedUsersRequest& r) { requests.push_back(r); });
        browser->resize(1000, 600);
        browser->show();
        // initialise starts the first listing; waitForRows then waits until the themes tab stops
        // loading, so every test begins with rows on screen.
        browser->initialise();
        waitForRows();
    }
    // Drops any harness watcher a test left waiting so it cannot act in the next test.
    void TearDown() override { harness::cancelWatchers(); }

    // Title and description ids are the action id plus 1000 and plus 2000; the picture comes from
    // the theme table entry of the action's theme.
    void add(int id, int scope, int theme, int type, const char* enable, const char* disable) {
        actions.addCatalogRecord(id, NotApplied, id + 1000, id + 2000, "All versions", scope, theme,
                                 findTheme(theme)->picture, type, "HKEY_LOCAL_MACHINE\\X", "V", 4,
                                 enable, disable);
    }
    // The result of the wait is ignored, so a listing that never ends shows up as failing
    // expectations rather than here.
    void waitForRows() { harness::waitFor([this] { return !browser->themesTab()->loading(); }); }
    // Shows the rows of a top-level theme ("Windows", "Network", ...) and returns their ids.
    std::vector<int> showTheme(const QString& title) {
        // The title is looked up in the theme box, so it must match the entry text exactly.
        QComboBox* box = browser->themesTab()->themeBox();
        browser->themesTab()->chooseTheme(box->findText(title));
        waitForRows();
        std::vector<int> ids;
        for (const auto& line : browser->rows()) ids.push_back(line->actionId);
        return ids;
    }
    // Maps each grid row back through idOfRow to its line; returns -1 when the action is not
    // listed.
    int rowOf(int actionId) {
        for (int row = 0; row < browser->grid()->rowCount(); ++row)
            if (browser->rows().find(browser->grid()->idOfRow(row))->actionId == actionId) return row;
        return -1;
    }
    void select(int actionId) { browser->grid()->selectRow(rowOf(actionId)); }

    CListeOption actions;
    WorkspaceContext context;
    RecordingApplication application;
    RecordingCheck checks;
    RecordingSelection selection;
    std::vector<LoggedUsersRequest> requests;
    std::unique_ptr<CDialogPrincip> browser;
};

TEST_F(BrowserTest, ThemeShowsItsActionsButNotHiddenOnes) {
    EXPECT_EQ(showTheme("Theme 1001"), (std::vector<int>{103, 101, 365}));
    WorkspaceGrid* grid = browser->grid();
    const int row = rowOf(103);
    // The description cell holds the catalog text without its "Description: " prefix.
    EXPECT_EQ(grid->text(row, CDialogPrincip::ColAction), "Title 1103");
    EXPECT_EQ(grid->text(row, CDialogPrincip::ColDescription), "Desc 2103 (Immediate)");
    EXPECT_EQ(grid->text(row, CDialogPrincip::ColOs), "All versions");
    EXPECT_EQ(checkedComputers(grid->checkList(row, CDialogPrincip::ColComputers)), "PC1,PC2");
    // The Users cell depends on the scope: the scope-2 row offers four kinds, the scope-3 row only
    // one.
    EXPECT_EQ(userKinds(grid->checkList(rowOf(101), CDialogPrincip::ColUsers)), "164,230,231,232");
    EXPECT_EQ(userKinds(grid->checkList(row, CDialogPrincip::ColUsers)), "203");
    EXPECT_EQ(showTheme("Theme 1003"), (std::vector<int>{352}));

    // Once every action of "Desktop" is applied, "Actions not applied" has no "Desktop" theme.
    actions.setResult(103, true);
    // Display index 3 is "Actions not applied"; theme entries are indented by four spaces, so the
    // searches include them. Theme 1007 held only action 103, now applied, so it goes; 1011 stays
    // for 101.
    QComboBox* display = browser->themesTab()->displayBox();
    browser->themesTab()->chooseDisplay(3);
    waitForRows();
    EXPECT_EQ(display->count(), 5);
    EXPECT_EQ(browser->themesTab()->themeBox()->findText("    Theme 1007"), -1);
    EXPECT_NE(browser->themesTab()->themeBox()->findText("    Theme 1011"), -1);
}

// Without a Yes to the confirmation nothing is appended and applying is never started.
TEST_F(BrowserTest, ApplyAnsweredNoChangesNothing) {
    showTheme("Theme 1001");
    select(103);
    Messages::setNextAnswer(QMessageBox::No);
    harness::triggerCommand(browser.get(), kApply);
    EXPECT_TRUE(application.lines.empty());
    EXPECT_EQ(application.started, 0);
}

TEST_F(BrowserTest, UsersCellDecidesMachineWideLinesOrLoggedUsersJobs) {
    showTheme("Theme 1001");
    // A scope-3 row left as it is: machine-wide only, one line per computer, no job.
    select(103);
    // With computers "PC1,PC2" the scope-3 row gives two lines, the first for PC1, each
    // machine-wide and pending, and no logged-users request.
    Messages::setNextAnswer(QMessageBox::Yes);
    ASSERT_TRUE(harness::triggerCommand(browser.get(), kApply));
    ASSERT_EQ(application.lines.size(), 2);
    for (const auto& line : application.lines) {
        EXPECT_EQ(line->users, "203");
        EXPECT_EQ(line->machineWide, 1);
        EXPECT_EQ(line->pending, 1);
        EXPECT_EQ(line->wantedValue, "A:1");
    }
    EXPECT_EQ(application.lines.begin()->get()->computers, "PC1");
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(application.started, 1);

    // A scope-2 row with "Administrator" and "Guest": a job per computer with 164,230,232.
    const int row = rowOf(101);
    // The cell is copied out, changed and written back; click(2) turns off the third item, leaving
    // kinds 164,230,232 in both requests, one per computer.
    CMyExtGridCellCheckListComboBox users = browser->grid()->checkList(row, CDialogPrincip::ColUsers);
    users.click(2);  // "User" off
    browser->grid()->setCheckList(row, CDialogPrincip::ColUsers, users);
    select(101);
    Messages::setNextAnswer(QMessageBox::Yes);
    harness::triggerCommand(browser.get(), kApply);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].userKinds, "164,230,232");
    EXPECT_EQ(requests[1].computer, "PC2");

    // Answering PC2's request with two accounts adds one line per account, taking the list from 2
    // to 4, and starts applying a second time.
    browser->onLoggedUsers(requests[1], "DOMAIN\\ann,DOMAIN\\bob");
    ASSERT_EQ(application.lines.size(), 4);
    const ActionLine& last = *std::prev(application.lines.end())->get();
    EXPECT_EQ(last.users, "DOMAIN\\bob");
    EXPECT_EQ(last.computers, "PC2");
    EXPECT_EQ(last.machineWide, 0);
    EXPECT_EQ(application.started, 2);
}

// The range 0 to 10 comes from the record's "0" and "10" values. Messages is reset each case so
// asked() holds only that case's messages: accepted entries hide the hint and become the wanted
// value, while rejected ones, the empty entry too, bring the hint back, leave no wanted value and
// ask once with the range in the text.
TEST_F(BrowserTest, NumberEntriesOutsideTheRangeBringTheHintBack) {
    showTheme("Theme 1003");
    WorkspaceGrid* grid = browser->grid();
    const int row = rowOf(352);
    const ActionRecord& action = *actions.find(352);
    EXPECT_TRUE(grid->isHintShown(row, actioncol::Status));
    EXPECT_EQ(grid->text(row, actioncol::Status), "[Enter a number between 0 and 10]");
    struct Case {
        const char* entry;
        bool accepted;
    };
    const Case cases[] = {{"7", true}, {"11", false}, {"-1", false}, {"7a", false},
                          {"10", true}, {"", false}, {"0", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Messages::reset();
        Messages::setNextAnswer(QMessageBox::Ok);
        grid->setEditableText(row, actioncol::Status, c.entry);
        browser->statusCellEdited(row);
        EXPECT_EQ(!grid->isHintShown(row, actioncol::Status), c.accepted);
        EXPECT_EQ(wantedValueOf(*grid, row, action), c.accepted ? QString(c.entry) : QString());
        const bool complained = !Messages::asked().isEmpty();
        EXPECT_EQ(complained, !c.accepted);  // an emptied cell too
        if (complained) {
            EXPECT_EQ(Messages::asked().first().text, "You must enter a number between 0 and 10!");
        }
    }
}

// The typed text is matched against the descriptions ignoring case and surrounding spaces: "
// automatic DOWNLOAD " matches the second description and gives "3", while text matching none is
// passed on as typed.
TEST_F(BrowserTest, ListStateMatchesDescriptionsWhateverTheCase) {
    showTheme("Theme 1001");
    WorkspaceGrid* grid = browser->grid();
    const int row = rowOf(365);
    const ActionRecord& action = *actions.find(365);
    EXPECT_EQ(wantedValueOf(*grid, row, action), "2");
    CMyExtGridCellComboBox cell = grid->combo(row, actioncol::Status);
    cell.setCurrentText("  automatic DOWNLOAD ");
    grid->setCombo(row, actioncol::Status, cell, false);
    EXPECT_EQ(wantedValueOf(*grid, row, action), "3");
    cell.setCurrentText("something else");
    grid->setCombo(row, actioncol::Status, cell, false);
    EXPECT_EQ(wantedValueOf(*grid, row, action), "something else");
}

// The Status cell of Enable/Disable and list actions is a drop-down the user opens with a click
// anywhere in it or with F2 on it, and what is chosen there is what the row applies.
TEST_F(BrowserTest, StatusDropDownOpensOnClickAndF2AndItsChoiceIsApplied) {
    showTheme("Theme 1001");
    WorkspaceGrid* grid = browser->grid();
    // openList waits for a combo box editor inside the viewport whose popup is visible and gives
    // null if none appears; closed waits until the editor is gone.
    auto openList = [&] {
        QComboBox* list = nullptr;
        harness::waitFor([&] {
            list = grid->viewport()->findChild<QComboBox*>();
            return list && list->view()->isVisible();
        });
        return list && list->view()->isVisible() ? list : nullptr;
    };
    auto closed = [&] {
        return harness::waitFor([&] { return !grid->viewport()->findChild<QComboBox*>(); });
    };

    // A click in the middle of the cell of an unselected row.
    harness::clickCell(grid, rowOf(103), actioncol::Status);
    QComboBox* list = openList();
    ASSERT_NE(list, nullptr) << "a click opens the Enable/Disable list";
    EXPECT_EQ(list->count(), 3);
    harness::clickListItem(list, 1);
    ASSERT_TRUE(closed());
    EXPECT_EQ(grid->text(rowOf(103), actioncol::Status), "Disable");

    // F2 on the Status cell of a list action, the item chosen with the keys.
    harness::clickCell(grid, rowOf(365), CDialogPrincip::ColAction);
    // The row starts on its first item, value "2"; two Down presses reach the third, "Scheduled
    // installation", which Return commits.
    QTest::keyClick(grid, Qt::Key_End);  // the last column of the row: Status
    ASSERT_EQ(grid->currentIndex().column(), actioncol::Status);
    QTest::keyClick(grid, Qt::Key_F2);
    list = openList();
    ASSERT_NE(list, nullptr) << "F2 opens the list";
    QTest::keyClick(list->view(), Qt::Key_Down);
    QTest::keyClick(list->view(), Qt::Key_Down);
    QTest::keyClick(list->view(), Qt::Key_Return);
    ASSERT_TRUE(closed());
    EXPECT_EQ(grid->text(rowOf(365), actioncol::Status), "Scheduled installation");

    // Both rows applied: each line carries the value chosen in its cell.
    grid->clearSelection();
    harness::clickCell(grid, rowOf(103), CDialogPrincip::ColAction);
    harness::clickCell(grid, rowOf(365), CDialogPrincip::ColAction, harness::CellSpot::Centre,
                       Qt::ControlModifier);
    Messages::setNextAnswer(QMessageBox::Yes);
    ASSERT_TRUE(harness::triggerCommand(browser.get(), kApply));
    std::map<int, std::string> wanted;
    for (const auto& line : application.lines) wanted[line->actionId] = line->wantedValue;
    EXPECT_EQ(wanted, (std::map<int, std::string>{{103, "A:0"}, {365, "4"}}));

    // A double click on the cell belongs to its list: it adds nothing to the selection.
    harness::doubleClickCell(grid, rowOf(103), actioncol::Status);
    QCoreApplication::processEvents();
    EXPECT_EQ(selection.tabs, 0);
    harness::cancelWatchers();
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

TEST_F(BrowserTest, FavouriteMarkFollowsTheState) {
    // Action 103 starts as a favourite, so its mark is checked. Unchecking leaves it AppliedOk
    // with the matching picture, checking 101 makes it FavouriteNotApplied, and the listener
    // receives each id with its new state in that order.
    actions.setState(103, FavouriteAppliedOk);
    showTheme("Theme 1001");
    std::vector<std::pair<int, int>> told;
    browser->setFavouritesListener([&](int id, int state, const QString&) { told.emplace_back(id, state); });
    const int row = rowOf(103);
    EXPECT_TRUE(browser->grid()->isChecked(row, CDialogPrincip::ColFavourite));
    browser->checkToggled(row, CDialogPrincip::ColFavourite, false);
    EXPECT_EQ(actions.find(103)->state, AppliedOk);
    EXPECT_EQ(browser->grid()->pictureOf(row, CDialogPrincip::ColFavourite), AppliedOk);
    browser->checkToggled(rowOf(101), CDialogPrincip::ColFavourite, true);
    EXPECT_EQ(actions.find(101)->state, FavouriteNotApplied);
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{103, 64}, {101, 66}}));
}

TEST_F(BrowserTest, RowsWithoutComputersAreRefused) {
    showTheme("Theme 1001");
    WorkspaceGrid* grid = browser->grid();
    // Row 101 gets an empty computers cell; 103 is selected, then 101 added with Select | Rows so
    // both rows stay selected.
    grid->setCheckList(rowOf(101), CDialogPrincip::ColComputers, makeComputersCell(""));
    grid->selectRow(rowOf(103));
    grid->selectionModel()->select(grid->model()->index(rowOf(101), 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);

    // Check stops at the row without computers and passes nothing.
    Messages::setNextAnswer(QMessageBox::Ok);
    harness::triggerCommand(browser.get(), kCheck);
    EXPECT_TRUE(checks.tabs.empty());
    ASSERT_EQ(Messages::asked().size(), 1);
    EXPECT_EQ(Messages::asked().first().text, "You must select at least one computer.");

    // Adding skips it: a tab is opened first and gets the other row.
    Messages::setNextAnswer(QMessageBox::Ok);
    // No selection tab exists yet, so one is created; only row 103 is copied, with users "203",
    // and one more message makes two in all.
    harness::triggerCommand(browser.get(), kAddCurrent);
    EXPECT_EQ(selection.tabs, 1);
    ASSERT_EQ(selection.current.size(), 1);
    EXPECT_EQ(selection.current.begin()->get()->actionId, 103);
    EXPECT_EQ(selection.current.begin()->get()->users, "203");
    EXPECT_EQ(Messages::asked().size(), 2);

    // Replace gives the row the default computers again; check now passes both rows.
    browser->replaceComputers();
    harness::triggerCommand(browser.get(), kCheck);
    ASSERT_EQ(checks.tabs.size(), 1u);
    EXPECT_EQ(checks.tabs[0]->size(), 2);
}

}  // namespace
}  // namespace calimor

namespace calimor {
namespace {

// The browser on the demo lab with the program's job queue: theme listings and logged-users
// lookups go through real jobs.
TEST(BrowserOnLab, LoggedUsersComeFromTheComputerThroughTheQueue) {
    TempLabFolder folder;
    std::string error;
    auto platform = platform::lab::openOrCreateDemoLab(folder.path + "/lab.db", "ADMINPC", &error);
    ASSERT_TRUE(platform) << error;
    CListeOption actions;
    // A logged-users action writing under HKEY_CURRENT_USER, so applying needs each computer's
    // logged-on accounts.
    actions.addCatalogRecord(101, NotApplied, 1101, 2101, "All versions", LoggedUsers, 11, 34, 1,
                             "HKEY_CURRENT_USER\\Control Panel\\Desktop", "ScreenSaverIsSecure", 1,
                             "1", "0");
    engine::Engine engine(*platform, actions, "ADMINPC");
    // Every job the queue takes is run by the engine, so the browser's listings and lookups reach
    // the lab platform.
    engine::JobQueue queue([&engine](const engine::JobPtr& job) { engine.runJob(job); });
    WorkspaceContext context;
    context.actions = &actions;
    context.catalogString = [](int n) { return "Text " + std::to_string(n); };
    context.configFolder = folder.path;
    context.platform = platform.get();
    context.jobs = &queue;
    RecordingApplication application;
    {
        CDialogPrincip browser(context);
        browser.setComputersTab(new QWidget, [] { return QString("VISTA01,WS-XP01"); });
        browser.setApplicationTarget(&application);
        browser.initialise();
        ASSERT_TRUE(harness::waitFor([&] { return browser.rows().size() == 1; }));
        browser.grid()->selectRow(0);
        Messages::reset();
        Messages::setNextAnswer(QMessageBox::Yes);
        // Applying on the two computers starts one lookup per computer; applying is started once
        // for each answer, hence the wait for a count of two.
        browser.grid()->runCommand(5046);
        // Local accounts fall in the computer's groups, domain accounts in their domain's (the
        // operator logged on twice counts once).
        ASSERT_TRUE(harness::waitFor([&] { return application.started == 2; }));
        std::vector<std::string> users;
        for (const auto& line : application.lines) users.push_back(line->computers + " " + line->users);
        std::sort(users.begin(), users.end());
        EXPECT_EQ(users, (std::vector<std::string>{"VISTA01 NORDVAL\\kwalker", "VISTA01 VISTA01\\Administrator",
                                                   "VISTA01 VISTA01\\operator", "WS-XP01 NORDVAL\\sdubois",
                                                   "WS-XP01 WS-XP01\\Administrator"}));
        for (const auto& line : application.lines) {
            EXPECT_EQ(line->wantedValue, "A:1");
            EXPECT_EQ(line->pending, 1);
        }
    }
    queue.shutdown();
}

// The program's own listings go to the head of the queue: with hundreds of lines waiting, the
// theme list still fills at once.
TEST(BrowserOnLab, ThemeListingGoesAheadOfAFullQueue) {
    CListeOption actions;
    actions.addCatalogRecord(101, NotApplied, 1101, 2101, "All versions", AllUsers, 11, 34, 1,
                             "HKEY_LOCAL_MACHINE\\X", "V", 4, "1", "0");
    TempLabFolder folder;
    std::string error;
    auto platform = platform::lab::openOrCreateDemoLab(folder.path + "/lab.db", "ADMINPC", &error);
    ASSERT_TRUE(platform) << error;
    engine::Engine engine(*platform, actions, "ADMINPC");
    // Counts the filler lines that have ended; it is atomic because the jobs finish on queue
    // threads.
    std::atomic<int> ended{0};
    engine::JobQueue queue([&engine](const engine::JobPtr& job) { engine.runJob(job); });
    // 240 lines of 300 ms each, 40 at a time: the queue needs 1.8 s to drain.
    for (int i = 0; i < 240; ++i) {
        engine::Job line;
        line.type = engine::JobApplyLine;
        line.work = [&ended](engine::Job&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ++ended;
        };
        queue.enqueue(line);
    }
    WorkspaceContext context;
    context.actions = &actions;
    context.catalogString = [](int n) { return "Text " + std::to_string(n); };
    context.jobs = &queue;
    {
        CDialogPrincip browser(context);
        browser.initialise();
        // The listing must end within 10 s; fewer than 120 ended lines then shows it ran ahead of
        // the waiting jobs.
        ASSERT_TRUE(harness::waitFor([&] { return browser.rows().size() == 1; }, 10000));
        // Listed before even half the lines have ended (a queued listing waits for all 240).
        EXPECT_LT(ended.load(), 120);
    }
    queue.shutdown();
}

}  // namespace
}  // namespace calimor
