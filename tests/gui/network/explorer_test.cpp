// The domains explorer and the network connection report, driven through the tree as a user
// opens, selects and right-clicks its items, on the test lab of network_fixture.h with a small
// action list.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "actions/action_list.h"
#include "engine/job_queue.h"
#include "gui_harness.h"
#include "network/dialog_explorer.h"
#include "network/dialog_report.h"
#include "network/explorer_kinds.h"
#include "network/explorer_tree.h"
#include "explorer_driver.h"
#include "forwarding_registry.h"
#include "network_fixture.h"
#include "platform/win32_types.h"
#include "workspace/action_row_sink.h"
#include "workspace/messages.h"
#include "workspace/workspace_context.h"

namespace calimor::test {
namespace {

using namespace explorer;

// Actions: 100 for XP only, 101 for all versions (a favourite applied), 102 for Vista only
// (applied), 8001 a personal favourite for XP.
constexpr int kXpOnly = 100, kAllVersions = 101, kVistaOnly = 102, kPersonal = 8001;

// Records the ids of the action rows the explorer sends, in order; clearRows empties the list, so
// after a selection it holds only that selection's rows; refreshes counts refresh calls.
class Rows : public ActionRowSink {
public:
    void clearRows() override { rows.clear(); }
    void addActionRow(const ActionRecord& node) override { rows.push_back(node.id); }
    void refresh() override { ++refreshes; }
    std::vector<int> rows;
    int refreshes = 0;
};

class ExplorerTest : public ::testing::Test, protected ExplorerDriver {
protected:
    ExplorerTest()
        : jobs([](const engine::JobPtr& job) {
              if (job->work) job->work(*job);
          }) {
        // Three catalog actions in the states listed above; 100 and 102 sit under theme 7, while
        // 101 is under another parent.
        actions.addCatalogRecord(kXpOnly, NotApplied, 500, 501, "Windows XP", 1, 7, 0, 1, "HKEY_LOCAL_MACHINE\\A",
                                 "V", 4, "1", "0");
        actions.addCatalogRecord(kAllVersions, FavouriteAppliedOk, 502, 503, "All versions", 1, 26, 0, 1,
                                 "HKEY_LOCAL_MACHINE\\B", "V", 4, "1", "0");
        actions.addCatalogRecord(kVistaOnly, AppliedOk, 504, 505, "Windows VISTA", 1, 7, 0, 1,
                                 "HKEY_LOCAL_MACHINE\\C", "V", 4, "1", "0");
        // A personal action for XP, favourite and not applied, under theme 7 like action 100.
        ActionData personal;
        personal.id = kPersonal;
        personal.parentId = 7;
        personal.title = "My own action";
        personal.description = "Mine";
        personal.display = 1;
        personal.osText = "Windows XP";
        actions.addPersonal(personal, FavouriteNotApplied);
        context.actions = &actions;
        // Catalog strings come back as "Text N", which is why the tree shows "Text 500" and "Text
        // 502".
        context.catalogString = [](int number) { return "Text " + std::to_string(number); };
        context.configFolder = lab.configFolder;
        context.localComputerName = "CONSOLE";
        context.platform = lab.platform.get();
        context.jobs = &jobs;
        // The report is a raw pointer owned by the fixture and deleted last, after the explorer
        // that was given it.
        report = new CDialogReport;
        makeExplorer();
        std::string error;
        // XP1 gets three keys under HKEY_LOCAL_MACHINE, so its registry has sub-keys to list.
        for (const char* key : {"SYSTEM", "SOFTWARE\\Microsoft", "HARDWARE"})
            EXPECT_TRUE(lab.lab->ensureKey("XP1", std::string("HKEY_LOCAL_MACHINE\\") + key, &error)) << error;
    }
    // The explorer on the context as it is now.
    void makeExplorer() {
        // Replaces any earlier explorer and points the driver's tree at the new one; it must run
        // again after the context changes, as the bound test does.
        explorer = std::make_unique<CDialogExplorer>(context);
        explorer->setReport(report);
        explorer->setRowSink(&rows);
        explorer->resize(400, 700);
        explorer->show();
        tree = explorer->tree();
    }
    ~ExplorerTest() override {
        // The explorer goes before the jobs are shut down and before the report it was handed is
        // deleted.
        explorer.reset();
        jobs.shutdown();
        delete report;
    }

