// The "STOP" dialog driven through its controls on the fixture's lab: boot files of each
// computer, editing and saving the boot menu, shutdown, countdown and interruption, the change
// of computers, a computer that answers slowly, and the main menu's command.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "actions/action_list.h"
#include "app/main_frame.h"
#include "app/program_values.h"
#include "engine/job_queue.h"
#include "gui_harness.h"
#include "network/dialog_arret.h"
#include "network_fixture.h"
#include "stop_driver.h"
#include "platform/error_text.h"
#include "platform/win32_types.h"
#include "workspace/messages.h"
#include "workspace/workspace_context.h"

namespace calimor::test {
namespace {

using platform::fa::Archive;
using platform::fa::Hidden;
using platform::fa::ReadOnly;
using platform::fa::System;

// A boot file with a boot-loader section (menu delay 30, default naming the first system) and
// three systems, with CRLF line ends. The tests compare the lab's copy with it byte for byte to
// prove that nothing was written.
const std::string kXpBoot =
    "[boot loader]\r\n"
    "timeout=30\r\n"
    "default=multi(0)disk(0)rdisk(0)partition(1)\\WINDOWS\r\n"
    "[operating systems]\r\n"
    "multi(0)disk(0)rdisk(0)partition(1)\\WINDOWS=\"Microsoft Windows XP Professional\" /fastdetect\r\n"
    "multi(0)disk(0)rdisk(0)partition(2)\\WINNT=\"Windows 2000\" /fastdetect\r\n"
    "C:\\CMDCONS\\BOOTSECT.DAT=\"Microsoft Windows Recovery Console\" /cmdcons\r\n";

// What the tests expect the dialog to list for kXpBoot: for each system line, the text after its
// first "=", in file order. So entry 0 is the system that default= names.
const QStringList kXpSystems = {QStringLiteral("\"Microsoft Windows XP Professional\" /fastdetect"),
                                QStringLiteral("\"Windows 2000\" /fastdetect"),
                                QStringLiteral("\"Microsoft Windows Recovery Console\" /cmdcons")};

// The lab of the network fixture with boot files: XP1 on C$, SRV2K on D$ only, the local
// computer CONSOLE on its own C:; DC1 and VISTA1 have none. Jobs run on a queue of their own.
struct StopFixture : NetworkFixture {
    // The boot files go into the lab before any dialog exists, because a Stop reads its computer's
    // boot file as soon as it opens. The context ties the dialog to this fixture's platform, job
    // queue and configuration folder.
    StopFixture() {
        putFile("XP1", "C:\\BOOT.INI", kXpBoot);
        // SRV2K has its boot file on D: only, and the tests expect the dialog to find it there as
        // \\SRV2K\D$\BOOT.INI.
        putFile("SRV2K", "D:\\BOOT.INI", "[boot loader]\r\ntimeout=10\r\n[operating systems]\r\nd=\"Windows 2000 Server\"\r\n");
        // CONSOLE is the local computer's name (set below). For it the tests expect the plain
        // local path C:\BOOT.INI with no share prefix.
        putFile("CONSOLE", "C:\\BOOT.INI", "[boot loader]\r\ntimeout=5\r\n[operating systems]\r\nl=\"Local\"\r\n");
        // Each job runs its own work function when it has one; a job without work does nothing.
        queue = std::make_unique<engine::JobQueue>([](const engine::JobPtr& job) {
            if (job->work) job->work(*job);
        });
        context.platform = platform.get();
        context.jobs = queue.get();
        context.configFolder = configFolder;
        context.localComputerName = "CONSOLE";
    }
    // Runs before the members are destroyed, so no job is left running against the context or lab
    // once they are gone.
    ~StopFixture() { queue->shutdown(); }

    // Files get the attributes of a real boot file, read-only among them. That is why a backup put
    // here cannot be replaced later. A failure is recorded without stopping the test.
    void putFile(const char* computer, const char* path, const std::string& data) {
        std::string error;
        if (!lab->putFile(computer, path, data, ReadOnly | Hidden | System | Archive, &error)) ADD_FAILURE() << error;
    }
    std::string labFile(const char* computer, const char* path) {
        std::string data, error;
        return lab->getFile(computer, path, &data, &error) ? data : "<none>";
    }
    // Sets a lab property of a computer. The tests use "reachable"="0" to refuse requests and
    // "latency" in milliseconds to slow its answers.
    void setField(const char* computer, const char* field, const char* value) {
        std::string error;
        if (!lab->setComputerField(computer, field, value, &error)) ADD_FAILURE() << error;
    }

