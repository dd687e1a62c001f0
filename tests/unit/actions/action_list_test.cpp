#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "actions/action_list.h"

namespace calimor {
namespace {

ActionData personal(int id, const std::string& title = "t") {
    ActionData d;
    d.id = id;
    d.title = title;
    d.parentId = 7;
    d.osText = "All versions";
    d.scope = AllUsers;
    d.type = EnableDisable;
    d.display = 1;
    return d;
}

void addBuiltIn(CListeOption& list, int id, int state = NotApplied, int theme = 7,
                const std::string& os = "All versions") {
    list.addCatalogRecord(id, state, id + 1000, id + 2000, os, AllUsers, theme, 30, 1,
                          "HKEY_LOCAL_MACHINE\\Software", "V", 4, "1", "0");
}

TEST(ActionList, SetResultKeepsFavouriteMarking) {
    struct Case {
        int before;
        bool ok;
        int after;
    };
    const Case cases[] = {
        {NotApplied, true, AppliedOk},           {NotApplied, false, AppliedFailed},
        {AppliedOk, false, AppliedFailed},       {AppliedFailed, true, AppliedOk},
        {FavouriteNotApplied, true, FavouriteAppliedOk},
        {FavouriteAppliedOk, false, FavouriteAppliedFailed},
        {FavouriteAppliedFailed, true, FavouriteAppliedOk},
    };
    for (const Case& c : cases) {
        CListeOption list;
        addBuiltIn(list, 105, c.before);
        list.setResult(105, c.ok);
        EXPECT_EQ(list.find(105)->state, c.after) << c.before << (c.ok ? " ok" : " failed");
    }
}

TEST(ActionList, SetResultTouchesOnlyTheFirstRecordButSetStateAll) {
    CListeOption list;
    list.addStateEntry(5, NotApplied, 0, 0, 0);
    list.addStateEntry(5, NotApplied, 0, 0, 0);
    list.setResult(5, true);
    EXPECT_EQ(list.first()->state, AppliedOk);
    EXPECT_EQ(list.first()->next->state, NotApplied);
    list.setState(5, FavouriteNotApplied);
    EXPECT_EQ(list.first()->state, FavouriteNotApplied);
    EXPECT_EQ(list.first()->next->state, FavouriteNotApplied);
    list.setResult(999, true);  // unknown id: nothing happens
    EXPECT_EQ(list.count(), 2);
}

TEST(ActionList, PersonalIdentifiers) {
    CListeOption list;
    addBuiltIn(list, 100);
    addBuiltIn(list, 401);
    EXPECT_EQ(list.maxPersonalId(), 0);
    EXPECT_EQ(list.nextPersonalId(), kFirstPersonalId);
    EXPECT_FALSE(list.hasPersonal(100));

    list.addPersonal(personal(8003), NotApplied);
    list.addPersonal(personal(8001), NotApplied);
    EXPECT_EQ(list.maxPersonalId(), 8003);
    EXPECT_EQ(list.nextPersonalId(), 8004);
    EXPECT_TRUE(list.hasPersonal(8001));
    EXPECT_EQ(list.find(8001)->personal, 1);
    EXPECT_EQ(list.find(100)->personal, 0);
    EXPECT_EQ(list.find(100)->display, 1);
    EXPECT_EQ(list.find(7777), nullptr);
}

TEST(ActionList, RemovePersonalInAnyPosition) {
    // first personal with another id, then built-in, then the target, then the last record
    CListeOption list;
    list.addPersonal(personal(8001), NotApplied);
    addBuiltIn(list, 100);
    list.addPersonal(personal(8002), NotApplied);
    list.addPersonal(personal(8003), NotApplied);

    EXPECT_FALSE(list.removePersonal(100));  // built-in records are never removed
    EXPECT_FALSE(list.removePersonal(9000));
    EXPECT_TRUE(list.removePersonal(8002));
    EXPECT_TRUE(list.removePersonal(8003));  // the last record: appending must still work
    list.addPersonal(personal(8004), NotApplied);
    EXPECT_TRUE(list.removePersonal(8001));  // the first record

    std::vector<int> ids;
    for (const ActionRecord& r : list) ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<int>{100, 8004}));
}

TEST(ActionList, RemovedRecordStaysValidWhileHeld) {
    CListeOption list;
    list.addPersonal(personal(8001, "kept"), NotApplied);
    std::shared_ptr<ActionRecord> held = list.findShared(8001);
    ASSERT_TRUE(list.removePersonal(8001));
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(held->title, "kept");
}

