// The selected-actions window and its tabs, driven through their toolbar, grids and the
// interface the action browser uses.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTabWidget>

#include "gui_harness.h"
#include <QTest>
#include <QDir>
#include <QFile>
#include "resources/main_strings.h"
#include "selection_fixture.h"
#include "engine/job_queue.h"
#include "engine/messages.h"
#include "workspace/action_cells.h"
#include "workspace/dialog_sec.h"
#include "workspace/dialog_select_option.h"
#include "workspace/file_dialogs.h"
#include "workspace/messages.h"
#include "workspace/workspace_grid.h"
#include "workspace/workspace_targets.h"

namespace calimor {
namespace {

using test::makeLine;
namespace act = test::act;

const QString kDeleteQuestion =
    QStringLiteral("Do you really want to delete on your selection all the selected actions?\n");
const QString kClearQuestion =
    QStringLiteral("Do you really want to delete all your selection of changes ?\n");
const QString kNoComputer = QStringLiteral("You must select at least one computer.");

// The application and check windows as the tabs reach them.
struct FakeApplication : ApplicationTarget {
    LineList lines;
    int shown = 0;
    LineList& applicationLines() override { return lines; }
    void showAndStartPending() override { ++shown; }
};
struct FakeCheck : CheckTarget {
    std::vector<std::unique_ptr<LineList>> tabs;
    void openCheckTab(std::unique_ptr<LineList> lines) override { tabs.push_back(std::move(lines)); }
};

class SelectionWindow : public ::testing::Test {
protected:
    void SetUp() override {
        Messages::reset();
        FileDialogs::reset();
        window = std::make_unique<CDialogSec>(profile.context);
        window->setPaneOpener([this] { ++paneOpened; });
        window->hooks().application = &application;
        window->hooks().check = &checkWindow;
        window->hooks().resolveLoggedUsers = [this](const LoggedUsersRequest& request, QObject*,
                                                    std::function<void(const QString&)> reply) {
            requests.push_back(request);
            replies.push_back(std::move(reply));
        };
        window->resize(900, 400);
        window->show();
    }
    void TearDown() override {
        EXPECT_EQ(Messages::pendingAnswers(), 0);
        EXPECT_EQ(FileDialogs::pendingFileNames(), 0);
        Messages::reset();
        FileDialogs::reset();
    }