    std::unique_ptr<engine::JobQueue> queue;
    WorkspaceContext context;
};

// DC1 has no boot file: the tests expect an empty path, no systems, a menu delay of 0 and an
// unusable boot group.
TEST(StopDialog, BootFileOfEachComputer) {
    StopFixture f;
    struct Case {
        const char* computer;
        std::string path;
        QStringList systems;
        int menuDelay;
    } cases[] = {
        {"XP1", "\\\\XP1\\C$\\BOOT.INI", kXpSystems, 30},
        {"SRV2K", "\\\\SRV2K\\D$\\BOOT.INI", {QStringLiteral("\"Windows 2000 Server\"")}, 10},
        {"CONSOLE", "C:\\BOOT.INI", {QStringLiteral("\"Local\"")}, 5},
        {"DC1", "", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.computer);
        Stop s(f.context, QString::fromLatin1(c.computer));
        EXPECT_EQ(s.dialog.windowTitle(), QStringLiteral("Arrêter \\\\") + QString::fromLatin1(c.computer));
        // settle() waits for the dialog's background work to end. The boot data checked below
        // exists only after that.
        ASSERT_TRUE(s.settle());
        EXPECT_EQ(s.dialog.bootFilePath(), c.path);
        EXPECT_EQ(s.systems(), c.systems);
        EXPECT_EQ(s.get<QSpinBox>("edit1131")->value(), c.menuDelay);
        // A non-empty expected path means the boot file was found, and only then should the boot
        // controls be usable.
        const bool found = !c.path.empty();
        EXPECT_EQ(s.bootGroupUsable(), found);
        if (found) {
            EXPECT_EQ(s.get<QComboBox>("combo6028")->currentIndex(), 0);
            for (const char* name : {"combo6028", "edit1131", "button7", "button6", "button5"})
                EXPECT_TRUE(s.enabled(name)) << name;
        }
        // The save button stays disabled until the boot menu has been changed. The reload button
        // (button8) likewise.
        EXPECT_FALSE(s.enabled("button4")) << "nothing to save yet";
        EXPECT_FALSE(s.enabled("button8"));
        // The shutdown part as it opens.
        EXPECT_EQ(s.get<QSpinBox>("edit6024")->value(), 30);
        EXPECT_FALSE(s.get<QCheckBox>("check6043")->isChecked());
        EXPECT_TRUE(s.get<QCheckBox>("check6044")->isChecked());
        EXPECT_TRUE(s.enabled("button1108"));
        EXPECT_FALSE(s.enabled("button3"));
        EXPECT_EQ(itemsOf(s.get<QComboBox>("combo6031")), QStringList{QString::fromLatin1(c.computer)});
        EXPECT_EQ(s.get("button6021")->toolTip(), QStringLiteral("Change the selection of computers"));
        EXPECT_TRUE(s.get<QPlainTextEdit>("edit6023")->hasFocus());
    }
    // Opening the dialog and reading boot files sends no shutdown request.
    EXPECT_TRUE(f.lab->shutdowns().empty());
}

// A comma-separated computer list opens the dialog in list mode, where only shutdown is offered.
TEST(StopDialog, ListModeShutsDownOnly) {
    StopFixture f;
    Stop s(f.context, QStringLiteral("XP1,SRV2K"));
    ASSERT_TRUE(s.settle());
    EXPECT_TRUE(s.dialog.listMode());
    EXPECT_EQ(s.dialog.windowTitle(), QStringLiteral("Shutdown multiple computers"));
    EXPECT_FALSE(s.bootGroupUsable());
    EXPECT_FALSE(s.enabled("button4"));
    EXPECT_FALSE(s.enabled("button8"));
    EXPECT_TRUE(s.systems().isEmpty());
    EXPECT_EQ(itemsOf(s.get<QComboBox>("combo6031")), (QStringList{QStringLiteral("XP1"), QStringLiteral("SRV2K")}));

    // Both computers get the request.
    QTest::keyClicks(s.get("edit6023"), QStringLiteral("Maintenance"));
    // The answer to the confirmation box is queued before the click that asks it.
    // Messages::asked() then records each box shown, in order.
    Messages::setNextAnswer(QMessageBox::Yes);
    s.click("button1108");
    ASSERT_TRUE(s.settle());
    ASSERT_EQ(Messages::asked().size(), 1);
    EXPECT_EQ(Messages::asked()[0].text, QStringLiteral("Do you really want to stop thes computers?"));
    EXPECT_EQ(Messages::asked()[0].caption, QStringLiteral("Confirmation"));
    EXPECT_EQ(Messages::asked()[0].icon, QMessageBox::Question);
    const auto requests = f.lab->shutdowns();
    ASSERT_EQ(requests.size(), 2u);
    QStringList computers;
    for (const auto& r : requests) {
        computers << QString::fromStdString(r.computer);
        EXPECT_EQ(r.message, "Maintenance");
        // The dialog's defaults as sent: 30 s delay, restart from check6044 on, no force from
        // check6043 off.
        EXPECT_EQ(r.delaySeconds, 30u);
        EXPECT_TRUE(r.reboot);
        EXPECT_FALSE(r.force);
    }
    // Sorted so the check does not depend on the order in which the two requests reached the lab.
    computers.sort();
    EXPECT_EQ(computers, (QStringList{QStringLiteral("SRV2K"), QStringLiteral("XP1")}));
    EXPECT_TRUE(s.enabled("button3"));
    // button2 closes the dialog.
    s.click("button2");
}

TEST(StopDialog, DeletingSystems) {
    StopFixture f;
    Stop s(f.context, QStringLiteral("XP1"));
    ASSERT_TRUE(s.settle());

    // The default system cannot go.
    Messages::setNextAnswer(QMessageBox::Ok);
    // button5 deletes the system selected in combo6028. At index 0 that is the default, so the
    // dialog refuses with an error box and the list is kept.
    s.click("button5");
    ASSERT_EQ(Messages::asked().size(), 1);
    EXPECT_EQ(Messages::asked()[0].text, QStringLiteral("Vous ne pouvez pas supprimer le démarrage par défaut!"));
    EXPECT_EQ(Messages::asked()[0].caption, QStringLiteral("Erreur"));
    EXPECT_EQ(Messages::asked()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(s.systems(), kXpSystems);

    // Another one asks first; No keeps it.
    s.choose("combo6028", 2);
    EXPECT_TRUE(s.enabled("button4")) << "a choice in By default is a change";
    Messages::setNextAnswer(QMessageBox::No);
    // Answering No to the confirmation keeps the system.
    s.click("button5");
    EXPECT_EQ(Messages::asked().last().text,
              QStringLiteral("Confirmez-vous la supression de -> \"Microsoft Windows Recovery Console\" /cmdcons du "
                             "fichier Boot.ini ?"));
    EXPECT_EQ(Messages::asked().last().caption, QStringLiteral("Confirmation"));
    EXPECT_EQ(s.systems(), kXpSystems);
    Messages::setNextAnswer(QMessageBox::Yes);
    // Yes removes it: three systems become two, and the selection returns to the default at index
    // 0.
    s.click("button5");
    EXPECT_EQ(s.systems(), kXpSystems.mid(0, 2));
    EXPECT_EQ(s.get<QComboBox>("combo6028")->currentIndex(), 0);
    EXPECT_EQ(s.dialog.bootEntries().size(), 2u);
    // Deleting changes only the dialog's copy of the boot menu.
    EXPECT_EQ(f.labFile("XP1", "C:\\BOOT.INI"), kXpBoot) << "nothing is written before Save";

    // "Last config." reads the file again.
    s.click("button8");
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(s.systems(), kXpSystems);
    EXPECT_FALSE(s.enabled("button4"));
    EXPECT_FALSE(s.enabled("button8"));
}

TEST(StopDialog, AddingAndModifyingSystems) {
    StopFixture f;
    Stop s(f.context, QStringLiteral("XP1"));
    ASSERT_TRUE(s.settle());
    QString caption, shown;
    // The line dialog is answered ahead of time. caption and shown receive its caption and the
    // text it opened with.
    answerLineDialog(QStringLiteral("multi(0)disk(0)rdisk(1)partition(1)\\WINDOWS=\"Test\" /sos"), &caption, &shown);
    // button7 adds a system: the line dialog opens empty, captioned "Ajouter". The new line is
    // appended at index 3 and selected, so there is now something to save.
    s.click("button7");
    EXPECT_EQ(caption, QStringLiteral("Ajouter"));
    EXPECT_TRUE(shown.isEmpty());
    ASSERT_EQ(s.systems().size(), 4);
    EXPECT_EQ(s.systems().last(), QStringLiteral("\"Test\" /sos"));
    EXPECT_EQ(s.get<QComboBox>("combo6028")->currentIndex(), 3);
    EXPECT_TRUE(s.enabled("button4"));
    EXPECT_TRUE(s.enabled("button8"));

    answerLineDialog(QStringLiteral("multi(0)disk(0)rdisk(1)partition(1)\\WINDOWS=\"Test two\""), &caption, &shown);
    // button6 modifies the selected system: the line dialog opens with the whole boot line, and
    // the new line replaces it in place at index 3.
    s.click("button6");
    EXPECT_EQ(caption, QStringLiteral("Modifier"));
    EXPECT_EQ(shown, QStringLiteral("multi(0)disk(0)rdisk(1)partition(1)\\WINDOWS=\"Test\" /sos"));
    EXPECT_EQ(s.systems().last(), QStringLiteral("\"Test two\""));
    EXPECT_EQ(s.dialog.bootEntries().back(), "multi(0)disk(0)rdisk(1)partition(1)\\WINDOWS=\"Test two\"");
    EXPECT_EQ(s.get<QComboBox>("combo6028")->currentIndex(), 3);

    // A system without a description shows its whole line.
    answerLineDialog(QStringLiteral("C:\\BOOTSECT.DOS"));
    s.click("button7");
    EXPECT_EQ(s.systems().last(), QStringLiteral("C:\\BOOTSECT.DOS"));
}

TEST(StopDialog, SavingTheSecondSystemAsDefault) {
    StopFixture f;
    // Lines the dialog does not edit: another key of the boot loader and a section of its own.
    const std::string original = "[boot loader]\r\ntimeout=30\r\nredirect=COM1\r\ndefault=a\r\n[operating systems]\r\n"
                                 "a=\"Windows XP\" /fastdetect\r\nb=\"Windows XP (DEFAULT settings)\"\r\n"
                                 "c=\"Timeout tests\"\r\n[debug]\r\nport=COM2\r\n";
    // The file mixes edited keys with lines the dialog must keep: redirect=COM1 and a [debug]
    // section.
    f.putFile("XP1", "C:\\BOOT.INI", original);
    Stop s(f.context, QStringLiteral("XP1"));
    ASSERT_TRUE(s.settle());
    // Descriptions holding DEFAULT or TIMEOUT are systems like any other.
    EXPECT_EQ(s.systems(), (QStringList{QStringLiteral("\"Windows XP\" /fastdetect"),
                                        QStringLiteral("\"Windows XP (DEFAULT settings)\""),
                                        QStringLiteral("\"Timeout tests\"")}));
    // The second system ("b") is made the default and the menu delay is typed as 8.
    s.choose("combo6028", 1);
    s.typeNumber("edit1131", 8);
    EXPECT_EQ(s.get<QSpinBox>("edit1131")->value(), 8);
    // Saving rewrites the boot loader with timeout and default first (timeout=30→8, default=a→b),
    // then the other keys. The chosen system's line moves to the top of its section; the others
    // keep their order, and [debug] stays as it was.
    s.click("button4");
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(f.labFile("XP1", "C:\\BOOT.INI"),
              "[boot loader]\r\ntimeout=8\r\ndefault=b\r\nredirect=COM1\r\n[operating systems]\r\n"
              "b=\"Windows XP (DEFAULT settings)\"\r\na=\"Windows XP\" /fastdetect\r\nc=\"Timeout tests\"\r\n"
              "[debug]\r\nport=COM2\r\n");
    // The previous file is kept as BOOT..OLD next to the boot file, and the dialog reports that
    // path.
    EXPECT_EQ(f.labFile("XP1", "C:\\BOOT..OLD"), original);
    EXPECT_EQ(s.dialog.backupFilePath(), "\\\\XP1\\C$\\BOOT..OLD");
    // The rewritten boot file keeps its read-only attribute.
    std::uint32_t attributes = 0;
    ASSERT_EQ(f.platform->files().getAttributes("\\\\XP1\\C$\\BOOT.INI", &attributes), 0);
    EXPECT_TRUE(attributes & ReadOnly);
    // Read again: the chosen system is first, hence the default.
    EXPECT_EQ(s.systems().first(), QStringLiteral("\"Windows XP (DEFAULT settings)\""));
    // After saving the file is read again, so the new default is entry 0 and nothing is left to
    // save.
    EXPECT_EQ(s.get<QComboBox>("combo6028")->currentIndex(), 0);
    EXPECT_FALSE(s.enabled("button4"));
    EXPECT_FALSE(s.enabled("button8"));
    // A successful save shows no message box.
    EXPECT_TRUE(Messages::asked().isEmpty());
}

TEST(StopDialog, ABootFileThatCannotBeSavedIsLeftAsItWas) {
    StopFixture f;
    Stop s(f.context, QStringLiteral("XP1"));
    ASSERT_TRUE(s.settle());
    // A read-only backup cannot be replaced: no backup, no change.
    f.putFile("XP1", "C:\\BOOT..OLD", "kept");
    s.choose("combo6028", 1);
    Messages::setNextAnswer(QMessageBox::Ok);
    s.click("button4");
    ASSERT_TRUE(s.settle());
    ASSERT_EQ(Messages::asked().size(), 1);
    EXPECT_EQ(Messages::asked()[0].text, QStringLiteral("Impossible de modifier le fichier Boot.ini!"));
    EXPECT_EQ(Messages::asked()[0].caption, QStringLiteral("Erreur"));
    EXPECT_EQ(f.labFile("XP1", "C:\\BOOT.INI"), kXpBoot);
    EXPECT_EQ(f.labFile("XP1", "C:\\BOOT..OLD"), "kept");
    // The change is still there to save again.
    EXPECT_TRUE(s.enabled("button4"));
    EXPECT_TRUE(s.enabled("button8"));
    EXPECT_EQ(s.get<QComboBox>("combo6028")->currentIndex(), 1);
}

TEST(StopDialog, UntrustedBootFilesKeepTheirLines) {
    StopFixture f;
    // A boot file without section headers, with bare LF line ends, a line holding non-text bytes
    // and a 3000-character line. The dialog must still find both systems and the delay of 7.
    const std::string lines = std::string("timeout=7\nx=\"Bytes \xff\x01\"\n") + "y=\"" + std::string(3000, 'L') + "\"\n";
    f.putFile("XP1", "C:\\BOOT.INI", lines);
    Stop s(f.context, QStringLiteral("XP1"));
    ASSERT_TRUE(s.settle());
    ASSERT_EQ(s.systems().size(), 2);
    EXPECT_EQ(s.get<QSpinBox>("edit1131")->value(), 7);
    // The bytes of a line given back unchanged stay as they were.
    harness::onNextModal([](QWidget* modal) {
        auto* ok = modal->findChild<QPushButton*>(QStringLiteral("button1"));
        QTest::mouseClick(ok, Qt::LeftButton, Qt::NoModifier, ok->rect().center());
    });
    // Modifies system 0, the line with the raw bytes, giving it back unchanged.
    s.click("button6");
    // Making "y" the default and saving writes CRLF lines and both section headers, with y first.
    // The bytes of x come out exactly as read.
    s.choose("combo6028", 1);
    s.click("button4");
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(f.labFile("XP1", "C:\\BOOT.INI"),
              "[boot loader]\r\ntimeout=7\r\ndefault=y\r\n[operating systems]\r\ny=\"" + std::string(3000, 'L') +
                  "\"\r\nx=\"Bytes \xff\x01\"\r\n");
}

TEST(StopDialog, ShutdownWithoutDelayAndForce) {
    StopFixture f;
    Stop s(f.context, QStringLiteral("XP1"));
    ASSERT_TRUE(s.settle());
    QTest::keyClicks(s.get("edit6023"), QStringLiteral("Back in 5 minutes"));
    // Ticking both boxes reverses their defaults: force on, restart off. The delay becomes 0.
    s.tick("check6043");
    s.tick("check6044");
    s.typeNumber("edit6024", 0);
    // No first: nothing is sent.
    Messages::setNextAnswer(QMessageBox::No);
    // Refusing the confirmation sends nothing and sets no status.
    s.click("button1108");
    EXPECT_TRUE(f.lab->shutdowns().empty());
    EXPECT_TRUE(s.status().isEmpty());

    Messages::setNextAnswer(QMessageBox::Yes);
    s.click("button1108");
    // The status appears at the click, before the background request ends.
    EXPECT_EQ(s.status(), QStringLiteral("Stop selected computers..."));
    ASSERT_TRUE(s.settle());
    const auto requests = f.lab->shutdowns();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].computer, "XP1");
    EXPECT_EQ(requests[0].message, "Back in 5 minutes");
    EXPECT_EQ(requests[0].delaySeconds, 0u);
    EXPECT_TRUE(requests[0].force);
    EXPECT_FALSE(requests[0].reboot);
    // Delay 0: no countdown and nothing to interrupt.
    EXPECT_FALSE(s.enabled("button3"));
    EXPECT_FALSE(s.enabled("button1108"));
    for (const char* name : {"edit6023", "edit6024", "check6043", "check6044"}) EXPECT_FALSE(s.enabled(name)) << name;
    EXPECT_EQ(s.status(), QStringLiteral("Stop selected computers..."));
}

TEST(StopDialog, CountdownToTheEndAndInterrupted) {
    StopFixture f;
    {
        Stop s(f.context, QStringLiteral("XP1"));
        ASSERT_TRUE(s.settle());
        // A 2-second delay. The countdown passes through "dans 1 secondes", then reports the
        // computer as stopped, with restart since check6044 stayed on.
        s.typeNumber("edit6024", 2);
        Messages::setNextAnswer(QMessageBox::Yes);
        s.click("button1108");
        ASSERT_TRUE(harness::waitFor([&] { return s.status().contains(QStringLiteral("dans 1 secondes")); }, 30000))
            << s.status().toStdString();
        EXPECT_EQ(s.status(), QStringLiteral("Arrêt des ordinateurs sélectionnés dans 1 secondes!"));
        EXPECT_TRUE(s.enabled("button3"));
        // During the countdown the interrupt button (button3) is the default button.
        EXPECT_TRUE(s.get<QPushButton>("button3")->isDefault());
        ASSERT_TRUE(harness::waitFor([&] { return s.status().startsWith(QStringLiteral("Ordinateur")); }, 30000));
        EXPECT_EQ(s.status(), QStringLiteral("Ordinateur \\\\XP1 arrêté ! (redémarrage ... )"));
        EXPECT_FALSE(s.enabled("button3"));
        EXPECT_FALSE(s.enabled("button1108"));
    }
    {
        Stop s(f.context, QStringLiteral("SRV2K"));
        ASSERT_TRUE(s.settle());
        s.tick("check6044");  // no restart
        // A 60-second delay, so the countdown is still running when button3 interrupts it at 59 s.
        s.typeNumber("edit6024", 60);
        Messages::setNextAnswer(QMessageBox::Yes);
        s.click("button1108");
        ASSERT_TRUE(harness::waitFor([&] { return s.status().contains(QStringLiteral("59 secondes")); }, 30000));
        s.click("button3");
        ASSERT_TRUE(s.settle());
        EXPECT_EQ(s.status(), QStringLiteral("Canceled!"));
        EXPECT_FALSE(s.enabled("button3"));
        for (const char* name : {"button1108", "edit6023", "edit6024", "check6043", "check6044", "button6021"})
            EXPECT_TRUE(s.enabled(name)) << name;
        EXPECT_TRUE(s.get<QPushButton>("button1108")->isDefault());
        const auto requests = f.lab->shutdowns();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].computer, "SRV2K");
        // A non-zero abortedAt shows the lab recorded the abort of SRV2K's request.
        EXPECT_NE(requests[1].abortedAt, 0);
        // The countdown stopped with it.
        QTest::qWait(1300);
        EXPECT_EQ(s.status(), QStringLiteral("Canceled!"));

