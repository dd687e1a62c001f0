// The update as the administrator meets it: the start-up question, the progress dialog over the
// main window, the Update command, the new catalog loaded in place of the old one, and a
// window that keeps answering while the server is silent.

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "actions/action_list.h"
#include "app/main_frame.h"
#include "app/program_values.h"
#include "app/update_wiring.h"
#include "engine/job_queue.h"
#include "gui_harness.h"
#include "platform/curl/curl_ftp.h"
#include "platform/lab/lab_platform.h"
#include "platform/platform.h"
#include "resources/main_strings.h"
#include "update/cmess_maj.h"
#include "update_ftp_test.h"
#include "workspace/messages.h"

namespace calimor::test {
namespace {

// The download page written into update.ini; the newer-version test expects exactly this string to
// reach the page opener that start() installs.
const char* const kPage = "https://updates.example/calimor/download";

// Runs `step` on the modal widget named `name` at every poll (20 ms) while it is the active
// modal widget, until `step` returns true.
void whileModal(const QString& name, std::function<bool(QWidget*)> step) {
    // Parented to qApp so the watcher outlives the caller's frame: a modal dialog runs its own
    // event loop, so only a timer firing inside that loop can act on it while the opening call is
    // still blocked.
    auto* timer = new QTimer(qApp);
    timer->setObjectName(QStringLiteral("harnessWatcher"));
    // Shared so the lambda can count without being mutable; the cap of 6000 polls at 20 ms gives
    // up after 120 s, so a dialog that never appears stops the polling instead of leaving it
    // forever.
    auto polls = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, name, step = std::move(step), polls] {
        QWidget* modal = QApplication::activeModalWidget();
        // `step` is called only while the named widget is the active modal one, and a false return
        // keeps polling, e.g. while a button is still disabled; once past the cap `step` is no
        // longer called.
        const bool finished = ++*polls > 6000 || (modal && modal->objectName() == name && step(modal));
        if (finished) {
            timer->stop();
            // deleteLater rather than delete, because this runs inside the timer's own timeout
            // slot.
            timer->deleteLater();
        }
    });
    timer->start(20);
}

// "Continuer" of the progress dialog, clicked once the check is over; the status then goes
// to `status`.
void continueWhenOver(QString* status) {
    whileModal(QStringLiteral("CMAJ_Box"), [status](QWidget* box) {
        auto* button = box->findChild<QPushButton*>(QStringLiteral("button1"));
        // button1 stays disabled while the check runs, so the watcher waits for it instead of
        // clicking early.
        if (!button || !button->isEnabled()) return false;
        // Read before the click, while the box is still there to be read.
        if (status) *status = box->findChild<QLabel*>(QStringLiteral("text6063"))->text();
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    });
}

std::string fileBytes(const char* path) { return readBytes(path); }

// Each test gets its own profile, program folder and lab database; start() builds the main window
// with the update wired to a page opener that records pages instead of opening them.
class UpdateWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the program values are made and unset in TearDown, so each test sees only its
        // own profile folder.
        qputenv("CALIMOR_PROFILE", QByteArray::fromStdString(profile_.path()));
        values_ = establishProgramValues(program_.path(), "PC");
        std::string error;
        network_ = platform::lab::openLabPlatform(labDir_.file("lab.db"), true, &error);
        // Without the lab platform nothing here can run, so the test stops with the reason.
        ASSERT_TRUE(network_) << error;
        Messages::reset();
    }
    void TearDown() override {
        // Leftover watchers of a failed test are dropped here so they cannot act on dialogs of the
        // next test.
        harness::cancelWatchers();
        Messages::reset();
        qunsetenv("CALIMOR_PROFILE");
    }

    std::string config(const std::string& name) const { return values_.configFolder + "/" + name; }
    // Writes update.ini in its "<Key> value\r\n" form, e.g. "<Port> 2121\r\n" for a server on port
    // 2121; the stalled-server test passes 2 seconds so the time-out falls well within its wait.
    void settings(const VsftpdServer& server, int stallSeconds = 5) {
        writeBytes(config("update.ini"), "<Server> 127.0.0.1\r\n<Port> " + std::to_string(server.port()) +
                                             "\r\n<PublicKey> " + testKeys().publicKey + "\r\n<StallTimeout> " +
                                             std::to_string(stallSeconds) + "\r\n<DownloadPage> " + kPage + "\r\n");
    }
    // AskUpd 0 keeps start() from asking; tests that trigger the Update command themselves call
    // this, while the start-up test relies on the fresh profile instead.
    void askAtStart(bool ask) { writeBytes(config("conf.ini"), std::string("<AutoUpd>0\r\n<AskUpd>") + (ask ? "1" : "0") + "\r\n"); }
    // The signature is made with the run's own key pair, whose public key settings() writes, so
    // the catalog is accepted.
    void serveCatalog(const VsftpdServer& server, const std::string& bytes) {
        server.put("Tomeq_EN.so", bytes);
        server.put("Tomeq_EN.so.sig", signatureOf(bytes));
    }
    std::unique_ptr<CMainFrame> start() {
        // Cleared because a test may call start() more than once on the same fixture, as the
        // newer-version test does.
        actions_.clear();
        auto frame = std::make_unique<CMainFrame>(
            values_, actions_, network_.get(), nullptr, [this](CMainFrame& f) {
                installUpdate(f, ftp_, [this](const QString& page) {
                    openedPages_.push_back(page);
                    return true;
                });
            });
        // Shown so the update's dialogs open over a visible main window.
        frame->show();
        return frame;
    }

    TempFolder profile_;
    TempFolder program_;
    TempFolder labDir_;
    ProgramValues values_;
    CListeOption actions_;
    std::unique_ptr<platform::Platform> network_;
    platform::CurlFtp ftp_;
    QStringList openedPages_;
};

