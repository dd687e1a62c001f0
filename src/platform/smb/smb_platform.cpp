/*
 * makeSmbPlatform builds one credential store, a session pool over it and a pipe provider over the
 * pool, so every service shares the same sessions and accounts. The network service gets its
 * server list through two callbacks: the browser's lists, and the directory's computers for a
 * domain at the path directoryPathFor picks.
 */
#include "platform/smb/smb_platform.h"

#include "platform/names.h"
#include "platform/smb/directory_computers.h"
#include "platform/smb/session_pool.h"
#include "platform/smb/smb_browse.h"
#include "platform/smb/smb_files.h"
#include "platform/smb/smb_network.h"
#include "platform/smb/smb_registry.h"
#include "platform/smb/smb_security.h"
#include "platform/smb/smb_shutdown.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {

namespace {

// This machine's name and profile folder, taken from the local host.
class SmbHost : public Host {
public:
    std::string computerName() override { return hostComputerName(); }
    std::string userProfileFolder() override { return defaultUserProfileFolder(); }
};

// The directory binds with the run's account, as the sessions do (with a Kerberos ticket the
// directory uses the ticket itself).
LdapCredentialsProvider directoryAccount(std::shared_ptr<CredentialStore> credentials) {
    // Returning false gives the directory no account, both when no logon is had and when the logon
    // is a Kerberos ticket.
    return [credentials](LdapCredentials* out) {
        CredentialStore::Use use(*credentials);
        Logon logon;
        if (credentials->logon("", &logon) != 0 || logon.kerberos) return false;
        out->user = logon.credentials.user;
        out->domain = logon.credentials.domain;
        out->password = logon.credentials.password;
        return true;
    };
}

}  // namespace

std::string directoryPathFor(const SmbNetworkSettings& settings, std::string_view domain) {
    if (!settings.directoryPath.empty() && (domain.empty() || equalsNoCase(domain, settings.domain)))
        return settings.directoryPath;
    const std::string_view name = domain.empty() ? std::string_view(settings.domain) : domain;
    return name.empty() ? std::string() : "LDAP://" + std::string(name);
}

std::unique_ptr<Platform> makeSmbPlatform(const SmbNetworkSettings& settings, CredentialPrompt prompt) {
    // The default prompt refuses, so computers that need an account fail instead of waiting for an
    // answer.
    if (!prompt) prompt = [](const LogonQuestion&, Credentials*) { return false; };
    auto credentials = std::make_shared<CredentialStore>(std::move(prompt), kerberosTicketAvailable, settings.domain);
    auto pool = std::make_shared<SessionPool>(settings.smb, credentials);
    auto pipes = std::make_shared<SessionPipeProvider>(pool);
    auto browser = std::make_shared<SmbBrowser>(settings.smb, credentials);
    auto directory = std::make_shared<LdapDirectory>(directoryAccount(credentials), settings.directory);

    // The settings are captured by value so the callback outlives this call.
    BrowseListSource browse = [browser, directory, settings](std::string_view domain, bool domains,
                                                            std::vector<BrowseEntry>* entries) {
        if (domains) {
            const int rc = browser->browseDomains(entries);
            // Without a configured domain there is no directory to fall back on, so the browser's
            // error stands.
            if (rc == 0 || settings.domain.empty()) return rc;
            // Domains whose computers speak only SMB2 or later (every current Active Directory)
            // keep no browse list: the program's own domain still stands when its directory
            // answers.
            std::unique_ptr<DirectorySearchSession> session;
            // The session is opened only to learn that the directory answers and is dropped at
            // once.
            if (directory->open(directoryPathFor(settings, {}), &session) != 0) return rc;
            // One entry, the program's domain, with an empty comment.
            entries->assign(1, BrowseEntry{settings.domain, {}});
            return 0;
        }
        return browser->browseServers(domain.empty() ? std::string_view(settings.domain) : domain, entries);
    };
    DirectoryComputersSource fromDirectory = [directory, settings](std::string_view domain,
                                                                  std::vector<ServerInfo101>* entries) {
        const std::string path = directoryPathFor(settings, domain);
        // No path leaves serverEnum with no servers to report.
        if (path.empty()) return err::NoBrowserServersFound;
        // All types are listed; serverEnum filters them by the type asked for.
        return listDirectoryComputers(*directory, path, sv::All, entries);
    };

    PlatformServices services;
    services.registry = std::make_shared<SmbRegistry>(pipes);
    services.network = std::make_shared<SmbNetworkManagement>(pipes, browse, fromDirectory);
    services.security = std::make_shared<SmbSecurity>(pipes);
    services.shutdown = std::make_shared<SmbRemoteShutdown>(pipes);
    // Files work on sessions directly, not through the pipe provider.
    services.files = std::make_shared<SmbFiles>(pool);
    services.directory = directory;
    services.host = std::make_shared<SmbHost>();
    std::string description = "SMB network";
    if (!settings.domain.empty()) description += ": " + settings.domain;
    return std::make_unique<Platform>("smb", description, std::move(services));
}

}  // namespace calimor::platform::smb
