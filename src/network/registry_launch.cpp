/*
 * Loads the registry editor library with QLibrary on demand, resolves its editor and platform
 * entry points, and hands the platform to the library. It then runs the editor for a computer
 * taken from an item's text. After one successful load, load() returns at once.
 */
#include "network/registry_launch.h"

#include <QLibrary>

namespace calimor {

RegistryEditorLaunch::RegistryEditorLaunch(std::string programFolder, platform::Platform* platform)
    : programFolder_(std::move(programFolder)), platform_(platform) {}

RegistryEditorLaunch::~RegistryEditorLaunch() = default;  // the library stays loaded

std::string RegistryEditorLaunch::libraryPath() const {
    return programFolder_ + "/" + kRegistryEditorFileName;
}

bool RegistryEditorLaunch::load() {
    if (library_) return true;
    auto library = std::make_unique<QLibrary>(QString::fromStdString(libraryPath()));
    if (!library->load()) {
        error_ = library->errorString();
        return false;
    }
    auto entry = reinterpret_cast<ERegistryFunction>(library->resolve(kRegistryEditorSymbol));
    auto network = reinterpret_cast<ERegistryPlatformFunction>(library->resolve(kRegistryPlatformSymbol));
    // On a missing symbol the library is unloaded and nothing is kept, so a later load() tries
    // again from scratch.
    if (!entry || !network) {
        error_ = library->errorString();
        library->unload();
        return false;
    }
    network(platform_);
    library_ = std::move(library);
    fCLRegistry = entry;
    ++loads_;
    return true;
}

bool RegistryEditorLaunch::launch(QWidget* parent, const QString& computer, const QString& keyPath) {
    if (!load()) return false;
    // Example: "\\\\PC (files)" is cut to "\\\\PC", and the loop below makes it "PC".
    QString name = computer.left(computer.indexOf(QStringLiteral(" (")) < 0 ? computer.size()
                                                                            : computer.indexOf(QStringLiteral(" (")));
    while (name.startsWith(QLatin1Char('\\'))) name.remove(0, 1);
    const QByteArray c = name.toUtf8(), k = keyPath.toUtf8(), folder = QByteArray::fromStdString(programFolder_);
    fCLRegistry(c.constData(), k.constData(), folder.constData(), 0, parent);
    return true;
}

}  // namespace calimor

ERegistryFunction fCLRegistry = nullptr;
