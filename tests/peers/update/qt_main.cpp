/*
 * Runs every registered Google Test case inside a QApplication, after harness::prepareEnvironment.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "gui_harness.h"

int main(int argc, char** argv) {
    harness::prepareEnvironment();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
