#pragma once

#include <string>

namespace calimor {

// Where the update check looks and what it trusts, read from "<configFolder>/update.ini"
// (tag lines, each key optional; the program never writes the file):
//   <Server> 127.0.0.1              the update server: host name or IPv4 address
//   <Port> 21                       its FTP port
//   <DownloadPage> http://...       the page offered when a newer version is announced
//                                   (default: the main string table's address)
//   <PublicKey> BASE64              the Ed25519 public key that signs the catalog file
//                                   (calimor-sign keygen prints it); none: nothing is installed
//   <ConnectTimeout> 10             seconds to reach the server (1..120)
//   <StallTimeout> 30               seconds a reply or a transfer may stay silent (1..600)
// The server defaults to this machine: point it at the maker's mirror of the update folder.
struct UpdateServerSettings {
    std::string server = "127.0.0.1";
    int port = 21;
    std::string downloadPage;
    std::string publicKey;
    int connectTimeout = 10;
    int stallTimeout = 30;
};

UpdateServerSettings readUpdateSettings(const std::string& path);

}  // namespace calimor
