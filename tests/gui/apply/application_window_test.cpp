#include <QToolBar>
#include <map>
#include <set>

#include "actions/text_file.h"

#include "apply_fixture.h"
#include "workspace/grid_cells.h"

namespace calimor::applytest {
namespace {

using Col = CDialogAppliqOption::Column;
constexpr int kApply = 5017;
constexpr int kRestore = 5023;
constexpr int kDelete = 5020;
constexpr int kClear = 5022;

class ApplicationWindowTest : public ApplyFixture {
protected:
    WorkspaceGrid* grid() { return window()->grid(); }
    void selectRows(std::initializer_list<int> rows) {
        grid()->clearSelection();
        for (int row : rows)
            grid()->selectionModel()->select(grid()->cells()->index(row, 1),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    bool run(int command) { return harness::triggerCommand(window(), command); }
};

// One Enable/Disable action on three computers: one that takes it, one that is off and one
// whose system the action does not apply to.
TEST_F(ApplicationWindowTest, ThreeComputersGiveRowsLogLinesAndState) {
    addLine(kToggle, "PC1", "203", "A:1");
    addLine(kToggle, "OFFPC", "203", "A:1");
    addLine(kToggle, "VISTA1", "203", "A:0");
    tools->showAndStartPending();
    ASSERT_TRUE(window()->isVisible());
    EXPECT_EQ(window()->windowTitle(), "Displays progress of an application");
    ASSERT_EQ(grid()->rowCount(), 3);
    ASSERT_TRUE(waitForLines());

    struct Expected {
        int number;
        const char* computer;
        const char* oldValue;
        const char* wanted;
        const char* step;
        const char* result;  // start of the result
        bool failure;
    };
    const Expected cases[] = {
        {0, "PC1", "Not configured", "Enable", "Changes finished: successful", "Successful", false},
        {1, "OFFPC", "Unaccessible", "Enable", "Connection to computer: failure", "Unable to connect to computer: ",
         true},
        {2, "VISTA1", "Not searched", "Disable", "Checking the type of OS: failure",
         "This action does not apply to the OS: \"Windows VISTA\"", true},
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.computer);
        const int row = rowOf(grid(), e.number);
        ASSERT_GE(row, 0);
        EXPECT_EQ(grid()->text(row, Col::ColComputers), e.computer);
        EXPECT_EQ(grid()->text(row, Col::ColUser), "All users");
        EXPECT_EQ(grid()->text(row, Col::ColOldValue), e.oldValue);
        EXPECT_EQ(grid()->text(row, Col::ColWanted), e.wanted);
        EXPECT_EQ(grid()->text(row, Col::ColOs), "Windows XP, Windows 2003");
        const ProgressCell progress = grid()->progress(row, Col::ColProgress);
        EXPECT_EQ(progress.percent, 100);
        EXPECT_EQ(progress.text, e.step);
        EXPECT_EQ(progress.from, e.failure ? QColor(255, 255, 0) : QColor(80, 167, 255));
        EXPECT_EQ(progress.to, e.failure ? QColor(255, 0, 0) : QColor(0, 0, 150));
        EXPECT_TRUE(grid()->text(row, Col::ColResult).startsWith(e.result)) << grid()->text(row, Col::ColResult).toStdString();
    }
    EXPECT_EQ(labValue("PC1", kMachineKey, "Toggle"), "1");

    // One log line per ended line, in the order they ended, ten fields each.
    const std::vector<std::string> log = logLines();
    ASSERT_EQ(log.size(), 3u);
    std::map<std::string, std::string> byComputer;
    for (const std::string& line : log) {
        const std::vector<std::string_view> fields = splitFields(line, 10);
        ASSERT_EQ(fields.size(), 10u) << line;
        byComputer[std::string(fields[4])] = line;
    }
    EXPECT_EQ(byComputer["PC1"], "13/12/2026 10:00:00;501;1501;2501;PC1;203;Not configured;A:1;Successful;1");
    EXPECT_EQ(byComputer["VISTA1"], "13/12/2026 10:00:00;501;1501;2501;VISTA1;203;Not searched;A:0;"
                                    "This action does not apply to the OS: \"Windows VISTA\";0");
    EXPECT_TRUE(byComputer["OFFPC"].starts_with("13/12/2026 10:00:00;501;1501;2501;OFFPC;203;Unaccessible;A:1;"
                                                "Unable to connect to computer: "));
    EXPECT_TRUE(byComputer["OFFPC"].ends_with(";0"));
    // The action's state is the outcome of the line that ended last.
    EXPECT_EQ(actions.find(kToggle)->state.load(), log.back().ends_with(";1") ? AppliedOk : AppliedFailed);
}

// Restoring a successful line writes its old value back, or deletes the value when there was
// none ("Not configured").
TEST_F(ApplicationWindowTest, RestoreBringsTheOldValueBack) {
    struct Case {
        const char* computer;
        bool valueBefore;
        const char* oldValue;
    };
    for (const Case c : {Case{"PC1", true, "Disable"}, Case{"DC1", false, "Not configured"}}) {
        SCOPED_TRACE(c.oldValue);
        window()->clearAll();
        if (c.valueBefore) setLabValue(c.computer, kMachineKey, "Toggle", 4, "0");
        addLine(kToggle, c.computer, "203", "A:1");
        tools->showAndStartPending();
        ASSERT_TRUE(waitForLines());
        ASSERT_EQ(grid()->text(0, Col::ColOldValue), c.oldValue);
        ASSERT_EQ(labValue(c.computer, kMachineKey, "Toggle"), "1");

        selectRows({0});
        Messages::setNextAnswer(QMessageBox::Yes);
        ASSERT_TRUE(run(kRestore));
        ASSERT_EQ(grid()->rowCount(), 2);
        const ActionLine* restore = tools->applicationLines().find(1);
        ASSERT_TRUE(restore);
        EXPECT_EQ(restore->restore, 1);
        EXPECT_EQ(restore->wantedValue, c.valueBefore ? "A:0" : "Not configured");
        ASSERT_TRUE(waitForLines());
        EXPECT_EQ(grid()->text(1, Col::ColResult), "Successful");
        int rc = 0;
        const std::string now = labValue(c.computer, kMachineKey, "Toggle", &rc);
        if (c.valueBefore) EXPECT_EQ(now, "0");
        else EXPECT_NE(rc, 0) << "the value is still there: " << now;
        EXPECT_EQ(logLines().back().substr(19), c.valueBefore ? ";501;1501;2501;PC1;203;A:1;A:0;Successful;1"
                                                               : ";501;1501;2501;DC1;203;A:1;Not configured;Successful;1");
    }
}

// Applying again two selected rows makes two lines, each started once; rows that cannot be
// restored or have no computer are refused with a message while the others go on.
TEST_F(ApplicationWindowTest, ApplyAgainAndRefusals) {
    addLine(kToggle, "PC1", "203", "A:1");
    addLine(kToggle, "OFFPC", "203", "A:1");
    addLine(kToggle, "PC1", "203", "A:0");
    tools->showAndStartPending();
    ASSERT_TRUE(waitForLines());
    ASSERT_EQ(grid()->rowCount(), 3);

    selectRows({0, 1});
    EXPECT_TRUE(window()->toolBar()->actions().at(0)->isEnabled());
    Messages::setNextAnswer(QMessageBox::Yes);
    ASSERT_TRUE(run(kApply));
    ASSERT_EQ(grid()->rowCount(), 5);
    EXPECT_EQ(grid()->idOfRow(3), 3);
    EXPECT_EQ(grid()->idOfRow(4), 4);
    ASSERT_TRUE(waitForLines());
    EXPECT_EQ(tools->applicationLines().find(3)->computers, "PC1");
    EXPECT_EQ(tools->applicationLines().find(3)->wantedValue, "A:1");
    EXPECT_EQ(tools->applicationLines().find(4)->computers, "OFFPC");
    EXPECT_EQ(logLines().size(), 5u);

    // Restore: the failed row and a row without computer are refused; the good one goes.
    tools->applicationLines().find(2)->computers.clear();
    Messages::reset();
    selectRows({0, 1, 2});
    Messages::setNextAnswer(QMessageBox::Yes);  // the grid's question
    Messages::setNextAnswer(QMessageBox::Ok);
    Messages::setNextAnswer(QMessageBox::Ok);
    ASSERT_TRUE(run(kRestore));
    ASSERT_TRUE(waitForLines());
    ASSERT_EQ(Messages::asked().size(), 3);
    EXPECT_EQ(Messages::asked()[1].text,
              "The return to the old value applies only to actions having returned a success.");
    EXPECT_EQ(Messages::asked()[1].caption, "Error");
    EXPECT_EQ(Messages::asked()[2].text, "You must select at least one computer.");
    EXPECT_EQ(grid()->rowCount(), 6);
    EXPECT_EQ(tools->applicationLines().find(5)->restore, 1);
    EXPECT_EQ(tools->applicationLines().find(5)->computers, "PC1");

    // Applying again a line without computer is refused too.
    Messages::reset();
    selectRows({2});
    Messages::setNextAnswer(QMessageBox::Yes);
    Messages::setNextAnswer(QMessageBox::Ok);
    ASSERT_TRUE(run(kApply));
    ASSERT_EQ(Messages::asked().size(), 2);
    EXPECT_EQ(Messages::asked()[1].text, "You must select at least one computer.");
    EXPECT_EQ(grid()->rowCount(), 6);
}

// Rows deleted or cleared while their lines run: the lines end in their jobs, are logged, and
// touch no other row; numbers continue after a delete and start again after a clear.
TEST_F(ApplicationWindowTest, DeleteAndClearWhileLinesRun) {
    platform::lab::ComputerRecord slow = testing::testComputer("SLOWPC", platform::sv::Workstation |
                                                               platform::sv::Server | platform::sv::Nt, 5, 1);
    slow.latencyMs = 300;
    std::string error;
    ASSERT_TRUE(lab->addComputer(slow, &error)) << error;

    for (int i = 0; i < 3; ++i) addLine(kToggle, "SLOWPC", "203", "A:1");
    tools->showAndStartPending();
    selectRows({0, 2});
    ASSERT_TRUE(run(kDelete));
    ASSERT_EQ(grid()->rowCount(), 1);
    EXPECT_EQ(grid()->idOfRow(0), 1);
    EXPECT_EQ(tools->applicationLines().size(), 1);
    addLine(kToggle, "SLOWPC", "203", "A:0");  // number 3: numbers go on
    tools->showAndStartPending();
    EXPECT_EQ(grid()->idOfRow(1), 3);
    ASSERT_TRUE(run(kClear));
    EXPECT_EQ(grid()->rowCount(), 0);
    EXPECT_TRUE(tools->applicationLines().empty());
    // After a clear numbers start at 0 again; the old line 0 still running must not reach the
    // new row 0.
    addLine(kList, "PC1", "203", "B");
    tools->showAndStartPending();
    ASSERT_EQ(grid()->idOfRow(0), 0);
    ASSERT_TRUE(waitForLines());
    tools->queue().waitIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid()->rowCount(), 1);
    EXPECT_EQ(grid()->text(0, Col::ColComputers), "PC1");
    EXPECT_EQ(grid()->text(0, Col::ColWanted), "Second");
    EXPECT_EQ(grid()->text(0, Col::ColOldValue), "Not configured");
    EXPECT_EQ(grid()->text(0, Col::ColResult), "Successful");
    // Every line that ended is in the log, deleted rows included.
    EXPECT_EQ(logLines().size(), 5u);
    EXPECT_FALSE(harness::triggerCommand(window(), kApply));  // nothing selected
}

// Many lines are shown and started a group at a time, one group per turn of the event loop:
// in their order, each once, every one logged; a clear while groups are still to come drops
// them unrun.
TEST_F(ApplicationWindowTest, ManyLinesShownInGroupsInOrderNoneLost) {
    constexpr int kLines = 900;
    for (int i = 0; i < kLines; ++i) addLine(kToggle, "PC1", "203", i % 2 ? "A:1" : "A:0");
    tools->showAndStartPending();
    EXPECT_LT(grid()->rowCount(), kLines);  // the first group only
    EXPECT_GT(grid()->rowCount(), 0);
    EXPECT_EQ(window()->runningCount(), kLines);
    ASSERT_TRUE(waitForLines(240000));
    ASSERT_EQ(grid()->rowCount(), kLines);
    for (int row = 0; row < kLines; ++row) ASSERT_EQ(grid()->idOfRow(row), row);
    const std::vector<std::string> log = logLines();
    ASSERT_EQ(log.size(), std::size_t(kLines));
    for (const std::string& line : log) EXPECT_NE(line.find(";Successful;1"), std::string::npos) << line;

    for (int i = 0; i < kLines; ++i) addLine(kToggle, "PC1", "203", "A:1");
    tools->showAndStartPending();
    const int shown = grid()->rowCount() - kLines;
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, kLines);
    ASSERT_TRUE(run(kClear));
    EXPECT_LE(window()->runningCount(), shown);
    ASSERT_TRUE(waitForLines(240000));
    tools->queue().waitIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid()->rowCount(), 0);
    EXPECT_EQ(logLines().size(), std::size_t(kLines + shown));
}

