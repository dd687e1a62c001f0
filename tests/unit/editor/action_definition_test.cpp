#include <gtest/gtest.h>

#include "editor/action_definition.h"
#include "workspace/grid_cells.h"

namespace calimor {
namespace {

KeyPageInput filled() {
    KeyPageInput in;
    in.keyPath = "HKEY_LOCAL_MACHINE\\Software\\Test";
    in.valueName = "Value";
    in.enableValue = "1";
    in.disableValue = "0";
    in.minimum = "0";
    in.maximum = "10";
    in.states = {{"a", "First"}, {"b", "Second"}};
    return in;
}

// The checks of the last page come in their order: the first that fails gives its message.
TEST(KeyPageChecks, RefusalsInTheirOrder) {
    const struct {
        const char* name;
        int type;
        void (*change)(KeyPageInput&);
        int message;
    } cases[] = {
        {"no key, no value name", EnableDisable, [](KeyPageInput& in) { in.keyPath.clear(); in.valueName.clear(); }, 293},
        {"no value name", EnableDisable, [](KeyPageInput& in) { in.valueName.clear(); }, 294},
        {"no enabling value", EnableDisable, [](KeyPageInput& in) { in.enableValue.clear(); in.disableValue.clear(); }, 299},
        {"no disabling value", EnableDisable, [](KeyPageInput& in) { in.disableValue.clear(); }, 300},
        {"1 and 1", EnableDisable, [](KeyPageInput& in) { in.enableValue = in.disableValue = "1"; }, 317},
        {"equal once line breaks go", EnableDisable, [](KeyPageInput& in) { in.enableValue = "1\r\n"; in.disableValue = "1"; }, 317},
        {"a and A", EnableDisable, [](KeyPageInput& in) { in.enableValue = "a"; in.disableValue = "A"; }, 0},
        {"no minimum", ControlledNumber, [](KeyPageInput& in) { in.minimum.clear(); in.maximum.clear(); }, 303},
        {"no maximum", ControlledNumber, [](KeyPageInput& in) { in.maximum.clear(); }, 304},
        {"5 and 5", ControlledNumber, [](KeyPageInput& in) { in.minimum = in.maximum = "5"; }, 307},
        {"6 and 5", ControlledNumber, [](KeyPageInput& in) { in.minimum = "6"; in.maximum = "5"; }, 307},
        {"4 and 5", ControlledNumber, [](KeyPageInput& in) { in.minimum = "4"; in.maximum = "5"; }, 0},
        {"free data", FreeData, [](KeyPageInput& in) { in.enableValue.clear(); in.disableValue.clear(); }, 0},
        {"no state", ListSelection, [](KeyPageInput& in) { in.states.clear(); }, kNoStatesMessage},
        {"a state without data", ListSelection, [](KeyPageInput& in) { in.states[1].first.clear(); }, 312},
        {"a state without description", ListSelection, [](KeyPageInput& in) { in.states[0].second.clear(); }, 312},
        {"type 1 ignores the states", EnableDisable, [](KeyPageInput& in) { in.states.clear(); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyPageInput in = filled();
        c.change(in);
        ActionDefinition d;
        d.actionType = c.type;
        EXPECT_EQ(checkKeyPage(in, &d), c.message);
    }
}

TEST(KeyPageChecks, StoresStrippedTextsAndTheValueType) {
    KeyPageInput in = filled();
    in.keyPath = "HKEY_USERS\\Soft\tware\r\n";
    in.valueName = "Na\nme";
    in.valueTypeItem = 1;  // REG_DWORD
    in.states = {{"1\t", "On\r\n"}, {"0", "Off"}};
    ActionDefinition d;
    d.actionType = ListSelection;
    ASSERT_EQ(checkKeyPage(in, &d), 0);
    EXPECT_EQ(d.keyPath, "HKEY_USERS\\Software");
    EXPECT_EQ(d.valueName, "Name");
    EXPECT_EQ(d.valueType, ValueDword);
    EXPECT_EQ(d.enableValue, "1\x01" "0");
    EXPECT_EQ(d.disableValue, "On\x01Off");

    d.actionType = FreeData;
    ASSERT_EQ(checkKeyPage(in, &d), 0);
    EXPECT_EQ(d.enableValue, "");  // a free-data action carries no data
    EXPECT_EQ(d.disableValue, "");
}

TEST(ActionDefinitionCopy, AllBecomesAllVersionsAndThemesComeFromTheirPicture) {
    ActionDefinition d;
    d.title = "t";
    d.osText = "All";
    d.themeImage = 43;
    d.themeId = themeIdOfImage(d.themeImage);
    EXPECT_EQ(d.themeId, 20);  // "Windows Explorer"
    ActionData data;
    copyDefinition(d, &data);
    EXPECT_EQ(data.osText, "All versions");
    EXPECT_EQ(data.parentId, 20);
    EXPECT_EQ(data.image, 43);
    EXPECT_EQ(data.personal, 1);
    d.osText = " Windows XP";
    copyDefinition(d, &data);
    EXPECT_EQ(data.osText, " Windows XP");
    EXPECT_EQ(themeIdOfImage(12345), 1);
    EXPECT_EQ(trimmedSpaces("   "), "");
    EXPECT_EQ(trimmedSpaces("  a b "), "a b");
}

// "All versions" is never checked with another system, and the last check mark stays.
TEST(OperatingSystemCell, ClickRules) {
    using Cell = CMyExtGridCellCheckListComboBox;
    auto make = [](std::initializer_list<bool> checks) {
        Cell cell(Cell::Rules::OperatingSystems);
        int i = 0;
        for (bool on : checks) cell.addItem(QString::number(i++), on);
        return cell;
    };
    auto marks = [](const Cell& cell) {
        QString out;
        for (int i = 0; i < cell.count(); ++i) out += cell.isChecked(i) ? 'x' : '.';
        return out;
    };
    const struct {
        std::initializer_list<bool> start;
        int click;
        bool changed;
        const char* after;
    } cases[] = {
        {{true, false, false}, 1, true, ".x."},   // a system replaces "All versions"
        {{true, false, false}, 0, false, "x.."},  // "All versions" alone stays
        {{false, true, true}, 0, true, "x.."},    // "All versions" clears the systems
        {{false, true, true}, 2, true, ".x."},    // one of several goes
        {{false, true, false}, 1, false, ".x."},  // the last one stays
        {{false, true, false}, 2, true, ".xx"},
        {{false, false, false}, 2, true, "..x"},  // an action read with no system
    };
    for (const auto& c : cases) {
        Cell cell = make(c.start);
        SCOPED_TRACE(marks(cell).toStdString() + " click " + std::to_string(c.click));
        EXPECT_EQ(cell.click(c.click), c.changed);
        EXPECT_EQ(marks(cell), c.after);
    }
}

}  // namespace
}  // namespace calimor
