#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

#include "app/logon_prompt.h"
#include "gui_harness.h"

namespace calimor {
namespace {

struct Answer {
    std::atomic<bool> finished{false};
    bool given = false;
    std::string user, domain, password;
};

// Asks from an engine-like thread, as the sessions do.
std::thread askFromWorker(LogonPrompt& prompt, Answer& answer) {
    return std::thread([&] {
        answer.given = prompt.ask("PC7", &answer.user, &answer.domain, &answer.password);
        answer.finished = true;
    });
}

// The dialog runs its own event loop: it is handled from a timer that polls for it.
void whenDialogShows(std::function<void(QWidget*)> handler) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, handler] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            handler(dialog);
        }
    });
    timer->start();
}

void waitFor(const std::atomic<bool>& flag) {
    for (int i = 0; i < 500 && !flag; ++i) QTest::qWait(10);
}

TEST(LogonPrompt, AWorkerGetsTheAccountTypedOnTheInterfaceThread) {
    LogonPrompt prompt;
    Answer answer;
    whenDialogShows([](QWidget* dialog) {
        EXPECT_EQ(dialog->findChild<QLineEdit*>("password")->echoMode(), QLineEdit::Password);
        dialog->findChild<QLineEdit*>("user")->setText(" admin ");
        dialog->findChild<QLineEdit*>("domain")->setText("CALLAB");
        dialog->findChild<QLineEdit*>("password")->setText("s3cr;et");
        EXPECT_TRUE(harness::clickButton(dialog, "ok"));
    });
    std::thread worker = askFromWorker(prompt, answer);
    waitFor(answer.finished);
    worker.join();
    EXPECT_TRUE(answer.given);
    EXPECT_EQ(answer.user, "admin");
    EXPECT_EQ(answer.domain, "CALLAB");
    EXPECT_EQ(answer.password, "s3cr;et");

    // The next question offers the same account, never the password.
    Answer again;
    whenDialogShows([](QWidget* dialog) {
        EXPECT_EQ(dialog->findChild<QLineEdit*>("user")->text(), "admin");
        EXPECT_EQ(dialog->findChild<QLineEdit*>("domain")->text(), "CALLAB");
        EXPECT_TRUE(dialog->findChild<QLineEdit*>("password")->text().isEmpty());
        EXPECT_TRUE(harness::clickButton(dialog, "cancel"));
    });
    worker = askFromWorker(prompt, again);
    waitFor(again.finished);
    worker.join();
    EXPECT_FALSE(again.given);
    EXPECT_TRUE(again.password.empty());
}

// The domain the program works in is offered until an account is given (then that account's
// domain is); a question that follows a refused account says so, and only such a question.
TEST(LogonPrompt, OffersTheProgramsDomainAndSaysWhenTheLastAccountWasRefused) {
    LogonPrompt prompt;
    const struct {
        bool lastRefused;
        const char* offeredDomain;
        const char* typedDomain;  // typed over the offered one, or null
    } rounds[] = {{false, "CALLAB", nullptr}, {true, "CALLAB", "OTHER"}, {false, "OTHER", nullptr}};
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.offeredDomain + std::string(round.lastRefused ? " refused" : ""));
        Answer answer;
        whenDialogShows([&](QWidget* dialog) {
            auto* domain = dialog->findChild<QLineEdit*>("domain");
            EXPECT_EQ(domain->text(), round.offeredDomain);
            auto* refused = dialog->findChild<QLabel*>("refused");
            EXPECT_EQ(refused != nullptr && refused->isVisible(), round.lastRefused);
            auto* user = dialog->findChild<QLineEdit*>("user");
            if (user->text().isEmpty()) QTest::keyClicks(user, "admin");
            if (round.typedDomain) {
                domain->selectAll();
                QTest::keyClicks(domain, round.typedDomain);
            }
            QTest::keyClicks(dialog->findChild<QLineEdit*>("password"), "pw");
            EXPECT_TRUE(harness::clickButton(dialog, "ok"));
        });
        std::thread worker([&] {
            answer.given = prompt.ask(LogonPrompt::Request{"PC7", "CALLAB", round.lastRefused}, &answer.user,
                                      &answer.domain, &answer.password);
            answer.finished = true;
        });
        waitFor(answer.finished);
        worker.join();
        EXPECT_TRUE(answer.given);
        EXPECT_EQ(answer.domain, round.typedDomain ? round.typedDomain : round.offeredDomain);
    }
}

// What the password field held is overwritten where it lies once the dialog is answered,
// whether the password was taken or not. `seen` shares the field's characters, as any other
// copy of them made by the field would.
TEST(LogonPrompt, TheTypedPasswordIsWipedFromTheDialog) {
    for (const char* button : {"ok", "cancel"}) {
        SCOPED_TRACE(button);
        LogonPrompt prompt;
        Answer answer;
        QString seen;
        whenDialogShows([&](QWidget* dialog) {
            auto* field = dialog->findChild<QLineEdit*>("password");
            QTest::keyClicks(field, "Hunter2!");
            seen = field->text();
            ASSERT_EQ(seen, "Hunter2!");
            EXPECT_TRUE(harness::clickButton(dialog, button));
        });
        std::thread worker = askFromWorker(prompt, answer);
        waitFor(answer.finished);
        worker.join();
        EXPECT_EQ(answer.password, std::string(button) == "ok" ? "Hunter2!" : "");
        ASSERT_EQ(seen.size(), 8);
        EXPECT_EQ(seen, QString(8, QChar(0)));
    }
}

TEST(LogonPrompt, CancellingTheRunReleasesAWaitingWorkerAndLaterQuestions) {
    LogonPrompt prompt;
    Answer answer;
    std::thread worker;
    whenDialogShows([&](QWidget* dialog) {
        prompt.cancelAll();
        worker.join();  // returns although the dialog is still open
        EXPECT_FALSE(answer.given);
        dialog->findChild<QLineEdit*>("user")->setText("late");
        dialog->findChild<QLineEdit*>("password")->setText("late");
        harness::clickButton(dialog, "ok");
    });
    worker = askFromWorker(prompt, answer);
    waitFor(answer.finished);
    for (int i = 0; i < 100 && worker.joinable(); ++i) QTest::qWait(10);
    EXPECT_FALSE(worker.joinable());
    EXPECT_TRUE(prompt.lastUser().empty());  // an answer after the end is not taken

    Answer after;
    worker = askFromWorker(prompt, after);
    worker.join();
    EXPECT_FALSE(after.given);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace calimor
