#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "actions/action_list.h"
#include "app/about_box.h"
#include "app/main_frame.h"
#include "temp_folder.h"

namespace calimor {
namespace {

TEST(MainFrame, StartsTitledAndSavesAtClose) {
    TempFolder profile;
    qputenv("CALIMOR_PROFILE", QByteArray::fromStdString(profile.path()));
    TempFolder program;
    ProgramValues values = establishProgramValues(program.path(), "PC");
    writeBytes(values.personalFilePath(), "8001;Mine;D;All;1;7;30;1;K;V;4;1;0;1\r\n");
    CListeOption actions;
    {
        CMainFrame frame(values, actions);
        frame.show();
        EXPECT_EQ(frame.windowTitle(), "Calimor");
        EXPECT_EQ(actions.count(), 1);

        // The about box names the program and its version.
        QString about;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<CAboutBox*>(QApplication::activeModalWidget());
            if (!box) return;
            about = box->findChild<QLabel*>("productName")->text() + " " +
                    box->findChild<QLabel*>("productVersion")->text();
            box->accept();
        });
        frame.command(cmd::About)->trigger();
        EXPECT_TRUE(about.contains("Calimor")) << about.toStdString();
        EXPECT_TRUE(about.contains(CALIMOR_TEST_VERSION)) << about.toStdString();

        actions.setResult(8001, false);
        frame.command(cmd::Exit)->trigger();
        EXPECT_FALSE(frame.isVisible());
    }
    EXPECT_EQ(readBytes(values.stateFilePath()), "8001#65\r\n");
    EXPECT_EQ(readBytes(values.personalFilePath()), "8001;Mine;D;All;1;7;30;1;K;V;4;1;0;1\r\n");
    qunsetenv("CALIMOR_PROFILE");
}

}  // namespace
}  // namespace calimor
