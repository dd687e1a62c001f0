#pragma once

// What the directory tests share: a directory reaching the test server, and reading all rows.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/smb/ldap_directory.h"
#include "slapd_server.h"

namespace calimor::test {

struct Login {
    std::string user, domain, password;
    bool given = true;
};

inline Login readerLogin() {
    return {SlapdServer::ReaderDn, "", SlapdServer::ReaderPassword, true};
}

inline std::shared_ptr<platform::smb::LdapDirectory> makeDirectory(const Login& login, const std::string& caFile,
                                                                    bool allowPlain = false,
                                                                    std::chrono::milliseconds timeout =
                                                                        std::chrono::seconds(5)) {
    platform::smb::LdapSettings settings;
    settings.timeout = timeout;
    settings.allowPlainBind = allowPlain;
    settings.useKerberos = false;  // the test server knows no Kerberos
    settings.caCertFile = caFile;
    return std::make_shared<platform::smb::LdapDirectory>(
        [login](platform::smb::LdapCredentials* c) {
            if (!login.given) return false;
            c->user = login.user;
            c->domain = login.domain;
            c->password = login.password;
            return true;
        },
        settings);
}

inline std::string ldapPath(int port, const std::string& base = "", const char* scheme = "LDAP") {
    std::string path = std::string(scheme) + "://127.0.0.1:" + std::to_string(port);
    if (!base.empty()) path += "/" + base;
    return path;
}

// Reads rows until the session says something other than 0; that code is returned.
inline int readAll(platform::DirectorySearchSession& session, std::vector<platform::DirectoryRow>* rows) {
    platform::DirectoryRow row;
    int rc = 0;
    while ((rc = session.getNextRow(&row)) == 0) rows->push_back(row);
    return rc;
}

// Sets the preference, runs the search and reads every row: the first code that is not 0
// (NoMoreItems when all went well).
inline int searchAll(platform::DirectorySearchSession& session, platform::SearchScope scope, std::uint32_t pageSize,
                     std::string_view filter, const std::vector<std::string>& attributes,
                     std::vector<platform::DirectoryRow>* rows) {
    if (int rc = session.setSearchPreference(scope, pageSize); rc != 0) return rc;
    if (int rc = session.executeSearch(filter, attributes); rc != 0) return rc;
    return readAll(session, rows);
}

}  // namespace calimor::test
