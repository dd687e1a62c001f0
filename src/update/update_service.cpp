#include "update/update_service.h"

#include "update/cmaj_box.h"
#include "update/cmess_maj.h"

namespace calimor {

UpdateService::UpdateService(UpdateEnvironment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)) {
    setObjectName(QStringLiteral("updateService"));
}

void UpdateService::runDialog(QWidget* parent, int mode) {
    CMAJ_Box box(*this, parent);
    box.mode = mode;
    box.exec();
}

void UpdateService::runAtStartup(QWidget* parent, int autoUpdate, int* askUpdate) {
    int answer = 0;
    if (*askUpdate == 1) answer = CMESS_MAJ::ask(parent, askUpdate);
    if (autoUpdate == 1 || answer == 1) runDialog(parent, kUpdateAtStartup);
}

void UpdateService::beforeCatalogReplaced() {
    if (environment_.saveAndUnloadCatalog) environment_.saveAndUnloadCatalog();
}

bool UpdateService::afterCatalogReplaced() {
    return environment_.reloadCatalog ? environment_.reloadCatalog() : false;
}

}  // namespace calimor