    CDialogSelectOption* tab() { return window->currentTab(); }
    WorkspaceGrid* grid() { return tab()->grid(); }
    // Rows added as the browser adds them: a new tab, then a copy of each line.
    void addRows(const std::vector<ActionLine>& lines, bool newTab = true) {
        if (newTab) window->newSelectionTab();
        for (const ActionLine& line : lines) window->addLineToCurrentTab(line);
        window->refreshCurrentTab();
    }
    void selectRows(std::initializer_list<int> rows) {
        grid()->clearSelection();
        for (int row : rows)
            grid()->selectionModel()->select(grid()->cells()->index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QStringList rowNumbers() {
        QStringList numbers;
        for (int r = 0; r < grid()->rowCount(); ++r) numbers << grid()->text(r, 0);
        return numbers;
    }
    QStringList lineNumbers() {
        QStringList numbers;
        for (const auto& line : tab()->lines()) numbers << QString::number(line->number);
        return numbers;
    }
    bool run(int command) { return harness::triggerCommand(window.get(), command); }

    test::Profile profile;
    std::unique_ptr<CDialogSec> window;
    int paneOpened = 0;
    FakeApplication application;
    LineList& applicationLines = application.lines;
    int& applicationShown = application.shown;
    FakeCheck checkWindow;
    std::vector<std::unique_ptr<LineList>>& checked = checkWindow.tabs;
    std::vector<LoggedUsersRequest> requests;
    std::vector<std::function<void(const QString&)>> replies;
};

TEST_F(SelectionWindow, NewTabsAreCurrentAndOpenThePaneWithTheirTextAndGridLayout) {
    EXPECT_FALSE(window->hasCurrentTab());
    window->newSelectionTab();
    window->newSelectionTab();
    EXPECT_EQ(window->tabCount(), 2);
    EXPECT_EQ(window->tabs()->currentIndex(), 1);
    EXPECT_EQ(window->tabs()->tabText(0), QStringLiteral("Selected actions"));
    EXPECT_EQ(window->tabs()->tabIcon(0).cacheKey(), window->pictures().value(63).cacheKey());
    EXPECT_FALSE(window->tabs()->tabIcon(0).isNull());
    EXPECT_EQ(paneOpened, 2);  // the pane decides itself whether it is already open
    EXPECT_EQ(grid()->mode(), gridmode::SelectionTab);
    const QStringList headers = {"ID", "Date", "Action", "Description", "OS concerned",
                                 "Computers", "Users", "Status"};
    const int widths[] = {0, 130, 270, 180, 130, 130, 130, 100};
    for (int c = 0; c < headers.size(); ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(grid()->cells()->headerData(c, Qt::Horizontal).toString(), headers[c]);
        EXPECT_EQ(grid()->isColumnHidden(c), c == 0);
        if (c > 0) {
            EXPECT_EQ(grid()->columnWidth(c), widths[c]);
        }
    }
}

TEST_F(SelectionWindow, ToolbarCommandsFollowTheSelectedRowOfTheCurrentTab) {
    const int all[] = {5046, 5047, 5039, 5041, 5042, 5043, 5044, 57609, 57607};
    auto enabled = [&] {
        QList<int> on;
        for (int id : all)
            if (window->command(id)->isEnabled()) on << id;
        return on;
    };
    EXPECT_EQ(enabled(), QList<int>{5044}) << "no tab";
    addRows({makeLine(act::Run, "PC1", "203", "A:1")});
    EXPECT_EQ(enabled(), QList<int>{5044}) << "no selected row";
    selectRows({0});
    EXPECT_EQ(enabled().size(), 9) << "a selected row";
    ASSERT_TRUE(run(5039));  // a new, empty selection
    EXPECT_EQ(window->tabCount(), 2);
    EXPECT_EQ(window->tabs()->currentIndex(), 1);
    EXPECT_EQ(enabled(), QList<int>{5044}) << "the new current tab has no row";
    window->tabs()->setCurrentIndex(0);
    EXPECT_EQ(enabled().size(), 9) << "back to the tab with its selected row";
}

TEST_F(SelectionWindow, RowsShowTheirLinesWantedValuesByActionType) {
    const struct {
        int action;
        const char* wanted;
        const char* shown;
        bool hint;
        const char* readBack;
    } cases[] = {
        {act::Run, "A:0", "Disable", false, "A:0"},
        {act::Run, "A:1", "Enable", false, "A:1"},
        {act::Run, "Not configured", "Not configured", false, "Not configured"},
        {act::Run, "something", "Not configured", false, "Not configured"},
        {act::Schedule, "1", " Daily ", false, "1"},
        {act::Schedule, " 2 ", "Weekly", false, "2"},
        {act::Schedule, "9", "Never", false, "0"},
        {act::Delay, "7", "7", false, "7"},
        {act::Delay, "", "[Enter a number between 0 and 10]", true, ""},
        {act::Wallpaper, "", "[Enter a value]", true, ""},
        {act::Wallpaper, "c:\\pics\\blue.bmp", "c:\\pics\\blue.bmp", false, "c:\\pics\\blue.bmp"},
    };
    std::vector<ActionLine> lines;
    for (const auto& c : cases) lines.push_back(makeLine(c.action, "PC1", "203", c.wanted));
    addRows(lines);
    ASSERT_EQ(grid()->rowCount(), static_cast<int>(std::size(cases)));
    tab()->syncLinesFromGrid();
    auto line = tab()->lines().begin();
    for (int r = 0; r < grid()->rowCount(); ++r, ++line) {
        SCOPED_TRACE(r);
        EXPECT_EQ(grid()->text(r, actioncol::Status), QString::fromUtf8(cases[r].shown));
        EXPECT_EQ(grid()->isHintShown(r, actioncol::Status), cases[r].hint);
        EXPECT_EQ((*line)->wantedValue, cases[r].readBack);
    }
}

TEST_F(SelectionWindow, RowsShowTitleDescriptionComputersAndUsersOfTheirLine) {
    addRows({makeLine(act::Run, "PC1,PC2", "164,231", "A:1"),
             makeLine(act::Schedule, "SRV", "", "0"),
             makeLine(act::MyUsb, "PC3", "203", "A:0", "05/01/2026 10:20:30")});
    EXPECT_EQ(grid()->text(0, 2), QStringLiteral("Remove Run from the Start menu"));
    EXPECT_EQ(grid()->text(0, 3), QStringLiteral("Removes the Run command"));
    EXPECT_EQ(grid()->text(1, 4), QStringLiteral("All versions"));
    EXPECT_EQ(grid()->text(2, 2), QStringLiteral("My USB lock"));
    EXPECT_EQ(grid()->pictureOf(2, 2), 53);
    EXPECT_EQ(grid()->pictureOf(0, 1), 88);
    EXPECT_EQ(grid()->checkList(0, actioncol::Computers).checkedTexts(),
              (QStringList{"PC1", "PC2"}));
    // Scope 3: "Logged users" and "User" checked, not "All users".
    EXPECT_EQ(userKinds(grid()->checkList(0, actioncol::Users)), QStringLiteral("164,231"));
    // Scope 1: the one item is always checked.
    EXPECT_EQ(userKinds(grid()->checkList(1, actioncol::Users)), QStringLiteral("203"));
    EXPECT_EQ(grid()->text(2, 1), QStringLiteral("05/01/2026 10:20:30"));
    // A line without a date takes the time it was first shown.
    EXPECT_FALSE(tab()->lines().find(0)->date.empty());
    EXPECT_FALSE(grid()->text(0, 1).isEmpty());
}

TEST_F(SelectionWindow, FsoFilesRoundTripWithTheirFilterAndReplaceTheTabsLines) {
    const std::string path = profile.dir.path().toStdString() + "/mine.fso";
    addRows({makeLine(act::Run, "PC1,PC2", "203,164", "A:0", "01/02/2026 08:00:00"),
             makeLine(act::Schedule, "SRV", "203", "2", "01/02/2026 08:00:01"),
             makeLine(act::Delay, "PC1", "164,230", "", "01/02/2026 08:00:02")});
    selectRows({0});
    FileDialogs::setNextFileName(QString::fromStdString(profile.dir.path().toStdString() + "/mine"));
    ASSERT_TRUE(run(5043));
    const std::string expected =
        "01/02/2026 08:00:00;100;1100;2100;PC1,PC2;203,164;A:0\r\n"
        "01/02/2026 08:00:01;101;1101;2101;SRV;203;2\r\n"
        "01/02/2026 08:00:02;102;1102;2102;PC1;164,230;\r\n";
    EXPECT_EQ(test::Profile::read(path), expected);
    ASSERT_EQ(FileDialogs::asked().size(), 1);
    EXPECT_EQ(FileDialogs::asked()[0].kind, FileDialogs::Kind::Save);
    EXPECT_EQ(FileDialogs::asked()[0].request.filter,
              QStringLiteral("File of your selectioned actions (*.fso)"));
    EXPECT_EQ(FileDialogs::asked()[0].request.defaultSuffix, QStringLiteral("fso"));

    // Loaded into a second tab that already holds lines: they are replaced, numbers start at 0.
    addRows({makeLine(act::Run, "X", "203", "A:1"), makeLine(act::Run, "Y", "203", "A:1")});
    tab()->lines().remove(0);
    selectRows({0});
    FileDialogs::setNextFileName(QString::fromStdString(path));
    ASSERT_TRUE(run(5044));
    EXPECT_TRUE(FileDialogs::asked().last().request.readOnlyChecked);
    EXPECT_EQ(FileDialogs::asked().last().kind, FileDialogs::Kind::Open);
    EXPECT_EQ(lineNumbers(), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(rowNumbers(), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(grid()->text(0, actioncol::Status), QStringLiteral("Disable"));
    EXPECT_EQ(grid()->text(1, actioncol::Status), QStringLiteral("Weekly"));
    EXPECT_TRUE(grid()->isHintShown(2, actioncol::Status));
    EXPECT_EQ(grid()->text(0, 1), QStringLiteral("01/02/2026 08:00:00"));

    // Saved again, the file is the same byte for byte.
    selectRows({0});
    FileDialogs::setNextFileName(QString::fromStdString(path));
    ASSERT_TRUE(run(5043));
    EXPECT_EQ(test::Profile::read(path), expected);
}

TEST_F(SelectionWindow, ASavedFileHoldsWhatTheCellsShowAndCancelWritesNothing) {
    const std::string path = profile.dir.path().toStdString() + "/cells.fso";
    addRows({makeLine(act::Run, "PC1,PC2", "203", "A:1", "d")});
    CMyExtGridCellCheckListComboBox computers = grid()->checkList(0, actioncol::Computers);
    computers.click(0);  // PC1 unchecked
    grid()->setCheckList(0, actioncol::Computers, computers);
    CMyExtGridCellComboBox status = grid()->combo(0, actioncol::Status);
    status.setCurrentIndex(1);  // Disable
    grid()->setCombo(0, actioncol::Status, status, false);
    selectRows({0});

    FileDialogs::setNextFileName(QString());  // Cancel
    ASSERT_TRUE(run(5043));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));

    FileDialogs::setNextFileName(QString::fromStdString(path));
    ASSERT_TRUE(run(5043));
    EXPECT_EQ(test::Profile::read(path), "d;100;1100;2100;PC2;203;A:0\r\n");
}

// The Status cells of a tab are drop-downs the user opens with a click or F2; the file saved
// afterwards holds the values chosen there.
TEST_F(SelectionWindow, StatusDropDownsOpenOnClickAndF2AndTheirChoicesAreSaved) {
    const std::string path = profile.dir.path().toStdString() + "/chosen.fso";
    addRows({makeLine(act::Run, "PC1", "203", "A:1", "d"), makeLine(act::Schedule, "PC1", "203", "0", "d")});
    auto openList = [&]() -> QComboBox* {
        QComboBox* list = nullptr;
        harness::waitFor([&] {
            list = grid()->viewport()->findChild<QComboBox*>();
            return list && list->view()->isVisible();
        });
        return list && list->view()->isVisible() ? list : nullptr;
    };
    auto closed = [&] {
        return harness::waitFor([&] { return !grid()->viewport()->findChild<QComboBox*>(); });
    };

    harness::clickCell(grid(), 0, actioncol::Status);
    QComboBox* list = openList();
    ASSERT_NE(list, nullptr) << "a click opens the list";
    harness::clickListItem(list, 1);  // Disable
    ASSERT_TRUE(closed());

    harness::clickCell(grid(), 1, 2);
    QTest::keyClick(grid(), Qt::Key_End);
    ASSERT_EQ(grid()->currentIndex().column(), actioncol::Status);
    QTest::keyClick(grid(), Qt::Key_F2);
    list = openList();
    ASSERT_NE(list, nullptr) << "F2 opens the list";
    harness::clickListItem(list, 2);  // Weekly
    ASSERT_TRUE(closed());

    selectRows({0});
    FileDialogs::setNextFileName(QString::fromStdString(path));
    ASSERT_TRUE(run(5043));
    EXPECT_EQ(test::Profile::read(path), "d;100;1100;2100;PC1;203;A:0\r\nd;101;1101;2101;PC1;203;2\r\n");
}

TEST_F(SelectionWindow, LoadWithoutATabOpensOneForTheFileAndCancelOpensNone) {
    const std::string path = profile.dir.path().toStdString() + "/two.fso";
    test::Profile::write(path, "d1;100;1100;2100;PC1;203;A:0\r\n\r\nd2;103;1103;2103;PC2;203;blue\n");
    FileDialogs::setNextFileName(QString());
    ASSERT_TRUE(run(5044));
    EXPECT_EQ(window->tabCount(), 0);

    FileDialogs::setNextFileName(QString::fromStdString(path));
    ASSERT_TRUE(run(5044));
    ASSERT_EQ(window->tabCount(), 1);
    EXPECT_EQ(paneOpened, 1);
    EXPECT_EQ(grid()->rowCount(), 2);
    EXPECT_EQ(grid()->text(1, actioncol::Status), QStringLiteral("blue"));
}

// A selection saved where no file can be written says so, and leaves what stands there.
TEST_F(SelectionWindow, ASelectionThatCannotBeSavedSaysSo) {
    const std::string folder = profile.dir.path().toStdString();
    const std::string plainFile = folder + "/plain.fso";
    test::Profile::write(plainFile, "kept\r\n");
    const std::string folderInTheWay = folder + "/taken.fso";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folderInTheWay)));
    addRows({makeLine(act::Run, "PC1", "203", "A:0", "01/02/2026 08:00:00")});
    const std::string places[] = {
        plainFile + "/mine.fso",           // its folder is a file
        folder + "/no/such/mine.fso",      // its folder does not exist
        folderInTheWay,                    // a folder stands there
    };
    for (const std::string& place : places) {
        SCOPED_TRACE(place);
        Messages::reset();
        selectRows({0});
        Messages::setNextAnswer(QMessageBox::Ok);
        FileDialogs::setNextFileName(QString::fromStdString(place));
        ASSERT_TRUE(run(5043));
        QString expected = QString::fromStdString(mainString(str::FileNotWritten));
        expected.replace(QStringLiteral("%s"), QString::fromStdString(place));
        ASSERT_EQ(Messages::asked().size(), 1);
        EXPECT_EQ(Messages::asked()[0].text, expected);
        EXPECT_EQ(Messages::asked()[0].caption, QStringLiteral("Error"));
        EXPECT_EQ(grid()->rowCount(), 1);
    }
    EXPECT_EQ(test::Profile::read(plainFile), "kept\r\n");
    // A place that can be written says nothing.
    Messages::reset();
    selectRows({0});
    FileDialogs::setNextFileName(QString::fromStdString(folder + "/fine.fso"));
    ASSERT_TRUE(run(5043));
    EXPECT_TRUE(Messages::asked().isEmpty());
    EXPECT_FALSE(test::Profile::read(folder + "/fine.fso").empty());
}

// However narrow its column, a cell's drop-down shows its items whole: the users and computers
// check lists and a list action's states.
TEST_F(SelectionWindow, DropDownsAreAsWideAsTheirItems) {
    addRows({makeLine(act::Run, "PC1,A-LONG-COMPUTER-NAME-OF-THE-LAB", "203,164", "A:1"),
             makeLine(act::Schedule, "PC1", "203", "1")});
    const struct {
        int row;
        int column;
    } cells[] = {{0, actioncol::Users}, {0, actioncol::Computers}, {1, actioncol::Status}};
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell.column);
        grid()->horizontalHeader()->resizeSection(cell.column, 40);
        QComboBox* list = harness::openCellList(grid(), cell.row, cell.column);
        ASSERT_TRUE(list);
        ASSERT_GT(list->count(), 1);
        QAbstractItemView* items = list->view();
        EXPECT_GE(items->viewport()->width(), items->sizeHintForColumn(0));
        for (int i = 0; i < list->count(); ++i) {
            const QRect shown = items->visualRect(items->model()->index(i, 0));
            EXPECT_GE(shown.width(), items->fontMetrics().horizontalAdvance(list->itemText(i))) << i;
        }
        QTest::keyClick(items, Qt::Key_Escape);
        ASSERT_TRUE(harness::waitFor([this] { return !grid()->viewport()->findChild<QComboBox*>(); }));
    }
}

