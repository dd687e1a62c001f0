/*
 * Checks the Tools > Registry editor command of the main frame against the fixture's lab. One test
 * copies the editor library into the program folder and reads the modal dialog the command opens.
 * The other checks that the command stays disabled while no library file exists, and that a file
 * that is not a library is reported when the command is triggered and then disables it.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTreeWidget>

#include "actions/action_list.h"
#include "app/main_frame.h"
#include "app/program_values.h"
#include "gui_harness.h"
#include "network_fixture.h"
#include "workspace/messages.h"

namespace calimor::test {
namespace {

// Tools > Registry editor opens the editor library beside the program on this computer.
TEST(RegistryEditorCommand, OpensTheLibraryBesideTheProgram) {
    NetworkFixture f;
    QDir().mkpath(QString::fromStdString(f.file("program")));
    // The library must be in the program folder before the frame is built: the second test shows
    // the command disabled when the frame finds no file there.
    ASSERT_TRUE(QFile::copy(ROVANE_FOLDER "/rovane.so", QString::fromStdString(f.file("program/rovane.so"))));
    const ProgramValues values = establishProgramValues(f.file("program"), "CONSOLE");
    CListeOption actions;
    CMainFrame frame(values, actions, f.platform.get());
    frame.show();
    ASSERT_TRUE(frame.command(cmd::RegistryEditor)->isEnabled());
    QString title;
    QStringList roots;
    // Reads the editor's title and its tree's top-level keys, then rejects the dialog so that
    // triggerCommand returns.
    harness::onNextModal([&](QWidget* modal) {
        title = modal->windowTitle();
        if (auto* tree = modal->findChild<QTreeWidget*>())
            for (int i = 0; i < tree->topLevelItemCount(); ++i) roots << tree->topLevelItem(i)->text(0);
        static_cast<QDialog*>(modal)->reject();
    });
    ASSERT_TRUE(harness::triggerCommand(&frame, cmd::RegistryEditor));
    EXPECT_EQ(roots, (QStringList{"HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_USER",
                                  "HKEY_LOCAL_MACHINE", "HKEY_USERS"}));
    EXPECT_TRUE(title.endsWith("[LOCAL]")) << title.toStdString();
    EXPECT_TRUE(Messages::asked().isEmpty());
}

TEST(RegistryEditorCommand, ALibraryThatCannotLoadIsReportedAndTheCommandDisabled) {
    NetworkFixture f;
    {
        const ProgramValues values = establishProgramValues(f.file("program"), "CONSOLE");
        CListeOption actions;
        CMainFrame frame(values, actions, f.platform.get());
        EXPECT_FALSE(frame.command(cmd::RegistryEditor)->isEnabled());
    }
    QDir().mkpath(QString::fromStdString(f.file("program")));
    // The file exists, so the command starts enabled; its content fails only when the command is
    // triggered.
    f.writeFile(f.file("program/rovane.so"), "not a library");
    const ProgramValues values = establishProgramValues(f.file("program"), "CONSOLE");
    CListeOption actions;
    CMainFrame frame(values, actions, f.platform.get());
    frame.show();
    ASSERT_TRUE(frame.command(cmd::RegistryEditor)->isEnabled());
    // Answers the single message box ahead of time so the trigger does not wait on it.
    Messages::setNextAnswer(QMessageBox::Ok);
    ASSERT_TRUE(harness::triggerCommand(&frame, cmd::RegistryEditor));
    ASSERT_EQ(Messages::asked().size(), 1);
    EXPECT_TRUE(Messages::asked()[0].text.startsWith("The registry editor cannot be opened: its library "));
    EXPECT_FALSE(frame.command(cmd::RegistryEditor)->isEnabled());
}

}  // namespace
}  // namespace calimor::test
