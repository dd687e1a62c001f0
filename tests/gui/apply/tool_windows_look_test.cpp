// How the application, log and check windows look on a fresh profile: toolbar pictures, print
// and preview told apart, every column shown, and the whole text of cut cells as their tips.
#include <QAbstractButton>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolTip>

#include "apply_fixture.h"
#include "workspace/check_window.h"
#include "workspace/log_window.h"

namespace calimor::applytest {
namespace {

// These windows are sized for a desktop's screen.
[[maybe_unused]] const bool wideScreen = harness::requestScreenSize(1600, 1000);

constexpr int kPrint = 57607;
constexpr int kPreview = 57609;

QAction* toolAction(QToolBar* bar, int command) {
    for (QAction* action : bar->actions())
        if (!action->isSeparator() && action->data().toInt() == command) return action;
    return nullptr;
}

QImage pictureOf(const QAction* action) { return action->icon().pixmap(16, 16).toImage(); }

// Every column of the grid that has a width lies whole inside its viewport.
void expectEveryColumnShown(WorkspaceGrid* grid) {
    const int room = grid->viewport()->width();
    for (int column = 0; column < grid->cells()->columnCount(); ++column) {
        if (grid->isColumnHidden(column) || grid->columnWidth(column) == 0) continue;
        EXPECT_LE(grid->columnViewportPosition(column) + grid->columnWidth(column), room)
            << "column " << column << " (" << grid->cells()->headerData(column, Qt::Horizontal).toString().toStdString()
            << ") is cut";
    }
}

// The tip shown for a pointer resting on a cell; empty when none comes within half a second.
// Tips show and hide from timers of their own.
QString tipOfCell(WorkspaceGrid* grid, int row, int column) {
    QToolTip::hideText();
    if (!harness::waitFor([] { return !QToolTip::isVisible(); }, 3000)) return QStringLiteral("(tip stays)");
    const QPoint at = grid->visualRect(grid->cells()->index(row, column)).center();
    QHelpEvent event(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &event);
    harness::waitFor([] { return QToolTip::isVisible(); }, 500);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

class ToolWindowLooks : public ApplyFixture {
protected:
    // One finished application line of `action` on PC1, so that every window has rows.
    void applyOnce(int action) {
        addLine(action, "PC1", "203", "A:1");
        tools->showAndStartPending();
        ASSERT_TRUE(waitForLines());
    }
    CDialogSelectVerifOption* checkOnce(int action) {
        auto lines = std::make_unique<LineList>();
        const ActionRecord& record = *actions.find(action);
        lines->append(record.id, record.titleId, record.descriptionId, "PC1", "203", "", "", "", "", 0, 0);
        tools->openCheckTab(std::move(lines));
        CDialogVerifOption* w = tools->checkWindow();
        CDialogSelectVerifOption* tab = w->tab(w->tabs()->currentIndex());
        EXPECT_TRUE(tab && harness::waitFor([tab] { return tab->finished(); }, 60000));
        return tab;
    }
    // The log window with today's lines, as "View all" shows them.
    void showTodaysLog() {
        ASSERT_TRUE(harness::clickButton(tools->logWindow(), QStringLiteral("viewAll6023")));
        ASSERT_TRUE(harness::waitFor([this] { return tools->logWindow()->grid()->hasRows(); }));
    }
    // Clicks the toolbar button of `command` and gives the modal window that opened.
    template <class Modal>
    bool clickOpens(QToolBar* bar, int command) {
        QAction* action = toolAction(bar, command);
        if (!action || !action->isEnabled()) return false;
        bool opened = false;
        harness::onNextModal([&opened](QWidget* modal) {
            opened = qobject_cast<Modal*>(modal) != nullptr;
            modal->close();
        });
        QWidget* button = bar->widgetForAction(action);
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        return opened;
    }
};

TEST_F(ToolWindowLooks, EveryToolbarCommandHasItsPictureAndPreviewIsNotPrint) {
    applyOnce(kToggle);
    ASSERT_TRUE(checkOnce(kToggle));
    showTodaysLog();
    const struct {
        const char* window;
        QToolBar* bar;
        std::vector<int> commands;
    } windows[] = {
        {"application", window()->toolBar(), {5017, 5023, 5020, 5022, kPreview, kPrint}},
        {"log", tools->logWindow()->findChild<QToolBar*>(), {5017, 5023, 5048, 5030, 5029, kPreview, kPrint}},
        {"check", tools->checkWindow()->findChild<QToolBar*>(), {kPreview, kPrint}},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.window);
        ASSERT_TRUE(w.bar);
        std::vector<int> shown;
        for (QAction* action : w.bar->actions()) {
            if (action->isSeparator()) continue;
            shown.push_back(action->data().toInt());
            EXPECT_FALSE(action->icon().isNull()) << action->data().toInt();
            // The button shows the picture, not a text.
            auto* button = qobject_cast<QAbstractButton*>(w.bar->widgetForAction(action));
            ASSERT_TRUE(button);
            EXPECT_EQ(w.bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
            EXPECT_FALSE(button->icon().isNull());
        }
        EXPECT_EQ(shown, w.commands);
        QAction* preview = toolAction(w.bar, kPreview);
        QAction* print = toolAction(w.bar, kPrint);
        ASSERT_TRUE(preview && print);
        EXPECT_NE(pictureOf(preview), pictureOf(print));
        EXPECT_EQ(print->toolTip(), QStringLiteral("Print the current window"));
        EXPECT_EQ(preview->toolTip(), QStringLiteral("Print preview of the current window"));
        // One picture for one meaning: the same command looks the same in every window.
        EXPECT_EQ(pictureOf(preview), pictureOf(toolAction(window()->toolBar(), kPreview)));
        // The two buttons do two things.
        EXPECT_TRUE(clickOpens<QPrintPreviewDialog>(w.bar, kPreview));
        EXPECT_TRUE(clickOpens<QPrintDialog>(w.bar, kPrint));
    }
    // Commands of different meanings look different.
    QToolBar* log = tools->logWindow()->findChild<QToolBar*>();
    const int distinct[] = {5017, 5023, 5048, 5030, 5029, kPreview, kPrint};
    for (int a : distinct)
        for (int b : distinct)
            if (a < b) {
                EXPECT_NE(pictureOf(toolAction(log, a)), pictureOf(toolAction(log, b))) << a << " " << b;
            }
}

TEST_F(ToolWindowLooks, TheCheckWindowPrintsOnlyWhenItsTabHasRows) {
    CDialogVerifOption* w = tools->checkWindow();
    QToolBar* bar = w->findChild<QToolBar*>();
    EXPECT_FALSE(toolAction(bar, kPrint)->isEnabled());
    EXPECT_FALSE(toolAction(bar, kPreview)->isEnabled());
    ASSERT_TRUE(checkOnce(kToggle));
    EXPECT_TRUE(toolAction(bar, kPrint)->isEnabled());
    EXPECT_TRUE(toolAction(bar, kPreview)->isEnabled());
    w->tabs()->tabCloseRequested(0);
    EXPECT_EQ(w->tabs()->count(), 0);
    EXPECT_FALSE(toolAction(bar, kPreview)->isEnabled());
}

// On a fresh profile (no View_pos.ini) each window opens wide enough for all its columns,
// within the screen.
TEST_F(ToolWindowLooks, AFreshProfileShowsEveryColumn) {
    applyOnce(kToggle);
    showTodaysLog();
    CDialogSelectVerifOption* tab = checkOnce(kToggle);
    ASSERT_TRUE(tab);
    const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
    ASSERT_GE(screen, 1400) << "the tests run on a wide screen";
    QWidget* windows[] = {window(), tools->logWindow(), tools->checkWindow()};
    WorkspaceGrid* grids[] = {window()->grid(), tools->logWindow()->grid(), tab->grid()};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(windows[i]->objectName().toStdString());
        ASSERT_TRUE(windows[i]->isVisible());
        EXPECT_LE(windows[i]->width(), screen);
        expectEveryColumnShown(grids[i]);
    }
}

TEST_F(ToolWindowLooks, ACutCellShowsItsWholeTextAsItsTip) {
    applyOnce(kToggle);
    WorkspaceGrid* grid = window()->grid();
    using Col = CDialogAppliqOption::Column;
    // "Windows XP, Windows 2003" does not fit the 90 pixels of its column; "PC1" does.
    const QString os = grid->text(0, Col::ColOs);
    ASSERT_EQ(os, QStringLiteral("Windows XP, Windows 2003"));
    EXPECT_EQ(tipOfCell(grid, 0, Col::ColOs), os);
    EXPECT_EQ(tipOfCell(grid, 0, Col::ColComputers), QString());
    // Widened by the user, the cell shows its text whole and has no tip.
    grid->horizontalHeader()->resizeSection(Col::ColOs, 400);
    EXPECT_EQ(tipOfCell(grid, 0, Col::ColOs), QString());
    // A progress cell's step text, cut by a narrow column.
    const QString step = grid->progress(0, Col::ColProgress).text;
    ASSERT_FALSE(step.isEmpty());
    grid->horizontalHeader()->resizeSection(Col::ColProgress, 30);
    EXPECT_EQ(tipOfCell(grid, 0, Col::ColProgress), step);

    // The same in the check window's result grid.
    CDialogSelectVerifOption* tab = checkOnce(kToggle);
    ASSERT_TRUE(tab);
    using CheckCol = CDialogSelectVerifOption::Column;
    tab->grid()->horizontalHeader()->resizeSection(CheckCol::ColOs, 40);
    EXPECT_EQ(tipOfCell(tab->grid(), 0, CheckCol::ColOs), os);
}

}  // namespace
}  // namespace calimor::applytest