    // Builds the tree for a display index and waits until the favourites under Shortcuts have
    // loaded.
    void start(int display = 0) {
        explorer->initialise(display);
        ASSERT_TRUE(harness::waitFor([&] { return loaded(item({"Shortcuts", "My favorite actions"})); }));
    }

    static QStringList children(const QTreeWidgetItem* node) { return childTexts(node); }
    static QList<int> kinds(const QTreeWidgetItem* node) { return childKinds(node); }
    // The items below `node`, depth first.
    static QList<QTreeWidgetItem*> below(QTreeWidgetItem* node) {
        QList<QTreeWidgetItem*> out;
        for (int i = 0; node && i < node->childCount(); ++i) out << node->child(i) << below(node->child(i));
        return out;
    }
    // Keeps only the items whose kind counts as an action, skipping themes and other nodes.
    static QStringList actionTexts(QTreeWidgetItem* node) {
        QStringList out;
        for (QTreeWidgetItem* i : below(node))
            if (isAction(CExplorerTree::kindOf(i))) out << i->text(0);
        return out;
    }
    QStringList reportTitles() const {
        QStringList out;
        for (int i = 0; i < report->tree()->topLevelItemCount(); ++i) out << report->tree()->topLevelItem(i)->text(0);
        return out;
    }

    // A right click on the item; the menu's items go to *seen and `command` is chosen (0:
    // none). False when no menu opened.
    bool rightClick(QTreeWidgetItem* node, int command, QStringList* seen = nullptr) {
        bool opened = false;
        harness::onNextPopup(
            [&](QMenu* menu) {
                opened = true;
                if (seen) *seen = harness::menuItemTexts(menu);
                // Every enabled menu action whose data equals `command` is triggered after the
                // menu is hidden.
                for (QAction* a : menu->actions())
                    if (a->data().toInt() == command && a->isEnabled()) {
                        menu->hide();
                        a->trigger();
                    }
            },
            30);
        const QPoint pos = centre(node);
        // A QTest right click does not deliver a context-menu event, so one is sent by hand to the
        // viewport at the same point.
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, pos);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, tree->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(tree->viewport(), &event);
        QTest::qWait(50);
        // The watcher is cancelled after 50 ms, so a menu that never opened cannot catch a later
        // popup.
        harness::cancelWatchers();
        return opened;
    }
    void setField(const char* computer, const char* field, const char* value) {
        std::string error;
        ASSERT_TRUE(lab.lab->setComputerField(computer, field, value, &error)) << error;
    }