TEST_F(SelectionWindow, ALineWhoseActionIsGoneIsKeptWithoutARow) {
    const std::string path = profile.dir.path().toStdString() + "/gone.fso";
    test::Profile::write(path,
                         "d1;100;1100;2100;PC1;203;A:0\r\n"
                         "d2;9999;0;0;PC1;203;A:1\r\n"
                         "d3;101;1101;2101;PC2;203;1\r\n");
    window->newSelectionTab();
    tab()->loadFile(QString::fromStdString(path));
    EXPECT_EQ(lineNumbers(), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(rowNumbers(), (QStringList{"0", "2"}));
    // Saved again, the line is still there.
    const std::string again = profile.dir.path().toStdString() + "/again.fso";
    ASSERT_TRUE(tab()->writeFile(QString::fromStdString(again)));
    EXPECT_EQ(test::Profile::read(again), test::Profile::read(path));
    const std::vector<const LineList*> open = window->openSelections();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->size(), 3);
}

TEST_F(SelectionWindow, DeletingNeverReusesLineNumbersAndNoChangesNothing) {
    addRows({makeLine(act::Run, "A", "203", "A:1"), makeLine(act::Run, "B", "203", "A:1"),
             makeLine(act::Run, "C", "203", "A:1"), makeLine(act::Run, "D", "203", "A:1")});
    selectRows({1, 3});

    Messages::setNextAnswer(QMessageBox::No);
    ASSERT_TRUE(run(5041));
    EXPECT_EQ(lineNumbers(), (QStringList{"0", "1", "2", "3"}));
    EXPECT_EQ(rowNumbers(), (QStringList{"0", "1", "2", "3"}));

    Messages::setNextAnswer(QMessageBox::Yes);
    ASSERT_TRUE(run(5041));
    ASSERT_EQ(Messages::asked().size(), 2);
    EXPECT_EQ(Messages::asked()[1].text, kDeleteQuestion);
    EXPECT_EQ(Messages::asked()[1].caption, QStringLiteral("Warning"));
    EXPECT_EQ(lineNumbers(), (QStringList{"0", "2"}));
    EXPECT_EQ(rowNumbers(), (QStringList{"0", "2"}));

    addRows({makeLine(act::Run, "E", "203", "A:1")}, false);
    EXPECT_EQ(lineNumbers(), (QStringList{"0", "2", "4"}));
    EXPECT_EQ(rowNumbers(), (QStringList{"0", "2", "4"}));

    // The Delete key asks the same question.
    selectRows({0});
    grid()->setFocus();
    Messages::setNextAnswer(QMessageBox::Yes);
    QTest::keyClick(grid(), Qt::Key_Delete);
    EXPECT_EQ(Messages::asked().size(), 3);
    EXPECT_EQ(rowNumbers(), (QStringList{"2", "4"}));
}

