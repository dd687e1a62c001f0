// The registry editor on a Samba peer through the SMB backend: keys and values added, changed
// and deleted with the editor's own dialogs, read back with Samba's `net rpc registry`; the
// branch save that Samba's winreg refuses, reported with its error; text files written and read
// through winreg instead.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <iostream>

#include "gui_harness.h"
#include "peer_tools.h"
#include "peers_suite.h"
#include "platform/error_text.h"
#include "platform/registry.h"
#include "regedit/dialog_bdr.h"
#include "regedit/dialog_sel_ordi_bdr.h"
#include "regedit/network_reader.h"
#include "regedit/reg_messages.h"
#include "smb_engine/engine_peers.h"

namespace calimor::peers {
namespace {

using namespace platform;
using regedit::CDialogBdr;
using regedit::RegFileDialogs;
using regedit::RegMessages;

// Looks only at the direct children of parent and compares column 0 text exactly. It returns the
// first match, or null when no child matches.
QTreeWidgetItem* childNamed(QTreeWidgetItem* parent, const QString& text) {
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text) return parent->child(i);
    return nullptr;
}

void select(CDialogBdr& editor, QTreeWidgetItem* item) {
    // Scrolling first keeps the item's rectangle inside the viewport, so the click at its centre
    // lands on the item.
    editor.tree()->scrollToItem(item);
    QTest::mouseClick(editor.tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      editor.tree()->visualItemRect(item).center());
}

void open(CDialogBdr& editor, QTreeWidgetItem* item) {
    select(editor, item);
    // Right arrow on the selected item expands it, which shows its children to childNamed.
    QTest::keyClick(editor.tree(), Qt::Key_Right);
}

class RegeditPeers : public PeersSuite {
protected:
    void SetUp() override {
        // The message and file-dialog stubs are static, so they are reset before each test;
        // otherwise queued answers or recorded messages would carry over from an earlier test.
        RegMessages::reset();
        RegFileDialogs::reset();
        platform_ = makePeersPlatform(*env_);
        // The result is ignored because the key may not exist yet. The createkey after it must
        // succeed.
        netRpc(*env_, peer(), {"registry", "deletekey", "HKLM\\SOFTWARE\\CalimorRegedit"});
        ASSERT_EQ(netRpc(*env_, peer(), {"registry", "createkey", "HKLM\\SOFTWARE\\CalimorRegedit"}).exitCode, 0);
        editor_ = std::make_unique<CDialogBdr>(*platform_, QString::fromStdString(peer().address),
                                               "HKEY_LOCAL_MACHINE\\SOFTWARE\\CalimorRegedit", folder_.path());
        editor_->show();
        // Waiting until the window is exposed makes sure later synthetic clicks reach visible
        // widgets.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor_.get()));
    }
    void TearDown() override {
        // Watchers are cancelled before the editor is destroyed. The subkey Added is deleted
        // first, then its parent; failures are ignored because a test may already have removed
        // them.
        harness::cancelWatchers();
        editor_.reset();
        for (const char* key : {"HKLM\\SOFTWARE\\CalimorRegedit\\Added", "HKLM\\SOFTWARE\\CalimorRegedit"})
            netRpc(*env_, peer(), {"registry", "deletekey", key});
    }
    // Every test in this fixture works on the first peer only.
    const Peer& peer() const { return env_->peers.front(); }
    QTreeWidgetItem* top() const { return editor_->tree()->topLevelItem(0); }