// The check box decides the setting, whatever the answer; the answer decides the check.
TEST(UpdateQuestionTest, CheckBoxSetsTheQuestionSettingWhateverTheAnswer) {
    // One row per combination: whether to tick the box, which button to click, what ask() must
    // return and what askUpdate must hold afterwards.
    struct Case {
        bool checkBox;
        const char* button;
        int answer;
        int askUpdate;
    } cases[] = {
        {false, "button6021", 1, 1},
        {false, "button6022", 0, 1},
        {true, "button6021", 1, 0},
        {true, "button6022", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.checkBox ? " with the box checked" : ""));
        QString caption, question;
        // Registered before ask(), which blocks in the dialog's loop; the watcher reads caption
        // and question, ticks the box when asked to, and answers.
        whileModal(QStringLiteral("CMESS_MAJ"), [&](QWidget* dialog) {
            caption = dialog->windowTitle();
            question = dialog->findChild<QLabel*>(QStringLiteral("text6000"))->text();
            if (c.checkBox) QTest::mouseClick(dialog->findChild<QCheckBox*>(QStringLiteral("check6043")), Qt::LeftButton);
            return harness::clickButton(dialog, QString::fromLatin1(c.button));
        });
        // Starts at 1; in the table only a ticked box turns it to 0, whichever button answers.
        int askUpdate = 1;
        EXPECT_EQ(CMESS_MAJ::ask(nullptr, &askUpdate), c.answer);
        EXPECT_EQ(askUpdate, c.askUpdate);
        EXPECT_EQ(caption, QStringLiteral("Checking for updates Calimor"));
        EXPECT_TRUE(question.startsWith(QStringLiteral("Would you update Calimor?\n")));
    }
}

// A fresh profile: the question comes at start, "&Yes" runs the check before the catalog is
// loaded, and the start-up then loads the catalog the server had.
TEST_F(UpdateWindowTest, StartUpQuestionInstallsTheServersCatalogBeforeItIsLoaded) {
    CALIMOR_NEED_FTP(server);
    // The server is shared by the whole process, so files left by earlier tests are removed first.
    server->clear();
    const std::string edition2 = fileBytes(TEST_CATALOG2);
    serveCatalog(*server, edition2);
    settings(*server);
    // Edition 1 goes in place first, so a success shows up as a replacement with edition 2.
    QFile::copy(TEST_CATALOG1, QString::fromStdString(config("Tomeq_EN.so")));

    bool questionShown = false;
    // Both watchers are set before start(), since the question and the progress dialog come while
    // the frame is being built.
    whileModal(QStringLiteral("CMESS_MAJ"), [&](QWidget* dialog) {
        questionShown = true;
        return harness::clickButton(dialog, QStringLiteral("button6021"));
    });
    QString status;
    continueWhenOver(&status);
    auto frame = start();

    EXPECT_TRUE(questionShown);
    EXPECT_EQ(status, QStringLiteral("\"Calimor 2008 1.6.0\" has been updated with success"));
    EXPECT_TRUE(readBytes(config("Tomeq_EN.so")) == edition2) << "the server's edition is in place";
    // Action 110 exists only in edition 2, so finding it proves the new catalog was loaded.
    ASSERT_NE(actions_.find(110), nullptr) << "the action only the new edition has";
    EXPECT_EQ(actions_.find(105)->keyPath, "HKEY_LOCAL_MACHINE\\Software\\Edition2");
    EXPECT_EQ(frame->catalog().string(1100), "First action, edition 2");
    // The box was never ticked, so the setting stays at 1.
    EXPECT_EQ(frame->updateSettings().askUpdate, 1);
    EXPECT_TRUE(frame->command(cmd::Update)->isEnabled());
}

