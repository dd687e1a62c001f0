// The main window's commands as a user sees them: greyed when they cannot be used, in every
// theme; disabled until their window is plugged in; Help saying why it shows nothing.
#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <filesystem>

#include "app/themes.h"
#include "frame_fixture.h"
#include "gui_harness.h"
#include "workspace/messages.h"

namespace calimor {
namespace {

class FrameCommands : public test::FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        Messages::reset();
    }
    void TearDown() override {
        EXPECT_EQ(Messages::pendingAnswers(), 0);
        Messages::reset();
        FrameFixture::TearDown();
    }
};

int distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The colour of an item's text as the menu paints it: in the item's rectangle, the pixel
// farthest from the item's background.
QRgb textColour(const QImage& image, const QRect& item) {
    const QRgb background = image.pixel(item.right() - 2, item.center().y());
    QRgb text = background;
    for (int y = item.top(); y <= item.bottom(); ++y)
        for (int x = item.left(); x <= item.right(); ++x)
            if (distance(image.pixel(x, y), background) > distance(text, background)) text = image.pixel(x, y);
    return text;
}

QMenu* viewMenu(CMainFrame& frame) {
    for (QAction* top : frame.menuBar()->actions())
        if (top->menu() && top->text() == QStringLiteral("&View")) return top->menu();
    return nullptr;
}

TEST_F(FrameCommands, DisabledCommandsAreGreyedInEveryTheme) {
    auto frame = start();
    QMenu* view = viewMenu(*frame);
    ASSERT_NE(view, nullptr);
    QAction* enabled = frame->command(cmd::DomainsExplorer);
    QAction* disabled = frame->command(cmd::CheckWindow);  // no check window plugged in
    ASSERT_TRUE(enabled->isEnabled());
    ASSERT_FALSE(disabled->isEnabled());
    for (const QString& theme : Themes::names()) {
        SCOPED_TRACE(theme.toStdString());
        frame->findChild<QAction*>("theme " + theme)->trigger();  // View > Themes
        view->popup(frame->mapToGlobal(QPoint(20, 20)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        const QImage image = view->grab().toImage();
        const QRgb on = textColour(image, view->actionGeometry(enabled));
        const QRgb off = textColour(image, view->actionGeometry(disabled));
        view->hide();
        EXPECT_GT(distance(on, off), 90) << "enabled #" << std::hex << on << ", disabled #" << off;
    }
    frame->close();
}

TEST_F(FrameCommands, AWindowsCommandIsDisabledUntilItsWindowIsPluggedIn) {
    auto frame = start();
    const struct {
        ToolWindow kind;
        int command;
    } windows[] = {{ToolWindow::Application, cmd::ApplicationWindow},
                   {ToolWindow::Log, cmd::LogWindow},
                   {ToolWindow::Check, cmd::CheckWindow},
                   {ToolWindow::Editor, cmd::ActionsEditor}};
    for (const auto& w : windows) {
        SCOPED_TRACE(w.command);
        EXPECT_FALSE(frame->command(w.command)->isEnabled());
        frame->setToolWindowFactory(w.kind, [](CMainFrame* owner) {
            return new QWidget(owner, Qt::Window);
        });
        ASSERT_TRUE(harness::triggerCommand(frame.get(), w.command));
        ASSERT_NE(frame->toolWindow(w.kind), nullptr);
        EXPECT_TRUE(frame->toolWindow(w.kind)->isVisible());
    }
    // Runners likewise.
    EXPECT_FALSE(frame->command(cmd::MultipleShutdown)->isEnabled());
    EXPECT_FALSE(frame->command(cmd::Update)->isEnabled());
    int shutdowns = 0;
    frame->setShutdownRunner([&] { ++shutdowns; });
    EXPECT_TRUE(harness::triggerCommand(frame.get(), cmd::MultipleShutdown));
    EXPECT_EQ(shutdowns, 1);
    frame->close();
}

TEST_F(FrameCommands, HelpSaysWhyItShowsNothing) {
    auto frame = start();
    const QString guide = QString::fromStdString(program_.path()) + "/Doc/Mavren.html";
    int launches = 0;
    bool launched = false;
    frame->setHelpOpener([&](const QString& path) {
        ++launches;
        EXPECT_EQ(path, guide);
        return launched;
    });

    Messages::setNextAnswer(QMessageBox::Ok);
    ASSERT_TRUE(harness::triggerCommand(frame.get(), cmd::Help));
    ASSERT_EQ(Messages::asked().size(), 1);
    EXPECT_EQ(Messages::asked().back().text, "The help file " + guide + " cannot be found.");
    EXPECT_EQ(Messages::asked().back().caption, "Error");
    EXPECT_EQ(launches, 0);

    std::filesystem::create_directories(program_.path() + "/Doc");
    writeBytes(guide.toStdString(), "<html></html>");
    Messages::setNextAnswer(QMessageBox::Ok);
    ASSERT_TRUE(harness::triggerCommand(frame.get(), cmd::Help));
    ASSERT_EQ(Messages::asked().size(), 2);
    EXPECT_EQ(Messages::asked().back().text,
              "No program could be started to show the help file " + guide + ".");

    launched = true;
    ASSERT_TRUE(harness::triggerCommand(frame.get(), cmd::Help));
    EXPECT_EQ(Messages::asked().size(), 2);
    EXPECT_EQ(launches, 2);
    frame->close();
}

}  // namespace
}  // namespace calimor
