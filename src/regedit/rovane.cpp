// The library's two C entry points.

#include <QCursor>
#include <QGuiApplication>
#include <QString>

#include "platform/platform.h"
#include "regedit/dialog_bdr.h"
#include "regedit/network_reader.h"
#include "regedit/reg_messages.h"
#include "regedit/rovane_exports.h"
#include "regedit/rovane_strings.h"

namespace {

// Library-wide: the network handed by the program and the application folder of the last call.
calimor::platform::Platform* g_platform = nullptr;
QString g_appFolder;

}  // namespace

extern "C" __attribute__((visibility("default"))) void ERegistryPlatform(calimor::platform::Platform* platform) {
    g_platform = platform;
}

extern "C" __attribute__((visibility("default"))) void ERegistry(const char* computer, const char* keyPath,
                                                                  const char* appFolder, int, QWidget* parent) {
    using namespace calimor::regedit;
    g_appFolder = QString::fromUtf8(appFolder ? appFolder : "");
    if (!g_platform) {
        RegMessages::error(parent, rs(rstr::NoNetwork));
        return;
    }
    CDialogBdr editor(*g_platform, QString::fromUtf8(computer ? computer : ""),
                      QString::fromUtf8(keyPath ? keyPath : ""), g_appFolder, parent);
    editor.exec();
    // A computer list dialog closed while a domain was still read leaves its reading running:
    // it ends before the network handed by the program can go.
    if (NetworkReader::running() > 0) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        NetworkReader::waitForAll();
        QGuiApplication::restoreOverrideCursor();
    }
}
