#pragma once

#include <QString>
#include <functional>

namespace calimor {

class CMainFrame;
namespace platform {
class InternetFtp;
}

// Plugs the update check into the frame while it is created (its start-up hook): the command
// Update > "&Update", then at once the start-up question and check as conf.ini says. The
// check's settings come from update.ini of the configuration folder (update/update_settings.h).
// `openPage` opens the download page (the desktop's web browser when not given). Without a
// job queue (no network) nothing is plugged in and the command stays disabled.
void installUpdate(CMainFrame& frame, platform::InternetFtp& ftp,
                   std::function<bool(const QString&)> openPage = {});

}  // namespace calimor
