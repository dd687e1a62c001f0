#include "platform/smb/smb_browse.h"

#include <libsmbclient.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>

#include "platform/smb/smb_errors.h"
#include "platform/smb/smb_session.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {

namespace {

// A browse list holds a few thousand names at most; more is a broken or hostile answer.
constexpr std::size_t kMaxEntries = 65536;
constexpr std::size_t kMaxText = 1024;

void authenticate(SMBCCTX* context, const char*, const char*, char* workgroup, int workgroupSize, char* user,
                  int userSize, char* password, int passwordSize) {
    if (auto* logon = static_cast<const Logon*>(smbc_getOptionUserData(context)))
        fillAuthBuffers(*logon, workgroup, workgroupSize, user, userSize, password, passwordSize);
}

std::string boundedText(const char* text, std::size_t limit) {
    if (!text) return {};
    std::size_t n = 0;
    while (n < limit && text[n]) ++n;
    return std::string(text, n);
}

}  // namespace

SmbBrowser::SmbBrowser(const SmbSettings& settings, std::shared_ptr<CredentialStore> credentials)
    : settings_(settings), credentials_(std::move(credentials)) {}

int SmbBrowser::list(const std::string& url, unsigned type, int missing, std::vector<BrowseEntry>* entries) {
    if (!entries) return err::InvalidParameter;
    entries->clear();
    Logon logon;
    if (int rc = credentials_->logon("", &logon); rc != 0) return rc;
    SmbSettings settings = settings_;
    settings.callTimeoutMs = settings_.browseTimeoutMs;
    SMBCCTX* context = newSmbContext(settings, logon, &logon, &authenticate);
    if (!context) return err::NotEnoughMemory;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(settings_.browseTimeoutMs);
    int rc = 0;
    std::unique_lock library(smbLibraryMutex());
    errno = 0;
    SMBCFILE* dir = smbc_getFunctionOpendir(context)(context, url.c_str());
    if (!dir) {
        const int e = errno;
        rc = e == ETIMEDOUT ? err::Timeout
           : e == EACCES || e == EPERM ? err::AccessDenied
           : missing;
    } else {
        auto readdir = smbc_getFunctionReaddir(context);
        while (smbc_dirent* entry = readdir(context, dir)) {
            if (entry->smbc_type == type) {
                BrowseEntry e{boundedText(entry->name, std::min<std::size_t>(entry->namelen, kMaxText)),
                              boundedText(entry->comment, std::min<std::size_t>(entry->commentlen, kMaxText))};
                if (!e.name.empty()) entries->push_back(std::move(e));
            }
            if (entries->size() >= kMaxEntries) break;
            if (std::chrono::steady_clock::now() > deadline) {
                rc = err::Timeout;
                break;
            }
        }
        smbc_getFunctionClosedir(context)(context, dir);
        if (rc == 0 && entries->empty()) rc = err::NoBrowserServersFound;
    }
    library.unlock();
    freeSmbContext(context);
    logon.credentials.wipe();
    if (rc != 0) entries->clear();
    return rc;
}

int SmbBrowser::browseDomains(std::vector<BrowseEntry>* entries) {
    return list("smb://", SMBC_WORKGROUP, err::NoBrowserServersFound, entries);
}

int SmbBrowser::browseServers(std::string_view domain, std::vector<BrowseEntry>* entries) {
    if (domain.empty() || domain.find_first_of("/\\") != std::string_view::npos) return err::NoSuchDomain;
    return list("smb://" + urlEncode(domain), SMBC_SERVER, err::NoSuchDomain, entries);
}

}  // namespace calimor::platform::smb
