// The replace window over the SMB backend across the three Samba peers: data and names
// replaced as a user asks, read back with Samba's own `net rpc registry`.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "gui_harness.h"
#include "peer_tools.h"
#include "regedit/dialog_remplace_bdr.h"
#include "regedit/reg_messages.h"
#include "smb_engine/engine_peers.h"

namespace calimor::peers {
namespace {

using regedit::CDialogRemplaceBdr;
using regedit::RegMessages;

// Root key seeded on each peer, in the short HKLM spelling that net rpc accepts.
const char* const kKey = "HKLM\\SOFTWARE\\CalimorReplace";

// This fixture loads the environment itself and requires exactly three peers.
class ReplacePeers : public ::testing::Test {
protected:
    void SetUp() override {
        env_ = std::make_unique<PeersEnv>(PeersEnv::load());
        ASSERT_EQ(env_->peers.size(), 3u);
        RegMessages::reset();
        platform_ = makePeersPlatform(*env_);
        // The Files folder is created so that the replace window's log has a place to go; the test
        // reads it at the end.
        ASSERT_TRUE(QDir(folder_.path()).mkpath("Files"));
        for (const Peer& peer : env_->peers) {
            // Sub is deleted before its parent, with results ignored. Creating Sub must also leave
            // kKey in place, because the setvalue calls on kKey below are asserted.
            netRpc(*env_, peer, {"registry", "deletekey", std::string(kKey) + "\\Sub"});
            netRpc(*env_, peer, {"registry", "deletekey", kKey});
            ASSERT_EQ(netRpc(*env_, peer, {"registry", "createkey", std::string(kKey) + "\\Sub"}).exitCode, 0);
            // Three seeds contain "old": the data of Path, the name oldName, and the data of
            // Sub\Where. The entries "keep" and 10 contain no "old" and must come through
            // unchanged.
            for (const auto& [key, name, type, data] :
                 std::vector<std::array<std::string, 4>>{{kKey, "Path", "sz", "C:\\old\\bin"},
                                                         {kKey, "oldName", "sz", "keep"},
                                                         {kKey, "count", "dword", "10"},
                                                         {std::string(kKey) + "\\Sub", "Where", "sz", "old place"}})
                ASSERT_EQ(netRpc(*env_, peer, {"registry", "setvalue", key, name, type, data}).exitCode, 0);
        }
    }
    void TearDown() override {
        harness::cancelWatchers();
        window_.reset();
        for (const Peer& peer : env_->peers) {
            netRpc(*env_, peer, {"registry", "deletekey", std::string(kKey) + "\\Sub"});
            netRpc(*env_, peer, {"registry", "deletekey", kKey});
        }
    }
    void replace(const QString& addedComputer) {
        // A non-empty name replaces the combo's whole text (Ctrl+A, then typing) before the run.
        // An empty name leaves the list as it is.
        if (!addedComputer.isEmpty()) {
            auto* computers = window_->findChild<QComboBox*>("computerList");
            computers->setFocus();
            QTest::keyClick(computers->lineEdit(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(computers->lineEdit(), addedComputer);
        }
        // The spy is attached before the click so that a quickly emitted walkEnded is not missed.
        // The run may take up to 120 seconds.
        QSignalSpy ended(window_.get(), &CDialogRemplaceBdr::walkEnded);
        QTest::mouseClick(window_->findChild<QPushButton*>("replaceButton"), Qt::LeftButton);
        ASSERT_TRUE(ended.wait(120000));
    }
    // Each result row is flattened to its four columns joined by '|', so whole rows can be
    // compared as strings.
    QStringList rows() const {
        QStringList out;
        auto* list = window_->findChild<QTreeWidget*>("resultList");
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            out << QStringList{item->text(0), item->text(1), item->text(2), item->text(3)}.join('|');
        }
        return out;
    }
    std::string listed(const Peer& peer, const std::string& key) {
        const ToolResult r = netRpc(*env_, peer, {"registry", "enumerate", key});
        // A failed enumeration is recorded as a test failure, but its output is still returned.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }

    std::unique_ptr<PeersEnv> env_;
    std::unique_ptr<platform::Platform> platform_;
    std::unique_ptr<CDialogRemplaceBdr> window_;
    QTemporaryDir folder_;
};

TEST_F(ReplacePeers, DataAndNamesReplacedOnEveryPeerAsSambaSeesThem) {
    const auto& peers = env_->peers;
    const QString a = QString::fromStdString(peers[0].address), b = QString::fromStdString(peers[1].address),
                  c = QString::fromStdString(peers[2].address);
    // The window starts with peer a as its computer, and b and c are added later through
    // replace().
    window_ = std::make_unique<CDialogRemplaceBdr>(platform_->registry(), platform_->host().computerName(),
                                                   folder_.path(), a, "HKEY_LOCAL_MACHINE\\SOFTWARE\\CalimorReplace");
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    harness::typeInto(window_.get(), "findText", "old");
    harness::typeInto(window_.get(), "replaceText", "new");
    // Two peers first, then the third one joins the list: the first two have nothing left.
    replace(b);
    EXPECT_EQ(rows().size(), 6) << rows().join('\n').toStdString();
    // After c is added, a and b already hold "new", so only c's three matches are listed.
    replace(c);
    const QString key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\CalimorReplace";
    // The renamed value's row has an empty data column, even though its data "keep" remains, as
    // the listing below confirms.
    EXPECT_EQ(rows(), (QStringList{c + "|" + key + "|Path|C:\\new\\bin", c + "|" + key + "|newName|",
                                   c + "|" + key + "\\Sub|Where|new place"}));
    EXPECT_TRUE(RegMessages::asked().isEmpty());
    for (const Peer& peer : peers) {
        const std::string top = listed(peer, kKey);
        EXPECT_NE(top.find("Value      = \"C:\\new\\bin\""), std::string::npos) << peer.address << top;
        EXPECT_NE(top.find("Valuename  = newName"), std::string::npos) << peer.address << top;
        EXPECT_EQ(top.find("Valuename  = oldName"), std::string::npos) << peer.address << top;
        EXPECT_NE(top.find("Value      = \"keep\""), std::string::npos) << peer.address << top;
        // The DWORD 10 contains no "old" and must be untouched.
        EXPECT_NE(top.find("Value      = 10"), std::string::npos) << peer.address << top;
        const std::string sub = listed(peer, std::string(kKey) + "\\Sub");
        EXPECT_NE(sub.find("Value      = \"new place\""), std::string::npos) << peer.address << sub;
    }
    // Every change is in the log, by the computer name as the list gives it.
    QFile log(folder_.path() + "/Files/registry_log.csv");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // Each peer needs a Modification line for the rename, keyed by its address as the computer
    // list gives it: computer, key, new name, then old name, separated by ';'.
    for (const QString& peer : {a, b, c})
        EXPECT_TRUE(text.contains(";" + peer + ";" + key + ";newName;;Modification;oldName;;")) << text.toStdString();
}

}  // namespace
}  // namespace calimor::peers
