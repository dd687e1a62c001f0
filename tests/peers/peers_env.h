#pragma once
// The Samba peers of a peer test run, as tests/peers/samba/start describes them in peers.env
// (format: tests/peers/README.md). Peer tests find the file through CALIMOR_PEERS_ENV.

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace calimor::peers {

struct Peer
{
    std::string address;      // loopback address the server listens on (port 445)
    std::string name;         // its NetBIOS name
    std::string dir;          // its state folder
    std::string conf;         // its smb.conf
    std::string shutdownLog;  // one line per shutdown or abort request the server received
    std::string cDir;         // the folder behind its C$ share
    std::string bootIni;      // BOOT.INI in that folder
};

// The KEY=value lines of a peers.env file.
inline std::map<std::string, std::string> readEnvFile(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path + " (are the Samba peers started?)");
    std::map<std::string, std::string> values;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            throw std::runtime_error(path + ": line without KEY=: " + line);
        values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

struct PeersEnv
{
    std::string dir;           // state folder of the run
    std::string domain;        // workgroup of every server
    std::string user;          // test user, an administrator of every server
    std::string passwordFile;  // the test user's password, one line, mode 600
    std::string authFile;      // the same as a Samba authentication file (-A), mode 600
    std::string clientConf;    // smb.conf for Samba's client tools
    std::vector<Peer> peers;

    // The test user's password (throw-away, valid on these servers only).
    std::string password() const
    {
        std::ifstream in(passwordFile);
        std::string line;
        if (!in || !std::getline(in, line) || line.empty())
            throw std::runtime_error("no password in " + passwordFile);
        return line;
    }

    // Reads the file CALIMOR_PEERS_ENV names.
    static PeersEnv load()
    {
        const char* path = std::getenv("CALIMOR_PEERS_ENV");
        if (!path || !*path)
            throw std::runtime_error("CALIMOR_PEERS_ENV is not set: run peer tests through ctest, "
                                     "or tests/peers/samba/start and export it");
        return read(path);
    }

    static PeersEnv read(const std::string& path)
    {
        const std::map<std::string, std::string> values = readEnvFile(path);
        auto get = [&](const std::string& key) {
            const auto it = values.find(key);
            if (it == values.end() || it->second.empty())
                throw std::runtime_error(path + ": " + key + " is missing");
            return it->second;
        };

        PeersEnv env;
        env.dir = get("PEERS_DIR");
        env.domain = get("PEERS_DOMAIN");
        env.user = get("PEERS_USER");
        env.passwordFile = get("PEERS_PASSWORD_FILE");
        env.authFile = get("PEERS_AUTH_FILE");
        env.clientConf = get("PEERS_CLIENT_CONF");
        const std::string count = get("PEERS_COUNT");
        if (count.size() > 2 || count.find_first_not_of("0123456789") != std::string::npos)
            throw std::runtime_error(path + ": PEERS_COUNT is not a small number: " + count);
        for (int n = 1; n <= std::stoi(count); ++n) {
            const std::string p = "PEER" + std::to_string(n) + "_";
            env.peers.push_back({get(p + "ADDRESS"), get(p + "NAME"), get(p + "DIR"),
                                 get(p + "CONF"), get(p + "SHUTDOWN_LOG"), get(p + "C_DIR"),
                                 get(p + "BOOT_INI")});
        }
        return env;
    }
};

// The whole content of a file; empty when it does not exist.
inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace calimor::peers