// On demand the running program unloads its catalog, takes the new file and loads it: its
// new action appears, and the personal actions and the states stay.
TEST_F(UpdateWindowTest, UpdateCommandReloadsTheNewCatalogKeepingStatesAndPersonalActions) {
    CALIMOR_NEED_FTP(server);
    server->clear();
    serveCatalog(*server, fileBytes(TEST_CATALOG2));
    settings(*server);
    askAtStart(false);
    QFile::copy(TEST_CATALOG1, QString::fromStdString(config("Tomeq_EN.so")));
    // Action 100 gets stored state 64, checked again after the update to show the states survive
    // the reload.
    writeBytes(config("View/Sta_Act.ini"), "100#64\r\n");
    writeBytes(config("My_Act.csv"),
               "8001;Mine;My own action;All;1;30;53;1;HKEY_LOCAL_MACHINE\\Software\\Mine;V;4;1;0;1\r\n");
    auto frame = start();
    ASSERT_EQ(actions_.find(105)->keyPath, "HKEY_LOCAL_MACHINE\\Software\\Edition1");
    ASSERT_EQ(actions_.find(110), nullptr);
    ASSERT_TRUE(actions_.hasPersonal(8001));
    ASSERT_EQ(actions_.find(100)->state.load(), 64);

    // The Update command asks through Messages, not through the start-up dialog, so a queued
    // answer replies to it.
    Messages::setNextAnswer(QMessageBox::Yes);  // "Would you update Calimor?"
    QString status;
    continueWhenOver(&status);
    // Returns only after the whole update, since the progress dialog is modal and the watcher ends
    // it.
    ASSERT_TRUE(harness::triggerCommand(frame.get(), cmd::Update));

    ASSERT_FALSE(Messages::asked().isEmpty());
    EXPECT_EQ(Messages::asked().front().text, QStringLiteral("Would you update Calimor?"));
    EXPECT_EQ(status, QStringLiteral("\"Calimor 2008 1.6.0\" has been updated with success"));
    ASSERT_NE(actions_.find(110), nullptr);
    // The new action gets 63 while action 100 keeps its stored 64.
    EXPECT_EQ(actions_.find(110)->state.load(), 63);
    EXPECT_EQ(actions_.find(105)->keyPath, "HKEY_LOCAL_MACHINE\\Software\\Edition2");
    EXPECT_EQ(actions_.find(100)->state.load(), 64);
    EXPECT_TRUE(actions_.hasPersonal(8001));
    EXPECT_EQ(actions_.find(8001)->title, "Mine");
    EXPECT_EQ(frame->catalog().string(1100), "First action, edition 2");
}

// A refused catalog keeps the old one loaded, and the status says why.
TEST_F(UpdateWindowTest, BadSignatureKeepsTheOldCatalogLoaded) {
    CALIMOR_NEED_FTP(server);
    server->clear();
    const std::string edition2 = fileBytes(TEST_CATALOG2);
    server->put("Tomeq_EN.so", edition2);
    // Signed with the second key pair of the run, not the one whose public key update.ini names.
    server->put("Tomeq_EN.so.sig", signatureOf(edition2, otherKeys()));
    settings(*server);
    askAtStart(false);
    QFile::copy(TEST_CATALOG1, QString::fromStdString(config("Tomeq_EN.so")));
    auto frame = start();

    Messages::setNextAnswer(QMessageBox::Yes);
    QString status;
    continueWhenOver(&status);
    ASSERT_TRUE(harness::triggerCommand(frame.get(), cmd::Update));
    EXPECT_TRUE(status.contains(QStringLiteral("signature does not match"))) << status.toStdString();
    EXPECT_TRUE(readBytes(config("Tomeq_EN.so")) == fileBytes(TEST_CATALOG1)) << "the old edition is still in place";
    EXPECT_TRUE(frame->catalog().loaded());
    EXPECT_EQ(frame->catalog().string(1100), "First action, edition 1");
    EXPECT_EQ(actions_.find(110), nullptr);
}

