#pragma once
// The test domain of tests/peers/samba_domain/start as a peer test sees it: the values of its
// peers.env (the member server is PEER1), the names of its computers made to resolve in this
// process only, and the SMB platform of the program working in that domain.

#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "peer_sessions.h"
#include "peers_env.h"
#include "platform/smb/smb_platform.h"

namespace calimor::peers {

struct DomainEnv {
    PeersEnv peers;              // the test user, its password and the member server CALSRV01
    std::string realm;           // calad.test
    std::string controller;      // NetBIOS name of the domain controller
    std::string controllerAddress;
    std::string controllerConf;  // its smb.conf
    std::string offAddress;      // where the switched-off workstation CALWS01 resolves
    std::string hostsFile;       // the names of the domain's computers
    std::string caFile;          // the certificate authority of the controller's LDAP
    std::string loggedOnUser;    // logged on to the member server from itself
    std::string krb5Config;      // Kerberos configuration for the domain's clients (KRB5_CONFIG)

    static DomainEnv load() {
        DomainEnv env;
        env.peers = PeersEnv::load();
        const std::string path = std::getenv("CALIMOR_PEERS_ENV");
        const std::map<std::string, std::string> values = readEnvFile(path);
        auto get = [&](const char* key) {
            const auto it = values.find(key);
            if (it == values.end() || it->second.empty())
                throw std::runtime_error(path + ": " + key + " is missing (not a test domain's peers.env?)");
            return it->second;
        };
        env.realm = get("DOMAIN_REALM");
        env.controller = get("DOMAIN_DC_NAME");
        env.controllerAddress = get("DOMAIN_DC_ADDRESS");
        env.controllerConf = get("DOMAIN_DC_CONF");
        env.offAddress = get("DOMAIN_OFF_ADDRESS");
        env.hostsFile = get("DOMAIN_HOSTS_FILE");
        env.caFile = get("DOMAIN_CA_FILE");
        env.loggedOnUser = get("DOMAIN_LOGGED_ON_USER");
        env.krb5Config = get("DOMAIN_KRB5_CONFIG");
        return env;
    }

    const Peer& member() const { return peers.peers.front(); }
};

// Puts the domain's hosts file over /etc/hosts for this process and the workers it starts, in
// a mount namespace of their own: the computers' names resolve as in the domain's DNS, and
// nothing of the machine changes. Call before any thread starts.
inline void enterDomainNamespace(const DomainEnv& env) {
    if (::unshare(CLONE_NEWNS) != 0)
        throw std::runtime_error(std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno) + " (run as root)");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(env.hostsFile.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0)
        throw std::runtime_error(std::string("binding the domain's hosts file: ") + std::strerror(errno));
}

// The domain of CALIMOR_PEERS_ENV, loaded and entered (enterDomainNamespace) once per process.
inline const DomainEnv& testDomain() {
    static const DomainEnv env = [] {
        DomainEnv loaded = DomainEnv::load();
        enterDomainNamespace(loaded);
        return loaded;
    }();
    return env;
}

// The SMB platform of the program working in the domain as the test user: Samba's client
// configuration of the domain, the directory over StartTLS with the controller's certificate
// authority. Without `ticketCache` there is no Kerberos ticket and the prompt gives the test
// user's password; with it, the ticket cache of that file is the run's, and `prompt` answers
// (or not) when the program asks for an account after all.
inline std::unique_ptr<platform::Platform> makeDomainPlatform(const DomainEnv& env,
                                                              const std::string& ticketCache = {},
                                                              platform::smb::CredentialPrompt prompt = {}) {
    ::setenv("KRB5_CONFIG", env.krb5Config.c_str(), 1);
    ::setenv("KRB5CCNAME", ("FILE:" + (ticketCache.empty() ? env.peers.dir + "/no-ticket-cache" : ticketCache)).c_str(),
             1);
    platform::smb::SmbNetworkSettings settings;
    settings.smb = peerSmbSettings(env.peers);
    settings.smb.browseTimeoutMs = 5000;
    settings.domain = env.peers.domain;
    settings.directory.caCertFile = env.caFile;
    if (!prompt) {
        const PeersEnv peers = env.peers;
        prompt = [peers](const std::string&, platform::smb::Credentials* c) {
            *c = platform::smb::Credentials(peers.domain, peers.user, peers.password());
            return true;
        };
    }
    return platform::smb::makeSmbPlatform(settings, std::move(prompt));
}

}  // namespace calimor::peers
