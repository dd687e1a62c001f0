#pragma once

// The work of the update job (type 13), on a worker thread: compares the catalog file of the
// configuration folder with the one of the server's update folder, installs the server's copy
// when the sizes differ and its signature holds, and notes a newer version announced by the
// server. Everything the dialog shows goes through an UpdateReporter.

#include <string>

#include "update/update_settings.h"

namespace calimor {
namespace platform {
class InternetFtp;
}

inline constexpr const char* kUpdateFolder = "/pub/Zip/Upgrade/CQ";
inline constexpr const char* kUpdateAgent = "Calimor";
inline constexpr int kUpdateOnDemand = 1;
inline constexpr int kUpdateAtStartup = 0;

struct UpdateCheckConfig {
    UpdateServerSettings server;
    std::string folder = kUpdateFolder;
    std::string versionText;      // the running version ("Calimor 2008 1.6.0")
    std::string catalogFileName;  // "Tomeq_EN.so"
    std::string configFolder;     // where the catalog file lives
    int pauseMs = 50;             // after each status and each entry
};

// Called on the worker thread.
class UpdateReporter {
public:
    virtual ~UpdateReporter() = default;
    // A new status text (message 1136).
    virtual void status(const std::string& text) = 0;
    // Message 1138: a count n (> 0, not 1000) sets the bar's range, 1000 steps it, 0 hides it.
    virtual void progress(int value) = 0;
    // An error box over the dialog; the check goes on as the caller decides.
    virtual void error(const std::string& text) = 0;
    // On demand, around the replacement of the catalog file: the action list is saved and the
    // catalog library unloaded before; the library is loaded again after (false: it could not
    // be). Both return once done (they run on the window's thread).
    virtual void beforeCatalogReplaced() = 0;
    virtual bool afterCatalogReplaced() = 0;
};

struct UpdateOutcome {
    bool reachedServer = false;
    int updatedFiles = 0;
    std::string finalStatus;  // empty when the check ended on an error box
    std::string newVersion;   // the version a notice of the server names; empty when none
};

UpdateOutcome runUpdateCheck(platform::InternetFtp& ftp, const UpdateCheckConfig& config, int mode,
                             UpdateReporter& reporter);

// The names of the server's folder, as the check reads them.
bool isCatalogUpdate(const std::string& name, const std::string& catalogFileName);
// The newer version a file name announces ("Calimor 2008 1.7.0.txt" gives "Calimor 2008
// 1.7.0"); empty when the name is no notice or names the running version.
std::string announcedVersion(const std::string& name, const std::string& versionText);

}  // namespace calimor
