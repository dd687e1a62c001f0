/*
 * Chooses and opens the network from network.ini. The SMB settings are built by
 * smbNetworkSettings, with each value checked against its range; otherwise openLab opens a lab
 * file, with the default lab from defaultLabPath as the fallback. Failures come back as text in
 * NetworkChoice, next to whatever platform could still be opened.
 */
#include "app/network_choice.h"

#include <cctype>
#include <chrono>
#include <filesystem>

#include "actions/tag_file.h"
#include "actions/text_file.h"
#include "platform/lab/demo_network.h"
#include "platform/lab/lab_platform.h"
#include "platform/platform.h"
#include "platform/smb/smb_platform.h"

namespace calimor {

// An empty appDataFolder gives the relative path "./Lab/lab.db".
std::string defaultLabPath(const ProgramValues& values) {
    const std::string base = values.appDataFolder.empty() ? std::string(".") : values.appDataFolder;
    return base + "/Lab/lab.db";
}

namespace {

// A lab named in the settings must exist; the default lab is made with the demo network (under
// a temporary name, then renamed) the first time it is used.
std::unique_ptr<platform::Platform> openLab(const std::string& path, bool isDefault,
                                            std::string* error) {
    if (!isDefault) {
        if (!fileExists(path)) {
            *error = "The lab network " + path + " does not exist.";
            return nullptr;
        }
        return platform::lab::openLabPlatform(path, false, error);
    }
    // A failure to create the folder is ignored here, and openOrCreateDemoLab is left to report
    // it.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    return platform::lab::openOrCreateDemoLab(path, platform::hostComputerName(), error);
}

// An out-of-range value takes the fallback instead of being clamped: <ConnectTimeout> 200 with
// most 120 gives 5, not 120.
int seconds(const TagValues& settings, const std::string& tag, int fallback, int most) {
    const int value = settings.value(tag, fallback);
    return value >= 1 && value <= most ? value : fallback;
}

}  // namespace

platform::smb::SmbNetworkSettings smbNetworkSettings(const TagValues& settings) {
    platform::smb::SmbNetworkSettings smb;
    smb.smb.connectTimeoutMs = seconds(settings, "<ConnectTimeout>", 5, 120) * 1000;
    smb.smb.callTimeoutMs = seconds(settings, "<CallTimeout>", 30, 600) * 1000;
    // Sessions and stall time fall back to the defaults SmbNetworkSettings already holds, and
    // stall time also accepts 0.
    const int sessions = settings.value("<SessionsPerComputer>", int(smb.smb.sessionsPerComputer));
    if (sessions >= 1 && sessions <= 32) smb.smb.sessionsPerComputer = std::size_t(sessions);
    const int stall = settings.value("<StallTime>", smb.smb.stallMs / 1000);
    if (stall >= 0 && stall <= 600) smb.smb.stallMs = stall * 1000;
    const int port = settings.value("<SmbPort>", 0);
    // 0 stands for no port set, and it is used for 0, for negatives and for anything above 65535.
    smb.smb.port = port > 0 && port < 65536 ? std::uint16_t(port) : 0;
    smb.directory.timeout = std::chrono::milliseconds(smb.smb.connectTimeoutMs);
    smb.directory.allowPlainBind = settings.value("<DirectoryPlainBind>", 0) == 1;
    // Only trailing whitespace is trimmed, and a missing tag gives an empty string.
    auto text = [&](const char* tag) {
        std::string value = settings.findText(tag).value_or("");
        while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
        return value;
    };
    smb.directory.caCertFile = text("<DirectoryCaFile>");
    smb.domain = text("<Domain>");
    smb.directoryPath = text("<Directory>");
    return smb;
}

NetworkChoice openNetwork(const ProgramValues& values, platform::smb::CredentialPrompt prompt) {
    NetworkChoice choice;
    const TagValues settings = TagValues::read(values.configFolder + "/network.ini");
    const std::string backend = settings.findText("<Backend>").value_or("lab");
    if (backend == "smb") {
        choice.platform = platform::smb::makeSmbPlatform(smbNetworkSettings(settings), std::move(prompt));
        return choice;
    }
    // An unknown backend goes on to the default lab below, skips <Lab>, and keeps this message
    // even when that lab opens.
    if (backend != "lab")
        choice.error = "The network backend \"" + backend + "\" is not known; the lab is used.";
    if (backend == "lab") {
        if (auto labPath = settings.findText("<Lab>"); labPath && !labPath->empty()) {
            choice.platform = openLab(*labPath, false, &choice.error);
            if (choice.platform) return choice;
        }
    }
    std::string error;
    // This runs when <Lab> is absent or empty, when it failed, or when the backend is unknown. An
    // error already recorded is kept over this one, so a non-empty error can come with a working
    // platform.
    choice.platform = openLab(defaultLabPath(values), true, &error);
    if (!choice.platform && choice.error.empty()) choice.error = error;
    return choice;
}

}  // namespace calimor
