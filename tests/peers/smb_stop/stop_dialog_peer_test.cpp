// The "STOP" dialog over the SMB backend against the Samba peers, driven through its controls:
// the boot file of a peer's C$ share read, edited and saved with its backup; shutdown requests to
// the three peers, interrupted; a request without delay or restart. Checked with the files of the
// servers' shares and the lines their shutdown scripts log.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QStyleFactory>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/job_queue.h"
#include "gui_harness.h"
#include "network/boot_file.h"
#include "peer_tools.h"
#include "peers_suite.h"
#include "smb_engine/engine_peers.h"
#include "stop_driver.h"
#include "workspace/messages.h"
#include "workspace/workspace_context.h"

namespace calimor::test {
namespace {

using peers::Peer;
using peers::PeersEnv;
using peers::PeersSuite;

// Reading in binary keeps the CRLF line ends, so the comparisons below are byte-exact.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeBytes(const std::string& path, const std::string& data) {
    // The temporary stream truncates, writes, and flushes when it is destroyed at the end of the
    // statement.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// The lines a peer's shutdown script logged after `from` bytes of its log.
std::vector<std::string> loggedSince(const Peer& peer, std::size_t from) {
    // std::min clamps `from` to the current size, so a log shorter than `from` yields no lines
    // instead of substr throwing out_of_range.
    std::istringstream added(readBytes(peer.shutdownLog).substr(std::min(from, readBytes(peer.shutdownLog).size())));
    std::vector<std::string> lines;
    for (std::string line; std::getline(added, line);) lines.push_back(line);
    return lines;
}

class StopDialogPeers : public PeersSuite {
protected:
    // Each test starts with the Messages state cleared, a platform for the peers, and a queue
    // whose runner calls a job's work if it has one.
    void SetUp() override {
        Messages::reset();
        platform_ = peers::makePeersPlatform(*env_);
        queue_ = std::make_unique<engine::JobQueue>([](const engine::JobPtr& job) {
            if (job->work) job->work(*job);
        });
        // The context holds raw pointers into this fixture; each test's Stop object is destroyed
        // before TearDown runs.
        context_.platform = platform_.get();
        context_.jobs = queue_.get();
        context_.localComputerName = "CALIMORCONSOLE";
        context_.configFolder = env_->dir + "/no-config";
    }
    void TearDown() override {
        // Watchers are cancelled before the queue shuts down, and Messages is reset last, so the
        // next test starts with no recorded questions or queued answers.
        harness::cancelWatchers();
        queue_->shutdown();
        Messages::reset();
    }