        // Interrupting when nothing is under way shows the system's message.
        Messages::setNextAnswer(QMessageBox::Yes);
        s.click("button1108");
        ASSERT_TRUE(s.settle());
        std::string error;
        // A new request is made, then SRV2K is made unreachable. Interrupting now fails, and the
        // box shows the system's text for error 53.
        ASSERT_TRUE(f.lab->setComputerField("SRV2K", "reachable", "0", &error));
        Messages::setNextAnswer(QMessageBox::Ok);
        s.click("button3");
        ASSERT_TRUE(s.settle());
        EXPECT_EQ(Messages::asked().last().text, QString::fromStdString(platform::systemErrorText(53)));
        EXPECT_EQ(Messages::asked().last().caption, QStringLiteral("Erreur"));
        EXPECT_TRUE(s.status().isEmpty());
        EXPECT_FALSE(s.enabled("button3"));
    }
}

TEST(StopDialog, RefusedRequests) {
    StopFixture f;
    // XP1 refuses every request in this test.
    f.setField("XP1", "reachable", "0");
    {
        // One computer: the system's message, and the request can be made again.
        Stop s(f.context, QStringLiteral("XP1"));
        ASSERT_TRUE(s.settle());
        // Two answers are queued: Yes for the confirmation, Ok for the error box that follows.
        // That makes two boxes asked.
        Messages::setNextAnswer(QMessageBox::Yes);
        Messages::setNextAnswer(QMessageBox::Ok);
        s.click("button1108");
        ASSERT_TRUE(s.settle());
        ASSERT_EQ(Messages::asked().size(), 2);
        EXPECT_EQ(Messages::asked()[1].text, QString::fromStdString(platform::systemErrorText(53)));
        EXPECT_EQ(Messages::asked()[1].caption, QStringLiteral("Erreur"));
        EXPECT_TRUE(s.status().isEmpty());
        EXPECT_TRUE(s.enabled("button1108"));
        EXPECT_FALSE(s.enabled("button3"));
        EXPECT_TRUE(s.enabled("edit6023"));
    }
    Messages::reset();
    {
        // A list refused by every computer: no message, the status stays.
        Stop s(f.context, QStringLiteral("XP1,NOSUCHPC"));
        Messages::setNextAnswer(QMessageBox::Yes);
        s.click("button1108");
        ASSERT_TRUE(s.settle());
        EXPECT_EQ(Messages::asked().size(), 1);
        EXPECT_EQ(s.status(), QStringLiteral("Stop selected computers..."));
        EXPECT_TRUE(s.enabled("button1108"));
        EXPECT_FALSE(s.enabled("button3"));
    }
    {
        // Refused by some only: the others go on.
        Stop s(f.context, QStringLiteral("XP1,SRV2K"));
        Messages::setNextAnswer(QMessageBox::Yes);
        s.click("button1108");
        ASSERT_TRUE(s.settle());
        EXPECT_TRUE(s.enabled("button3"));
        EXPECT_FALSE(s.enabled("button1108"));
        ASSERT_EQ(f.lab->shutdowns().size(), 1u);
        EXPECT_EQ(f.lab->shutdowns()[0].computer, "SRV2K");
        s.click("button2");
    }
}

