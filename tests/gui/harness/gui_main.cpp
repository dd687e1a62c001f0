// The main of every GUI test program: the environment, one application in Fusion, GoogleTest.
// The application's thread is named the user-interface thread: network calls made on it are
// reported (platform/interface_thread.h), and tests can count them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QStyleFactory>
#include <QTimer>
#include <memory>

#include "gui_harness.h"
#include "platform/interface_thread.h"

namespace {

// A modal window that nobody answers holds its test in a local event loop until the run's
// time-out ends the whole program, and says nothing of what was asked. Past this time the same
// modal window fails the test that left it, with its caption and text, and is closed, so the
// test goes on to its end.
constexpr int kUnansweredModalMs = 120000;

void watchUnansweredModals() {
    auto* timer = new QTimer(qApp);
    timer->setInterval(1000);
    auto seen = std::make_shared<QPointer<QWidget>>();
    auto since = std::make_shared<QElapsedTimer>();
    QObject::connect(timer, &QTimer::timeout, [seen, since] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != seen->data()) {
            *seen = modal;
            since->start();
            return;
        }
        if (!modal || since->elapsed() < kUnansweredModalMs) return;
        QString text;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) text = box->text();
        ADD_FAILURE() << "a modal window was left unanswered for " << kUnansweredModalMs / 1000 << " s: \""
                      << modal->windowTitle().toStdString() << "\" " << text.toStdString();
        since->start();
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    timer->start();
}

}  // namespace

int main(int argc, char** argv) {
    harness::prepareEnvironment();
    QApplication app(argc, argv);
    // Fusion, whose combo box lists toggle check items on their own.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    calimor::platform::markInterfaceThread();
    ::testing::InitGoogleTest(&argc, argv);
    watchUnansweredModals();
    return RUN_ALL_TESTS();
}