// The program ends the moment the last rows show their results: the lines that ended are
// logged all the same, each once, none lost on its way to the file.
TEST_F(ApplicationWindowTest, EndingRightAfterTheLinesEndedLogsEveryLine) {
    constexpr int kLines = 300;
    for (int i = 0; i < kLines; ++i) addLine(kToggle, i % 3 ? "PC1" : "OFFPC", "203", i % 2 ? "A:1" : "A:0");
    tools->showAndStartPending();
    CDialogAppliqOption* shown = window();
    ASSERT_TRUE(harness::waitFor(
        [shown] {
            if (shown->grid()->rowCount() < kLines) return false;
            for (int row = 0; row < kLines; ++row)
                if (shown->grid()->text(row, Col::ColResult).isEmpty()) return false;
            return true;
        },
        240000));
    frame.reset();
    const std::vector<std::string> log = logLines();
    ASSERT_EQ(log.size(), std::size_t(kLines));
    int succeeded = 0, failed = 0;
    for (const std::string& line : log) {
        const std::vector<std::string_view> fields = splitFields(line, 10);
        ASSERT_EQ(fields.size(), 10u) << line;
        if (fields[4] == "PC1" && fields[9] == "1") ++succeeded;
        if (fields[4] == "OFFPC" && fields[9] == "0") ++failed;
    }
    EXPECT_EQ(succeeded, kLines - kLines / 3);
    EXPECT_EQ(failed, kLines / 3);
}

