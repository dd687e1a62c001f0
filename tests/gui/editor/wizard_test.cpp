/*
 * Drives the action definition sheet through its three pages with WizardDriver and checks its
 * defaults, its refusals and the ActionDefinition it stores. Each test opens a fresh sheet on the
 * fixture's WorkspaceContext, which SetUp points at the fixture's action list. Refusals are
 * answered through the Messages service, so its record is reset around every test and TearDown
 * checks that no prepared answer was left unused. Pages are reached only with Next and Back, so
 * stored values are read after the sheet has taken them from its controls.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "actions/action_list.h"
#include "editor/page_action1.h"
#include "editor/page_action3.h"
#include "wizard_driver.h"
#include "workspace/theme_tab.h"
#include "workspace/workspace_context.h"

namespace calimor::test {
namespace {

// The fixture owns the sheet and what it is built from; each test opens the sheet itself with
// open().
class Wizard : public ::testing::Test {
protected:
    // Resetting Messages first makes asked() start empty, which refused() relies on when it counts
    // one new message per press.
    void SetUp() override {
        Messages::reset();
        context.actions = &actions;
    }
    // Watchers are stopped before the check so none left over from this test answers a dialog of
    // the next one; a nonzero pendingAnswers means a prepared answer found no message box.
    void TearDown() override {
        harness::cancelWatchers();
        EXPECT_EQ(Messages::pendingAnswers(), 0);
        Messages::reset();
    }
    // The pages of a new action (or of `editing`), shown.
    WizardDriver open(const ActionDefinition& definition = {}) {
        // Assigning the unique_ptr destroys any sheet opened earlier in the same test, as the loop
        // of EditingShowsTheActionsValues does on each pass.
        sheet = std::make_unique<CMyResizablePropertySheet>(context, "Creating a new action", definition);
        sheet->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        return WizardDriver{sheet.get()};
    }
    // Fills the first two pages with a title and the given type, and reaches the last page.
    void toKeyPage(WizardDriver& w, int typeItem) {
        // A typeItem of 0 keeps the default type, Enable/Disable; an ASSERT failing here returns
        // from this helper only, so the caller goes on.
        w.type("title1000", "Hide the clock");
        w.next();
        ASSERT_EQ(w.page(), CMyResizablePropertySheet::TypePage);
        if (typeItem != 0) w.choose("type6029", typeItem);
        w.next();
        ASSERT_EQ(w.page(), CMyResizablePropertySheet::KeyPage);
        w.type("key6066", "HKEY_LOCAL_MACHINE\\Software\\Test");
        w.type("valueName1001", "Clock");
    }

    // Members are destroyed in reverse order, so the sheet goes before the context and the list it
    // was given.
    CListeOption actions;
    WorkspaceContext context;
    std::unique_ptr<CMyResizablePropertySheet> sheet;
};

TEST_F(Wizard, NewActionDefaultsAndTheButtonsOfEachPage) {
    WizardDriver w = open();
    EXPECT_EQ(sheet->windowTitle(), "Creating a new action");
    EXPECT_EQ(w.page(), CMyResizablePropertySheet::DescriptionPage);
    EXPECT_EQ(sheet->currentPage()->title(), "Action description");
    EXPECT_TRUE(w.visible("next"));
    EXPECT_FALSE(w.visible("back"));
    EXPECT_FALSE(w.visible("finish"));
    EXPECT_EQ(w.get<QLabel>("help6023")->text(),
              "You must enter a title and a description and define a theme for the action.");
    auto* themes = w.get<CMyExtGridCellComboBox_Theme>("theme241");
    EXPECT_EQ(themes->count(), int(kThemeTable.size()));  // every theme, empty ones too
    // 24 is the theme data a new action starts with.
    EXPECT_EQ(themes->currentData().toInt(), 24);

    w.type("title1000", "T");
    w.choose("theme241", 1);  // the second theme of the tree: "Desktop" below "Windows"
    w.next();
    EXPECT_EQ(sheet->currentPage()->title(), "Setting the type of action");
    EXPECT_TRUE(w.visible("back"));
    EXPECT_TRUE(w.visible("next"));
    // Choosing item 1 of the theme list is stored as image 30 and id 7.
    EXPECT_EQ(sheet->definition().themeImage, 30);
    EXPECT_EQ(sheet->definition().themeId, 7);
    EXPECT_EQ(w.systems(), "All");
    EXPECT_EQ(w.get<QComboBox>("users6028")->currentText(), "All users");
    EXPECT_EQ(w.get<QComboBox>("type6029")->currentText(), "Enable/Disable");
    w.choose("type6029", 1);
    EXPECT_TRUE(w.get<QLabel>("help6023")->text().startsWith("Allocation of controlled numerical data:"));
    w.choose("users6028", 1);
    EXPECT_TRUE(w.get<QLabel>("help6023")->text().startsWith("Logged users:"));
    w.next();

    EXPECT_EQ(sheet->currentPage()->title(), "Setting the registry key");
    EXPECT_TRUE(w.visible("back"));
    EXPECT_TRUE(w.visible("finish"));
    EXPECT_FALSE(w.visible("next"));
    EXPECT_EQ(w.get<QLineEdit>("key6066")->text(), "HKEY_USERS");
    // REG_BINARY is the default value type; item 1 of the list brings up the decimal hint.
    EXPECT_EQ(w.get<QComboBox>("valueType6028")->currentText(), "REG_BINARY");
    EXPECT_FALSE(w.visible("hint"));
    w.choose("valueType6028", 1);
    EXPECT_TRUE(w.visible("hint"));
    EXPECT_EQ(w.get<QLabel>("hint")->text(), "(Select a decimal value)");
    // Type 2: the minimum and maximum, digits only.
    EXPECT_TRUE(w.visible("minimum1004"));
    EXPECT_FALSE(w.visible("enable1002"));
    EXPECT_FALSE(w.visible("grid241"));
    w.type("minimum1004", "-1a2");
    // From "-1a2" only the digits 1 and 2 remain.
    EXPECT_EQ(w.get<QLineEdit>("minimum1004")->text(), "12");
    // No key browser was given: its button does nothing and says so by being disabled.
    EXPECT_FALSE(w.get("browse6021")->isEnabled());
}

TEST_F(Wizard, FirstPageRefusesOnlyAnEmptyTitleAndStoresTextsOnOneLine) {
    WizardDriver w = open();
    // An empty title is the only refusal of the first page; the page stays the same.
    EXPECT_EQ(w.refused("next"), "You must enter a title for your action!");
    EXPECT_EQ(w.page(), CMyResizablePropertySheet::DescriptionPage);

    // The test looks at the raw text: spaces pass, and are stored as an empty title.
    w.type("title1000", "   ");
    w.typeLines("description1001", {"  First line", "second\tline  "});
    w.next();
    EXPECT_EQ(w.page(), CMyResizablePropertySheet::TypePage);
    EXPECT_EQ(sheet->definition().title, "");
    // "  First line" and "second\tline  " are stored as one line: the ends are trimmed, the line
    // break and the tab are dropped, the inner space of "First line" stays.
    EXPECT_EQ(sheet->definition().description, "First linesecondline");

    // Back keeps the typed texts, so only the title is retyped.
    w.click("back");
    w.type("title1000", " Hide; the clock ");
    w.next();
    // Outer spaces are trimmed while the semicolon and inner spaces are kept.
    EXPECT_EQ(sheet->definition().title, "Hide; the clock");
}

// Expected texts start with a space and list the checked items from the highest item to the
// lowest: items 4 and 1 added to 2 give Vista, XP, 2000.
TEST_F(Wizard, SystemsListKeepsAllVersionsAloneAndNeverEmpty) {
    WizardDriver w = open();
    w.type("title1000", "T");
    w.next();
    w.clickSystems({2});  // Windows XP
    EXPECT_EQ(w.systems(), " Windows XP");
    w.clickSystems({2});  // the last one stays
    EXPECT_EQ(w.systems(), " Windows XP");
    w.clickSystems({4, 1});
    EXPECT_EQ(w.systems(), " Windows VISTA, Windows XP, Windows 2000");
    // Item 0 replaces every checked version with "All"; checking items 5 and 3 afterwards drops
    // "All" again.
    w.clickSystems({0});
    EXPECT_EQ(w.systems(), "All");
    w.clickSystems({5, 3});
    w.next();
    EXPECT_EQ(sheet->definition().osText, " Windows 2003, Windows NT");
}

// The Finish checks run in a fixed order and each refusal names only the first empty or wrong
// field.
TEST_F(Wizard, EnablingAndDisablingValuesMustDiffer) {
    WizardDriver w = open();
    w.type("title1000", "T");
    w.next();
    w.next();
    // The checks in their order, each keeping the wizard open.
    w.type("key6066", "");
    EXPECT_EQ(w.refused("finish"), "You must enter a registry key to your action.");
    w.type("key6066", "HKEY_LOCAL_MACHINE\\Software\\Test");
    EXPECT_EQ(w.refused("finish"), "You must enter a value name.");
    w.type("valueName1001", "Clock");
    EXPECT_EQ(w.refused("finish"), "You must enter a enabling value");
    w.type("enable1002", "1");
    EXPECT_EQ(w.refused("finish"), "You must enter a disabling value");
    w.type("disable1003", "1");
    EXPECT_EQ(w.refused("finish"), "You must enter a disabling value different from that of enabling.");
    EXPECT_TRUE(sheet->isVisible());
    // "a" and "A" count as different values, so the sheet is accepted.
    w.type("enable1002", "a");
    w.type("disable1003", "A");
    w.finish();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    const ActionDefinition& d = sheet->definition();
    EXPECT_EQ(d.keyPath, "HKEY_LOCAL_MACHINE\\Software\\Test");
    EXPECT_EQ(d.valueName, "Clock");
    // ValueBinary comes from the REG_BINARY default, never changed here.
    EXPECT_EQ(d.valueType, ValueBinary);
    EXPECT_EQ(d.enableValue, "a");
    EXPECT_EQ(d.disableValue, "A");
}

TEST_F(Wizard, MinimumMustBeBelowTheMaximum) {
    WizardDriver w = open();
    toKeyPage(w, 1);
    // Type item 1 asks for a minimum, then a maximum, then a strict order between them.
    EXPECT_EQ(w.refused("finish"), "You must enter a minimum value");
    w.type("minimum1004", "5");
    EXPECT_EQ(w.refused("finish"), "You must enter a maximum value");
    w.type("maximum1005", "5");
    EXPECT_EQ(w.refused("finish"), "You must enter a minimum value strictly less than the maximum value.");
    w.type("maximum1005", "15");
    w.finish();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    // The minimum is stored as the enabling value and the maximum as the disabling one.
    EXPECT_EQ(sheet->definition().enableValue, "5");
    EXPECT_EQ(sheet->definition().disableValue, "15");
}

TEST_F(Wizard, ListOfStatesNeedsRowsWithDataAndDescription) {
    WizardDriver w = open();
    toKeyPage(w, 3);
    EXPECT_TRUE(w.visible("grid241"));
    EXPECT_FALSE(w.visible("enable1002"));
    EXPECT_FALSE(w.visible("minimum1004"));
    // An empty grid gets its own message before rows are checked one by one.
    EXPECT_EQ(w.refused("finish"), "You must add at least one line to the list, with its data and its description.");
    w.addState("", "Hidden");  // description filled, data empty
    EXPECT_EQ(w.refused("finish"), "For each line set up, you need to enter data and description.");
    // The incomplete row goes with Delete, two complete ones come.
    auto* grid = w.get<WorkspaceGrid>("grid241");
    // Clicking a cell of row 0 makes it the current row, which Delete removes.
    harness::clickCell(grid, 0, 1);
    w.click("delete6024");
    EXPECT_EQ(grid->rowCount(), 0);
    w.addState("1", "Shown");
    w.addState("0", "Hidden");
    w.finish();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    // The data column is joined with \x01 into the enabling value and the description column into
    // the disabling value, in row order.
    EXPECT_EQ(sheet->definition().enableValue, "1\x01" "0");
    EXPECT_EQ(sheet->definition().disableValue, "Shown\x01Hidden");
}

TEST_F(Wizard, KeyPresetFollowsTheUsersChosenWhenTheLastPageIsFirstReached) {
    WizardDriver w = open();
    w.type("title1000", "T");
    w.next();
    w.choose("users6028", 2);  // All users + Logged users
    w.next();
    // Reaching the last page with users item 2 presets the key to HKEY_USERS.
    EXPECT_EQ(w.get<QLineEdit>("key6066")->text(), "HKEY_USERS");
    w.click("back");
    w.choose("users6028", 0);
    w.next();
    // Going back and choosing item 0 leaves the key as it was first set, while the scope follows
    // the new choice.
    EXPECT_EQ(w.get<QLineEdit>("key6066")->text(), "HKEY_USERS");
    EXPECT_EQ(sheet->definition().scope, AllUsers);
}

TEST_F(Wizard, EditingShowsTheActionsValues) {
    const struct {
        const char* osText;
        const char* shown;
    } systems[] = {{"All versions", "All"}, {"", ""}, {"Windows XP, Windows 2000", " Windows XP, Windows 2000"}};
    for (const auto& s : systems) {
        SCOPED_TRACE(s.osText);
        ActionData action;
        action.title = "Hide the clock";
        action.description = "Clock";
        action.parentId = 20;
        action.image = 43;
        action.osText = s.osText;
        action.scope = AllAndLoggedUsers;
        action.type = ListSelection;
        action.keyPath = "HKEY_USERS\\Software\\Clock";
        action.valueName = "Shown";
        action.valueType = ValueDword;
        action.enableValue = "1\x01" "0";
        action.disableValue = "Shown\x01Hidden";
        // definitionOf turns the stored action into the definition the sheet edits.
        WizardDriver w = open(definitionOf(action));
        EXPECT_EQ(w.get<QLineEdit>("title1000")->text(), "Hide the clock");
        // The theme list selects its entry by the action's image, 43.
        EXPECT_EQ(w.get<QComboBox>("theme241")->currentData().toInt(), 43);
        w.next();
        EXPECT_EQ(w.systems(), s.shown);
        // AllAndLoggedUsers maps to users item 2 and ListSelection to type item 3.
        EXPECT_EQ(w.get<QComboBox>("users6028")->currentIndex(), 2);
        EXPECT_EQ(w.get<QComboBox>("type6029")->currentIndex(), 3);
        w.next();
        EXPECT_EQ(w.get<QLineEdit>("key6066")->text(), "HKEY_USERS\\Software\\Clock");
        EXPECT_EQ(w.get<QComboBox>("valueType6028")->currentText(), "REG_DWORD");
        auto* grid = w.get<WorkspaceGrid>("grid241");
        ASSERT_EQ(grid->rowCount(), 2);
        // Row 1 holds the second halves of both \x01-joined values.
        EXPECT_EQ(grid->text(1, 1), "0");
        EXPECT_EQ(grid->text(1, 2), "Hidden");
        w.finish();
        EXPECT_EQ(sheet->result(), QDialog::Accepted);
        // No system checked gives an empty OS text, saved that way.
        EXPECT_EQ(sheet->definition().osText, std::string(s.shown));
        // The theme id kept on finish is the action's parentId, 20.
        EXPECT_EQ(sheet->definition().themeId, 20);
    }
}

}  // namespace
}  // namespace calimor::test
