// The message box and file dialog services.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QTemporaryDir>

#include "gui_harness.h"
#include "workspace/file_dialogs.h"
#include "workspace/messages.h"

namespace calimor {
namespace {

TEST(Messages, QueuedAnswersAreTakenInOrderAndEveryBoxIsRecorded) {
    Messages::reset();
    Messages::setNextAnswer(QMessageBox::No);
    Messages::setNextAnswer(QMessageBox::Yes);
    Messages::setNextAnswer(QMessageBox::Ok);
    EXPECT_FALSE(Messages::confirm(nullptr, QStringLiteral("First?")));
    EXPECT_TRUE(Messages::confirm(nullptr, QStringLiteral("Second?")));
    Messages::error(nullptr, QStringLiteral("You must select at least one computer."));
    EXPECT_EQ(Messages::pendingAnswers(), 0);

    const struct {
        const char* text;
        const char* caption;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton answer;
    } expected[] = {
        {"First?", "Warning", QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
        {"Second?", "Warning", QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes},
        {"You must select at least one computer.", "Error", QMessageBox::Critical, QMessageBox::Ok,
         QMessageBox::Ok},
    };
    ASSERT_EQ(Messages::asked().size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Messages::Asked& asked = Messages::asked()[i];
        EXPECT_EQ(asked.text, QString::fromUtf8(expected[i].text));
        EXPECT_EQ(asked.caption, QString::fromUtf8(expected[i].caption));
        EXPECT_EQ(asked.icon, expected[i].icon);
        EXPECT_EQ(asked.buttons, expected[i].buttons);
        EXPECT_EQ(asked.answer, expected[i].answer);
    }
    Messages::reset();
}

TEST(Messages, WithoutAQueuedAnswerTheRealBoxIsShown) {
    Messages::reset();
    QString shownText;
    QString shownTitle;
    harness::onNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box) {
            shownText = box->text();
            shownTitle = box->windowTitle();
            box->button(QMessageBox::Yes)->click();
        }
    });
    EXPECT_TRUE(Messages::confirm(nullptr, QStringLiteral("Really?")));
    EXPECT_EQ(shownText, QStringLiteral("Really?"));
    EXPECT_EQ(shownTitle, QStringLiteral("Warning"));
    harness::cancelWatchers();
    Messages::reset();
}

TEST(FileDialogs, QueuedNamesAnswerTheDialogsWithTheDefaultSuffix) {
    FileDialogs::reset();
    FileDialogs::setNextFileName(QStringLiteral("/tmp/selection"));
    FileDialogs::setNextFileName(QStringLiteral("/tmp/list.txt"));
    FileDialogs::setNextFileName(QString());  // Cancel
    FileDialogs::Request save{QStringLiteral("Save"), {}, QStringLiteral("Selections (*.fso)"),
                              QStringLiteral("fso")};
    EXPECT_EQ(FileDialogs::saveFileName(nullptr, save), QStringLiteral("/tmp/selection.fso"));
    FileDialogs::Request open{QStringLiteral("Open"), {}, QStringLiteral("Lists (*.sta)"),
                              QStringLiteral("sta"), true};
    EXPECT_EQ(FileDialogs::openFileName(nullptr, open), QStringLiteral("/tmp/list.txt"));
    EXPECT_EQ(FileDialogs::openFileName(nullptr, open), QString());
    ASSERT_EQ(FileDialogs::asked().size(), 3);
    EXPECT_EQ(FileDialogs::asked()[0].kind, FileDialogs::Kind::Save);
    EXPECT_EQ(FileDialogs::asked()[0].request.filter, QStringLiteral("Selections (*.fso)"));
    EXPECT_EQ(FileDialogs::asked()[1].kind, FileDialogs::Kind::Open);
    EXPECT_TRUE(FileDialogs::asked()[1].request.readOnlyChecked);
    FileDialogs::reset();
}

TEST(FileDialogs, WithoutAQueuedNameTheRealDialogIsShownAndCancelGivesNothing) {
    FileDialogs::reset();
    bool sawDialog = false;
    harness::onNextModal([&sawDialog](QWidget* modal) {
        sawDialog = qobject_cast<QFileDialog*>(modal) != nullptr;
        static_cast<QDialog*>(modal)->reject();
    });
    EXPECT_EQ(FileDialogs::openFileName(nullptr, {QStringLiteral("Open"), {}, {}, {}}), QString());
    EXPECT_TRUE(sawDialog);
    harness::cancelWatchers();
    FileDialogs::reset();
}

}  // namespace
}  // namespace calimor
