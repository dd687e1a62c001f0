/*
 * Fetches the browse list through a worker process: list logs on with the stored credentials,
 * sends one Browse request carrying the URL, the listing type and the browse time-out, and decodes
 * the answer into name and comment pairs. browseDomains and browseServers only choose the URL, the
 * type and the code that stands for a missing list.
 */
#include "platform/smb/smb_browse.h"

#include <cerrno>

#include "platform/interface_thread.h"
#include "platform/smb/smb_session.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {

SmbBrowser::SmbBrowser(const SmbSettings& settings, std::shared_ptr<CredentialStore> credentials)
    : settings_(settings), credentials_(std::move(credentials)) {}

int SmbBrowser::list(const std::string& url, unsigned type, int missing, std::vector<BrowseEntry>* entries) {
    noteNetworkCall("smb: the browse list");
    if (!entries) return err::InvalidParameter;
    entries->clear();
    CredentialStore::Use use(*credentials_);
    Logon logon;
    if (int rc = credentials_->logon("", &logon); rc != 0) return rc;
    // A worker of its own for each listing, with the browse time-out as its call time-out.
    SmbSettings settings = settings_;
    settings.callTimeoutMs = settings_.browseTimeoutMs;
    int rc = 0;
    auto process = startLoggedOnWorker(settings, "", logon, &rc);
    // Wiped before the start result is checked, so the secret is cleared on the failure path too.
    logon.credentials.wipe();
    if (!process) return rc;
    worker::FrameWriter request;
    request.u16(std::uint16_t(worker::Op::Browse));
    request.text(url);
    request.u32(type);
    request.u32(std::uint32_t(settings_.browseTimeoutMs));
    WorkerAnswer answer;
    // The listing may first find a master browser: twice the time-out before the worker is ended.
    rc = process->call(request.data(), 2 * settings_.browseTimeoutMs + settings_.connectTimeoutMs, &answer);
    if (rc != 0) return rc;
    if (answer.error != 0) {
        const int e = answer.error;
        // Only time-outs and refused access keep codes of their own; any other errno becomes
        // `missing`.
        return e == ETIMEDOUT ? err::Timeout : e == EACCES || e == EPERM ? err::AccessDenied : missing;
    }
    auto in = answer.reader();
    const std::uint32_t count = in.u32();
    // The loop also stops as soon as the reader fails, so a count larger than the data cannot read
    // past the answer.
    for (std::uint32_t i = 0; i < count && in.ok(); ++i) {
        BrowseEntry e{in.text(), in.text()};
        if (in.ok() && !e.name.empty()) entries->push_back(std::move(e));
    }
    // A malformed answer discards the entries already decoded.
    if (!in.ok()) {
        entries->clear();
        return err::RpcCallFailed;
    }
    // An empty list, even one whose every name was empty, gives NoBrowserServersFound for both
    // callers.
    return entries->empty() ? int(err::NoBrowserServersFound) : 0;
}

int SmbBrowser::browseDomains(std::vector<BrowseEntry>* entries) {
    return list("smb://", worker::kBrowseWorkgroups, err::NoBrowserServersFound, entries);
}

int SmbBrowser::browseServers(std::string_view domain, std::vector<BrowseEntry>* entries) {
    // Refused before any worker starts, since a slash would change the path of the URL.
    if (domain.empty() || domain.find_first_of("/\\") != std::string_view::npos) return err::NoSuchDomain;
    return list("smb://" + urlEncode(domain), worker::kBrowseServers, err::NoSuchDomain, entries);
}

}  // namespace calimor::platform::smb
