#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <QTabWidget>

#include "apply_fixture.h"
#include "workspace/check_window.h"

namespace calimor::applytest {
namespace {

using Col = CDialogSelectVerifOption::Column;

class CheckWindowTest : public ApplyFixture {
protected:
    // Opens a check tab of `lines` through the main window's check target and waits for its end.
    CDialogSelectVerifOption* check(std::unique_ptr<LineList> lines) {
        tools->openCheckTab(std::move(lines));
        CDialogVerifOption* w = tools->checkWindow();
        CDialogSelectVerifOption* tab = w->tab(w->tabs()->currentIndex());
        EXPECT_TRUE(tab);
        if (tab) {
            EXPECT_TRUE(harness::waitFor([tab] { return tab->finished(); }, 60000));
        }
        return tab;
    }
    static void add(LineList& lines, const ActionRecord& action, const std::string& computers,
                    const std::string& users) {
        lines.append(action.id, action.titleId, action.descriptionId, computers, users, "", "", "", "", 0, 0);
    }
    // "computer|user|state" of every row, in order.
    static std::vector<std::string> rows(const CDialogSelectVerifOption* tab) {
        std::vector<std::string> out;
        WorkspaceGrid* grid = tab->grid();
        for (int row = 0; row < grid->rowCount(); ++row)
            out.push_back((grid->text(row, Col::ColComputers) + "|" + grid->text(row, Col::ColUsers) + "|" +
                           grid->text(row, Col::ColStatus))
                              .toStdString());
        return out;
    }
};

TEST_F(CheckWindowTest, ThreeActionsOnTwoComputers) {
    setLabValue("PC1", kMachineKey, "Toggle", 4, "1");
    setLabValue("PC1", kMachineKey, "Choice", 1, "b");
    setLabValue("DC1", kMachineKey, "Toggle", 4, "0");
    auto lines = std::make_unique<LineList>();
    add(*lines, *actions.find(kToggle), "PC1, DC1", "203");
    add(*lines, *actions.find(kList), "PC1,DC1", "203");
    add(*lines, *actions.find(kClock), "PC1,,DC1", "203");
    tools->openCheckTab(std::move(lines));
    CDialogVerifOption* w = tools->checkWindow();
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Check the current state of an action");
    EXPECT_EQ(w->tabs()->tabText(0), "Selected actions");
    CDialogSelectVerifOption* tab = w->tab(0);
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->progressBar()->maximum(), 2);  // two computers, two jobs
    ASSERT_TRUE(harness::waitFor([tab] { return tab->finished(); }, 60000));
    EXPECT_FALSE(tab->progressBar()->isVisible());
    EXPECT_EQ(tab->groupHeader()->text(), "Main Information");
    std::vector<std::string> got = rows(tab);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"DC1|All users|Disable", "DC1|All users|Not configured",
                                             "DC1|All users|Not configured", "PC1|All users|Enable",
                                             "PC1|All users|Not configured", "PC1|All users|Second"}));
    // The personal action shows its own title; the state pictures of Enable/Disable actions.
    WorkspaceGrid* grid = tab->grid();
    for (int row = 0; row < grid->rowCount(); ++row) {
        const ActionLine* result = tab->results().find(grid->idOfRow(row));
        ASSERT_TRUE(result);
        const QString state = grid->text(row, Col::ColStatus);
        const int expected = state == "Enable" ? 77 : state == "Disable" ? 78 : -1;
        EXPECT_EQ(grid->combo(row, Col::ColStatus).currentPicture(), expected) << state.toStdString();
        if (result->actionId == kClock) {
            EXPECT_EQ(grid->text(row, Col::ColAction), "Hide the clock");
        }
        EXPECT_EQ(grid->text(row, Col::ColOs),
                  result->actionId == kToggle ? "Windows XP, Windows 2003" : "All versions");
    }
}

TEST_F(CheckWindowTest, LoggedAndAllUsersAndAComputerThatIsOff) {
    std::string error;
    platform::lab::AccountRecord carol{0, "PC1", "carol", "", platform::UserPrivUser, 0x200, ""};
    ASSERT_TRUE(lab->addAccount(carol, &error)) << error;
    ASSERT_TRUE(lab->logon("PC1", "PC1\\Administrator", "", &error)) << error;
    ASSERT_TRUE(lab->logon("PC1", "PC1\\carol", "", &error)) << error;
    setLabValue("PC1", "HKEY_USERS\\" + carol.sid + "\\Software\\Calimor Test", "Wallpaper", 1, "on");

    auto lines = std::make_unique<LineList>();
    add(*lines, *actions.find(kUserToggle), "PC1", "164,230,231,232,203");
    add(*lines, *actions.find(kToggle), "OFFPC", "203");
    add(*lines, *actions.find(kList), "OFFPC", "203");
    CDialogSelectVerifOption* tab = check(std::move(lines));
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->progressBar()->maximum(), 2);
    std::vector<std::string> got = rows(tab);
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], "OFFPC|Unaccessible|Unaccessible");
    EXPECT_EQ(got[1], "OFFPC|Unaccessible|Unaccessible");
    EXPECT_EQ(got[2], "PC1|All users|Not configured");
    // One row for each logged user, then all users.
    EXPECT_EQ(got[3], "PC1|PC1\\Administrator|Not configured");
    EXPECT_EQ(got[4], "PC1|PC1\\carol|Enable");
    // In the order received: the logged users first, then all users.
    std::vector<std::string> pc1;
    for (const std::string& row : rows(tab))
        if (row.starts_with("PC1|")) pc1.push_back(row);
    EXPECT_EQ(pc1, (std::vector<std::string>{"PC1|PC1\\Administrator|Not configured", "PC1|PC1\\carol|Enable",
                                             "PC1|All users|Not configured"}));

    // A second run opens a second tab; closing a tab leaves the other.
    auto again = std::make_unique<LineList>();
    add(*again, *actions.find(kToggle), "PC1", "203");
    CDialogSelectVerifOption* second = check(std::move(again));
    ASSERT_TRUE(second);
    CDialogVerifOption* w = tools->checkWindow();
    EXPECT_EQ(w->tabs()->count(), 2);
    EXPECT_EQ(rows(second), (std::vector<std::string>{"PC1|All users|Not configured"}));
    emit w->tabs()->tabCloseRequested(0);
    EXPECT_EQ(w->tabs()->count(), 1);
    EXPECT_EQ(w->tab(0), second);
}

}  // namespace
}  // namespace calimor::applytest
