#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "actions/action_list.h"

namespace calimor {
namespace {

void addAction(CListeOption& list, int id, int theme, int state, const std::string& os) {
    list.addCatalogRecord(id, state, id + 1000, id + 2000, os, AllUsers, theme,
                          findTheme(theme) ? findTheme(theme)->picture : 0, 1, "HKEY_LOCAL_MACHINE\\X",
                          "V", 4, "1", "0");
}

// Ids of every node of the tree, depth-first.
std::vector<int> treeIds(const CListeOption& tree) {
    std::vector<int> ids;
    std::function<void(const ActionRecord*)> walk = [&](const ActionRecord* r) {
        for (; r; r = r->next.get()) {
            ids.push_back(r->id);
            walk(r->firstChild.get());
        }
    };
    walk(tree.first());
    return ids;
}

std::set<int> actionIds(const CListeOption& tree) {
    std::set<int> out;
    for (int id : treeIds(tree))
        if (!isThemeId(id)) out.insert(id);
    return out;
}

TEST(ActionView, ThemeTableInOrderWithPicturesAsState) {
    CListeOption main;
    CListeOption tree;
    main.buildView(tree, 0, ViewAllActions);
    std::vector<int> top;
    for (const ActionRecord& r : tree) top.push_back(r.id);
    EXPECT_EQ(top, (std::vector<int>{1, 2, 3, 5}));
    EXPECT_EQ(treeIds(tree).size(), kThemeTable.size());
    const ActionRecord* tcpip = tree.find(3)->firstChild.get();
    while (tcpip && tcpip->id != 36) tcpip = tcpip->next.get();
    ASSERT_NE(tcpip, nullptr);
    ASSERT_NE(tcpip->firstChild, nullptr);
    EXPECT_EQ(tcpip->firstChild->id, 40);
    EXPECT_EQ(tcpip->firstChild->state, 89);
    EXPECT_EQ(tcpip->firstChild->titleId, 1040);
    EXPECT_EQ(tcpip->firstChild->descriptionId, 2040);
    EXPECT_EQ(tcpip->firstChild->image, -1);
}

TEST(ActionView, OperatingSystemFilter) {
    CListeOption main;
    addAction(main, 100, 30, NotApplied, "All versions");
    addAction(main, 101, 30, NotApplied, "Windows XP, Windows 2000");
    addAction(main, 102, 30, NotApplied, "Windows VISTA");
    addAction(main, 103, 30, NotApplied, "Windows VISTA, Windows XP, Windws 2003");
    struct Case {
        int osIndex;
        std::set<int> shown;
    };
    const Case cases[] = {
        {0, {100, 101, 102, 103}},
        {1, {100}},
        {2, {100, 101}},
        {3, {100, 103}},  // a plain substring test: "Windws 2003" still holds "2003"
        {4, {100, 101, 103}},
        {5, {100, 102, 103}},
        {6, {}},
        {-1, {}},
    };
    for (const Case& c : cases) {
        CListeOption tree;
        main.buildView(tree, c.osIndex, ViewAllActions);
        EXPECT_EQ(actionIds(tree), c.shown) << "os index " << c.osIndex;
    }
}

TEST(ActionView, ViewKinds) {
    CListeOption main;
    addAction(main, 100, 30, NotApplied, "All versions");
    addAction(main, 101, 30, AppliedOk, "All versions");
    addAction(main, 102, 30, AppliedFailed, "All versions");
    addAction(main, 103, 30, FavouriteNotApplied, "All versions");
    addAction(main, 104, 30, FavouriteAppliedOk, "All versions");
    addAction(main, 105, 30, FavouriteAppliedFailed, "All versions");
    ActionData mine;
    mine.id = 8001;
    mine.parentId = 30;
    mine.title = "Mine";
    mine.description = "My own";
    mine.osText = "All versions";
    mine.display = 1;
    main.addPersonal(mine, AppliedOk);
    struct Case {
        int kind;
        std::set<int> shown;
    };
    const Case cases[] = {
        {ViewAllActions, {100, 101, 102, 103, 104, 105, 8001}},
        {ViewFavourites, {103, 104, 105}},
        {ViewApplied, {101, 102, 104, 105, 8001}},
        {ViewNotApplied, {100, 103}},
        {ViewPersonal, {8001}},
        {9, {}},
    };
    for (const Case& c : cases) {
        CListeOption tree;
        main.buildView(tree, 0, c.kind);
        EXPECT_EQ(actionIds(tree), c.shown) << "view " << c.kind;
    }

    // Only the personal view copies the personal texts.
    CListeOption all, personalView;
    main.buildView(all, 0, ViewAllActions);
    main.buildView(personalView, 0, ViewPersonal);
    auto findIn = [](const CListeOption& tree, int theme, int id) -> const ActionRecord* {
        const ActionRecord* usb = tree.find(2)->firstChild.get();
        while (usb && usb->id != theme) usb = usb->next.get();
        for (const ActionRecord* r = usb ? usb->firstChild.get() : nullptr; r; r = r->next.get())
            if (r->id == id) return r;
        return nullptr;
    };
    const ActionRecord* inAll = findIn(all, 30, 8001);
    const ActionRecord* inPersonal = findIn(personalView, 30, 8001);
    ASSERT_TRUE(inAll && inPersonal);
    EXPECT_EQ(inAll->title, "");
    EXPECT_EQ(inAll->osText, "All versions");
    EXPECT_EQ(inPersonal->title, "Mine");
    EXPECT_EQ(inPersonal->description, "My own");
    EXPECT_EQ(inPersonal->personal, 1);
    EXPECT_EQ(inPersonal->display, 1);
    EXPECT_EQ(inPersonal->state, AppliedOk);
}

TEST(ActionView, PruneLeavesOnlyTopLevelThemesWhenNothingMatches) {
    CListeOption main;
    addAction(main, 100, 30, AppliedOk, "All versions");
    addAction(main, 198, 43, AppliedFailed, "All versions");  // three levels deep
    addAction(main, 352, 40, FavouriteAppliedOk, "All versions");
    CListeOption tree;
    main.buildView(tree, 0, ViewNotApplied);
    tree.pruneEmptyThemes();
    EXPECT_EQ(treeIds(tree), (std::vector<int>{1, 2, 3, 5}));
}

TEST(ActionView, PruneKeepsTheBranchesThatLeadToActions) {
    CListeOption main;
    addAction(main, 352, 40, NotApplied, "All versions");  // Network > Network protocols > TCP/IP
    addAction(main, 198, 43, NotApplied, "All versions");  // Components > IE > Restrictions IE
    addAction(main, 100, 30, NotApplied, "All versions");  // Hardware > USB
    CListeOption tree;
    main.buildView(tree, 0, ViewAllActions);
    tree.pruneEmptyThemes();
    EXPECT_EQ(treeIds(tree), (std::vector<int>{1, 2, 30, 100, 3, 36, 40, 352, 5, 45, 43, 198}));
}

TEST(ActionView, ActionUnderUnknownThemeIsNeverShown) {
    CListeOption main;
    ActionData lost;
    lost.id = 8001;
    lost.parentId = 4;  // not in the theme table
    lost.osText = "All versions";
    main.addPersonal(lost, NotApplied);
    for (int kind : {ViewAllActions, ViewPersonal}) {
        CListeOption tree;
        main.buildView(tree, 0, kind);
        tree.pruneEmptyThemes();
        EXPECT_TRUE(actionIds(tree).empty());
    }
}

}  // namespace
}  // namespace calimor