TEST(StopDialog, ChangingTheComputers) {
    StopFixture f;
    Stop s(f.context, QStringLiteral("XP1"));
    ASSERT_TRUE(s.settle());
    // Add SRV2K in the selection dialog: two computers make the list mode.
    harness::onNextModal([](QWidget* modal) {
        harness::typeInto(modal, QStringLiteral("edit6023"), QStringLiteral("SRV2K"));
        auto* add = modal->findChild<QPushButton*>(QStringLiteral("button1009"));
        QTest::mouseClick(add, Qt::LeftButton, Qt::NoModifier, add->rect().center());
        auto* buttons = modal->findChild<QDialogButtonBox*>();
        buttons->button(QDialogButtonBox::Ok)->click();
    });
    s.click("button6021");
    ASSERT_TRUE(s.settle());
    EXPECT_TRUE(s.dialog.listMode());
    EXPECT_EQ(s.dialog.stopList(), QStringLiteral("XP1,SRV2K"));
    EXPECT_EQ(s.dialog.windowTitle(), QStringLiteral("Shutdown multiple computers"));
    EXPECT_EQ(itemsOf(s.get<QComboBox>("combo6031")), (QStringList{QStringLiteral("XP1"), QStringLiteral("SRV2K")}));
    EXPECT_FALSE(s.bootGroupUsable());
    EXPECT_TRUE(s.systems().isEmpty());
    // List mode clears the boot menu, and its delay reads 0.
    EXPECT_EQ(s.get<QSpinBox>("edit1131")->value(), 0) << "no boot menu in list mode";

    // Back to SRV2K alone: its boot file on D$ is read.
    harness::onNextModal([](QWidget* modal) {
        auto* selected = modal->findChild<QListWidget*>(QStringLiteral("list1006"));
        selectEntries(selected, {QStringLiteral("XP1")});
        auto* remove = modal->findChild<QPushButton*>(QStringLiteral("button1011"));
        QTest::mouseClick(remove, Qt::LeftButton, Qt::NoModifier, remove->rect().center());
        modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    s.click("button6021");
    ASSERT_TRUE(s.settle());
    EXPECT_FALSE(s.dialog.listMode());
    EXPECT_EQ(s.dialog.stopComputer(), QStringLiteral("SRV2K"));
    EXPECT_EQ(s.dialog.windowTitle(), QStringLiteral("Arrêter \\\\SRV2K"));
    EXPECT_EQ(s.dialog.bootFilePath(), "\\\\SRV2K\\D$\\BOOT.INI");
    EXPECT_EQ(s.systems(), QStringList{QStringLiteral("\"Windows 2000 Server\"")});
    EXPECT_TRUE(s.bootGroupUsable());

    // Cancel changes nothing; the default computer list is never written.
    harness::rejectNextModal();
    s.click("button6021");
    EXPECT_EQ(s.dialog.stopComputer(), QStringLiteral("SRV2K"));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(f.defaultFile())));
}

