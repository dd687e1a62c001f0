/*
 * Performs one update check over anonymous FTP. It lists a server folder and replaces the local
 * catalog with the server's copy when the sizes differ and the copy is complete and validly
 * signed; it also notes any announced newer version. runUpdateCheck builds a Check, whose run()
 * opens the connection and lists the folder twice: once to count entries for the progress bar,
 * once to visit them. It closes every handle it opened before choosing the final status. All
 * reports go through the UpdateReporter; a replacement is staged in a temporary file beside the
 * catalog and renamed over it only once verified and synced.
 */
#include "update/update_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/error_text.h"
#include "platform/ftp.h"
#include "resources/main_strings.h"
#include "update/catalog_signature.h"
#include "update/update_texts.h"

namespace calimor {

namespace {

using platform::FtpFindData;
using platform::InternetHandle;

std::string upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A text of the table with its "%s" filled in order.
std::string format(int number, std::initializer_list<std::string> values) {
    std::string text = mainString(number);
    std::size_t from = 0;
    for (const std::string& value : values) {
        const std::size_t at = text.find("%s", from);
        if (at == std::string::npos) break;
        text.replace(at, 2, value);
        // The search resumes after the inserted value, so a value that itself holds "%s" is not
        // filled again; extra values are dropped and extra "%s" stay as they are.
        from = at + value.size();
    }
    return text;
}

std::uint64_t listedSize(const FtpFindData& entry) {
    // For example, high 1 and low 5 give 4294967301.
    return (std::uint64_t(entry.fileSizeHigh) << 32) | entry.fileSizeLow;
}

// A file at most `limit` bytes long, whole; false when it cannot be read or is longer.
bool readWhole(const std::string& path, std::size_t limit, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // The whole file is read before its length is compared, so any file longer than `limit` gives
    // false.
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad() && out->size() <= limit;
}

// A new empty file beside `path`, for a download; empty when none can be made.
std::string reserveTemporary(const std::string& path) {
    // mkstemp replaces the six X with a unique suffix and creates the file; being in the catalog's
    // own directory keeps the later rename on one file system.
    std::string name = path + ".download-XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int fd = ::mkstemp(buffer.data());
    if (fd < 0) return {};
    ::close(fd);
    return buffer.data();
}

bool syncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    // A failing close also counts as a failed sync.
    return ::close(fd) == 0 && ok;
}

class Check {
public:
    Check(platform::InternetFtp& ftp, const UpdateCheckConfig& config, int mode, UpdateReporter& reporter)
        : ftp_(ftp), config_(config), mode_(mode), reporter_(reporter) {}

    UpdateOutcome run();

private:
    // Each status is followed by the configured pause, so every step stays on screen for at least
    // pauseMs.
    void status(const std::string& text) {
        reporter_.status(text);
        pause();
    }
    void pause() const {
        if (config_.pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(config_.pauseMs));
    }
    int countEntries();
    void visit(const FtpFindData& entry);
    void updateCatalog(const FtpFindData& entry);
    // Downloads and checks the server's catalog into a temporary file; empty when refused
    // (the status says why).
    std::string verifiedDownload(const FtpFindData& entry, const std::string& localPath);
    void refuse(const std::string& why) {
        failure_ = why;
        status(why);
    }