TEST(ActionList, ReplacePersonalKeepsIdStateAndPlaceAndTheOldRecordForItsHolders) {
    CListeOption list;
    list.addPersonal(personal(8001, "first"), NotApplied);
    list.addPersonal(personal(8002, "second"), FavouriteAppliedOk);
    const std::shared_ptr<ActionRecord> held = list.findShared(8002);

    ActionData changed = personal(9999, "changed");
    changed.keyPath = "HKEY_LOCAL_MACHINE\\New";
    EXPECT_TRUE(list.replacePersonal(8002, changed));
    EXPECT_FALSE(list.replacePersonal(8003, changed));
    addBuiltIn(list, 105);  // appended after the replaced last record

    const ActionRecord* now = list.find(8002);
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, held.get());
    EXPECT_EQ(now->title, "changed");
    EXPECT_EQ(now->state, FavouriteAppliedOk);
    EXPECT_EQ(now->personal, 1);
    EXPECT_EQ(held->title, "second");  // a job holding it keeps what it started with
    EXPECT_EQ(held->keyPath, "");
    std::vector<int> order;
    for (const ActionRecord& r : list) order.push_back(r.id);
    EXPECT_EQ(order, (std::vector<int>{8001, 8002, 105}));
    // A result recorded after the change lands on the record in the list.
    list.setResult(8002, false);
    EXPECT_EQ(list.find(8002)->state, FavouriteAppliedFailed);
}

// Engine threads look actions up and record results while the user interface adds, changes
// and removes personal actions (run under the thread sanitizer to see the lock at work).
TEST(ActionList, WorkersFindActionsWhileTheListChanges) {
    CListeOption list;
    for (int id = 8001; id <= 8020; ++id) list.addPersonal(personal(id), NotApplied);
    std::atomic<bool> done{false};
    std::atomic<long> seen{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w) {
        workers.emplace_back([&, w] {
            while (!done) {
                for (int id = 8001; id <= 8040; ++id) {
                    if (auto r = list.findShared(id)) {
                        seen += static_cast<long>(r->title.size());
                        list.setResult(id, (id + w) % 2 == 0);
                    }
                }
            }
        });
    }
    while (seen.load() == 0) std::this_thread::yield();  // the workers are walking
    for (int round = 0; round < 2000; ++round) {
        const int id = 8001 + round % 20;
        list.replacePersonal(id, personal(id, "round " + std::to_string(round)));
        list.addPersonal(personal(8021 + round % 20), NotApplied);
        list.removePersonal(8021 + round % 20);
    }
    done = true;
    for (std::thread& t : workers) t.join();
    EXPECT_EQ(list.count(), 20);
    EXPECT_EQ(list.find(8001 + 1999 % 20)->title, "round 1999");
}

TEST(ActionList, TreeNodesLinkUnderTheirParentDepthFirst) {
    CListeOption tree;
    EXPECT_NE(tree.addTreeNode(50, 99, 0, 0, 0, -1), nullptr);  // empty list: first, whatever parent
    tree.addTreeNode(1, 0, 0, 0, 0, -1);
    tree.addTreeNode(7, 1, 0, 0, 0, -1);
    tree.addTreeNode(8, 1, 0, 0, 0, -1);
    tree.addTreeNode(48, 8, 0, 0, 0, -1);
    EXPECT_EQ(tree.addTreeNode(120, 77, 0, 0, 0, 30), nullptr);  // unknown parent: dropped
    tree.addTreeNode(130, 48, 0, 0, 0, 31);

    EXPECT_EQ(tree.count(), 2);  // 50 and 1 at the top
    const ActionRecord* windows = tree.find(1);
    ASSERT_NE(windows, nullptr);
    ASSERT_NE(windows->firstChild, nullptr);
    EXPECT_EQ(windows->firstChild->id, 7);
    EXPECT_EQ(windows->firstChild->next->id, 8);
    EXPECT_EQ(windows->firstChild->next->firstChild->id, 48);
    EXPECT_EQ(windows->firstChild->next->firstChild->firstChild->id, 130);
}

TEST(ActionList, ClearFreesLongChains) {
    CListeOption list;
    for (int i = 0; i < 200000; ++i) list.addStateEntry(i, 64, 0, 0, 0);
    EXPECT_EQ(list.count(), 200000);
    list.clear();
    EXPECT_TRUE(list.empty());
    addBuiltIn(list, 100);
    EXPECT_EQ(list.count(), 1);
}

}  // namespace
}  // namespace calimor