// Closing the program while lines run: the user is told how many run and chooses to wait or to
// stop; either way every line that reached a computer is in the log before the frame closes.
class ClosingWhileLinesRun : public ApplicationWindowTest {
protected:
    // Computers that answer slowly, with a line of the toggle on each.
    void startSlowLines(int count) {
        std::string error;
        for (int i = 0; i < count; ++i) {
            const std::string name = "SLOW" + std::to_string(i);
            auto slow = testing::testComputer(name.c_str(), platform::sv::Workstation | platform::sv::Server |
                                                                platform::sv::Nt, 5, 1);
            slow.latencyMs = 150;
            ASSERT_TRUE(lab->addComputer(slow, &error)) << error;
            addLine(kToggle, name, "203", "A:1");
        }
        tools->showAndStartPending();
        ASSERT_EQ(window()->runningCount(), count);
    }
    // The computers whose value was changed, and the computers of the log's lines.
    std::set<std::string> changedComputers(int count) {
        std::set<std::string> changed;
        for (int i = 0; i < count; ++i) {
            const std::string name = "SLOW" + std::to_string(i);
            int rc = 0;
            if (labValue(name.c_str(), kMachineKey, "Toggle", &rc) == "1" && rc == 0) changed.insert(name);
        }
        return changed;
    }
    std::set<std::string> loggedComputers() {
        std::set<std::string> logged;
        for (const std::string& line : logLines()) {
            const auto fields = splitFields(line, 10);
            if (fields.size() > 4) logged.insert(std::string(fields[4]));
        }
        return logged;
    }
};

