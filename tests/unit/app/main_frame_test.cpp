#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QTest>
#include <QToolBar>
#include <filesystem>
#include <memory>

#include "actions/action_list.h"
#include "app/about_box.h"
#include "app/child_views.h"
#include "app/main_frame.h"
#include "workspace/dialog_sec.h"
#include "workspace/messages.h"
#include "frame_fixture.h"

namespace calimor {
namespace {

class FrameTest : public test::FrameFixture {};

TEST_F(FrameTest, FirstStartDefaults) {
    auto frame = start();
    EXPECT_EQ(frame->windowTitle(), "Calimor");
    EXPECT_EQ(readBytes(config("conf.ini")), "<AutoUpd>0\r\n<AskUpd>1\r\n");
    EXPECT_TRUE(frame->explorerBar()->isVisible());
    EXPECT_EQ(frame->explorerBar()->windowTitle(), "Microsoft Windows Network explorer");
    EXPECT_FALSE(frame->reportBar()->isVisible());
    EXPECT_EQ(frame->reportBar()->windowTitle(), "Network connection report");
    EXPECT_FALSE(frame->themeBar()->isVisible());
    EXPECT_EQ(frame->currentTheme(), "Luna Blue");
    EXPECT_TRUE(frame->bottomView()->paneCollapsed());
    EXPECT_EQ(frame->topView()->heading(), "List of actions");
    EXPECT_EQ(frame->bottomView()->heading(), "Selected actions");
    EXPECT_EQ(frame->statusBar()->currentMessage(), "Ready");
    EXPECT_TRUE(frame->command(cmd::DomainsExplorer)->isChecked());
    EXPECT_FALSE(frame->command(cmd::ReportView)->isChecked());
    EXPECT_FALSE(frame->command(cmd::AutoUpdate)->isChecked());
    EXPECT_TRUE(frame->command(cmd::AskUpdate)->isChecked());
    EXPECT_EQ(frame->command(cmd::CheckWindow)->statusTip(), "Check the current state of an action");
    // Commands whose window comes from elsewhere stay disabled until it is plugged in.
    EXPECT_FALSE(frame->command(cmd::MultipleShutdown)->isEnabled());
    EXPECT_FALSE(frame->command(cmd::Update)->isEnabled());
}

TEST_F(FrameTest, CloseSequenceWritesEveryFile) {
    writeBytes(values_.personalFilePath(), "8001;Mine;D;All;1;7;30;1;K;V;4;1;0;1\r\n");
    writeBytes(config("Select_Sav.ini"), "");  // there, but without any selection
    {
        auto frame = start();
        actions_.setResult(8001, true);
        frame->command(cmd::AutoUpdate)->trigger();
        EXPECT_TRUE(frame->command(cmd::AutoUpdate)->isChecked());
        EXPECT_FALSE(frame->command(cmd::AskUpdate)->isChecked());
        frame->command(cmd::Exit)->trigger();
        EXPECT_FALSE(frame->isVisible());
    }
    EXPECT_EQ(readBytes(values_.stateFilePath()), "8001#64\r\n");
    EXPECT_EQ(readBytes(values_.personalFilePath()), "8001;Mine;D;All;1;7;30;1;K;V;4;1;0;1\r\n");
    EXPECT_EQ(readBytes(config("conf.ini")), "<AutoUpd>1\r\n<AskUpd>0\r\n");
    // No selection tab: the open-selections file goes and no split is written.
    EXPECT_FALSE(fileExistsForTest(config("Select_Sav.ini")));
    const std::string positions = readBytes(config("View_pos.ini"));
    EXPECT_NE(positions.find("<IndT> 0\r\n"), std::string::npos);
    EXPECT_EQ(positions.find("<Split>"), std::string::npos);
}

TEST_F(FrameTest, ProfileFilesTheProgramCannotReadSurviveARun) {
    // UTF-16 with its mark, and a line that is not a personal action.
    const std::string lines = "8001;Mine;D;All;1;7;30;1;K;V;4;1;0;1\r\nnot an action\r\n";
    std::string utf16 = "\xFF\xFE";
    for (char c : lines) utf16 += std::string{c, '\0'};
    writeBytes(values_.personalFilePath(), utf16);
    writeBytes(values_.stateFilePath(), "8001#66\r");  // CR alone
    {
        auto frame = start();
        ASSERT_NE(actions_.find(8001), nullptr);
        EXPECT_EQ(actions_.find(8001)->state.load(), 66);
        frame->command(cmd::Exit)->trigger();
    }
    EXPECT_EQ(readBytes(values_.personalFilePath()), lines);
    EXPECT_EQ(readBytes(values_.stateFilePath()), "8001#66\r\n");

    // A personal actions file that cannot be read is left as it is, and the user is told.
    std::filesystem::remove(values_.personalFilePath());
    std::filesystem::create_symlink("/dev/zero", values_.personalFilePath());
    Messages::reset();
    Messages::setNextAnswer(QMessageBox::Ok);
    {
        auto frame = start();
        QTRY_COMPARE(Messages::pendingAnswers(), 0);
        frame->command(cmd::Exit)->trigger();
    }
    ASSERT_EQ(Messages::asked().size(), 1);
    EXPECT_TRUE(Messages::asked()[0].text.contains("My_Act.csv")) << Messages::asked()[0].text.toStdString();
    EXPECT_EQ(std::filesystem::read_symlink(values_.personalFilePath()), "/dev/zero");
    Messages::reset();
}

TEST_F(FrameTest, OpenSelectionsComeBackInTheBottomPaneAndGoBackAtClose) {
    std::filesystem::copy_file(FAKE_CATALOG, values_.catalogPath(), std::filesystem::copy_options::overwrite_existing);
    writeBytes(values_.personalFilePath(), "8001;Mine;D;All;1;7;30;1;K;V;4;1;0;1\r\n");
    writeBytes(config("Select_Sav.ini"),
               "d0;8001;0;0;PC0;203;A:1\r\n"  // before any selection: dropped
               "<Select>\r\n<Select>\r\nd1;8001;0;0;PC1;203;A:0\r\nd2;9999;0;0;PC2;203;A:1\r\n");
    {
        auto frame = start();
        ASSERT_NE(frame->selections(), nullptr);
        EXPECT_EQ(frame->bottomView()->content(), frame->selections());
        EXPECT_EQ(frame->selections()->tabCount(), 2);
        EXPECT_FALSE(frame->bottomView()->paneCollapsed());
        EXPECT_TRUE(frame->catalog().loaded());
        frame->command(cmd::Exit)->trigger();
    }
    // The action that is gone (neither in the catalog nor personal) stays out of the file.
    EXPECT_EQ(readBytes(config("Select_Sav.ini")),
              "<Select>\r\n<Select>\r\nd1;8001;0;0;PC1;203;A:0\r\n");
}

// Open selections past what a start-up opens are kept in the file, after the tabs of the run,
// and the user is told; a file that is not read at all is left as it is.
TEST_F(FrameTest, OpenSelectionsPastTheBoundsAreKeptAndAFileNotReadIsLeftAlone) {
    writeBytes(values_.personalFilePath(), "8001;Mine;D;All;1;7;30;1;K;V;4;1;0;1\r\n");
    std::string opened, kept;
    for (int tab = 0; tab < kMaxOpenSelectionTabs; ++tab)
        opened += "<Select>\r\nd" + std::to_string(tab) + ";8001;0;0;PC" + std::to_string(tab) + ";203;A:1\r\n";
    // Past the last tab opened: a line of a gone action, a line that is no selection line, a tab.
    kept = "<Select>\r\nd;9999;0;0;PC1;203;A:1\r\nnot a line\r\n<Select>\r\nd;8001;0;0;PC2;203;A:0\r\n";
    writeBytes(config("Select_Sav.ini"), opened + kept);
    Messages::reset();
    Messages::setNextAnswer(QMessageBox::Ok);
    {
        auto frame = start();
        EXPECT_EQ(frame->selections()->tabCount(), kMaxOpenSelectionTabs);
        QTRY_COMPARE(Messages::pendingAnswers(), 0);
        frame->command(cmd::Exit)->trigger();
    }
    ASSERT_EQ(Messages::asked().size(), 1);
    EXPECT_TRUE(Messages::asked()[0].text.contains("Select_Sav.ini")) << Messages::asked()[0].text.toStdString();
    EXPECT_EQ(readBytes(config("Select_Sav.ini")), opened + kept);
    // The next run opens the same tabs, and closing it writes the same file again.
    Messages::reset();
    Messages::setNextAnswer(QMessageBox::Ok);
    {
        auto frame = start();
        QTRY_COMPARE(Messages::pendingAnswers(), 0);
        frame->command(cmd::Exit)->trigger();
    }
    EXPECT_EQ(readBytes(config("Select_Sav.ini")), opened + kept);

    std::filesystem::remove(config("Select_Sav.ini"));
    std::filesystem::create_symlink("/dev/zero", config("Select_Sav.ini"));
    Messages::reset();
    Messages::setNextAnswer(QMessageBox::Ok);
    {
        auto frame = start();
        EXPECT_EQ(frame->selections()->tabCount(), 0);
        QTRY_COMPARE(Messages::pendingAnswers(), 0);
        frame->selections()->newSelectionTab();  // a tab of this run is not written over it
        frame->command(cmd::Exit)->trigger();
    }
    ASSERT_EQ(Messages::asked().size(), 1);
    EXPECT_TRUE(Messages::asked()[0].text.contains("Select_Sav.ini")) << Messages::asked()[0].text.toStdString();
    EXPECT_EQ(std::filesystem::read_symlink(config("Select_Sav.ini")), "/dev/zero");
    Messages::reset();
}

// A run without its catalog library knows only the personal actions: what the files hold of the
// built-in ones (states, favourites, selection lines) is kept for the run that has them again.
TEST_F(FrameTest, ARunWithoutTheCatalogKeepsWhatTheFilesHoldOfBuiltInActions) {
    std::filesystem::remove(values_.catalogPath());
    writeBytes(values_.personalFilePath(), "8001;Mine;D;All;1;7;30;1;K;V;4;1;0;1\r\n");
    writeBytes(values_.stateFilePath(), "105#67\r\n8001#65\r\n100#68\r\n");
    writeBytes(config("Select_Sav.ini"), "<Select>\r\nd1;105;1105;2105;PC1;203;A:0\r\nd2;8001;0;0;PC2;203;A:1\r\n");
    {
        auto frame = start();
        EXPECT_FALSE(frame->catalog().loaded());
        EXPECT_EQ(actions_.count(), 1);
        actions_.setResult(8001, true);
        frame->command(cmd::Exit)->trigger();
    }
    EXPECT_EQ(readBytes(values_.stateFilePath()), "105#67\r\n100#68\r\n8001#64\r\n");
    EXPECT_EQ(readBytes(config("Select_Sav.ini")),
              "<Select>\r\nd1;105;1105;2105;PC1;203;A:0\r\nd2;8001;0;0;PC2;203;A:1\r\n");

    // With the catalog back, the states are where they were.
    std::filesystem::copy_file(FAKE_CATALOG, values_.catalogPath(), std::filesystem::copy_options::overwrite_existing);
    auto frame = start();
    ASSERT_TRUE(frame->catalog().loaded());
    ASSERT_NE(actions_.find(105), nullptr);
    EXPECT_EQ(actions_.find(105)->state.load(), 67);
    EXPECT_EQ(actions_.find(100)->state.load(), 68);
    frame->close();
}

TEST_F(FrameTest, LayoutAndThemeComeBackOnTheNextStart) {
    {
        auto frame = start();
        frame->command(cmd::ReportView)->trigger();
        EXPECT_TRUE(frame->reportBar()->isVisible());
        frame->findChild<QAction*>("theme Dark")->trigger();
        EXPECT_EQ(frame->currentTheme(), "Dark");
        frame->close();
    }
    auto frame = start();
    EXPECT_TRUE(frame->reportBar()->isVisible() || !frame->reportBar()->isHidden());
    EXPECT_TRUE(frame->command(cmd::ReportView)->isChecked());
    EXPECT_EQ(frame->currentTheme(), "Dark");
    EXPECT_TRUE(frame->findChild<QAction*>("theme Dark")->isChecked());
    frame->close();
}

TEST_F(FrameTest, SplitComesBackOnlyWithTheSelections) {
    writeBytes(config("View_pos.ini"), "<IndT> 0\r\n<Split> 200");
    {
        auto frame = start();
        EXPECT_TRUE(frame->bottomView()->paneCollapsed());  // no Select_Sav.ini
        frame->close();
    }
    writeBytes(config("View_pos.ini"), "<IndT> 0\r\n<Split> 200");
    writeBytes(config("Select_Sav.ini"), "<Select>\r\n");
    auto frame = start();
    EXPECT_FALSE(frame->bottomView()->paneCollapsed());
    EXPECT_EQ(frame->bottomView()->splitHeight(), 200);
    frame->close();
}

TEST_F(FrameTest, FirstSelectionOpensTheBottomPane) {
    auto frame = start();
    const int top = frame->splitter()->sizes().value(0);
    frame->bottomView()->openPane();
    EXPECT_FALSE(frame->bottomView()->paneCollapsed());
    EXPECT_EQ(frame->splitter()->sizes().value(0), top * 2 / 3);
    frame->close();
    EXPECT_NE(readBytes(config("View_pos.ini")).find("<Split> "), std::string::npos);
}

TEST_F(FrameTest, ToolWindowsAreCreatedOnFirstUseAndKept) {
    auto frame = start();
    int created = 0;
    frame->setToolWindowFactory(ToolWindow::Log, [&](CMainFrame* owner) {
        ++created;
        auto* w = new QWidget(owner, Qt::Window);
        w->setObjectName("logWindow");
        return w;
    });
    EXPECT_EQ(frame->toolWindow(ToolWindow::Log), nullptr);
    frame->command(cmd::LogWindow)->trigger();
    QWidget* first = frame->toolWindow(ToolWindow::Log);
    ASSERT_NE(first, nullptr);
    first->hide();
    frame->command(cmd::LogWindow)->trigger();
    EXPECT_EQ(frame->toolWindow(ToolWindow::Log), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(created, 1);
    frame->command(cmd::CheckWindow)->trigger();  // no check window plugged in: nothing
    EXPECT_EQ(frame->toolWindow(ToolWindow::Check), nullptr);
    frame->close();
}

TEST_F(FrameTest, HelpOpensTheGuideOfTheProgramFolder) {
    std::filesystem::create_directories(program_.path() + "/Doc");
    writeBytes(program_.path() + "/Doc/Mavren.html", "<html></html>");
    auto frame = start();
    QString opened;
    frame->setHelpOpener([&](const QString& path) {
        opened = path;
        return true;
    });
    frame->command(cmd::Help)->trigger();
    EXPECT_EQ(opened, QString::fromStdString(program_.path()) + "/Doc/Mavren.html");
    frame->close();
}

TEST_F(FrameTest, AboutBoxNamesTheProgramAndItsVersion) {
    auto frame = start();
    QString about;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<CAboutBox*>(QApplication::activeModalWidget());
        if (!box) return;
        about = box->findChild<QLabel*>("productName")->text() + " " +
                box->findChild<QLabel*>("productVersion")->text();
        box->accept();
    });
    frame->command(cmd::About)->trigger();
    EXPECT_TRUE(about.contains("Calimor")) << about.toStdString();
    EXPECT_TRUE(about.contains(CALIMOR_TEST_VERSION)) << about.toStdString();
    frame->close();
}

}  // namespace
}  // namespace calimor