TEST_F(SelectionWindow, ClearAsksOnlyWhenTheTabHasLinesAndNoKeepsThem) {
    const struct {
        int lines;
        QMessageBox::StandardButton answer;  // NoButton: no question expected
        int linesAfter;
        int nextNumber;
    } cases[] = {
        {2, QMessageBox::No, 2, 2},
        {2, QMessageBox::Yes, 0, 0},
        {0, QMessageBox::NoButton, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines * 100000 + static_cast<int>(c.answer));
        Messages::reset();
        window->newSelectionTab();
        std::vector<ActionLine> lines;
        for (int i = 0; i < c.lines; ++i) lines.push_back(makeLine(act::Run, "PC", "203", "A:1"));
        addRows(lines, false);
        if (c.answer != QMessageBox::NoButton) Messages::setNextAnswer(c.answer);
        tab()->clearTab();
        EXPECT_EQ(Messages::asked().size(), c.answer == QMessageBox::NoButton ? 0 : 1);
        if (!Messages::asked().isEmpty()) {
            EXPECT_EQ(Messages::asked()[0].text, kClearQuestion);
        }
        EXPECT_EQ(tab()->lines().size(), c.linesAfter);
        EXPECT_EQ(grid()->rowCount(), c.linesAfter);
        EXPECT_EQ(tab()->lines().count(), c.nextNumber);
    }
}