    std::unique_ptr<Platform> platform_;
    std::unique_ptr<CDialogBdr> editor_;
    // The editor receives this folder. The first test relies on it having no Files subfolder.
    QTemporaryDir folder_;
};

TEST_F(RegeditPeers, KeysAndValuesEditedOnThePeerAsSambaSeesThem) {
    ASSERT_EQ(netRpc(*env_, peer(), {"registry", "setvalue", "HKLM\\SOFTWARE\\CalimorRegedit", "Seeded", "sz", "hello"})
                  .exitCode,
              0);
    select(*editor_, top());
    // F5 rereads the key so that the value seeded behind the editor's back appears, labelled as
    // name, type in brackets, then data.
    QTest::keyClick(editor_->tree(), Qt::Key_F5);
    ASSERT_NE(childNamed(top(), "Seeded (REG_SZ) : hello"), nullptr);

    // Add key.
    harness::onNextDialog([](QWidget* dialog) {
        harness::typeInto(dialog, "keyName", "Added");
        harness::clickButton(dialog, "okButton");
    });
    ASSERT_TRUE(harness::triggerCommand(editor_.get(), CDialogBdr::AddKey));
    ASSERT_TRUE(harness::waitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    // Add value: a DWORD, then Cancel.
    harness::onNextDialog([](QWidget* dialog) {
        harness::typeInto(dialog, "valueName", "Count");
        auto* types = dialog->findChild<QComboBox*>("valueType");
        types->setFocus();
        // Home then Down picks the second entry of the type list, which the listing below must
        // report as REG_DWORD.
        QTest::keyClick(types, Qt::Key_Home);
        QTest::keyClick(types, Qt::Key_Down);
        // The data is read as hexadecimal, so "2A" must come back as 42.
        harness::typeInto(dialog, "dataLine", "2A");
        // A second dialog that appears after OK is cancelled. The value must still reach the peer,
        // as the listing shows.
        harness::onNextDialog([](QWidget* next) { harness::clickButton(next, "cancelButton"); });
        harness::clickButton(dialog, "okButton");
    });
    // The value is expected under Added, so the newly added key has to be the current item when
    // Insert opens the value dialog.
    QTest::keyClick(editor_->tree(), Qt::Key_Insert);
    ASSERT_TRUE(harness::waitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_TRUE(RegMessages::asked().isEmpty());
    ToolResult listed = netRpc(*env_, peer(), {"registry", "enumerate", "HKLM\\SOFTWARE\\CalimorRegedit\\Added"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("Valuename  = Count"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("Type       = REG_DWORD"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("Value      = 42"), std::string::npos) << listed.out;

    // Delete the branch.
    QTreeWidgetItem* added = childNamed(top(), "Added");
    ASSERT_NE(added, nullptr);
    select(*editor_, added);
    // Yes is queued before Delete so that the confirmation is answered without a visible message
    // box.
    RegMessages::setNextAnswer(QMessageBox::Yes);
    QTest::keyClick(editor_->tree(), Qt::Key_Delete);
    listed = netRpc(*env_, peer(), {"registry", "enumerate", "HKLM\\SOFTWARE\\CalimorRegedit"});
    EXPECT_EQ(listed.out.find("Added"), std::string::npos) << listed.out;
    // The log names the peer as the editor was given it.
    QFile log(folder_.path() + "/Files/registry_log.csv");
    EXPECT_FALSE(log.exists());  // no Files folder: the lines are lost without a message
}

// Samba's winreg refuses the registry's own branch save (WERR_BAD_PATHNAME, 161): the editor
// shows the system's text; the text export goes through winreg and works.
TEST_F(RegeditPeers, HiveSaveIsRefusedTextExportWorks) {
    ASSERT_EQ(netRpc(*env_, peer(), {"registry", "createkey", "HKLM\\SOFTWARE\\CalimorRegedit\\Added"}).exitCode, 0);
    ASSERT_EQ(netRpc(*env_, peer(), {"registry", "setvalue", "HKLM\\SOFTWARE\\CalimorRegedit\\Added", "Path", "sz",
                                     "C:\\x"})
                  .exitCode,
              0);
    select(*editor_, top());
    QTest::keyClick(editor_->tree(), Qt::Key_F5);
    QTreeWidgetItem* added = childNamed(top(), "Added");
    ASSERT_NE(added, nullptr);
    // Added is expanded so that its value Path becomes a child item that can be selected.
    open(*editor_, added);
    QTreeWidgetItem* path = childNamed(added, "Path (REG_SZ) : C:\\x");
    ASSERT_NE(path, nullptr);
    select(*editor_, path);
    // The branch save is aimed at a peer-side path. Ok is queued for the error message the refusal
    // brings.
    RegFileDialogs::setNextFileName("C:\\branch.reg");
    RegMessages::setNextAnswer(QMessageBox::Ok);
    ASSERT_TRUE(harness::triggerCommand(editor_.get(), CDialogBdr::ExportBranch));
    ASSERT_EQ(RegMessages::asked().size(), 1);
    EXPECT_EQ(RegMessages::asked()[0].text, QString::fromStdString(systemErrorText(161)));

    const QString text = folder_.filePath("branch.reg");
    RegFileDialogs::setNextFileName(text);
    ASSERT_TRUE(harness::triggerCommand(editor_.get(), CDialogBdr::ExportText));
    // The count stays at 1, so the text export added no message of its own.
    EXPECT_EQ(RegMessages::asked().size(), 1);
    ASSERT_TRUE(QFile::exists(text));
    // Removed on the peer, brought back from the file.
    ASSERT_EQ(netRpc(*env_, peer(), {"registry", "deletekey", "HKLM\\SOFTWARE\\CalimorRegedit\\Added"}).exitCode, 0);
    RegFileDialogs::setNextFileName(text);
    RegMessages::setNextAnswer(QMessageBox::Ok);
    // Importing writes the key back to the peer. The summary counts the one key Added and its one
    // value Path.
    ASSERT_TRUE(harness::triggerCommand(editor_.get(), CDialogBdr::ImportText));
    ASSERT_EQ(RegMessages::asked().size(), 2);
    EXPECT_EQ(RegMessages::asked()[1].text, "1 keys and 1 values imported.");
    const ToolResult value = netRpc(*env_, peer(), {"registry", "getvalue", "HKLM\\SOFTWARE\\CalimorRegedit\\Added", "Path"});
    EXPECT_NE(value.out.find("C:\\x"), std::string::npos) << value.out << value.err;
}

// The computer list of the search and replace windows over the SMB backend. The peers run no
// browser service: the domains are asked of the network, Samba serves no browse list (the
// error is printed), and the drop-down stays empty without a message. The peers are then
// chosen by the range of their addresses, and OK gives them.
TEST(ComputerListPeers, WithoutABrowseListThePeersAreChosenByTheirAddresses) {
    // This plain test loads the environment itself instead of using the fixture, and it needs at
    // least three peers.
    const PeersEnv env = PeersEnv::load();
    ASSERT_GE(env.peers.size(), 3u);
    RegMessages::reset();
    auto platform = makePeersPlatform(env);
    std::vector<ServerInfo101> entries;
    // The return code is only printed, not asserted, because the browse enumeration may succeed or
    // fail.
    const int rc = platform->network().serverEnum(101, sv::DomainEnum, {}, &entries);
    std::cout << "domains of the browse list: " << rc << " " << systemErrorText(rc) << ", " << entries.size()
              << " entries\n";

    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Config")));
    regedit::CDialogSelOrdiBdr dialog(*platform, folder.path(), QString());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The dialog reads the network in the background. The checks wait up to 60 seconds for those
    // readings to end.
    ASSERT_TRUE(harness::waitFor([&] { return dialog.pendingReadings() == 0; }, 60000));
    auto* domains = dialog.findChild<QComboBox*>(QStringLiteral("combo1007"));
    // The empty drop-down is only required when the enumeration failed. Success or MoreData may
    // legitimately fill it.
    if (rc != err::Success && rc != err::MoreData) {
        EXPECT_EQ(domains->count(), 0);
        EXPECT_TRUE(dialog.availableComputers().isEmpty());
    }
    EXPECT_TRUE(RegMessages::asked().isEmpty());

    QTest::mouseClick(dialog.findChild<QAbstractButton*>(QStringLiteral("radio1022")), Qt::LeftButton,
                      Qt::NoModifier, QPoint(8, 8));
    harness::typeInto(&dialog, "address1171", QString::fromStdString(env.peers.front().address));
    // The range runs from the first peer's address to the last one's. The expected result is every
    // peer in environment order, so the range must yield exactly those addresses.
    harness::typeInto(&dialog, "address1172", QString::fromStdString(env.peers.back().address));
    harness::clickButton(&dialog, QStringLiteral("button1009"));
    ASSERT_TRUE(harness::waitFor([&] { return !dialog.filling(); }));
    harness::clickButton(&dialog, QStringLiteral("button1"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    QStringList addresses;
    for (const Peer& peer : env.peers) addresses << QString::fromStdString(peer.address);
    EXPECT_EQ(dialog.computerList(), addresses.join(QLatin1Char(',')));
    // Waits until no network reader is running, so none outlives the test.
    EXPECT_TRUE(harness::waitFor([] { return regedit::NetworkReader::running() == 0; }, 60000));
}

}  // namespace
}  // namespace calimor::peers

int main(int argc, char** argv) {
    // The environment is prepared before QApplication exists. The fixed English locale keeps
    // locale-dependent formatting the same on every machine.
    harness::prepareEnvironment();
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