TEST_F(ClosingWhileLinesRun, WaitingLogsEveryLine) {
    startSlowLines(4);
    Messages::setNextAnswer(QMessageBox::Yes);  // wait
    frame->close();
    ASSERT_EQ(Messages::asked().size(), 1);
    EXPECT_EQ(Messages::asked()[0].text.left(38), "4 lines are still being applied.\r\n\r\nWa");
    EXPECT_EQ(window()->runningCount(), 0);
    EXPECT_EQ(changedComputers(4).size(), 4u);
    EXPECT_EQ(loggedComputers(), changedComputers(4));
    for (const std::string& line : logLines()) EXPECT_NE(line.find(";Successful;1"), std::string::npos) << line;
    EXPECT_TRUE(fileExistsForTest(values.stateFilePath()));  // then the frame saved and closed
}

TEST_F(ClosingWhileLinesRun, StoppingStartsNoNewLineAndLogsEveryChange) {
    // More lines than run at once: some still wait in the queue when the user stops.
    startSlowLines(48);
    Messages::setNextAnswer(QMessageBox::No);  // stop
    frame->close();
    EXPECT_EQ(window()->runningCount(), 0);
    const std::set<std::string> changed = changedComputers(48);
    const std::set<std::string> logged = loggedComputers();
    // Every changed computer is logged; the lines that never started changed nothing.
    for (const std::string& computer : changed) EXPECT_TRUE(logged.count(computer)) << computer;
    EXPECT_LE(logged.size(), 40u);
    EXPECT_LT(changed.size(), 48u);
    tools->queue().waitIdle();
    EXPECT_EQ(changedComputers(48), changed) << "a line went on after the close";
}

