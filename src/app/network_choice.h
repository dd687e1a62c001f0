#pragma once

#include <memory>
#include <string>

#include "app/program_values.h"
#include "platform/smb/credentials.h"
#include "platform/smb/smb_platform.h"

namespace calimor {
namespace platform {
class Platform;
}

// The network the program works on, chosen in "<configFolder>/network.ini":
//   <Backend> lab                  the simulated network of a lab file:
//   <Lab> /path/to/lab.db            without <Lab>, "<appDataFolder>/Lab/lab.db", created with
//                                    the demo network on first use
//   <Backend> smb                  real Windows computers over SMB and DCE/RPC:
//   <Domain> CALLAB                  the workgroup or domain whose computers are listed
//   <ConnectTimeout> 5               seconds to reach a computer (1..120)
//   <CallTimeout> 30                 seconds one request may take (1..600)
//   <SmbPort> 445                    0 (the default) tries 445, then 139
//   <SessionsPerComputer> 4          sessions (worker processes) a busy computer's calls may
//                                    spread over (1..32)
//   <StallTime> 5                    seconds a computer may leave a request unanswered before its
//                                    other calls stop waiting for it (1460 at once); 0: never
//   <Directory> LDAP://dc1.x.test    the domain's directory (default LDAP://<Domain>)
//   <DirectoryCaFile> /path/ca.pem   authorities trusted for the directory's TLS
//   <DirectoryPlainBind> 0           1 allows a password bind without TLS (test networks only)
// Without the file the lab is used.
struct NetworkChoice {
    std::unique_ptr<platform::Platform> platform;
    std::string error;  // why the chosen network could not be opened; empty when it was
};

// `prompt` answers when a computer of a real network needs an account.
NetworkChoice openNetwork(const ProgramValues& values, platform::smb::CredentialPrompt prompt = {});

class TagValues;

// The settings of the SMB network from network.ini's tags (above); a value out of its range
// keeps the default.
platform::smb::SmbNetworkSettings smbNetworkSettings(const TagValues& settings);

// The lab used when network.ini names none.
std::string defaultLabPath(const ProgramValues& values);

}  // namespace calimor
