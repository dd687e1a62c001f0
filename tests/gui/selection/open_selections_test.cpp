// The open selections of the last run (Select_Sav.ini) read back into tabs, and what the main
// window gets to write at close.
#include <gtest/gtest.h>

#include "actions/selection_file.h"
#include "selection_fixture.h"
#include "workspace/action_cells.h"
#include "workspace/dialog_sec.h"
#include "workspace/dialog_select_option.h"
#include "workspace/workspace_grid.h"

namespace calimor {
namespace {

struct Loaded {
    std::vector<int> linesPerTab;
    std::vector<int> rowsPerTab;
    int paneOpened = 0;
};

Loaded load(test::Profile& profile, const std::string& content,
            std::unique_ptr<CDialogSec>& window) {
    const std::string path = profile.file("Select_Sav.ini");
    test::Profile::write(path, content);
    window = std::make_unique<CDialogSec>(profile.context);
    Loaded loaded;
    window->setPaneOpener([&loaded] { ++loaded.paneOpened; });
    window->loadOpenSelections(path);
    window->setPaneOpener(nullptr);
    for (int i = 0; i < window->tabCount(); ++i) {
        loaded.linesPerTab.push_back(window->tab(i)->lines().size());
        loaded.rowsPerTab.push_back(window->tab(i)->grid()->rowCount());
    }
    return loaded;
}

TEST(OpenSelections, BlocksBecomeTabsInOrder) {
    const std::string a = "d;100;1100;2100;PC1;203;A:0\r\n";
    const std::string b = "d;101;1101;2101;PC2;203;1\r\n";
    const std::string gone = "d;9999;0;0;PC3;203;A:1\r\n";
    const struct {
        const char* name;
        std::string content;
        std::vector<int> lines;
        std::vector<int> rows;
    } cases[] = {
        {"empty first selection", "<Select>\r\n<Select>\r\n" + a + b, {0, 2}, {0, 2}},
        {"lines before any block are dropped", a + b + "<Select>\r\n" + a, {1}, {1}},
        {"a gone action is kept without a row", "<Select>\r\n" + a + gone + b, {3}, {2}},
        {"LF ends, blank lines and a last line without end",
         "<Select>\n\n" + a.substr(0, a.size() - 2) + "\n<Select>extra\n" + b.substr(0, b.size() - 2),
         {1, 1}, {1, 1}},
        {"no block at all", a, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::Profile profile;
        std::unique_ptr<CDialogSec> window;
        const Loaded loaded = load(profile, c.content, window);
        EXPECT_EQ(loaded.linesPerTab, c.lines);
        EXPECT_EQ(loaded.rowsPerTab, c.rows);
        EXPECT_EQ(loaded.paneOpened, static_cast<int>(c.lines.size()));
    }
}

// Every line opened is a row made at start-up: past the bound the lines are kept aside as
// they were, whatever they hold.
TEST(OpenSelections, LinesPastTheBoundAreKeptAside) {
    std::string content = "<Select>\r\n";
    for (std::size_t i = 1; i < kMaxOpenSelectionLines; ++i) content += "d;9999;0;0;PC1;203;A:1\r\n";
    content += "d;100;1100;2100;PC9;203;A:0\r\n<Select>\r\n\r\nodd\n";
    test::Profile profile;
    std::unique_ptr<CDialogSec> window;
    const Loaded loaded = load(profile, content, window);
    EXPECT_EQ(loaded.linesPerTab, std::vector<int>{static_cast<int>(kMaxOpenSelectionLines) - 1});
    EXPECT_EQ(window->unreadOpenSelections(),
              (std::vector<std::string>{"d;100;1100;2100;PC9;203;A:0", "<Select>", "", "odd"}));
    EXPECT_FALSE(window->openSelectionsRefused());

    // A file read again starts afresh.
    window->loadOpenSelections(profile.file("absent.ini"));
    EXPECT_TRUE(window->unreadOpenSelections().empty());
}

TEST(OpenSelections, AMissingFileOpensNoTab) {
    test::Profile profile;
    CDialogSec window(profile.context);
    window.loadOpenSelections(profile.file("Select_Sav.ini"));
    EXPECT_EQ(window.tabCount(), 0);
    EXPECT_TRUE(window.openSelections().empty());
}

TEST(OpenSelections, TheListsHandedToTheFrameFollowTheCellsAndKeepEveryLine) {
    test::Profile profile;
    std::unique_ptr<CDialogSec> window;
    load(profile,
         "<Select>\r\n<Select>\r\nd;100;1100;2100;PC1,PC2;203;A:0\r\nd;9999;0;0;PC3;203;A:1\r\n",
         window);
    ASSERT_NE(window, nullptr);
    WorkspaceGrid* grid = window->tab(1)->grid();
    CMyExtGridCellComboBox status = grid->combo(0, actioncol::Status);
    status.setCurrentIndex(0);  // Enable
    grid->setCombo(0, actioncol::Status, status, false);
    CMyExtGridCellCheckListComboBox users = grid->checkList(0, actioncol::Users);
    users.click(1);  // Logged users, with User
    grid->setCheckList(0, actioncol::Users, users);

    const std::vector<const LineList*> open = window->openSelections();
    ASSERT_EQ(open.size(), 2u);
    EXPECT_TRUE(open[0]->empty());
    std::string written;
    for (const auto& line : *open[1]) written += formatSelectionLine(*line);
    EXPECT_EQ(written,
              "d;100;1100;2100;PC1,PC2;203,164,231;A:1\r\n"
              "d;9999;0;0;PC3;203;A:1\r\n");
}

// Users an action's cell cannot show ("all users" for an action of logged users only) are
// written back as they were read; a change made in the cell replaces them.
TEST(OpenSelections, UsersTheCellCannotShowAreKeptUntilTheCellChanges) {
    test::Profile profile;
    std::unique_ptr<CDialogSec> window;
    load(profile,
         "<Select>\r\nd;102;1102;2102;PC1;203;5\r\nd;102;1102;2102;PC1;164,230;5\r\n"
         "d;100;1100;2100;PC1;;A:1\r\n",
         window);
    ASSERT_NE(window, nullptr);
    auto written = [&] {
        std::string text;
        for (const auto& line : *window->openSelections()[0]) text += formatSelectionLine(*line);
        return text;
    };
    EXPECT_EQ(written(),
              "d;102;1102;2102;PC1;203;5\r\n"
              "d;102;1102;2102;PC1;164,230;5\r\n"
              "d;100;1100;2100;PC1;;A:1\r\n");
    WorkspaceGrid* grid = window->tab(0)->grid();
    CMyExtGridCellCheckListComboBox users = grid->checkList(0, actioncol::Users);
    ASSERT_TRUE(users.click(2));  // User
    grid->setCheckList(0, actioncol::Users, users);
    EXPECT_EQ(written(),
              "d;102;1102;2102;PC1;231;5\r\n"
              "d;102;1102;2102;PC1;164,230;5\r\n"
              "d;100;1100;2100;PC1;;A:1\r\n");
}

}  // namespace
}  // namespace calimor
