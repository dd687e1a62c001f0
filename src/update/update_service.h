#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "update/update_check.h"

class QWidget;

namespace calimor {
namespace engine {
class JobQueue;
}
namespace platform {
class InternetFtp;
}

// What the update check needs from the program.
struct UpdateEnvironment {
    platform::InternetFtp* ftp = nullptr;
    engine::JobQueue* jobs = nullptr;
    // The check's settings, made anew for each check (update.ini may have changed).
    std::function<UpdateCheckConfig()> makeConfig;
    // On demand, on the window's thread: the action list keeps its own copies of every record
    // and the catalog library is unloaded; later the library is loaded again (flag 1).
    std::function<void()> saveAndUnloadCatalog;
    std::function<bool()> reloadCatalog;
    // Opens a web page through the desktop; false when nothing could show it.
    std::function<bool(const QString& address)> openPage;
};

// The update check of the program: the start-up question and the progress dialog, whose job
// runs on the job queue. Lives as long as the main window (its child); the update job calls
// back into it, on the window's thread, around the replacement of the catalog.
class UpdateService : public QObject {
    Q_OBJECT
public:
    UpdateService(UpdateEnvironment environment, QObject* parent);

    // The progress dialog, modal, in mode 0 (start-up) or 1 (on demand).
    void runDialog(QWidget* parent, int mode);
    // At start-up, before the catalog is loaded: the question when `*askUpdate` is 1 (it may
    // change the setting), then the dialog when `autoUpdate` is 1 or the answer was yes.
    void runAtStartup(QWidget* parent, int autoUpdate, int* askUpdate);

    const UpdateEnvironment& environment() const { return environment_; }

    // From the update job's worker: run on this object's thread, and return when done.
    void beforeCatalogReplaced();
    bool afterCatalogReplaced();

private:
    UpdateEnvironment environment_;
};

}  // namespace calimor
