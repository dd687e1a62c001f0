// The search window on the three Samba peers through the SMB backend: names typed into its
// computer list, a text found in key names, value names and data on every peer, a found value
// changed with the value dialog and read back with Samba's `net rpc registry`.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "gui_harness.h"
#include "peer_tools.h"
#include "peers_suite.h"
#include "regedit/dialog_recherche_bdr.h"
#include "regedit/log_bdr.h"
#include "regedit/reg_messages.h"
#include "regedit/registry_walk.h"
#include "regedit/registry_worker.h"
#include "regedit/walk_result_model.h"
#include "smb_engine/engine_peers.h"

namespace calimor::peers {
namespace {

using regedit::CDialogRechercheBdr;
using regedit::RegMessages;

const char* const kKey = "HKLM\\SOFTWARE\\CalimorSearch";

void pressSearch(QWidget* window) {
    QTest::mouseClick(window->findChild<QPushButton*>("searchButton"), Qt::LeftButton);
}

class RegsearchPeers : public PeersSuite {
protected:
    void SetUp() override {
        RegMessages::reset();
        platform_ = makePeersPlatform(*env_);
        for (const Peer& peer : env_->peers) {
            netRpc(*env_, peer, {"registry", "deletekey", std::string(kKey) + "\\Found" + peer.name});
            netRpc(*env_, peer, {"registry", "deletekey", kKey});
            ASSERT_EQ(netRpc(*env_, peer, {"registry", "createkey", std::string(kKey) + "\\Found" + peer.name}).exitCode, 0);
            ASSERT_EQ(netRpc(*env_, peer, {"registry", "setvalue", kKey, "FoundName", "sz", "plain"}).exitCode, 0);
            ASSERT_EQ(netRpc(*env_, peer, {"registry", "setvalue", kKey, "other", "sz", "data found here"}).exitCode, 0);
            ASSERT_EQ(netRpc(*env_, peer, {"registry", "setvalue", kKey, "ten", "dword", "10"}).exitCode, 0);
        }
        editor_.log = &log_;
        editor_.worker = &worker_;
        editor_.computerName = QString::fromStdString(env_->peers.front().address);
        window_ = std::make_unique<CDialogRechercheBdr>(platform_->registry(), platform_->host().computerName(), editor_,
                                                        editor_.computerName, "HKEY_LOCAL_MACHINE\\SOFTWARE\\CalimorSearch",
                                                        folder_.path());
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    void TearDown() override {
        harness::cancelWatchers();
        window_.reset();
        for (const Peer& peer : env_->peers) {
            netRpc(*env_, peer, {"registry", "deletekey", std::string(kKey) + "\\Found" + peer.name});
            netRpc(*env_, peer, {"registry", "deletekey", kKey});
        }
    }

    // Types `text` and searches; waits for the end.
    void search(const QString& text) {
        harness::typeInto(window_.get(), "searchText", text);
        pressSearch(window_.get());
        ASSERT_TRUE(harness::waitFor([&] { return !window_->running() && !window_->walk().running(); }, 120000));
    }
    QStringList rows() const {
        QStringList out;
        const regedit::WalkResultModel* m = window_->results();
        for (int r = 0; r < m->rowCount(); ++r)
            out << QStringList{m->text(r, 0), m->text(r, 1), m->text(r, 2), m->text(r, 3)}.join('|');
        return out;
    }

    std::unique_ptr<platform::Platform> platform_;
    regedit::CLogBdr log_{QString()};
    regedit::RegistryWorker worker_;
    regedit::EditorContext editor_;
    QTemporaryDir folder_;
    std::unique_ptr<CDialogRechercheBdr> window_;
};

TEST_F(RegsearchPeers, AcrossTheThreePeersKeysNamesAndDataAndAValueChangedThere) {
    // The other two peers typed into the list; a Search with nothing to find only takes them.
    for (std::size_t i = 1; i < env_->peers.size(); ++i) {
        harness::typeInto(window_.get(), "computerEdit", QString::fromStdString(env_->peers[i].address));
        pressSearch(window_.get());
    }
    EXPECT_EQ(window_->findChild<QComboBox*>("computerList")->count(), int(env_->peers.size()));
    search("found");
    QStringList expected;
    for (const Peer& peer : env_->peers) {
        const QString c = QString::fromStdString(peer.address);
        expected << c + "|HKEY_LOCAL_MACHINE\\SOFTWARE\\CalimorSearch|FoundName|"
                 << c + "|HKEY_LOCAL_MACHINE\\SOFTWARE\\CalimorSearch|other|data found here"
                 << c + "|HKEY_LOCAL_MACHINE\\SOFTWARE\\CalimorSearch\\Found" + QString::fromStdString(peer.name) + "||";
    }
    QStringList got = rows();
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(RegMessages::asked().isEmpty());

    // A number by its hexadecimal text.
    search("0x0000000A");
    EXPECT_EQ(rows().size(), int(env_->peers.size()));

    // The second peer's value changed through the value dialog.
    search("other");
    ASSERT_EQ(rows().size(), int(env_->peers.size()));
    const int row = 1;  // one row a peer, ordered by computer
    const QString computer = window_->results()->text(row, 0);
    ASSERT_EQ(computer.toStdString(), env_->peers[1].address);
    QTreeView* list = window_->resultList();
    const QRect rect = list->visualRect(list->model()->index(row, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    bool edited = false;
    harness::onNextDialog([&](QWidget* modal) {
        harness::typeInto(modal, "dataLine", "changed on the peer");
        harness::clickButton(modal, "okButton");
        edited = true;
    }, 6000);
    QTest::mouseClick(window_->findChild<QPushButton*>("modifyButton"), Qt::LeftButton);
    ASSERT_TRUE(harness::waitFor([&] { return edited && !QApplication::activeModalWidget(); }, 60000));
    const ToolResult value = netRpc(*env_, env_->peers[1], {"registry", "getvalue", kKey, "other"});
    EXPECT_NE(value.out.find("changed on the peer"), std::string::npos) << value.out << value.err;
    const ToolResult untouched = netRpc(*env_, env_->peers[0], {"registry", "getvalue", kKey, "other"});
    EXPECT_NE(untouched.out.find("data found here"), std::string::npos) << untouched.out;
}

// With an empty "Search in:" a peer is searched in every root it serves: Samba's winreg
// serves HKEY_LOCAL_MACHINE and HKEY_USERS; the three others are not offered remotely and are
// passed over without a message.
TEST_F(RegsearchPeers, EveryRootOfOnePeer) {
    harness::typeInto(window_.get(), "searchIn", "");
    search("CalimorSearch");
    const QString c = QString::fromStdString(env_->peers.front().address);
    EXPECT_EQ(rows(), QStringList{c + "|HKEY_LOCAL_MACHINE\\SOFTWARE\\CalimorSearch||"});
    EXPECT_TRUE(RegMessages::asked().isEmpty());
    EXPECT_GT(window_->walk().keysWalked(), 10);
}

}  // namespace
}  // namespace calimor::peers

int main(int argc, char** argv) {
    harness::prepareEnvironment();
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