// A notice of a newer version offers the download page; the running version's own is silent.
TEST_F(UpdateWindowTest, NewerVersionNoticeOffersTheDownloadPage) {
    CALIMOR_NEED_FTP(server);
    settings(*server);
    askAtStart(false);
    // Both rounds share one fixture, so the server, the messages and the recorded pages are
    // cleared each time.
    for (const bool newer : {true, false}) {
        SCOPED_TRACE(newer ? "1.7.0" : "1.6.0");
        server->clear();
        // The running version is "Calimor 2008 1.6.0", so only the 1.7.0 notice is newer.
        server->put(newer ? "Calimor 2008 1.7.0.txt" : "Calimor 2008 1.6.0.txt", "notice");
        Messages::reset();
        openedPages_.clear();
        auto frame = start();
        Messages::setNextAnswer(QMessageBox::Yes);  // the Update command's question
        // A second answer is queued only when the offer of a download is expected.
        if (newer) Messages::setNextAnswer(QMessageBox::Yes);  // download it?
        continueWhenOver(nullptr);
        ASSERT_TRUE(harness::triggerCommand(frame.get(), cmd::Update));
        // For the newer notice this waits until both answers are used; for the other the condition
        // holds at once.
        ASSERT_TRUE(harness::waitFor([&] { return Messages::pendingAnswers() == 0 || !newer; }));
        if (newer) {
            ASSERT_EQ(Messages::asked().size(), 2);
            const Messages::Asked& offer = Messages::asked().at(1);
            EXPECT_EQ(offer.caption, QStringLiteral("Information"));
            EXPECT_EQ(offer.icon, QMessageBox::Warning);
            EXPECT_TRUE(offer.text.contains(QStringLiteral("\"Calimor 2008 1.7.0.\""))) << offer.text.toStdString();
            EXPECT_EQ(openedPages_, QStringList{QString::fromLatin1(kPage)});
        } else {
            EXPECT_EQ(Messages::asked().size(), 1);
            EXPECT_TRUE(openedPages_.isEmpty());
        }
        // Closed before the next round builds a fresh window over the same action list.
        frame->close();
    }
}

// A server that is down: the error box over the dialog, which can then be left.
TEST_F(UpdateWindowTest, ServerDownShowsTheErrorAndLetsTheDialogGo) {
    // A port with no listener, so the connection is refused at once.
    writeBytes(config("update.ini"), "<Server> 127.0.0.1\r\n<Port> " + std::to_string(freeLoopbackPort()) + "\r\n");
    askAtStart(false);
    auto frame = start();
    Messages::setNextAnswer(QMessageBox::Yes);
    // The second answer closes the error box that appears over the progress dialog.
    Messages::setNextAnswer(QMessageBox::Ok);
    QString status;
    continueWhenOver(&status);
    ASSERT_TRUE(harness::triggerCommand(frame.get(), cmd::Update));
    ASSERT_EQ(Messages::asked().size(), 2);
    EXPECT_EQ(Messages::asked().at(1).text, QStringLiteral("Unable to connect to the FTP server"));
    EXPECT_EQ(Messages::asked().at(1).caption, QStringLiteral("Error"));
    // The status stays at the connection step, the one where the check stopped.
    EXPECT_EQ(status, QStringLiteral("Connection to the FTP server ..."));
}

// While the server is silent in the middle of the catalog the window keeps answering (its
// timers run, the dialog cannot be left half-way); the check ends at the stall time-out.
TEST_F(UpdateWindowTest, StalledServerLeavesTheWindowAnswering) {
    CALIMOR_NEED_SLOW_FTP(server);
    server->clear();
    // At 2,000 bytes a second, 400,000 bytes would take 200 s, far beyond the 2 s stall time-out
    // set next.
    serveCatalog(*server, catalogBytes(400000, 'S'));
    settings(*server, 2);
    askAtStart(false);
    QFile::copy(TEST_CATALOG1, QString::fromStdString(config("Tomeq_EN.so")));
    auto frame = start();

    int ticks = 0;
    bool escapeIgnored = false;
    QTimer ticker;
    // Counts 50 ms ticks on the test's thread; two seconds would give 40, so at least 20 still
    // proves the loop kept running.
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    Messages::setNextAnswer(QMessageBox::Yes);
    // Waits for the download stage, presses Escape there and notes whether the box stays open.
    whileModal(QStringLiteral("CMAJ_Box"), [&](QWidget* box) {
        auto* status = box->findChild<QLabel*>(QStringLiteral("text6063"));
        if (!status->text().startsWith(QStringLiteral("Copy of the update file"))) return false;
        QTest::keyClick(box, Qt::Key_Escape);
        escapeIgnored = box->isVisible();
        return true;
    });
    QString status;
    // A second watcher on the same box; the first returns true after Escape, so this one then
    // waits for button1.
    continueWhenOver(&status);
    ASSERT_TRUE(harness::triggerCommand(frame.get(), cmd::Update));
    EXPECT_TRUE(escapeIgnored);
    EXPECT_GE(ticks, 20) << "the window's own timer ran during the two silent seconds";
    EXPECT_EQ(status, QStringLiteral("The update file \"Tomeq_EN.so\" could not be downloaded: The operation timed out"));
    EXPECT_TRUE(readBytes(config("Tomeq_EN.so")) == fileBytes(TEST_CATALOG1)) << "the old edition is still in place";
    EXPECT_EQ(frame->catalog().string(1100), "First action, edition 1");
}

}  // namespace
}  // namespace calimor::test
