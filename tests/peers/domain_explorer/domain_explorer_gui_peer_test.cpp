// The domains explorer's tree over the SMB backend against the Samba test domain, opened with
// clicks and keys as a user opens it: the domain, its controller, its servers and workstations,
// each computer connected to, and the network connection report.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "actions/action_list.h"
#include "domain_env.h"
#include "engine/job_queue.h"
#include "explorer_paths.h"
#include "gui_harness.h"
#include "network/dialog_explorer.h"
#include "network/dialog_report.h"
#include "network/explorer_kinds.h"
#include "network/explorer_tree.h"
#include "workspace/workspace_context.h"

namespace calimor::peers {
namespace {

using namespace explorer;

class DomainExplorer : public ::testing::Test {
protected:

    DomainExplorer()
        : platform(makeDomainPlatform(*env_)), jobs([](const engine::JobPtr& job) {
              if (job->work) job->work(*job);
          }) {
        context.actions = &actions;
        context.catalogString = [](int number) { return "Text " + std::to_string(number); };
        context.configFolder = folder.path().toStdString();
        context.localComputerName = "CONSOLE";
        context.platform = platform.get();
        context.jobs = &jobs;
        report = new CDialogReport;
        explorer = std::make_unique<CDialogExplorer>(context);
        explorer->setReport(report);
        explorer->resize(400, 700);
        explorer->show();
        tree = explorer->tree();
        explorer->initialise(0);
    }
    ~DomainExplorer() override {
        explorer.reset();
        jobs.shutdown();
        delete report;
    }

    QTreeWidgetItem* item(const QStringList& path) const { return test::explorerItem(tree, path); }
    static QStringList children(const QTreeWidgetItem* node) { return test::childTexts(node); }
    static QList<int> kinds(const QTreeWidgetItem* node) { return test::childKinds(node); }
    static bool loaded(const QTreeWidgetItem* node) { return test::explorerLoaded(node); }
    QPoint centre(QTreeWidgetItem* node) const {
        tree->scrollToItem(node);
        return tree->visualItemRect(node).center();
    }
    // A click on the item and the Right key, as the user opens it; then waits until it loaded.
    bool open(const QStringList& path) {
        QTreeWidgetItem* node = item(path);
        if (!node) return false;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centre(node));
        if (tree->currentItem() != node) return false;
        QTest::keyClick(tree, Qt::Key_Right);
        return harness::waitFor([&] { return item(path) && (loaded(item(path)) || item(path)->childCount() == 0); },
                                60000);
    }
    // Whether a right click on the item opens a menu.
    bool hasMenu(QTreeWidgetItem* node) {
        bool opened = false;
        harness::onNextPopup([&](QMenu*) { opened = true; }, 30);
        const QPoint pos = centre(node);
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, pos);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, tree->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(tree->viewport(), &event);
        QTest::qWait(100);
        harness::cancelWatchers();
        return opened;
    }
    QStringList reportTitles() const {
        QStringList out;
        for (int i = 0; i < report->tree()->topLevelItemCount(); ++i) out << report->tree()->topLevelItem(i)->text(0);
        return out;
    }

    const DomainEnv* env_ = &testDomain();
    QTemporaryDir folder;
    std::unique_ptr<platform::Platform> platform;
    CListeOption actions;
    engine::JobQueue jobs;
    WorkspaceContext context;
    CDialogReport* report = nullptr;
    std::unique_ptr<CDialogExplorer> explorer;
    CExplorerTree* tree = nullptr;
};

TEST_F(DomainExplorer, TheDomainItsComputersAndTheReport) {
    const QString controller = QString::fromStdString(env_->controller);
    ASSERT_TRUE(open({"Microsoft Windows Network"}));
    EXPECT_EQ(children(item({"Microsoft Windows Network"})), (QStringList{"CALAD"}));
    EXPECT_EQ(children(item({"Microsoft Windows Network", "CALAD"})),
              (QStringList{controller, "Servers", "Workstation"}));

    ASSERT_TRUE(open({"Microsoft Windows Network", "CALAD", "Servers*"}));
    QTreeWidgetItem* servers = item({"Microsoft Windows Network", "CALAD", "Servers*"});
    EXPECT_EQ(servers->text(0), "Servers (3)");
    EXPECT_EQ(children(servers), (QStringList{controller, "CALSRV01 (File server)", "CALWS02"}));
    ASSERT_TRUE(open({"Microsoft Windows Network", "CALAD", "Workstation*"}));
    QTreeWidgetItem* workstations = item({"Microsoft Windows Network", "CALAD", "Workstation*"});
    EXPECT_EQ(workstations->text(0), "Workstation (1)");
    EXPECT_EQ(children(workstations), (QStringList{"CALWS01 (Accounting)"}));

    // Connecting: the member server answers with a system the program does not manage, the
    // workstation is off. Neither keeps a node or offers a menu.
    ASSERT_TRUE(open({"Microsoft Windows Network", "CALAD", "Servers*", "CALSRV01 (File server)"}));
    ASSERT_TRUE(open({"Microsoft Windows Network", "CALAD", "Workstation*", "CALWS01 (Accounting)"}));
    EXPECT_EQ(kinds(servers), (QList<int>{DomainController, UnmanagedServer, Server}));
    EXPECT_EQ(kinds(workstations), (QList<int>{UnreachableWorkstation}));
    EXPECT_TRUE(children(servers->child(1)).isEmpty());
    EXPECT_TRUE(children(workstations->child(0)).isEmpty());
    EXPECT_FALSE(hasMenu(workstations->child(0)));

    EXPECT_EQ(reportTitles(), (QStringList{"Enumeration of Microsoft Windows Network Domains",
                                           "Search the primary domain controller CALAD",
                                           "Enumeration of servers CALAD", "Enumeration of worksatations CALAD",
                                           "Connect to CALSRV01 (File server)", "Connect to CALSRV01 (File server)",
                                           "Connect to CALWS01 (Accounting)"}));
}

}  // namespace
}  // namespace calimor::peers
