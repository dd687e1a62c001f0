// The harness itself: commands and buttons found by their names, pictures of windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QVBoxLayout>

#include "grid_fixture.h"
#include "gui_harness.h"

namespace calimor::test {
namespace {

TEST(Harness, CommandsAndButtonsAreFoundByNameAndOnlyEnabledOnesRun) {
    GridFixture f(gridmode::Browser, 3);
    f.select({2});
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* toolbar = new QToolBar(&window);
    layout->addWidget(toolbar);
    QAction* check = toolbar->addAction(QStringLiteral("Check"));
    f.grid->bindCommand(check, 5047);
    QAction* addCurrent = toolbar->addAction(QStringLiteral("Add"));
    f.grid->bindCommand(addCurrent, 5040);
    addCurrent->setEnabled(false);
    auto* button = new QPushButton(QStringLiteral("Go"), &window);
    button->setObjectName(QStringLiteral("goButton"));
    int pressed = 0;
    QObject::connect(button, &QPushButton::clicked, [&pressed] { ++pressed; });
    layout->addWidget(button);
    window.show();

    EXPECT_EQ(harness::findCommand(&window, 5047), check);
    EXPECT_TRUE(harness::triggerCommand(&window, 5047));
    EXPECT_FALSE(harness::triggerCommand(&window, 5040));  // disabled
    EXPECT_FALSE(harness::triggerCommand(&window, 5039));  // absent
    EXPECT_EQ(f.owner.calls, QStringList({"check 27"}));

    EXPECT_TRUE(harness::clickButton(&window, QStringLiteral("goButton")));
    button->setEnabled(false);
    EXPECT_FALSE(harness::clickButton(&window, QStringLiteral("goButton")));
    EXPECT_FALSE(harness::clickButton(&window, QStringLiteral("noSuchButton")));
    EXPECT_EQ(pressed, 1);
}

TEST(Harness, AWindowIsGrabbedToAPngOfItsSize) {
    GridFixture f(gridmode::Application, 4);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("grid.png"));
    ASSERT_TRUE(harness::grabToPng(f.grid.get(), file));
    QImage image(file);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), f.grid->size() * f.grid->devicePixelRatio());
}

}  // namespace
}  // namespace calimor::test
