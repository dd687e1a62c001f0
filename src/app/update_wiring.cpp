#include "app/update_wiring.h"

#include <QDesktopServices>
#include <QUrl>

#include "actions/action_list.h"
#include "app/main_frame.h"
#include "resources/main_strings.h"
#include "update/update_service.h"
#include "workspace/browser_window.h"
#include "workspace/theme_tab.h"

namespace calimor {

void installUpdate(CMainFrame& frame, platform::InternetFtp& ftp, std::function<bool(const QString&)> openPage) {
    if (!frame.jobs()) return;
    UpdateEnvironment environment;
    environment.ftp = &ftp;
    environment.jobs = frame.jobs();
    environment.makeConfig = [&values = frame.values()] {
        UpdateCheckConfig config;
        config.server = readUpdateSettings(values.configFolder + "/update.ini");
        config.versionText = mainString(str::VersionText);
        config.catalogFileName = values.catalogFileName;
        config.configFolder = values.configFolder;
        return config;
    };
    environment.saveAndUnloadCatalog = [&frame] {
        frame.actions().replaceWithOwnCopies();
        frame.catalog().unload();
    };
    environment.reloadCatalog = [&frame] {
        const ProgramValues& values = frame.values();
        const bool loaded = frame.catalog().reload(values.catalogPath(), values.configFolder, frame.actions(), 1);
        // The themes and rows shown come from the list as it is now.
        if (CDialogPrincip* browser = frame.browser())
            if (CDialogSelTheme* themes = browser->themesTab()) themes->chooseDisplay(themes->displayIndex());
        return loaded;
    };
    environment.openPage = openPage ? std::move(openPage)
                                    : [](const QString& address) { return QDesktopServices::openUrl(QUrl(address)); };

    auto* service = new UpdateService(std::move(environment), &frame);
    frame.setUpdateRunner([service, &frame](int mode) { service->runDialog(&frame, mode); });
    UpdateSettings& settings = frame.updateSettings();
    service->runAtStartup(&frame, settings.autoUpdate, &settings.askUpdate);
}

}  // namespace calimor
