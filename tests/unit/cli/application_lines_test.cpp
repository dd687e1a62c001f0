// How an action line becomes application lines.

#include <gtest/gtest.h>

#include "actions/application_lines.h"

namespace calimor {
namespace {

ActionLine rowLine(const std::string& computers, const std::string& kinds) {
    ActionLine line;
    line.actionId = 101;
    line.titleId = 1101;
    line.descriptionId = 2101;
    line.computers = computers;
    line.users = kinds;
    line.wantedValue = "A:0";
    return line;
}

TEST(ApplicationLines, MachineWidePartAtOnceLoggedUsersLookedUp) {
    struct Case {
        const char* kinds;
        int machineWide;   // lines made at once
        int lookups;       // computers whose users are to be looked up
    } cases[] = {
        {"203", 2, 0},
        {"164,230,231,232", 0, 2},
        {"203,164,230", 2, 2},
        {"2030,1640", 0, 0},  // a number that only begins like a kind is none
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        LineList lines;
        const auto lookups = appendApplicationLines(lines, rowLine("WS-XP01,,WS-XP02", c.kinds), "01/02/2026 10:00:00");
        EXPECT_EQ(lines.size(), c.machineWide) << c.kinds;
        EXPECT_EQ(int(lookups.size()), c.lookups) << c.kinds;
        for (const auto& line : lines) {
            EXPECT_EQ(line->users, "203");
            EXPECT_EQ(line->machineWide, 1);
            EXPECT_EQ(line->pending, 1);
            EXPECT_EQ(line->wantedValue, "A:0");
            EXPECT_EQ(line->date, "01/02/2026 10:00:00");
            EXPECT_FALSE(line->computers.empty());
        }
    }
}

TEST(ApplicationLines, OneLinePerLoggedUser) {
    LineList lines;
    appendUserLines(lines, rowLine("", ""), "WS-XP01", "NORDVAL\\anna,,WS-XP01\\Administrator", "d");
    ASSERT_EQ(lines.size(), 2);
    std::vector<std::string> users;
    for (const auto& line : lines) {
        users.push_back(line->users);
        EXPECT_EQ(line->computers, "WS-XP01");
        EXPECT_EQ(line->machineWide, 0);
        EXPECT_EQ(line->actionId, 101);
    }
    EXPECT_EQ(users, (std::vector<std::string>{"NORDVAL\\anna", "WS-XP01\\Administrator"}));
}

TEST(ApplicationLines, LineDateHasTheLogsForm) {
    const std::string date = lineDateNow();
    ASSERT_EQ(date.size(), 19u);
    EXPECT_EQ(date[2], '/');
    EXPECT_EQ(date[5], '/');
    EXPECT_EQ(date[10], ' ');
    EXPECT_EQ(date[13], ':');
}

}  // namespace
}  // namespace calimor
