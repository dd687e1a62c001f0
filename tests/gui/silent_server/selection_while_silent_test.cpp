// The computer selection dialog opened while an engine worker waits on a server that took the
// connection and never answers: the dialog comes up, takes typing, reads its lists and closes,
// and the interface thread keeps running its timers, all before the silent call has ended.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <fstream>

#include "app/program_values.h"
#include "engine/job_queue.h"
#include "gui_harness.h"
#include "latency_relay.h"
#include "network/sel_ordi.h"
#include "platform/interface_thread.h"
#include "platform/smb/smb_platform.h"
#include "platform/win32_types.h"
#include "workspace/file_dialogs.h"
#include "workspace/messages.h"

namespace calimor::test {
namespace {

TEST(SilentServer, TheComputerSelectionAnswersWhileASilentServerIsCalled) {
    Messages::reset();
    FileDialogs::reset();
    QTemporaryDir folder;
    qputenv("CALIMOR_PROFILE", folder.filePath("profile").toUtf8());
    const std::string configFolder =
        establishProgramValues(folder.filePath("program").toStdString(), "CONSOLE").configFolder;
    ASSERT_FALSE(configFolder.empty());
    // No ticket cache and nothing of the machine's Samba configuration; names by the hosts file.
    qputenv("KRB5CCNAME", ("FILE:" + folder.filePath("no-ticket-cache")).toUtf8());
    const std::string clientConf = folder.filePath("smb.conf").toStdString();
    std::ofstream(clientConf) << "[global]\n  name resolve order = host\n  client min protocol = SMB2\n";

    const std::uint16_t port = peers::portFreeOnAll({"127.0.0.1"}, 24450);
    ASSERT_NE(port, 0);
    std::string error;
    auto silent = peers::LatencyRelay::silent("127.0.0.1", port, &error);
    ASSERT_TRUE(silent) << error;

    platform::smb::SmbNetworkSettings settings;
    settings.smb.port = port;
    settings.smb.configFile = clientConf;
    settings.smb.callTimeoutMs = 60000;  // longer than the test: the call ends when the server goes
    settings.domain = "CALLAB";
    auto platform = platform::smb::makeSmbPlatform(
        settings, [](const platform::smb::LogonQuestion&, platform::smb::Credentials* account) {
            *account = platform::smb::Credentials("CALLAB", "admin", "secret");
            return true;
        });
    engine::JobQueue jobs([](const engine::JobPtr& job) {
        if (job->work) job->work(*job);
    });

    std::atomic<bool> calling{true};
    std::atomic<int> callResult{-1};
    engine::Job call;
    call.type = engine::JobApplyLine;
    call.work = [&](engine::Job&) {
        platform::HKey key = platform::HKeyNone;
        callResult = platform->registry().connectRegistry("\\\\127.0.0.1", platform::HKeyLocalMachine, &key);
        if (key != platform::HKeyNone) platform->registry().closeKey(key);
        calling = false;
    };
    jobs.enqueue(call);
    ASSERT_TRUE(harness::waitFor([&] { return silent->connections() > 0; }, 20000)) << "the call never reached the server";

    int ticks = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
    heartbeat.start(5);
    const auto ticksGo = [&ticks] {
        const int from = ticks;
        return harness::waitFor([&] { return ticks >= from + 3; }, 5000);
    };

    const std::uint64_t networkCallsBefore = platform::interfaceThreadNetworkCalls();
    {
        CSelOrdi dialog(*platform, jobs, configFolder, QString(), QString(), QString());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_TRUE(ticksGo());
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("edit6023"));
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(name, "PC42");
        EXPECT_EQ(name->text(), "PC42");
        EXPECT_TRUE(ticksGo());
        // The dialog's own readings of the network are not held back either.
        EXPECT_TRUE(harness::waitFor([&] { return dialog.pendingCalls() == 0; }, 20000));
        auto* cancel = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel);
        QTest::mouseClick(cancel, Qt::LeftButton, Qt::NoModifier, cancel->rect().center());
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(ticksGo());
        // All of it while the server was still being waited for, and none of the dialog's
        // readings on this thread.
        EXPECT_TRUE(calling.load());
        EXPECT_EQ(platform::interfaceThreadNetworkCalls(), networkCallsBefore);
    }

    // The server goes away: the call ends with an error, never as a success.
    silent.reset();
    EXPECT_TRUE(harness::waitFor([&] { return !calling; }, 30000));
    EXPECT_NE(callResult.load(), 0);
    jobs.shutdown();
}

}  // namespace
}  // namespace calimor::test
