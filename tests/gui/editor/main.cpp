#include <gtest/gtest.h>

#include <QApplication>
#include <QStyleFactory>

#include "gui_harness.h"

int main(int argc, char** argv) {
    harness::prepareEnvironment();
    QApplication app(argc, argv);
    // Fusion, whose combo box lists toggle check items on their own.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