    NetworkFixture lab;
    CListeOption actions;
    engine::JobQueue jobs;
    WorkspaceContext context;
    Rows rows;
    CDialogReport* report = nullptr;
    std::unique_ptr<CDialogExplorer> explorer;
};

// "Workstation*" matches the workstation group by its start, because once opened its text carries
// a count such as "Workstation (4)".
const QStringList kXp1 = {"Microsoft Windows Network", "TESTDOM", "Workstation*", "XP1"};

TEST_F(ExplorerTest, StartShowsThreeItemsAndTheFavourites) {
    start();
    EXPECT_EQ(children(tree->invisibleRootItem()),
              (QStringList{"Microsoft Windows Network", "Local computer", "Shortcuts"}));
    EXPECT_EQ(kinds(tree->invisibleRootItem()), (QList<int>{0, 70, 69}));
    // "Text 502" is action 101, the favourite catalog action, and "My own action" is the personal
    // one; the Vista action is applied but not a favourite.
    EXPECT_EQ(children(item({"Shortcuts", "My favorite actions"})), (QStringList{"Text 502", "My own action"}));
    EXPECT_EQ(kinds(item({"Shortcuts", "My favorite actions"})), (QList<int>{67, 66}));
    EXPECT_EQ(explorer->displayBox()->count(), 5);
    EXPECT_EQ(explorer->displayBox()->itemText(2), "Actions applied ");
}

TEST_F(ExplorerTest, DomainsServersAndWorkstationsWithTheReport) {
    start();
    QTreeWidgetItem* network = openPath({"Microsoft Windows Network"});
    EXPECT_EQ(children(network), (QStringList{"ALPHA", "TESTDOM"}));
    EXPECT_EQ(children(item({"Microsoft Windows Network", "ALPHA"})), (QStringList{"Servers", "Workstation"}));
    EXPECT_EQ(children(item({"Microsoft Windows Network", "TESTDOM"})), (QStringList{"DC1", "Servers", "Workstation"}));

    QTreeWidgetItem* servers = openPath({"Microsoft Windows Network", "TESTDOM", "Servers*"});
    ASSERT_TRUE(servers);
    // Group texts gain counts once they are opened; the workstation group says 4 while it lists
    // six children, and the last two have a different kind from the first four.
    EXPECT_EQ(servers->text(0), "Servers (2)");
    EXPECT_EQ(children(servers), (QStringList{"DC1", "SRV2K"}));
    QTreeWidgetItem* workstations = openPath({"Microsoft Windows Network", "TESTDOM", "Workstation*"});
    ASSERT_TRUE(workstations);
    EXPECT_EQ(workstations->text(0), "Workstation (4)");
    EXPECT_EQ(children(workstations), (QStringList{"CONSOLE", "NT4WS", "VISTA1", "XP1", "HIDDEN", "LAPTOP1"}));
    EXPECT_EQ(kinds(workstations), (QList<int>{10, 10, 10, 10, 11, 11}));

    // The report holds one entry per enumeration or search, in the order they ran.
    EXPECT_EQ(reportTitles(), (QStringList{"Enumeration of Microsoft Windows Network Domains",
                                           "Search the primary domain controller ALPHA",
                                           "Search the primary domain controller TESTDOM",
                                           "Enumeration of servers TESTDOM", "Enumeration of worksatations TESTDOM"}));
    // Each entry has a date line and a return-message line, and it is expanded.
    QTreeWidgetItem* entry = report->tree()->topLevelItem(0);
    ASSERT_EQ(entry->childCount(), 2);
    EXPECT_TRUE(entry->child(0)->text(0).startsWith("Date: "));
    EXPECT_EQ(entry->child(1)->text(0), "Return message: The operation completed successfully.");
    EXPECT_TRUE(entry->isExpanded());
}

TEST_F(ExplorerTest, XpComputerShowsItsFourNodesAndItsThemes) {
    start();
    QTreeWidgetItem* xp1 = openPath(kXp1);
    ASSERT_TRUE(xp1);
    EXPECT_EQ(children(xp1), (QStringList{"Actions", "Registry", "Logged users", "System information"}));
    EXPECT_EQ(kinds(xp1), (QList<int>{87, 111, 100, 103}));
    // Themes holding XP or all-versions actions, down to the actions themselves.
    QTreeWidgetItem* actionsNode = item(kXp1 + QStringList{"Actions"});
    QStringList found = actionTexts(actionsNode);
    found.sort();
    // The Actions node offers the XP action 100, the all-versions action 101 and the personal
    // action, but not the Vista-only 102; the list is sorted because the tree's order is not
    // checked.
    EXPECT_EQ(found, (QStringList{"My own action", "Text 500", "Text 502"}));
    EXPECT_EQ(children(item(kXp1 + QStringList{"System information"})),
              (QStringList{"Version", "Hardware", "Video", "Device list", "Hotfixes", "Environment"}));

    QTreeWidgetItem* registry = openPath(kXp1 + QStringList{"Registry"});
    EXPECT_EQ(children(registry), (QStringList{"HKEY_LOCAL_MACHINE", "HKEY_USERS"}));
    // The local computer's registry lists five hives, while the remote XP1 lists two.
    QTreeWidgetItem* local = openPath({"Local computer", "CONSOLE", "Registry"});
    ASSERT_TRUE(local);
    EXPECT_EQ(children(local), (QStringList{"HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_USER",
                                            "HKEY_LOCAL_MACHINE", "HKEY_USERS"}));
}

TEST_F(ExplorerTest, UnreachableAndUnmanagedComputersKeepNoNodesAndNoMenu) {
    // XP1 unreachable: opening it leaves no children, gives it the UnreachableWorkstation kind,
    // and its right click opens no menu.
    setField("XP1", "reachable", "no");
    start();
    QTreeWidgetItem* xp1 = openPath(kXp1);
    ASSERT_TRUE(harness::waitFor([&] { return xp1->childCount() == 0; }));
    EXPECT_EQ(CExplorerTree::kindOf(xp1), UnreachableWorkstation);
    EXPECT_FALSE(rightClick(xp1, 0));

    QTreeWidgetItem* nt4 = item({"Microsoft Windows Network", "TESTDOM", "Workstation*", "NT4WS"});
    open(nt4);
    ASSERT_TRUE(harness::waitFor([&] { return nt4->childCount() == 0; }));
    EXPECT_EQ(CExplorerTree::kindOf(nt4), UnmanagedWorkstation);
    // Connecting to NT4WS adds two report entries; the last one says why its nodes are left out.
    EXPECT_EQ(reportTitles().mid(reportTitles().size() - 2), (QStringList{"Connect to NT4WS", "Connect to NT4WS"}));
    QTreeWidgetItem* last = report->tree()->topLevelItem(report->tree()->topLevelItemCount() - 1);
    EXPECT_EQ(last->child(1)->text(0), "The operating system of NT4WS is not managed by Calimor.");
}

TEST_F(ExplorerTest, SlowComputerLeavesTheWindowAnswering) {
    // XP1 answers after 1500 ms. Its group is opened first and XP1 is looked up again afterwards,
    // because the first lookup returned only the group.
    setField("XP1", "latency", "1500");
    start();
    QTreeWidgetItem* xp1 = openPath(kXp1.mid(0, 3));
    xp1 = item(kXp1);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // A 10 ms timer counts loop turns; more than five ticks in 300 ms shows the connection did not
    // block the GUI thread.
    timer.start(10);
    open(xp1);
    EXPECT_EQ(children(xp1), (QStringList{"Loading ..."})) << "the connection runs on a worker";
    QTest::qWait(300);
    EXPECT_GT(ticks, 5) << "the event loop ran while the computer had not answered";
    // A refresh of a node that is still loading does nothing.
    rightClick(xp1, 5037);
    EXPECT_EQ(children(xp1), (QStringList{"Loading ..."}));
    // Waits up to 10 s, longer than the 1500 ms latency.
    ASSERT_TRUE(harness::waitFor([&] { return loaded(xp1); }, 10000));
    EXPECT_EQ(children(xp1).size(), 4);
}

TEST_F(ExplorerTest, RefreshConnectsAgainAndRebuildsTheNodes) {
    start();
    QTreeWidgetItem* xp1 = openPath(kXp1);
    openPath(kXp1 + QStringList{"Registry"});
    const int entries = report->tree()->topLevelItemCount();
    QStringList seen;
    ASSERT_TRUE(rightClick(xp1, 5037, &seen));
    EXPECT_EQ(seen, (QStringList{"&Refresh", "Re&gistry", "&Shutdown"}));
    ASSERT_TRUE(harness::waitFor([&] { return loaded(xp1); }));
    EXPECT_EQ(children(xp1), (QStringList{"Actions", "Registry", "Logged users", "System information"}));
    // After the refresh the Registry node is back to a placeholder, so the keys opened under it
    // earlier are gone.
    EXPECT_EQ(CExplorerTree::firstChildKind(item(kXp1 + QStringList{"Registry"})), Placeholder);
    // A refresh reconnects, which adds exactly one "Connect to XP1" entry.
    EXPECT_EQ(report->tree()->topLevelItemCount(), entries + 1);
    EXPECT_EQ(reportTitles().last(), "Connect to XP1");
}

TEST_F(ExplorerTest, CommandsOfComputersAndKeys) {
    start();
    QTreeWidgetItem* xp1 = openPath(kXp1);
    QStringList seen;
    // Without their windows the registry editor and the shutdown are offered disabled.
    harness::onNextPopup([&](QMenu* menu) {
        for (QAction* a : menu->actions()) seen << QString("%1:%2").arg(a->data().toInt()).arg(a->isEnabled());
    }, 30);
    rightClick(xp1, 0);
    EXPECT_EQ(seen, (QStringList{"5037:1", "5097:0", "5103:0"}));

    QStringList launched;
    explorer->setRegistryEditorLauncher(
        [&](const QString& computer, const QString& path, QWidget*) { launched << computer + "|" + path; });
    explorer->setShutdownRunner([&](const QString& computer, QWidget*) { launched << "stop " + computer; });
    rightClick(xp1, 5097);
    rightClick(xp1, 5103);
    QTreeWidgetItem* software = openPath(kXp1 + QStringList{"Registry", "HKEY_LOCAL_MACHINE"});
    ASSERT_TRUE(software);
    ASSERT_TRUE(item(kXp1 + QStringList{"Registry", "HKEY_LOCAL_MACHINE", "SOFTWARE"}));
    ASSERT_TRUE(rightClick(item(kXp1 + QStringList{"Registry", "HKEY_LOCAL_MACHINE", "SOFTWARE"}), 5097, &seen));
    EXPECT_EQ(seen, (QStringList{"&Refresh", "&Managed"}));
    rightClick(item(kXp1 + QStringList{"Registry"}), 5097);
    // On the computer and on the Registry node the editor opens with an empty path; on a key it
    // opens with that key's full path.
    EXPECT_EQ(launched, (QStringList{"XP1|", "stop XP1", "XP1|HKEY_LOCAL_MACHINE\\SOFTWARE", "XP1|"}));
}

TEST_F(ExplorerTest, SubKeysSortedAndARegistryThatDoesNotAnswer) {
    start();
    QTreeWidgetItem* hklm = openPath(kXp1 + QStringList{"Registry", "HKEY_LOCAL_MACHINE"});
    const QStringList keys = children(hklm);
    EXPECT_TRUE(keys.contains("SOFTWARE")) << keys.join(',').toStdString();
    QStringList sorted = keys;
    sorted.sort();
    EXPECT_EQ(keys, sorted);
    // Every child of HKEY_LOCAL_MACHINE has the RegistryKey kind, and they come out sorted by
    // name.
    for (int kind : kinds(hklm)) EXPECT_EQ(kind, RegistryKey);

    // VISTA1 with its remote registry off: opening a hive leaves no children and shows a message,
    // answered by the queued Ok.
    setField("VISTA1", "remote_registry", "no");
    Messages::setNextAnswer(QMessageBox::Ok);
    QTreeWidgetItem* vista = openPath({"Microsoft Windows Network", "TESTDOM", "Workstation*", "VISTA1", "Registry"});
    QTreeWidgetItem* key = item({"Microsoft Windows Network", "TESTDOM", "Workstation*", "VISTA1", "Registry",
                                 "HKEY_LOCAL_MACHINE"});
    ASSERT_TRUE(vista && key);
    open(key);
    ASSERT_TRUE(harness::waitFor([&] { return key->childCount() == 0; }));
    ASSERT_FALSE(Messages::asked().isEmpty());
    EXPECT_EQ(Messages::asked().last().text, "Unable to connect to computer: VISTA1");
}

// A computer that lists a key's sub-keys only up to a bound of its own: the keys read are
// shown and one message says the list is not whole.
TEST_F(ExplorerTest, AKeyListedOnlyUpToTheComputersBoundShowsWhatWasReadAndSaysSo) {
    std::string error;
    for (const char* key : {"k1", "k2", "k3", "k4", "k5"})
        ASSERT_TRUE(lab.lab->ensureKey("XP1", std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\Many\\") + key, &error))
            << error;
    // Wraps the platform's registry so that at most four sub-keys are listed, gives the explorer a
    // platform that uses the wrapper, and rebuilds the explorer on it.
    calimor::testing::CuttingRegistry server(lab.platform->registry(), 4);
    const auto cutting = calimor::testing::withRegistry(*lab.platform, server);
    context.platform = cutting.get();
    makeExplorer();
    start();
    // Three Ok answers are queued so that no unexpected message blocks the test.
    for (int i = 0; i < 3; ++i) Messages::setNextAnswer(QMessageBox::Ok);
    openPath(kXp1 + QStringList{"Registry", "HKEY_LOCAL_MACHINE", "SOFTWARE"});
    // SOFTWARE holds only Microsoft and Many, fewer than four, so it is listed whole and shows no
    // message.
    EXPECT_TRUE(Messages::asked().isEmpty());  // fewer keys than the bound: whole
    QTreeWidgetItem* many = openPath(kXp1 + QStringList{"Registry", "HKEY_LOCAL_MACHINE", "SOFTWARE", "Many"});
    ASSERT_TRUE(many);
    ASSERT_TRUE(harness::waitFor([&] { return !Messages::asked().isEmpty(); }));
    EXPECT_EQ(children(many), (QStringList{"k1", "k2", "k3", "k4"}));
    EXPECT_EQ(Messages::asked().size(), 1);
    EXPECT_EQ(Messages::asked()[0].text,
              "The key HKEY_LOCAL_MACHINE\\SOFTWARE\\Many holds more sub-keys than can be listed at once: only the "
              "first 4 are shown.");
    EXPECT_EQ(Messages::asked()[0].icon, QMessageBox::Information);
    // `server` and `cutting` are locals that go before the fixture's destructor, so the explorer
    // that reads them must go first.
    explorer.reset();  // before the platform it reads
}

TEST_F(ExplorerTest, LoggedUsersAndSystemInformationOnAWorker) {
    std::string error;
    platform::lab::AccountRecord user;
    user.domain = "TESTDOM";
    user.name = "alice";
    ASSERT_TRUE(lab.lab->addAccount(user, &error)) << error;
    // The logon server is given as "\\\\DC1", but its child line shows plain DC1.
    ASSERT_TRUE(lab.lab->logon("XP1", "TESTDOM\\alice", "\\\\DC1", &error)) << error;
    // The length of 21 keeps the terminating NUL of the 20-character name in the REG_SZ data.
    ASSERT_TRUE(lab.lab->setValue("XP1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                                  "ProductName", platform::reg::Sz, std::string("Microsoft Windows XP", 21), &error));
    start();
    QTreeWidgetItem* users = openPath(kXp1 + QStringList{"Logged users"});
    EXPECT_EQ(children(users), (QStringList{"alice"}));
    EXPECT_EQ(children(users->child(0)), (QStringList{"Logon_domain: TESTDOM", "Logon_server: DC1"}));
    QTreeWidgetItem* version = openPath(kXp1 + QStringList{"System information", "Version"});
    EXPECT_TRUE(children(version).join('|').contains("Microsoft Windows XP")) << children(version).join('|').toStdString();
    // No worker call is left pending once both nodes have loaded.
    EXPECT_EQ(explorer->pendingCalls(), 0);
}

TEST_F(ExplorerTest, SelectionFillsTheBrowser) {
    start();
    select(item({"Shortcuts", "My favorite actions"}));
    // Selecting the favourites sends their two actions, 101 then 8001.
    EXPECT_EQ(rows.rows, (std::vector<int>{kAllVersions, kPersonal}));
    openPath(kXp1);
    QTreeWidgetItem* action = nullptr;
    QTreeWidgetItem* theme = nullptr;
    for (QTreeWidgetItem* i : below(item(kXp1 + QStringList{"Actions"}))) {
        if (CExplorerTree::actionIdOf(i) == kXpOnly) action = i;
        if (CExplorerTree::actionIdOf(i) == 7) theme = i;
    }
    ASSERT_TRUE(action && theme);
    // The theme's parent is expanded so the theme is visible for the click.
    tree->expandItem(theme->parent());
    select(action);
    EXPECT_EQ(rows.rows, (std::vector<int>{kXpOnly}));
    select(theme);
    // Theme 7 sends its XP actions, 100 and the personal 8001; 102 sits under it too but is for
    // Vista.
    EXPECT_EQ(rows.rows, (std::vector<int>{kXpOnly, kPersonal}));
}

TEST_F(ExplorerTest, DisplayChoiceRebuildsTheTree) {
    start();
    openPath(kXp1);
    QComboBox* display = explorer->displayBox();
    display->setFocus();
    // Two Down keys move the display to index 2, which rebuilds the tree: the network node is back
    // to a placeholder and XP1 has to be opened again.
    QTest::keyClick(display, Qt::Key_Down);  // "Favorite actions"
    QTest::keyClick(display, Qt::Key_Down);  // "Actions applied "
    EXPECT_EQ(explorer->displayIndex(), 2);
    EXPECT_EQ(CExplorerTree::firstChildKind(item({"Microsoft Windows Network"})), Placeholder);
    QTreeWidgetItem* xp1 = openPath(kXp1);
    ASSERT_TRUE(xp1);
    // 102 is also applied but is for Vista only, so XP1 shows only 101.
    EXPECT_EQ(actionTexts(item(kXp1 + QStringList{"Actions"})), (QStringList{"Text 502"})) << "only the applied action for XP";
}

TEST_F(ExplorerTest, UncheckedFavouriteLeavesTheFavouritesAndChangesPictures) {
    start();
    openPath(kXp1);
    // What the browser does when its Favorite mark is cleared: 67 becomes 64.
    actions.setState(kAllVersions, AppliedOk);
    explorer->favouriteChanged(kAllVersions, AppliedOk);
    // Action 101 leaves the favourites, and each of its items, here just the one under XP1, takes
    // the AppliedOk kind.
    EXPECT_EQ(children(item({"Shortcuts", "My favorite actions"})), (QStringList{"My own action"}));
    int items = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (CExplorerTree::actionIdOf(*it) == kAllVersions) {
            ++items;
            EXPECT_EQ(CExplorerTree::kindOf(*it), AppliedOk);
        }
    EXPECT_EQ(items, 1);
    actions.setState(kXpOnly, FavouriteNotApplied);
    explorer->favouriteChanged(kXpOnly, FavouriteNotApplied);
    // Marking 100 as a favourite adds "Text 500" after the personal action.
    EXPECT_EQ(children(item({"Shortcuts", "My favorite actions"})), (QStringList{"My own action", "Text 500"}));
}

TEST_F(ExplorerTest, ActionItemsFollowTheStatesLinesLeave) {
    start();
    openPath(kXp1);
    // Lines applied meanwhile: one succeeded, one failed.
    actions.setResult(kXpOnly, true);
    actions.setResult(kAllVersions, false);
    // followActionStates reads the results from the action list: success on 100 gives AppliedOk,
    // and failure on the favourite 101 gives FavouriteAppliedFailed.
    explorer->followActionStates();
    for (QTreeWidgetItem* i : below(tree->invisibleRootItem())) {
        const int id = CExplorerTree::actionIdOf(i);
        if (id == kXpOnly) EXPECT_EQ(CExplorerTree::kindOf(i), AppliedOk);
        if (id == kAllVersions) EXPECT_EQ(CExplorerTree::kindOf(i), FavouriteAppliedFailed) << i->text(0).toStdString();
    }
}

TEST_F(ExplorerTest, ClosingWhileJobsFillTheTreeLosesNothing) {
    // The 300 ms latency keeps jobs waiting or running when the explorer is destroyed.
    for (const char* name : {"DC1", "SRV2K", "XP1", "VISTA1"}) setField(name, "latency", "300");
    start();
    openPath({"Microsoft Windows Network", "TESTDOM", "Workstation*"});
    for (const char* name : {"XP1", "VISTA1", "CONSOLE"}) open(item({"Microsoft Windows Network", "TESTDOM", "Workstation*", name}));
    open(item({"Microsoft Windows Network", "TESTDOM", "Servers*"}));
    open(item({"Local computer"}));
    EXPECT_GT(jobs.stats().waiting + jobs.stats().runningOther, 0);
    explorer.reset();
    jobs.waitIdle();
    // The 50 ms wait lets any results the jobs posted after the window went be dropped rather than
    // run.
    QTest::qWait(50);  // what the jobs sent after the window went is dropped, not run
    const auto stats = jobs.stats();
    // Every job that started has finished: at least six, one for each node opened above.
    EXPECT_EQ(stats.finished, stats.started);
    EXPECT_GE(stats.finished, 6u);
}

}  // namespace
}  // namespace calimor::test
