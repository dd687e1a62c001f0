// The registry key browser given a Samba peer through the SMB backend: the peer's keys listed
// as `net rpc registry` lists them, sorted without regard to case, opened by clicks and keys,
// and the chosen path given back; a computer where nothing answers and this computer, whose
// registry the SMB backend cannot reach, show no sub-keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <sstream>

#include "engine/job_queue.h"
#include "gui_harness.h"
#include "network/sel_bdr.h"
#include "peer_tools.h"
#include "peers_suite.h"
#include "platform/registry.h"
#include "platform/win32_types.h"
#include "smb_engine/engine_peers.h"

namespace calimor::peers {
namespace {

const QString kBranch = "HKEY_LOCAL_MACHINE\\SOFTWARE\\CalimorKeyBrowser";

// The sub-key names `net rpc registry enumerate` prints for a key, in its order.
QStringList netSubKeys(const PeersEnv& env, const Peer& peer, const std::string& key) {
    const ToolResult listed = netRpc(env, peer, {"registry", "enumerate", key});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    QStringList names;
    std::istringstream lines(listed.out);
    const std::string mark = "Keyname   = ";
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(mark, 0) == 0) names << QString::fromStdString(line.substr(mark.size()));
    return names;
}

QStringList sortedWithoutCase(QStringList names) {
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

class KeyBrowserPeers : public PeersSuite {
protected:
    void SetUp() override {
        platform_ = makePeersPlatform(*env_);
        queue_ = std::make_unique<engine::JobQueue>([](const engine::JobPtr& job) {
            if (job->work) job->work(*job);
        });
        removeBranch();
    }
    void TearDown() override {
        harness::cancelWatchers();
        browser_.reset();
        queue_->shutdown();
        removeBranch();
    }
    void removeBranch() {
        for (const char* key : {"HKLM\\SOFTWARE\\CalimorKeyBrowser\\Zeta", "HKLM\\SOFTWARE\\CalimorKeyBrowser\\alpha",
                                "HKLM\\SOFTWARE\\CalimorKeyBrowser\\Beta", "HKLM\\SOFTWARE\\CalimorKeyBrowser"})
            netRpc(*env_, peer(), {"registry", "deletekey", key});
    }
    void open(const QString& computer) {
        browser_ = std::make_unique<CSelBDR>(platform_->registry(), *queue_, computer, "Registry on [" + computer + "]");
        browser_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(browser_.get()));
    }
    QTreeWidgetItem* item(const QString& path) const {
        for (QTreeWidgetItemIterator it(browser_->tree()); *it; ++it)
            if (CSelBDR::keyPath(*it) == path) return *it;
        return nullptr;
    }
    void click(const QString& path) {
        QTreeWidgetItem* key = item(path);
        ASSERT_TRUE(key) << path.toStdString();
        QTreeWidget* tree = browser_->tree();
        tree->scrollToItem(key);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(key).center());
    }
    // Clicks the key and opens it with the Right key; waits for the read of its sub-keys.
    void openKey(const QString& path) {
        click(path);
        QTest::keyClick(browser_->tree(), Qt::Key_Right);
        ASSERT_TRUE(harness::waitFor([this] { return !browser_->reading(); }, 30000));
    }
    QStringList children(const QString& path) const {
        QStringList names;
        if (QTreeWidgetItem* key = item(path))
            for (int i = 0; i < key->childCount(); ++i) names << key->child(i)->text(0);
        return names;
    }
    const Peer& peer() const { return env_->peers.front(); }

    std::unique_ptr<platform::Platform> platform_;
    std::unique_ptr<engine::JobQueue> queue_;
    std::unique_ptr<CSelBDR> browser_;
};

