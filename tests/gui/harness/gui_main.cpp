// The main of every GUI test program: the environment, one application in Fusion, GoogleTest.
// The application's thread is named the user-interface thread: network calls made on it are
// reported (platform/interface_thread.h), and tests can count them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyleFactory>

#include "gui_harness.h"
#include "platform/interface_thread.h"

int main(int argc, char** argv) {
    harness::prepareEnvironment();
    QApplication app(argc, argv);
    // Fusion, whose combo box lists toggle check items on their own.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    calimor::platform::markInterfaceThread();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