TEST_F(SelectionWindow, ApplyMakesMachineWideLinesAndAsksForLoggedUsers) {
    addRows({makeLine(act::Run, "PC1,PC2", "203", "A:0"),
             makeLine(act::Delay, "PC3,PC4", "164,230,232", "7"),
             makeLine(act::Run, "", "203", "A:1"),
             makeLine(act::Run, "PC5", "203,164,231", "Not configured")});
    selectRows({0, 1, 2, 3});

    // No to the question: nothing reaches the application window.
    Messages::setNextAnswer(QMessageBox::No);
    ASSERT_TRUE(run(5046));
    EXPECT_EQ(applicationLines.size(), 0);
    EXPECT_TRUE(requests.empty());

    Messages::setNextAnswer(QMessageBox::Yes);
    Messages::setNextAnswer(QMessageBox::Ok);  // the row without a computer
    ASSERT_TRUE(run(5046));
    EXPECT_EQ(Messages::asked().last().text, kNoComputer);
    EXPECT_EQ(Messages::asked().last().caption, QStringLiteral("Error"));

    struct Expected {
        const char* computer;
        const char* users;
        const char* wanted;
        int machineWide;
    };
    auto expectLines = [&](std::vector<Expected> expected) {
        ASSERT_EQ(applicationLines.size(), static_cast<int>(expected.size()));
        auto line = applicationLines.begin();
        for (const Expected& e : expected) {
            SCOPED_TRACE(e.computer + std::string("/") + e.users);
            EXPECT_EQ((*line)->computers, e.computer);
            EXPECT_EQ((*line)->users, e.users);
            EXPECT_EQ((*line)->wantedValue, e.wanted);
            EXPECT_EQ((*line)->machineWide, e.machineWide);
            EXPECT_EQ((*line)->pending, 1);
            EXPECT_FALSE((*line)->date.empty());
            ++line;
        }
    };
    expectLines({{"PC1", "203", "A:0", 1}, {"PC2", "203", "A:0", 1}, {"PC5", "203", "Not configured", 1}});
    EXPECT_EQ(applicationShown, 1);  // the machine-wide-only row

    ASSERT_EQ(requests.size(), 3u);
    const char* computers[] = {"PC3", "PC4", "PC5"};
    const char* users[] = {"164,230,232", "164,230,232", "203,164,231"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(requests[i].computer, QString::fromUtf8(computers[i]));
        EXPECT_EQ(requests[i].userKinds, QString::fromUtf8(users[i]));
    }
    EXPECT_EQ(requests[0].actionId, act::Delay);
    EXPECT_EQ(requests[0].wantedValue, QStringLiteral("7"));

    replies[1]("DOM\\ann,DOM\\bob");
    replies[0]("No open session");
    expectLines({{"PC1", "203", "A:0", 1}, {"PC2", "203", "A:0", 1},
                 {"PC5", "203", "Not configured", 1}, {"PC4", "DOM\\ann", "7", 0},
                 {"PC4", "DOM\\bob", "7", 0}, {"PC3", "No open session", "7", 0}});
    EXPECT_EQ(applicationShown, 3);
}

