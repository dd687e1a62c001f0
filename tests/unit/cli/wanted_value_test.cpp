// The wanted value of an action given as a text.

#include <gtest/gtest.h>

#include "engine/wanted_value.h"

namespace calimor::engine {
namespace {

ActionData action(int type, std::string enableValue, std::string disableValue) {
    ActionData a;
    a.id = 500;
    a.type = type;
    a.enableValue = std::move(enableValue);
    a.disableValue = std::move(disableValue);
    return a;
}

struct Case {
    const char* what;
    ActionData action;
    const char* text;
    bool taken;
    const char* wanted;
};

TEST(WantedValueFromText, TakesWhatTheValueCellOffers) {
    const ActionData onOff = action(EnableDisable, "1", "0");
    const ActionData number = action(ControlledNumber, "5000", "65534");
    const ActionData dword = action(ControlledNumber, "0", "4294967295");
    const ActionData list = action(ListSelection, "0\x01" "1\x01" "2", "Every day\x01 Sunday \x01Monday");
    const ActionData free = action(FreeData, "", "");
    const Case cases[] = {
        {"enable in any case", onOff, "eNaBlE", true, "A:1"},
        {"disable with blanks", onOff, " Disable ", true, "A:0"},
        {"not configured", onOff, "NOT CONFIGURED", true, "Not configured"},
        {"a word that is no state", onOff, "on", false, ""},
        {"the data of a state is no state", onOff, "1", false, ""},
        {"the smallest number", number, "5000", true, "5000"},
        {"the largest number", number, "65534", true, "65534"},
        {"one above", number, "65535", false, ""},
        {"one below", number, "4999", false, ""},
        {"a sign", number, "+6000", false, ""},
        {"a blank inside", number, "60 00", false, ""},
        {"empty", number, "", false, ""},
        {"a double word's largest", dword, "4294967295", true, "4294967295"},
        {"past a double word", dword, "4294967296", false, ""},
        {"a description, case and blanks ignored", list, "  sunday", true, "1"},
        {"a data item", list, "2", true, "2"},
        {"no such item", list, "Tuesday", false, ""},
        {"free data as it stands", free, "  a;b  ", true, "  a;b  "},
    };
    for (const Case& c : cases) {
        std::string wanted, error;
        EXPECT_EQ(wantedValueFromText(c.action, c.text, &wanted, &error), c.taken) << c.what;
        if (c.taken) {
            EXPECT_EQ(wanted, c.wanted) << c.what;
        } else {
            EXPECT_NE(error.find(c.text), std::string::npos) << c.what << ": " << error;
            EXPECT_NE(error.find(valueChoicesText(c.action)), std::string::npos) << c.what << ": " << error;
        }
    }
}

TEST(WantedValueFromText, FirstValueIsTheBrowsersFirstChoice) {
    std::string wanted, error;
    EXPECT_TRUE(firstWantedValue(action(EnableDisable, "1", "0"), &wanted, &error));
    EXPECT_EQ(wanted, "A:1");
    EXPECT_TRUE(firstWantedValue(action(ListSelection, "3\x01" "4", "Three\x01" "Four"), &wanted, &error));
    EXPECT_EQ(wanted, "3");
    EXPECT_FALSE(firstWantedValue(action(ControlledNumber, "1", "9"), &wanted, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(firstWantedValue(action(FreeData, "", ""), &wanted, &error));
}

}  // namespace
}  // namespace calimor::engine