TEST(StopDialog, ASlowComputerNeverHoldsTheWindow) {
    StopFixture f;
    // Every call to XP1 takes 1500 ms.
    f.setField("XP1", "latency", "1500");
    // Ticks of the window's thread while the slow call is under way.
    int ticks = 0;
    const CDialogArret* shown = nullptr;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (shown && shown->busy()) ++ticks;
    });
    ticker.start(50);
    QElapsedTimer clock;
    clock.start();
    Stop s(f.context, QStringLiteral("XP1"));
    // Set after construction, so ticks before the dialog exists are not counted.
    shown = &s.dialog;
    // The boot file is being looked for: the window is up, waiting, and its boot group waits
    // (had the window waited for the call, nothing would be under way any more).
    EXPECT_TRUE(s.dialog.busy());
    // While the boot file is sought, a wait cursor is set. It is removed once the work ends.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_FALSE(s.bootGroupUsable());
    // The user types while it waits.
    QTest::keyClicks(s.get("edit6023"), QStringLiteral("Soon"));
    EXPECT_EQ(s.get<QPlainTextEdit>("edit6023")->toPlainText(), QStringLiteral("Soon"));
    ASSERT_TRUE(s.settle());
    EXPECT_GE(clock.elapsed(), 1500);
    // Three ticks of 50 ms during a 1500-ms call prove the event loop kept running.
    EXPECT_GE(ticks, 3) << "the window's thread kept running";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(s.systems(), kXpSystems);

    // A shutdown request to it, then Close while it is under way.
    Messages::setNextAnswer(QMessageBox::Yes);
    s.click("button1108");
    // The request to the slow computer puts the dialog back to busy. Close (button2) hides it at
    // once while the request goes on to the lab.
    EXPECT_TRUE(s.dialog.busy());
    EXPECT_FALSE(s.enabled("button1108"));
    s.click("button2");
    EXPECT_FALSE(s.dialog.isVisible());
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(f.lab->shutdowns().size(), 1u) << "the request goes on";
}

