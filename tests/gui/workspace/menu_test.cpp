// The context menus: their items per mode, the selection rule of the right click, and the
// painted strip.
#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QTest>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <memory>

#include "grid_fixture.h"
#include "gui_harness.h"
#include "workspace/messages.h"
#include "workspace/strip_menu.h"

namespace calimor::test {
namespace {

// The items of a menu as "command text", "-" for a separator, "[text] ..." for a submenu.
QStringList describe(const QMenu* menu) {
    QStringList items;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            items << QStringLiteral("-");
        } else if (action->menu()) {
            items << QStringLiteral("[%1] %2").arg(action->text(),
                                                   describe(action->menu()).join(QStringLiteral(" / ")));
        } else {
            EXPECT_EQ(action->objectName(), QStringLiteral("command%1").arg(action->data().toInt()));
            items << QStringLiteral("%1 %2").arg(action->data().toInt()).arg(action->text());
        }
    }
    return items;
}

TEST(GridMenus, EachModeHasItsMenuWithItsCommandsInOrder) {
    const QString computers = QStringLiteral("5078 &Edit / 5079 &Load / 5080 &Replace");
    const struct {
        int mode;
        const char* name;
        QStringList items;
    } cases[] = {
        {0, "menu4074", {"5051 &Apply", "5056 &Restore ", "-", "5050 &Delete", "5055 &Clear"}},
        {1, "menu4079", {"5059 &Apply", "-", "5060 &Check", "-", "[&Computers] " + computers, "-",
                         "5062 &New selection", "-", "5064 &Delete", "5065 &Clear", "-",
                         "5063 &Save", "5070 &Load"}},
        {2, "menu4075", {"5051 &Apply", "5056 &Restore ", "-", "5066 &Delete", "5067 &Clear"}},
        {3, "menu4076", {"5059 &Apply", "-", "5060 &Check", "-", "[C&omputers] " + computers, "-",
                         "5061 A&dd", "5062 &New selection"}},
        {4, "menu4080", {"5095 &Add", "-", "5096 &Edit", "-", "5050 &Delete", "-", "5063 &Save",
                         "5070 &Load"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        GridFixture f(c.mode, 1);
        std::unique_ptr<QMenu> menu(f.grid->createContextMenu());
        EXPECT_EQ(menu->objectName(), QString::fromLatin1(c.name));
        EXPECT_EQ(describe(menu.get()), c.items);
    }
}

TEST(GridMenus, RightClickSelectsAnUnselectedRowOnlyAndTheCommandTakesTheSelection) {
    const struct {
        std::initializer_list<int> selected;
        int clicked;
        QList<int> selectedAfter;
        const char* call;
    } cases[] = {
        {{1, 3}, 2, {2}, "deleteSelected 27"},            // unselected row: the only selection
        {{1, 3}, 3, {1, 3}, "deleteSelected 17,37"},      // one of several: all of them stay
        {{}, 0, {0}, "deleteSelected 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clicked);
        GridFixture f(gridmode::SelectionTab, 5);
        f.select(c.selected);
        QStringList seen;
        harness::chooseInNextPopup(5064, &seen);
        harness::rightClickCell(f.grid.get(), c.clicked, 2);
        EXPECT_EQ(f.grid->selectedRows(), c.selectedAfter);
        EXPECT_EQ(f.owner.calls.join(QLatin1Char('|')).toStdString(), c.call);
        EXPECT_EQ(seen.value(0), QStringLiteral("&Apply"));
        EXPECT_EQ(seen.size(), 13);
        EXPECT_EQ(f.grid->window()->focusWidget(), f.grid.get());  // focus, active or not
    }
}

TEST(GridMenus, ASubmenuCommandOfTheBrowserMenuReachesTheBrowser) {
    GridFixture f(gridmode::Browser, 3);
    harness::chooseInNextPopup(5080);
    harness::rightClickCell(f.grid.get(), 1, 1);
    EXPECT_EQ(f.owner.calls, QStringList({"replaceComputers 17"}));
}

TEST(GridMenus, RightClickOutsideTheRowsOpensNothingAndKeepsTheSelection) {
    GridFixture f(gridmode::Log, 2);
    f.select({1});
    bool opened = false;
    harness::onNextPopup([&opened](QMenu*) { opened = true; }, 20);
    // Below the last row.
    const QRect last = f.grid->visualRect(f.grid->cells()->index(1, 2));
    const QPoint below(last.center().x(), last.bottom() + 40);
    QWidget* viewport = f.grid->viewport();
    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, below);
    QContextMenuEvent event(QContextMenuEvent::Mouse, below, viewport->mapToGlobal(below));
    QApplication::sendEvent(viewport, &event);
    // A menu would have been open (and answered) inside the event.
    harness::cancelWatchers();
    EXPECT_FALSE(opened);
    EXPECT_EQ(f.grid->selectedRows(), QList<int>({1}));
}

TEST(StripMenu, TheStripIsAGradientWithTheProductNameAndTheItemsClearOfIt) {
    StripMenu menu;
    menu.addAction(QStringLiteral("&Apply"));
    menu.addAction(QStringLiteral("&Restore "));
    menu.addSeparator();
    menu.addAction(QStringLiteral("&Delete"));
    menu.addAction(QStringLiteral("&Clear"));
    menu.addAction(QStringLiteral("&Load"));
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(harness::waitFor([&menu] { return menu.isVisible(); }));
    const QImage image = menu.grab().toImage();
    menu.close();

    EXPECT_GE(menu.actionGeometry(menu.actions().constFirst()).left(), StripMenu::kStripWidth);
    EXPECT_EQ(StripMenu::stripText(), QStringLiteral("Calimor"));
    const QFont font = StripMenu::stripFont();
    EXPECT_EQ(font.pixelSize(), 14);
    EXPECT_EQ(font.weight(), QFont::Black);

    // Down the strip's left edge (no text there) the colour goes from black to RGB(100,100,255).
    const int x = 3;
    const QColor top = image.pixelColor(x, 3);
    const QColor bottom = image.pixelColor(x, image.height() - 4);
    EXPECT_LT(top.red() + top.green() + top.blue(), 60);
    EXPECT_NEAR(bottom.red(), 100, 12);
    EXPECT_NEAR(bottom.green(), 100, 12);
    EXPECT_NEAR(bottom.blue(), 255, 25);
    // The white copy of the name is in the strip.
    int white = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int sx = 0; sx < StripMenu::kStripWidth; ++sx)
            white += image.pixelColor(sx, y).lightness() > 240 ? 1 : 0;
    EXPECT_GT(white, 20);
}

}  // namespace
}  // namespace calimor::test
