#include <gtest/gtest.h>

#include "actions/action_line.h"
#include "actions/action_list.h"
#include "actions/tag_file.h"
#include "app/conf_file.h"
#include "app/open_selections.h"
#include "workspace/view_positions.h"
#include "temp_folder.h"

namespace calimor {
namespace {

TEST(ConfFile, FirstReadCreatesTheDefaults) {
    TempFolder dir;
    UpdateSettings s = readConf(dir.file("conf.ini"));
    EXPECT_EQ(s.autoUpdate, 0);
    EXPECT_EQ(s.askUpdate, 1);
    EXPECT_EQ(readBytes(dir.file("conf.ini")), "<AutoUpd>0\r\n<AskUpd>1\r\n");
}

TEST(ConfFile, ReadingRule) {
    struct Case {
        const char* content;
        int autoUpdate;
        int askUpdate;
    };
    const Case cases[] = {
        {"<AutoUpd>1\r\n<AskUpd>0\r\n", 1, 0},
        {" <AutoUpd>1\r\n", 0, 1},       // 9 characters dropped: ">1" reads as 0
        {"<AskUpd>0", 0, 0},             // no final line end; missing key keeps its default
        {"\r\n\r\nnoise\r\n<AutoUpd>7\n", 7, 1},
        {"<AutoUpd>x\r\n", 0, 1},        // not a number
        {"<AutoUpd>1 <AskUpd>0\r\n", 1, 1},  // a line is read for one tag only
    };
    TempFolder dir;
    for (const Case& c : cases) {
        writeBytes(dir.file("conf.ini"), c.content);
        UpdateSettings s = readConf(dir.file("conf.ini"));
        EXPECT_EQ(s.autoUpdate, c.autoUpdate) << c.content;
        EXPECT_EQ(s.askUpdate, c.askUpdate) << c.content;
        EXPECT_EQ(readBytes(dir.file("conf.ini")), c.content);  // reading never rewrites
    }
}

TEST(ConfFile, TogglesExcludeEachOther) {
    struct Case {
        int autoBefore, askBefore;
        bool toggleAuto;
        int autoAfter, askAfter;
    };
    const Case cases[] = {
        {0, 1, true, 1, 0},  {1, 0, true, 0, 0},  {0, 0, true, 1, 0},
        {1, 0, false, 0, 1}, {0, 1, false, 0, 0}, {0, 0, false, 0, 1},
    };
    for (const Case& c : cases) {
        UpdateSettings s{c.autoBefore, c.askBefore};
        c.toggleAuto ? s.toggleAutoUpdate() : s.toggleAskUpdate();
        EXPECT_EQ(s.autoUpdate, c.autoAfter);
        EXPECT_EQ(s.askUpdate, c.askAfter);
    }
}

TEST(TagFile, ReadingRule) {
    TempFolder dir;
    writeBytes(dir.file("v.ini"),
               "<IndT> 4\r\nxx<topA> 12\r\n<IndT> 5\r\n<IndF>9\r\n<Split> 333");
    TagValues v = TagValues::read(dir.file("v.ini"));
    EXPECT_EQ(v.find("<IndT>"), 5);       // the later line wins
    EXPECT_EQ(v.find("<topA>"), 12);      // anywhere in the line
    EXPECT_FALSE(v.has("<IndF>"));        // the tag needs its space
    EXPECT_EQ(v.find("<Split>"), 333);    // last line without line end
    EXPECT_EQ(v.value("<col1>", 77), 77);
    EXPECT_FALSE(TagValues::read(dir.file("absent")).has("<IndT>"));
}

TEST(ViewPositions, WrittenInOrderWithSplitLast) {
    WorkspaceLayout layout;
    layout.topColumnWidths = {0, 150, 60};
    layout.themeIndex = 2;
    layout.explorerDisplayIndex = 1;
    layout.themeDisplayIndex = 3;
    layout.currentTab = 1;
    layout.applicationWindow = {true, {0, 40, 50}, 800, 600};
    layout.checkWindow = {true, {}, 500, 400};
    layout.paneCollapsed = false;
    layout.topPaneHeight = 420;
    EXPECT_EQ(formatViewPositions(layout, TagValues()),
              "<col1> 150\r\n<col2> 60\r\n<IndT> 2\r\n<IndF> 1\r\n<IndFT> 3\r\n<OngCur> 1\r\n"
              "<colA1> 40\r\n<colA2> 50\r\n<topA> 0\r\n<leftA> 0\r\n<rightA> 800\r\n"
              "<bottomA> 600\r\n<topV> 0\r\n<leftV> 0\r\n<rightV> 500\r\n<bottomV> 400\r\n"
              "<Split> 420");
}

TEST(ViewPositions, UnopenedWindowsKeepTheirRectangleButNotTheirWidths) {
    TempFolder dir;
    const std::string path = dir.file("View_pos.ini");
    writeBytes(path,
               "<IndT> 1\r\n<colH1> 99\r\n<topH> 0\r\n<leftH> 0\r\n<rightH> 640\r\n"
               "<bottomH> 480\r\n<leftE> 0\r\n<rightE> 10\r\n<Split> 300");
    WorkspaceLayout layout;  // no tab current, bottom pane collapsed, nothing opened
    writeViewPositions(path, layout);
    EXPECT_EQ(readBytes(path),
              "<IndT> 0\r\n<IndF> 0\r\n<IndFT> 0\r\n"
              "<topH> 0\r\n<leftH> 0\r\n<rightH> 640\r\n<bottomH> 480\r\n");
    // The editor had no top value: nothing carried over. No split while the pane is collapsed.

    SavedRect log = readToolWindowRect(TagValues::read(path), "H");
    EXPECT_TRUE(log.found);
    EXPECT_EQ(log.right, 640);
    EXPECT_EQ(log.bottom, 480);
    EXPECT_FALSE(readToolWindowRect(TagValues::read(path), "A").found);
}

TEST(OpenSelections, TabsWithTheirLivingActions) {
    TempFolder dir;
    const std::string path = dir.file("Select_Sav.ini");
    CListeOption actions;
    actions.addCatalogRecord(105, 63, 1105, 2105, "All versions", 1, 7, 30, 1, "K", "V", 4, "1",
                             "0");
    LineList first, second;
    first.append(105, 1105, 2105, "PC1,PC2", "203,164", "", "", "A:1", "13/12/2026 09:00:00", 0,
                 0);
    first.append(8009, 0, 0, "PC1", "203", "", "", "A:0", "13/12/2026 09:01:00", 0, 0);  // gone
    writeOpenSelections(path, {&second, &first}, actions);
    EXPECT_EQ(readBytes(path),
              "<Select>\r\n<Select>\r\n13/12/2026 09:00:00;105;1105;2105;PC1,PC2;203,164;A:1\r\n");

    // Lines the run did not open follow in a tab of their own, kept as they were, also when
    // every tab of the run was closed.
    writeOpenSelections(path, {&second}, actions, false, {"d;9999;0;0;PC1;203;A:1", "odd"});
    EXPECT_EQ(readBytes(path), "<Select>\r\n<Select>\r\nd;9999;0;0;PC1;203;A:1\r\nodd\r\n");
    writeOpenSelections(path, {}, actions, false, {"<Select>", "d;105;1;2;PC1;203;A:1"});
    EXPECT_EQ(readBytes(path), "<Select>\r\nd;105;1;2;PC1;203;A:1\r\n");

    writeOpenSelections(path, {}, actions);  // no tab: no file
    EXPECT_FALSE(fileExistsForTest(path));
}

}  // namespace
}  // namespace calimor