TEST_F(SelectionWindow, LoggedUsersComeFromJobsOfTheQueue) {
    // Jobs of type 9 answer with the users of their computer, as the engine's do.
    engine::JobQueue queue([](const engine::JobPtr& job) {
        job->users = "DOM\\" + job->computer + "-user";
        engine::EngineMessage message;
        message.number = 1132;
        message.job = job;
        if (job->window) job->window->post(message);
    });
    profile.context.jobs = &queue;
    CDialogSec queued(profile.context);
    queued.hooks().application = &application;
    queued.newSelectionTab();
    queued.addLineToCurrentTab(makeLine(act::Delay, "PC1,PC2", "164,230", "4"));
    WorkspaceGrid* tabGrid = queued.currentTab()->grid();
    tabGrid->selectAll();
    Messages::setNextAnswer(QMessageBox::Yes);
    ASSERT_TRUE(harness::triggerCommand(&queued, 5046));
    ASSERT_TRUE(harness::waitFor([&] { return applicationLines.size() == 2; }));
    QStringList users;
    for (const auto& line : applicationLines) users << QString::fromStdString(line->users);
    users.sort();
    EXPECT_EQ(users, (QStringList{"DOM\\PC1-user", "DOM\\PC2-user"}));
    EXPECT_EQ(applicationShown, 2);
    queue.shutdown();
}

