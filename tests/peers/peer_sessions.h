#pragma once

// The SMB backend's way to the Samba peers in a test: the servers' own client configuration,
// port 445, the test user's account answered to every question and no Kerberos.

#include <memory>

#include "peers_env.h"
#include "platform/smb/credentials.h"
#include "platform/smb/session_pool.h"
#include "platform/smb/smb_settings.h"

namespace calimor::peers {

inline platform::smb::SmbSettings peerSmbSettings(const PeersEnv& env) {
    platform::smb::SmbSettings settings;
    settings.configFile = env.clientConf;
    settings.port = 445;
    return settings;
}

inline std::shared_ptr<platform::smb::CredentialStore> peerCredentials(const PeersEnv& env) {
    return std::make_shared<platform::smb::CredentialStore>(
        [env](const std::string&, platform::smb::Credentials* c) {
            *c = platform::smb::Credentials(env.domain, env.user, env.password());
            return true;
        },
        [](std::string*) { return false; });
}

inline std::shared_ptr<platform::smb::SessionPipeProvider> peerPipes(const PeersEnv& env) {
    return std::make_shared<platform::smb::SessionPipeProvider>(
        std::make_shared<platform::smb::SessionPool>(peerSmbSettings(env), peerCredentials(env)));
}

}  // namespace calimor::peers
