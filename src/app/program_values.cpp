#include "app/program_values.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QSettings>

#include "actions/text_file.h"
#include "resources/main_strings.h"

namespace calimor {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

bool ensureFolder(const QString& path) { return QDir().mkpath(path); }

}  // namespace

std::string profileRoot() {
    const QByteArray forced = qgetenv("CALIMOR_PROFILE");
    if (!forced.isEmpty()) return forced.toStdString();
    const QByteArray xdg = qgetenv("XDG_DATA_HOME");
    if (!xdg.isEmpty()) return xdg.toStdString();
    const QString home = QDir::homePath();
    if (home.isEmpty()) return {};
    return (home + "/.local/share").toStdString();
}

std::string todayText() {
    return QDate::currentDate().toString("dd-MM-yyyy").toStdString();
}

ProgramValues establishProgramValues(const std::string& programFolder,
                                     const std::string& localComputerName) {
    ProgramValues v;
    v.productName = mainString(str::ProductName);
    v.catalogFileName = mainString(str::CatalogFileName);
    v.programFolder = programFolder;
    while (v.programFolder.size() > 1 && v.programFolder.back() == '/') v.programFolder.pop_back();
    v.localComputerName = localComputerName;
    v.todayText = todayText();

    const std::string root = profileRoot();
    if (root.empty()) return v;
    // The per-user profile of bars, placement and theme lives beside the data folders:
    // <root>/Ostrel/<product>.conf.
    QCoreApplication::setOrganizationName("Ostrel");
    QCoreApplication::setApplicationName(q(v.productName));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, q(root));
    const std::string ostrel = root + "/Ostrel";
    const std::string appData = ostrel + "/" + v.productName;
    const std::string config = appData + "/Config";
    // Each folder is created only when absent; a failure leaves the rest to fail silently.
    if (!ensureFolder(q(root)) || !ensureFolder(q(ostrel)) || !ensureFolder(q(appData)) ||
        !ensureFolder(q(config)))
        return v;
    v.appDataFolder = appData;
    v.configFolder = config;
    ensureFolder(q(config + "/View"));
    ensureFolder(q(config + "/Log"));
    // Files left half-written by a run that was killed while saving.
    for (const std::string& folder : {config, config + "/View", config + "/Log"})
        removeLeftoverTemporaries(folder);
    return v;
}

bool copyCatalogIntoConfig(const ProgramValues& values) {
    if (values.configFolder.empty() || values.catalogFileName.empty()) return false;
    const QString source = q(values.programFolder + "/" + values.catalogFileName);
    const QString target = q(values.catalogPath());
    if (!QFileInfo::exists(source) || QFileInfo::exists(target)) return false;
    // QFile::copy refuses to overwrite and writes to a temporary file first.
    return QFile::copy(source, target);
}

}  // namespace calimor
