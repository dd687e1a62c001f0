#pragma once

// A private slapd on loopback for the directory tests: its own folder in the build tree (config,
// mdb database, throw-away CA and server certificate made with openssl), ports picked free,
// computer entries as Active Directory has them. The destructor stops the server and removes the
// folder; the server also ends with the test process, and folders of dead runs are removed on
// the next start.

#include <memory>
#include <string>
#include <vector>

#include "loopback_servers.h"

namespace calimor::test {

class SlapdServer {
public:
    struct Options {
        bool tls = true;      // StartTLS on the ldap port, and an ldaps port
        int computers = 1200;  // computer entries in all, two of them domain controllers
    };

    static constexpr const char* Suffix = "dc=callab,dc=test";
    static constexpr const char* ReaderDn = "cn=reader,dc=callab,dc=test";
    static constexpr const char* ReaderPassword = "reader-throwaway-7";
    static constexpr const char* ComputersDn = "ou=Computers,dc=callab,dc=test";
    static constexpr const char* ControllersDn = "ou=Domain Controllers,dc=callab,dc=test";
    // A computer without description, host name or version, and one with a lower-case name.
    static constexpr const char* BareComputer = "BARE";
    static constexpr const char* LowerComputer = "lowerpc";

    // Starts a server; null with the reason in `error`.
    static std::unique_ptr<SlapdServer> start(const Options& options, std::string* error);
    ~SlapdServer();

    int port() const { return port_; }
    int tlsPort() const { return tlsPort_; }
    const std::string& caFile() const { return caFile_; }
    // An authority that did not sign the server's certificate.
    const std::string& otherCaFile() const { return otherCaFile_; }
    // The cn of every computer entry.
    const std::vector<std::string>& computerNames() const { return names_; }

private:
    SlapdServer() = default;
    bool launch(std::string* error);

    std::string dir_;
    std::string caFile_;
    std::string otherCaFile_;
    std::vector<std::string> names_;
    int port_ = 0;
    int tlsPort_ = 0;
    bool tls_ = true;
    int pid_ = -1;
};

// The server of this test process: with TLS and 1,200 computers, or without TLS and 20.
const SlapdServer* sharedSlapd(bool tls, std::string* error);


}  // namespace calimor::test
