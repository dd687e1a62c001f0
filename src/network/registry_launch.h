#pragma once

#include <QString>
#include <memory>
#include <string>

#include "regedit/rovane_exports.h"

class QLibrary;
class QWidget;

namespace calimor {
namespace platform {
class Platform;
}

// The registry editor library, loaded by file name from the program's folder at the first
// launch and kept loaded until the program ends; its entry point is kept in fCLRegistry.
class RegistryEditorLaunch {
public:
    // `platform` is the network the editor works on.
    RegistryEditorLaunch(std::string programFolder, platform::Platform* platform);
    ~RegistryEditorLaunch();
    RegistryEditorLaunch(const RegistryEditorLaunch&) = delete;
    RegistryEditorLaunch& operator=(const RegistryEditorLaunch&) = delete;

    std::string libraryPath() const;
    // Loads the library once. False when it cannot be loaded or lacks its entry point; the
    // reason is in error().
    bool load();
    const QString& error() const { return error_; }
    // Times the library has been loaded (once at most).
    int loads() const { return loads_; }

    // Runs the editor modally for `computer` (its text cut before " (", without leading
    // backslashes) at `keyPath`. False, with nothing shown, when the library cannot be had.
    bool launch(QWidget* parent, const QString& computer, const QString& keyPath);

private:
    std::string programFolder_;
    platform::Platform* platform_;
    std::unique_ptr<QLibrary> library_;
    QString error_;
    int loads_ = 0;
};

}  // namespace calimor

// The editor's entry point once the library is loaded; null before.
extern "C" ERegistryFunction fCLRegistry;