    std::unique_ptr<platform::Platform> platform_;
    std::unique_ptr<engine::JobQueue> queue_;
    WorkspaceContext context_;
};
TEST_F(StopDialogPeers, BootFileOfAPeerSavedWithItsBackup) {
    const Peer& peer = env_->peers.front();
    // The original file and its attributes are kept so the share can be restored for the other
    // tests.
    const std::string original = readBytes(peer.bootIni);
    const std::string backup = peer.cDir + "/BOOT..OLD";
    // A menu of two systems, and a line of the boot loader the dialog does not edit.
    const std::string menu =
        "[boot loader]\r\ntimeout=30\r\nredirect=COM1\r\ndefault=multi(0)disk(0)rdisk(0)partition(1)\\WINDOWS\r\n"
        "[operating systems]\r\nmulti(0)disk(0)rdisk(0)partition(1)\\WINDOWS=\"Microsoft Windows XP Professional\" "
        "/fastdetect\r\nmulti(0)disk(0)rdisk(0)partition(2)\\WINNT=\"Windows 2000\" /fastdetect\r\n";
    const std::string path = "\\\\" + peer.address + "\\C$\\BOOT.INI";
    std::uint32_t before = 0;
    ASSERT_EQ(platform_->files().getAttributes(path, &before), 0);
    writeBytes(peer.bootIni, menu);
    // Removing the backup first means whatever it holds afterwards was written by this save.
    std::filesystem::remove(backup);
    {
        Stop s(context_, QString::fromStdString(peer.address));
        // settle waits up to 60 s for the dialog's reads from the peer.
        ASSERT_TRUE(s.settle(60000));
        EXPECT_EQ(s.dialog.windowTitle(), QStringLiteral("Arrêter \\\\") + QString::fromStdString(peer.address));
        EXPECT_EQ(s.dialog.bootFilePath(), path);
        ASSERT_EQ(s.systems(), (QStringList{QStringLiteral("\"Microsoft Windows XP Professional\" /fastdetect"),
                                           QStringLiteral("\"Windows 2000\" /fastdetect")}));
        // The spin box shows the menu's timeout=30.
        EXPECT_EQ(s.get<QSpinBox>("edit1131")->value(), 30);

        // The second system becomes the default, the menu waits 4 seconds.
        s.choose("combo6028", 1);
        s.typeNumber("edit1131", 4);
        s.click("button4");
        ASSERT_TRUE(s.settle(60000));
        EXPECT_TRUE(Messages::asked().isEmpty()) << Messages::asked().value(0).text.toStdString();
        // After the save, timeout reads 4 and default points to partition(2). Both edited lines
        // lead the loader section, ahead of the untouched redirect line, and the chosen system is
        // listed first.
        EXPECT_EQ(readBytes(peer.bootIni),
                  "[boot loader]\r\ntimeout=4\r\ndefault=multi(0)disk(0)rdisk(0)partition(2)\\WINNT\r\n"
                  "redirect=COM1\r\n[operating systems]\r\nmulti(0)disk(0)rdisk(0)partition(2)\\WINNT=\"Windows 2000\" "
                  "/fastdetect\r\nmulti(0)disk(0)rdisk(0)partition(1)\\WINDOWS=\"Microsoft Windows XP Professional\" "
                  "/fastdetect\r\n");
        // The backup holds the file exactly as it was before the save.
        EXPECT_EQ(readBytes(backup), menu);
        // Read again from the peer: the chosen system first.
        EXPECT_EQ(s.systems().value(0), QStringLiteral("\"Windows 2000\" /fastdetect"));
        // Right after the save, nothing is left to save, so button4 is disabled.
        EXPECT_FALSE(s.enabled("button4"));
        std::uint32_t attributes = 0;
        EXPECT_EQ(platform_->files().getAttributes(s.dialog.bootFilePath(), &attributes), 0);
        std::printf("attributes of the saved boot file on the peer: 0x%x\n", attributes);
        EXPECT_TRUE(attributes & platform::fa::ReadOnly) << "read-only again after the save";
        s.click("button2");
    }
    // The share as the other tests know it: the file, its attributes, no backup.
    writeBytes(peer.bootIni, original);
    std::filesystem::remove(backup);
    EXPECT_EQ(platform_->files().setAttributes(path, before), 0);
    std::uint32_t after = 0;
    EXPECT_EQ(platform_->files().getAttributes(path, &after), 0);
    EXPECT_EQ(after, before);
}

TEST_F(StopDialogPeers, NoBootFileOnAShareWithoutOne) {
    // Only C$ is shared: with its file gone, D$ to G$ do not answer and the boot group stays off.
    const Peer& peer = env_->peers.back();
    const std::string original = readBytes(peer.bootIni);
    // The file is renamed aside rather than deleted, so it can be put back byte for byte once the
    // dialog is gone.
    std::filesystem::rename(peer.bootIni, peer.bootIni + ".away");
    {
        Stop s(context_, QString::fromStdString(peer.address));
        ASSERT_TRUE(s.settle(60000));
        EXPECT_TRUE(s.dialog.bootFilePath().empty());
        EXPECT_FALSE(s.bootGroupUsable());
        EXPECT_TRUE(s.enabled("button1108")) << "the shutdown part works without a boot file";
        s.click("button2");
    }
    std::filesystem::rename(peer.bootIni + ".away", peer.bootIni);
    EXPECT_EQ(readBytes(peer.bootIni), original);
}

TEST_F(StopDialogPeers, ShutdownOfThePeersInterrupted) {
    std::vector<std::size_t> before;
    QStringList addresses;
    for (const Peer& peer : env_->peers) {
        before.push_back(readBytes(peer.shutdownLog).size());
        addresses << QString::fromStdString(peer.address);
    }
    // Comma-joined addresses make a single dialog for all peers, titled for multiple computers.
    Stop s(context_, addresses.join(QLatin1Char(',')));
    EXPECT_EQ(s.dialog.windowTitle(), QStringLiteral("Shutdown multiple computers"));
    // Spaces and the comma each reach the script as underscores: "IT, 5" becomes "IT__5".
    QTest::keyClicks(s.get("edit6023"), QStringLiteral("Maintenance by IT, 5 min"));
    s.tick("check6043");
    s.typeNumber("edit6024", 300);
    Messages::setNextAnswer(QMessageBox::Yes);
    s.click("button1108");
    ASSERT_TRUE(s.settle(60000));
    EXPECT_TRUE(s.enabled("button3")) << s.status().toStdString();
    // The test waits until the status shows the countdown in seconds, so the cancel lands while
    // the shutdowns are pending.
    ASSERT_TRUE(harness::waitFor([&] { return s.status().contains(QStringLiteral("secondes")); }, 5000));
    s.click("button3");
    ASSERT_TRUE(s.settle(60000));
    EXPECT_EQ(s.status(), QStringLiteral("Canceled!"));
    EXPECT_EQ(Messages::asked().size(), 1);
    // Each peer logged one shutdown, with the message, restart and force, followed by one abort.
    for (std::size_t i = 0; i < env_->peers.size(); ++i) {
        SCOPED_TRACE(env_->peers[i].address);
        const auto lines = loggedSince(env_->peers[i], before[i]);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_TRUE(std::regex_match(lines[0], std::regex("shutdown message=Maintenance_by_IT__5_min time=[0-9]{8}_[0-9]{6} "
                                                          "reboot=-r force=-f")))
            << lines[0];
        EXPECT_EQ(lines[1], "abort");
    }
}

TEST_F(StopDialogPeers, ShutdownWithoutDelayNorRestart) {
    const Peer& peer = env_->peers[1];
    const std::size_t before = readBytes(peer.shutdownLog).size();
    Stop s(context_, QString::fromStdString(peer.address));
    ASSERT_TRUE(s.settle(60000));
    s.tick("check6044");
    // A delay of 0 with check6044 ticked makes the log show empty reboot and force fields.
    s.typeNumber("edit6024", 0);
    Messages::setNextAnswer(QMessageBox::Yes);
    s.click("button1108");
    ASSERT_TRUE(s.settle(60000));
    // With no delay, there is nothing to cancel and the shutdown button stays off.
    EXPECT_FALSE(s.enabled("button3"));
    EXPECT_FALSE(s.enabled("button1108"));
    const auto lines = loggedSince(peer, before);
    // A single shutdown line and no abort line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("shutdown message= time=[0-9]{8}_[0-9]{6} reboot= force=")))
        << lines[0];
}

}  // namespace
}  // namespace calimor::test

int main(int argc, char** argv) {
    // The environment is prepared before QApplication is created; every widget in the tests needs
    // that application object.
    harness::prepareEnvironment();
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