TEST_F(ClosingWhileLinesRun, CancelKeepsTheProgramOpen) {
    frame->show();
    startSlowLines(2);
    Messages::setNextAnswer(QMessageBox::Cancel);
    frame->close();
    EXPECT_TRUE(frame->isVisible());
    ASSERT_TRUE(waitForLines());
    EXPECT_EQ(loggedComputers().size(), 2u);
    frame->close();  // nothing runs: no question
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(Messages::asked().size(), 1);
}

// A line whose action is unknown stays pending without a row; started lines are not started
// twice; a message handed over by the grid shows the line as it stands.
TEST_F(ApplicationWindowTest, UnknownActionsWaitAndLinesStartOnce) {
    tools->applicationLines().append(9999, 1, 2, "PC1", "203", "", "", "A:1", "13/12/2026 10:00:00", 1, 0);
    addLine(kToggle, "PC1", "PC1\\nobody", "A:1");
    tools->showAndStartPending();
    ASSERT_EQ(grid()->rowCount(), 1);
    EXPECT_EQ(grid()->idOfRow(0), 1);
    EXPECT_EQ(grid()->text(0, Col::ColUser), "PC1\\nobody");
    EXPECT_EQ(grid()->progress(0, Col::ColProgress).text, "Changes in progress...");
    EXPECT_EQ(tools->applicationLines().find(0)->pending, 1);
    tools->showAndStartPending();
    EXPECT_EQ(grid()->rowCount(), 1);
    ASSERT_TRUE(waitForLines());
    EXPECT_EQ(logLines().size(), 1u);

    ActionLine* line = tools->applicationLines().find(1);
    line->result = "A:1";
    grid()->deliverEngineMessage(1128, 1);
    ASSERT_TRUE(harness::waitFor([this] { return grid()->text(0, Col::ColResult) == "Enable"; }));
    // An end handed over is logged like any end (the log is written on its own thread).
    EXPECT_TRUE(harness::waitFor([this] { return logLines().size() == 2u; })) << logLines().size();
}

// Column widths and the rectangle come from View_pos.ini; the window gives them back at close.
TEST_F(ApplicationWindowTest, LayoutFromViewPositions) {
    writeBytes(values.configFolder + "/View_pos.ini",
               "<colA1> 111\r\n<colA7> 0\r\n<colA10> 55\r\n<topA> 0\r\n<leftA> 0\r\n<rightA> 640\r\n<bottomA> 300\r\n");
    CDialogAppliqOption* w = window();
    EXPECT_EQ(w->grid()->columnWidth(1), 111);
    EXPECT_TRUE(w->grid()->isColumnHidden(7));
    EXPECT_EQ(w->grid()->columnWidth(10), 55);
    EXPECT_EQ(w->grid()->columnWidth(2), 120);
    EXPECT_EQ(w->size(), QSize(640, 300));
    WorkspaceLayout layout;
    w->contributeLayout(layout);
    EXPECT_TRUE(layout.applicationWindow.openedThisRun);
    ASSERT_EQ(layout.applicationWindow.columnWidths.size(), 11u);
    EXPECT_EQ(layout.applicationWindow.columnWidths[1], 111);
    EXPECT_EQ(layout.applicationWindow.clientWidth, 640);
}

}  // namespace
}  // namespace calimor::applytest