TEST_F(SelectionWindow, CheckHandsCopiesOverOrStopsAtARowWithoutComputer) {
    addRows({makeLine(act::Run, "PC1", "203", "A:0"), makeLine(act::Delay, "PC2", "164", "3"),
             makeLine(act::Run, "", "203", "A:1")});
    selectRows({0, 1});
    ASSERT_TRUE(run(5047));
    ASSERT_EQ(checked.size(), 1u);
    ASSERT_EQ(checked[0]->size(), 2);
    EXPECT_EQ((*checked[0]->begin())->computers, "PC1");
    EXPECT_EQ((*std::next(checked[0]->begin()))->wantedValue, "3");
    EXPECT_EQ(tab()->lines().size(), 3) << "the tab keeps its lines";

    selectRows({0, 2});
    Messages::setNextAnswer(QMessageBox::Ok);
    ASSERT_TRUE(run(5047));
    EXPECT_EQ(checked.size(), 1u) << "nothing passed";
    EXPECT_EQ(Messages::asked().last().text, kNoComputer);
}

TEST_F(SelectionWindow, ComputersCommandsSetTheComputersOfTheSelectedRows) {
    addRows({makeLine(act::Delay, "PC1", "164", "3"), makeLine(act::Run, "PC2", "203", "A:1"),
             makeLine(act::Run, "PC3", "203", "A:1")});
    QStringList asked;
    window->hooks().editComputers = [&](QWidget*, const QString& computers, const QString& title,
                                        const QString& os) {
        asked << computers << title << os;
        return std::optional<QString>(QStringLiteral("SRV1,SRV2"));
    };
    window->hooks().defaultComputers = [] { return QStringLiteral("WS1"); };
    window->hooks().loadComputerList = [](QWidget*) { return QString(); };

    selectRows({0, 1});
    tab()->editComputers();
    EXPECT_EQ(asked, (QStringList{"PC1", "Delay before restart", "Windows XP"}));
    tab()->loadComputers();  // a file with no computer changes nothing
    tab()->syncLinesFromGrid();
    EXPECT_EQ(tab()->lines().find(0)->computers, "SRV1,SRV2");
    EXPECT_EQ(tab()->lines().find(1)->computers, "SRV1,SRV2");
    EXPECT_EQ(tab()->lines().find(2)->computers, "PC3");

    selectRows({2});
    tab()->replaceComputers();
    EXPECT_EQ(grid()->checkList(2, actioncol::Computers).checkedTexts(), QStringList{"WS1"});
    EXPECT_EQ(grid()->checkList(0, actioncol::Computers).checkedTexts(),
              (QStringList{"SRV1", "SRV2"}));
}

TEST_F(SelectionWindow, AStatusEntryOutOfRangeBringsTheHintBack) {
    const struct {
        const char* entry;
        bool refused;
    } cases[] = {{"7", false}, {"11", true}, {"-1", true}, {"7a", true}, {"", true}};
    addRows({makeLine(act::Delay, "PC1", "164", "")});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        Messages::reset();
        grid()->setEditableText(0, actioncol::Status, QString::fromUtf8(c.entry));
        if (c.refused) Messages::setNextAnswer(QMessageBox::Ok);
        tab()->statusEditEnded(0);
        EXPECT_EQ(Messages::asked().size(), c.refused ? 1 : 0);
        EXPECT_EQ(grid()->isHintShown(0, actioncol::Status), c.refused);
        tab()->syncLinesFromGrid();
        EXPECT_EQ(tab()->lines().find(0)->wantedValue, c.refused ? "" : c.entry);
    }
}

}  // namespace
}  // namespace calimor