TEST_F(KeyBrowserPeers, PeerKeysListedSortedWithoutCaseAndSelectGivesThePath) {
    // Made out of order and in mixed case: sorted with regard to case they would read
    // Beta, Zeta, alpha.
    for (const char* key : {"HKLM\\SOFTWARE\\CalimorKeyBrowser\\Zeta", "HKLM\\SOFTWARE\\CalimorKeyBrowser\\alpha",
                            "HKLM\\SOFTWARE\\CalimorKeyBrowser\\Beta"})
        ASSERT_EQ(netRpc(*env_, peer(), {"registry", "createkey", key}).exitCode, 0) << key;
    const QStringList machineOnPeer = netSubKeys(*env_, peer(), "HKLM");
    ASSERT_FALSE(machineOnPeer.isEmpty());

    open(QString::fromStdString(peer().address));
    QStringList roots;
    for (int i = 0; i < browser_->tree()->topLevelItemCount(); ++i) roots << browser_->tree()->topLevelItem(i)->text(0);
    EXPECT_EQ(roots, (QStringList{"HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_USER",
                                  "HKEY_LOCAL_MACHINE", "HKEY_USERS"}));
    EXPECT_FALSE(browser_->selectButton()->isEnabled());

    openKey("HKEY_LOCAL_MACHINE");
    EXPECT_EQ(children("HKEY_LOCAL_MACHINE"), sortedWithoutCase(machineOnPeer));
    openKey("HKEY_LOCAL_MACHINE\\SOFTWARE");
    EXPECT_EQ(children("HKEY_LOCAL_MACHINE\\SOFTWARE"),
              sortedWithoutCase(netSubKeys(*env_, peer(), "HKLM\\SOFTWARE")));
    openKey(kBranch);
    EXPECT_EQ(children(kBranch), (QStringList{"alpha", "Beta", "Zeta"}));
    EXPECT_EQ(browser_->readsStarted(), 3);

    // Down one key with the keyboard, then Select.
    click(kBranch + "\\alpha");
    QTest::keyClick(browser_->tree(), Qt::Key_Down);
    EXPECT_EQ(browser_->pathText()->text(), kBranch + "\\Beta");
    ASSERT_TRUE(browser_->selectButton()->isEnabled());
    QTest::mouseClick(browser_->selectButton(), Qt::LeftButton);
    EXPECT_EQ(browser_->result(), QDialog::Accepted);
    EXPECT_EQ(browser_->resultPath(), kBranch + "\\Beta");
}

// Where the registry cannot be reached the browser shows the key with no sub-keys, as it does
// for a key it cannot open; the registry service's own answer is checked beside it. This
// computer (no name) runs no registry service the SMB backend can reach: 1722.
TEST_F(KeyBrowserPeers, UnreachableRegistriesShowNoSubKeys) {
    struct Case {
        QString computer;
        int error;
    };
    for (const Case& c : {Case{"127.0.0.254", platform::err::BadNetPath},
                          Case{"", platform::err::RpcServerUnavailable}}) {
        SCOPED_TRACE(c.computer.toStdString());
        platform::HKey base = platform::HKeyLocalMachine;
        platform::HKey key = platform::HKeyNone;
        platform::Registry& registry = platform_->registry();
        const int rc = c.computer.isEmpty()
                           ? registry.openKey(platform::HKeyLocalMachine, "", platform::reg::KeyEnumerateSubKeys, &key)
                           : registry.connectRegistry(c.computer.toStdString(), platform::HKeyLocalMachine, &base);
        EXPECT_EQ(rc, c.error);

        open(c.computer);
        openKey("HKEY_LOCAL_MACHINE");
        EXPECT_TRUE(children("HKEY_LOCAL_MACHINE").isEmpty()) << children("HKEY_LOCAL_MACHINE").join(',').toStdString();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // The browser still closes normally.
        QTest::mouseClick(browser_->findChild<QPushButton*>("button2"), Qt::LeftButton);
        EXPECT_EQ(browser_->result(), QDialog::Rejected);
        EXPECT_TRUE(browser_->resultPath().isEmpty());
    }
}

}  // namespace
}  // namespace calimor::peers
