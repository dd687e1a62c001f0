#pragma once

// The directory seam over a real LDAP server (Active Directory, Samba AD or any LDAPv3 server)
// through OpenLDAP's client library.
//
// open("LDAP://SERVER[:port][/base DN]") connects and binds securely:
//   - SASL GSSAPI when a Kerberos ticket cache with a principal is available (the session is
//     then protected by the SASL security layer);
//   - otherwise a simple bind with the credentials the provider hands out, only inside TLS:
//     StartTLS on an ldap:// connection, or an "LDAPS://SERVER" address (port 636 by default).
//     The server certificate is always verified. A simple bind in clear text (the password
//     readable on the wire) is refused with 5 unless the settings allow it explicitly.
// The base DN is the one in the path, else the rootDSE's defaultNamingContext (else its first
// namingContexts value).
//
// Win32 codes: 8250 when the server cannot be reached or does not answer within the time-out,
// 1326 for wrong credentials, 5 when the bind is refused (insecure, or by the server), 87 for
// a malformed path, filter, attribute name or preference, 8240 when the base DN does not exist,
// 8227 when the server's size limit cut a search short, 259 after the last row.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory.h"

namespace calimor::platform::smb {

// The run's credentials. The password is wiped when the object goes away; nothing keeps a
// copy of it beyond the bind.
struct LdapCredentials {
    std::string user;      // "name", or a full DN ("cn=admin,dc=example,dc=test")
    std::string domain;    // "EXAMPLE" (bound as EXAMPLE\name) or "example.test" (name@example.test)
    std::string password;

    LdapCredentials() = default;
    LdapCredentials(const LdapCredentials&) = delete;
    LdapCredentials& operator=(const LdapCredentials&) = delete;
    ~LdapCredentials() { wipe(); }
    void wipe();
};

// Fills in the credentials; false when there are none (the connection then stays anonymous).
using LdapCredentialsProvider = std::function<bool(LdapCredentials*)>;

struct LdapSettings {
    // Both the connection time-out and the time-out of every operation (bind, each page).
    std::chrono::milliseconds timeout{5000};
    // Allows a simple bind without TLS, the password then crossing the network in clear text.
    // Off by default: without TLS (and without Kerberos) the connection is refused with 5.
    bool allowPlainBind = false;
    // Tries SASL GSSAPI first when a Kerberos ticket cache is available.
    bool useKerberos = true;
    // A PEM file of the certificate authorities to trust for TLS; empty: the library's
    // defaults (ldap.conf TLS_CACERT, or LDAPTLS_CACERT in the environment).
    std::string caCertFile;
};

class LdapDirectory final : public DirectorySearch {
public:
    explicit LdapDirectory(LdapCredentialsProvider credentials, LdapSettings settings = {});
    int open(std::string_view path, std::unique_ptr<DirectorySearchSession>* session) override;

private:
    LdapCredentialsProvider credentials_;
    LdapSettings settings_;
};

// The parts of an ADs path: "LDAP://SERVER[:port][/base DN]" or "LDAPS://...". False for
// anything else (no server, a bad port, characters no host name has).
struct LdapPath {
    bool tls = false;  // LDAPS
    std::string host;  // a name, an IPv4 address or a bracketed IPv6 address
    int port = 0;
    std::string baseDn;
};
bool parseLdapPath(std::string_view path, LdapPath* parsed);

// The value of a column as the seam gives it: Integer for the attributes of integer syntax
// the program reads (userAccountControl, ...) when the value is a decimal number, else Text.
// The text ends at an embedded NUL.
DirectoryColumn makeDirectoryColumn(std::string_view name, std::string_view value);

}  // namespace calimor::platform::smb
