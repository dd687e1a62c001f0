// The main window's layout as the user leaves it and finds it again: the split of the two
// panes, the explorer bar's width, and the bars the user hid.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QMenuBar>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStatusBar>
#include <QTest>

#include "app/child_views.h"
#include "frame_fixture.h"
#include "gui_harness.h"

namespace calimor {
namespace {

class FrameLayout : public test::FrameFixture {};

// Presses the left button at `from` of `widget`, moves by `by` in steps and releases there.
void drag(QWidget* widget, QPoint from, QPoint by) {
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 4; ++step) {
        QTest::mouseMove(widget, from + by * step / 4);
        QTest::qWait(5);  // the main window applies separator moves from its event loop
    }
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, from + by);
}

// The user drags the handle between the two panes by `dy`.
void dragSplit(CMainFrame& frame, int dy) {
    QSplitterHandle* handle = frame.splitter()->handle(1);
    drag(handle, handle->rect().center(), QPoint(0, dy));
}

// The user drags the right edge of the explorer bar by `dx`.
void dragExplorerEdge(CMainFrame& frame, int dx) {
    const QRect bar = frame.explorerBar()->geometry();
    const QRect centre = frame.centralWidget()->geometry();
    const QPoint edge((bar.right() + centre.left()) / 2 + 1, bar.center().y());
    drag(&frame, edge, QPoint(dx, 0));
}

void settle(QWidget* window) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QCoreApplication::processEvents();
}

TEST_F(FrameLayout, SplitAndExplorerWidthComeBackAtTheirSizesAfterARestart) {
    writeBytes(config("Select_Sav.ini"), "<Select>\r\n");  // a selection: the bottom pane is open
    int top = 0, explorer = 0;
    QSize size;
    {
        auto frame = start();
        settle(frame.get());
        ASSERT_FALSE(frame->bottomView()->paneCollapsed());
        EXPECT_EQ(frame->explorerBar()->width(), 380) << "the first start's width";
        const int topBefore = frame->topView()->height();
        const int explorerBefore = frame->explorerBar()->width();
        dragSplit(*frame, 90);
        dragExplorerEdge(*frame, 110);
        top = frame->topView()->height();
        explorer = frame->explorerBar()->width();
        size = frame->size();
        ASSERT_GT(top, topBefore + 50) << "the drag moved the split";
        ASSERT_GT(explorer, explorerBefore + 50) << "the drag widened the explorer";
        frame->close();
    }
    auto frame = start();
    settle(frame.get());
    EXPECT_EQ(frame->size(), size);
    EXPECT_EQ(frame->topView()->height(), top);
    EXPECT_EQ(frame->explorerBar()->width(), explorer);
    frame->close();
}

TEST_F(FrameLayout, TheOpenPaneKeepsItsSplitWhenTheWindowGrows) {
    writeBytes(config("Select_Sav.ini"), "<Select>\r\n");
    writeBytes(config("View_pos.ini"), "<IndT> 0\r\n<Split> 400");
    auto frame = start();
    settle(frame.get());
    EXPECT_EQ(frame->topView()->height(), 400);
    frame->resize(frame->width(), frame->height() + 120);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->topView()->height(), 400) << "the room goes to the selected actions";
    frame->close();
}

TEST_F(FrameLayout, AHiddenMenuBarComesBackFromTheBarsMenuAndWithF10) {
    auto frame = start();
    settle(frame.get());
    QMenuBar* bar = frame->menuBar();
    ASSERT_TRUE(harness::triggerCommand(frame.get(), cmd::MenuBar));  // View > Menu bar
    ASSERT_TRUE(bar->isHidden());

    // A right click on the status bar offers the bars, the menu bar among them.
    QStringList items;
    harness::chooseInNextPopup(cmd::MenuBar, &items);
    QStatusBar* status = frame->statusBar();
    const QPoint at = status->rect().center();
    QTest::mouseClick(status, Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, status->mapToGlobal(at));
    QApplication::sendEvent(status, &menuEvent);
    EXPECT_TRUE(items.contains(QStringLiteral("&Menu bar"))) << items.join('|').toStdString();
    EXPECT_FALSE(bar->isHidden());
    EXPECT_TRUE(frame->command(cmd::MenuBar)->isChecked());

    // Hidden again, F10 brings it back.
    frame->command(cmd::MenuBar)->trigger();
    ASSERT_TRUE(bar->isHidden());
    // F10 is a shortcut of the window: it answers once the window is the active one.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    QTest::keyClick(frame.get(), Qt::Key_F10);
    EXPECT_FALSE(bar->isHidden());
    frame->close();
}

}  // namespace
}  // namespace calimor