TEST(StopDialog, ToolsMultipleShutdownOpensItForTheCheckedComputers) {
    StopFixture f;
    // The default computer file lists XP1 and SRV2K with CRLF ends. The main menu's
    // multiple-shutdown command opens the dialog for them in list mode.
    f.writeFile(f.defaultFile(), "XP1\r\nSRV2K\r\n");
    const ProgramValues values = establishProgramValues(f.file("program"), "CONSOLE");
    CListeOption actions;
    CMainFrame frame(values, actions, f.platform.get());
    frame.show();
    ASSERT_TRUE(frame.command(cmd::MultipleShutdown)->isEnabled());
    QString caption;
    QStringList computers;
    // The dialog is modal, so its caption and computers are read from a watcher, which then closes
    // it with button2.
    harness::onNextModal([&](QWidget* modal) {
        caption = modal->windowTitle();
        if (auto* combo = modal->findChild<QComboBox*>(QStringLiteral("combo6031"))) computers = itemsOf(combo);
        auto* close = modal->findChild<QPushButton*>(QStringLiteral("button2"));
        QTest::mouseClick(close, Qt::LeftButton, Qt::NoModifier, close->rect().center());
    });
    // triggerCommand returns once the dialog's own event loop has ended, after the watcher closed
    // it.
    ASSERT_TRUE(harness::triggerCommand(&frame, cmd::MultipleShutdown));
    EXPECT_EQ(caption, QStringLiteral("Shutdown multiple computers"));
    EXPECT_EQ(computers, (QStringList{QStringLiteral("XP1"), QStringLiteral("SRV2K")}));
}

}  // namespace
}  // namespace calimor::test
