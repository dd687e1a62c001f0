#include "regedit/registry_worker.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <thread>

namespace calimor::regedit {

void RegistryWorker::runOnWorker(std::function<void()> work) {
    ++calls_;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QEventLoop loop;
    std::thread worker([&] {
        work();
        // Queued to the loop's thread: runs once the loop is running, even if the work ended
        // before it started.
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    QGuiApplication::restoreOverrideCursor();
}

}  // namespace calimor::regedit
