#pragma once

// The SMB backend as a whole: every service of the platform over real Windows computers, the
// sessions and the run's credentials shared by all of them.

#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/smb/credentials.h"
#include "platform/smb/ldap_directory.h"
#include "platform/smb/smb_settings.h"

namespace calimor::platform::smb {

struct SmbNetworkSettings {
    SmbSettings smb;
    LdapSettings directory;
    // The workgroup or domain the program works in: the server list of an empty domain name.
    std::string domain;
    // The directory server of that domain ("LDAP://dc1.example.test"); empty: "LDAP://" and the
    // domain's name, which finds a domain controller when the domain has a DNS name.
    std::string directoryPath;
};

// The platform over the network; `prompt` answers when a computer needs an account and no
// Kerberos ticket is there (null: no account is given, such computers answer 1223).
std::unique_ptr<Platform> makeSmbPlatform(const SmbNetworkSettings& settings, CredentialPrompt prompt);

// The directory path used for `domain` under `settings`.
std::string directoryPathFor(const SmbNetworkSettings& settings, std::string_view domain);

}  // namespace calimor::platform::smb
