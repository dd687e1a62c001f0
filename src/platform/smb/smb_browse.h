#pragma once

// The classic browse list through libsmbclient: the workgroups and domains seen on the
// network ("smb://"), and the servers of one of them ("smb://DOMAIN"). Each listing uses a
// context of its own with the run's credentials and the browse time-out. Networks without a
// browse list are common: the caller then falls back to the directory.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/smb/credentials.h"
#include "platform/smb/smb_settings.h"

namespace calimor::platform::smb {

struct BrowseEntry {
    std::string name;
    std::string comment;
};

class SmbBrowser {
public:
    SmbBrowser(const SmbSettings& settings, std::shared_ptr<CredentialStore> credentials);

    // Workgroups and domains. 6118 when there is no browse list (or it is empty), 1223 when
    // credentials were declined, 1460 when the listing ran past the browse time-out.
    int browseDomains(std::vector<BrowseEntry>* entries);

    // Servers of `domain`: as browseDomains; 1355 when the domain is not in the browse list.
    int browseServers(std::string_view domain, std::vector<BrowseEntry>* entries);

private:
    int list(const std::string& url, unsigned type, int missing, std::vector<BrowseEntry>* entries);

    SmbSettings settings_;
    std::shared_ptr<CredentialStore> credentials_;
};

}  // namespace calimor::platform::smb
