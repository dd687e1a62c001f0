#include <gtest/gtest.h>

#include "actions/action_line.h"

namespace calimor {
namespace {

ActionLine& add(LineList& list, const std::string& computers = "PC1",
                const std::string& users = "203") {
    return list.append(105, 1105, 2105, computers, users, "", "", "A:1", "13/12/2026 10:00:00", 1,
                       0);
}

TEST(LineList, NumbersAreNeverReusedUntilClear) {
    LineList list;
    EXPECT_EQ(add(list).number, 0);
    EXPECT_EQ(add(list).number, 1);
    EXPECT_EQ(add(list).number, 2);
    list.remove(1);
    EXPECT_EQ(list.find(1), nullptr);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(add(list).number, 3);
    list.remove(42);  // unknown: nothing happens
    EXPECT_EQ(list.size(), 3);

    std::vector<int> order;
    for (const auto& line : list) order.push_back(line->number);
    EXPECT_EQ(order, (std::vector<int>{0, 2, 3}));

    list.clear();
    EXPECT_EQ(list.find(0), nullptr);
    EXPECT_EQ(add(list).number, 0);
}

TEST(LineList, AppendTrimsAndStartsFresh) {
    LineList list;
    ActionLine& line = add(list, " PC1 ", "\tDOMAIN\\bob  ");
    EXPECT_EQ(line.computers, "PC1");
    EXPECT_EQ(line.users, "DOMAIN\\bob");
    EXPECT_EQ(line.progress, -1);
    EXPECT_EQ(line.running, 0);
    EXPECT_EQ(line.machineWide, 0);
    EXPECT_EQ(line.restore, 0);
    EXPECT_EQ(line.pending, 1);
    EXPECT_TRUE(line.stepText.empty());
    EXPECT_EQ(list.find(0), &line);
}

TEST(LineList, CopyTakesTheNextNumberOfItsList) {
    LineList from, to;
    add(to);
    ActionLine& original = add(from, "PC9", "164");
    original.result = "done";
    original.running = 1;
    original.progress = 80;
    original.stepText = "step";
    ActionLine& copy = to.copy(original);
    EXPECT_EQ(copy.number, 1);
    EXPECT_EQ(copy.actionId, 105);
    EXPECT_EQ(copy.titleId, 1105);
    EXPECT_EQ(copy.descriptionId, 2105);
    EXPECT_EQ(copy.computers, "PC9");
    EXPECT_EQ(copy.users, "164");
    EXPECT_EQ(copy.result, "done");
    EXPECT_EQ(copy.wantedValue, "A:1");
    EXPECT_EQ(copy.date, "13/12/2026 10:00:00");
    EXPECT_EQ(copy.pending, 1);
    EXPECT_EQ(copy.running, 0);
    EXPECT_EQ(copy.progress, -1);
    EXPECT_TRUE(copy.stepText.empty());
}

TEST(LineList, RemovedLineStaysValidWhileAJobHoldsIt) {
    LineList list;
    add(list);
    LineList::Line held = list.findShared(0);
    list.remove(0);
    held->result = "written after removal";
    EXPECT_EQ(held->actionId, 105);
    EXPECT_EQ(list.find(0), nullptr);
}

}  // namespace
}  // namespace calimor