    platform::InternetFtp& ftp_;
    const UpdateCheckConfig& config_;
    const int mode_;
    UpdateReporter& reporter_;
    // Set by run() once connected; the listing and download calls all use it.
    InternetHandle connection_ = platform::InvalidInternetHandle;
    UpdateOutcome outcome_;
    std::string failure_;  // why a catalog update found on the server was not installed
};

UpdateOutcome Check::run() {
    status(mainString(str::OpeningInternet));
    InternetHandle internet = platform::InvalidInternetHandle;
    // On either early return the outcome keeps its defaults: no server reached, nothing updated,
    // no final status.
    if (ftp_.open(kUpdateAgent, &internet) != 0) {
        reporter_.error(mainString(str::NoInternet));
        return outcome_;
    }
    // The config holds seconds and the option takes milliseconds, so 30 becomes 30000.
    ftp_.setTimeout(internet, platform::inet::ConnectTimeoutOption,
                    std::uint32_t(config_.server.connectTimeout) * 1000);
    ftp_.setTimeout(internet, platform::inet::ReceiveTimeoutOption,
                    std::uint32_t(config_.server.stallTimeout) * 1000);

    status(mainString(str::ConnectingServer));
    if (ftp_.connect(internet, config_.server.server, config_.server.port, "anonymous", "", &connection_) != 0) {
        reporter_.error(mainString(str::NoFtpServer));
        ftp_.closeHandle(internet);
        return outcome_;
    }
    outcome_.reachedServer = true;

    status(mainString(str::CheckingUpdates));
    // A first listing pass only counts entries, so the bar's range is known before the second pass
    // visits them.
    const int count = countEntries();
    FtpFindData entry;
    InternetHandle search = platform::InvalidInternetHandle;
    if (ftp_.findFirstFile(connection_, config_.folder, &entry, &search) != 0) {
        reporter_.error(mainString(str::UpdateFailure));
    } else {
        // A count of 1000 would be read as one step and 0 as hiding the bar, so both become a
        // range of 1; each further entry then sends a step.
        reporter_.progress(count > 0 && count != 1000 ? count : 1);
        visit(entry);
        while (ftp_.findNextFile(search, &entry) == 0) {
            reporter_.progress(1000);
            pause();
            visit(entry);
        }
        ftp_.closeHandle(search);
    }
    ftp_.closeHandle(connection_);
    ftp_.closeHandle(internet);
    reporter_.progress(0);

    // Any installed update wins over a refusal, and a refusal wins over "no updates": with one
    // catalog copied and another refused, success is reported.
    if (outcome_.updatedFiles > 0)
        outcome_.finalStatus = format(str::UpdatedWithSuccess, {config_.versionText});
    else if (!failure_.empty())
        outcome_.finalStatus = failure_;  // an update was there but is not installed: say why
    else
        outcome_.finalStatus = format(str::NoUpdates, {config_.versionText});
    reporter_.status(outcome_.finalStatus);
    return outcome_;
}

int Check::countEntries() {
    FtpFindData entry;
    InternetHandle search = platform::InvalidInternetHandle;
    if (ftp_.findFirstFile(connection_, config_.folder, &entry, &search) != 0) return 0;
    int count = 1;
    while (ftp_.findNextFile(search, &entry) == 0) ++count;
    ftp_.closeHandle(search);
    return count;
}

void Check::visit(const FtpFindData& entry) {
    // A catalog match never also counts as an announcement, since announcements need ".txt" in the
    // name and catalog matches exclude it.
    if (isCatalogUpdate(entry.fileName, config_.catalogFileName)) {
        updateCatalog(entry);
        return;
    }
    const std::string version = announcedVersion(entry.fileName, config_.versionText);
    // With several announcements, the last one listed is kept.
    if (!version.empty()) outcome_.newVersion = version;
}

void Check::updateCatalog(const FtpFindData& entry) {
    // The local file keeps the program's own name, whatever the letter case on the server:
    // this file system tells names apart by case.
    const std::string localPath = config_.configFolder + "/" + config_.catalogFileName;
    struct stat info {};
    // Skipped when the local path is not a regular file, when stat fails for any reason but a
    // missing file, or when the local size equals the low 32 bits of the listed size; a missing
    // catalog is downloaded.
    if (::stat(localPath.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) return;  // no size to compare: the entry is skipped
        if (std::uint32_t(info.st_size) == entry.fileSizeLow) return;
    } else if (errno != ENOENT) {
        return;
    }

    status(format(str::CopyingUpdate, {entry.fileName}));
    const std::string temporary = verifiedDownload(entry, localPath);
    if (temporary.empty()) return;

    // Only on demand do the reporter's hooks run around the rename; at start-up the file is
    // swapped with no calls back.
    if (mode_ == kUpdateOnDemand) {
        status(mainString(str::BackingUpStates));
        reporter_.beforeCatalogReplaced();
    }
    // rename swaps the file in one step, so the catalog path names either the old file or the
    // whole new one.
    const bool replaced = ::rename(temporary.c_str(), localPath.c_str()) == 0;
    if (!replaced) {
        // errno is saved before unlink can overwrite it.
        const int error = errno;
        ::unlink(temporary.c_str());
        refuse(format(str::ReplaceFailed, {entry.fileName, platform::systemErrorText(error == EACCES ? 5 : 29)}));
    } else {
        status(format(str::UpdateCopied, {entry.fileName}));
        ++outcome_.updatedFiles;
    }
    // On demand the library comes back in any case: the new one, or the old one still there.
    if (mode_ == kUpdateOnDemand && !reporter_.afterCatalogReplaced())
        status(format(str::ReloadFailed, {entry.fileName}));
}

std::string Check::verifiedDownload(const FtpFindData& entry, const std::string& localPath) {
    const std::string remote = config_.folder + "/" + entry.fileName;
    const std::string temporary = reserveTemporary(localPath);
    if (temporary.empty()) {
        refuse(format(str::DownloadFailed, {entry.fileName, platform::systemErrorText(5)}));
        return {};
    }
    // Each refusal removes the downloaded file, records why through refuse(), and returns the
    // empty name that makes updateCatalog stop.
    auto discard = [&](const std::string& why) {
        ::unlink(temporary.c_str());
        refuse(why);
        return std::string();
    };
    if (const int error = ftp_.getFile(connection_, remote, temporary, false))
        return discard(format(str::DownloadFailed, {entry.fileName, platform::systemErrorText(error)}));

    std::string data;
    // A catalog over 1 GiB is refused as unreadable.
    if (!readWhole(temporary, std::size_t(1) << 30, &data))
        return discard(format(str::DownloadFailed, {entry.fileName, platform::systemErrorText(29)}));
    // A download shorter or longer than the listing is refused, for example 900 bytes received
    // against 1200 listed.
    if (data.size() != listedSize(entry))
        return discard(format(str::DownloadCutShort, {entry.fileName, std::to_string(data.size()),
                                                      std::to_string(listedSize(entry))}));

    // The signature beside it on the server: "<name>.sig", 64 bytes.
    std::string signature;
    // A second temporary file for the signature, removed again whatever its download gives.
    const std::string signaturePath = reserveTemporary(localPath);
    int error = signaturePath.empty() ? 5 : ftp_.getFile(connection_, remote + ".sig", signaturePath, false);
    if (!error && !readWhole(signaturePath, 4096, &signature)) error = 13;  // ERROR_INVALID_DATA
    if (!signaturePath.empty()) ::unlink(signaturePath.c_str());
    if (error) return discard(format(str::SignatureMissing, {entry.fileName, platform::systemErrorText(error)}));

    // checkSignature refuses any signature that is not exactly 64 bytes, so the 4096-byte read
    // limit only caps the read.
    switch (checkSignature(data, signature, config_.server.publicKey)) {
    case SignatureCheck::Valid: break;
    case SignatureCheck::NoKey:
    // A missing key setting and a malformed one end in the same refusal.
    case SignatureCheck::BadKey: return discard(format(str::NoPublicKey, {entry.fileName}));
    case SignatureCheck::BadSignature: return discard(format(str::SignatureRefused, {entry.fileName}));
    }
    ::chmod(temporary.c_str(), 0644);
    // The mode is widened from mkstemp's owner-only default, then the data are flushed to disk
    // before the rename makes the file the catalog.
    if (!syncFile(temporary))
        return discard(format(str::DownloadFailed, {entry.fileName, platform::systemErrorText(29)}));
    return temporary;
}

}  // namespace

bool isCatalogUpdate(const std::string& name, const std::string& catalogFileName) {
    // Case-insensitive and exact: "CATALOG.DAT" matches "catalog.dat", but no name holding ".txt"
    // ever matches.
    return name.find(".txt") == std::string::npos && upper(name) == upper(catalogFileName);
}

std::string announcedVersion(const std::string& name, const std::string& versionText) {
    const std::size_t at = name.find(".txt");
    // The version is the part before the first ".txt", and names starting with the current version
    // text give nothing; with "2.1", "2.2.txt" gives "2.2" and "2.1.txt" gives an empty result.
    if (at == std::string::npos || name.rfind(versionText, 0) == 0) return {};
    return name.substr(0, at);
}

UpdateOutcome runUpdateCheck(platform::InternetFtp& ftp, const UpdateCheckConfig& config, int mode,
                             UpdateReporter& reporter) {
    return Check(ftp, config, mode, reporter).run();
}

}  // namespace calimor
