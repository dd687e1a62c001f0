// The Samba peers answer as the peer tests expect: separate servers, the test user an
// administrator of each (registry writes, shutdown), C$ with BOOT.INI, shutdown requests logged.
// Checked with Samba's own client tools only.

#include "peer_tools.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <sstream>

namespace calimor::peers {
namespace {

// Scratch key that the registry test creates on every peer and deletes at its end.
const char* const TestKey = "HKLM\\SOFTWARE\\CalimorPeerHarness";

class SambaPeers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test reads peers.env afresh. A missing or malformed file throws, and the failed
        // assertion ends the test before any peer is contacted.
        ASSERT_NO_THROW(env = PeersEnv::load());
        ASSERT_FALSE(env.peers.empty());
    }

    // Splits on '\n' and keeps a last line that has no newline. An empty text gives no lines, so a
    // missing log file counts as zero lines.
    static std::vector<std::string> lines(const std::string& text)
    {
        std::vector<std::string> result;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            result.push_back(line);
        return result;
    }

    PeersEnv env;
};

// Exit code and both streams, appended to failure messages so a failed check shows what the tool
// printed.
std::string describe(const ToolResult& r)
{
    return "exit " + std::to_string(r.exitCode) + "\nout: " + r.out + "\nerr: " + r.err;
}

TEST_F(SambaPeers, EnvironmentDescribesThreeSeparateServers)
{
    // Exactly three peers are expected. Distinct addresses, names and folders show they are
    // separate servers, not one server listed three times.
    ASSERT_EQ(env.peers.size(), 3u);
    std::set<std::string> addresses, names, dirs;
    for (const Peer& peer : env.peers) {
        addresses.insert(peer.address);
        names.insert(peer.name);
        dirs.insert(peer.dir);
        EXPECT_EQ(peer.address.rfind("127.", 0), 0u) << peer.address;
        // BOOT.INI must lie below the C$ folder, because the share test compares the local copy
        // with the one fetched through C$.
        EXPECT_EQ(peer.bootIni.rfind(peer.cDir + "/", 0), 0u) << peer.bootIni;
        EXPECT_EQ(::access(peer.conf.c_str(), R_OK), 0) << peer.conf;
    }
    EXPECT_EQ(addresses.size(), 3u);
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(dirs.size(), 3u);

    // The secrets are readable by their owner only.
    for (const std::string& file : {env.passwordFile, env.authFile}) {
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0) << file;
        // Only the permission bits are compared, so the file-type bits of st_mode do not matter;
        // 0600 is owner read and write, nothing for group or others.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
    }
    const std::string auth = readFile(env.authFile);
    EXPECT_NE(auth.find("username = " + env.user + "\n"), std::string::npos) << auth;
    // This check does not stream `auth`, so the password stays out of the failure message.
    EXPECT_NE(auth.find("password = " + env.password() + "\n"), std::string::npos);
    EXPECT_NE(auth.find("domain = " + env.domain + "\n"), std::string::npos) << auth;
}

// Each server keeps its own registry: a value written to one reads back there with the server's
// own data, and the writes need the administrator the group mapping makes of the test user.
TEST_F(SambaPeers, RegistryValuesReadBackFromEachServer)
{
    struct Case
    {
        const char* name;
        const char* type;
        std::string data;          // as setvalue takes it
        const char* shownType;     // as getvalue prints it
        std::string shownValue;
    };
    for (const Peer& peer : env.peers) {
        ToolResult r = netRpc(env, peer, {"registry", "createkey", TestKey});
        ASSERT_EQ(r.exitCode, 0) << peer.name << describe(r);
        // Covers a string that names the peer, an empty string and two DWORDs. The larger one is
        // 4294967295 (2^32 - 1) and must be printed back as that unsigned number.
        const std::vector<Case> cases{
            {"Server", "sz", "peer " + peer.name, "REG_SZ", "\"peer " + peer.name + "\""},
            {"Empty", "sz", "", "REG_SZ", "\"\""},
            {"Count", "dword", "4660", "REG_DWORD", "4660"},
            {"Largest", "dword", "4294967295", "REG_DWORD", "4294967295"},
        };
        for (const Case& c : cases) {
            // Every value is written before any is read back, so each read checks the stored value
            // rather than a single write-then-read.
            r = netRpc(env, peer, {"registry", "setvalue", TestKey, c.name, c.type, c.data});
            EXPECT_EQ(r.exitCode, 0) << peer.name << " " << c.name << describe(r);
        }
        for (const Case& c : cases) {
            r = netRpc(env, peer, {"registry", "getvalue", TestKey, c.name});
            ASSERT_EQ(r.exitCode, 0) << peer.name << " " << c.name << describe(r);
            const auto shown = lines(r.out);
            ASSERT_GE(shown.size(), 2u) << describe(r);
            // getvalue pads "Type" and "Value" to the same width; strings come back quoted and
            // DWORDs in decimal.
            EXPECT_EQ(shown[0], std::string("Type       = ") + c.shownType) << peer.name;
            EXPECT_EQ(shown[1], "Value      = " + c.shownValue) << peer.name;
        }
    }
    // No server answers for another: each still holds its own name.
    for (const Peer& peer : env.peers) {
        // This second pass runs after all peers were written. If the peers shared one registry,
        // every peer would show the last peer's name.
        const ToolResult r = netRpc(env, peer, {"registry", "getvalue", TestKey, "Server"});
        EXPECT_NE(r.out.find("\"peer " + peer.name + "\""), std::string::npos) << describe(r);
        const ToolResult gone = netRpc(env, peer, {"registry", "deletekey", TestKey});
        EXPECT_EQ(gone.exitCode, 0) << peer.name << describe(gone);
        const ToolResult missing = netRpc(env, peer, {"registry", "getvalue", TestKey, "Server"});
        // After deletekey the read must fail, which also confirms the scratch key is gone.
        EXPECT_NE(missing.exitCode, 0) << peer.name << describe(missing);
    }
}

TEST_F(SambaPeers, WrongPasswordIsRefused)
{
    // mkdtemp replaces the X's in place, which is why the name is a writable array.
    char dir[] = "/tmp/calimor-peers-auth.XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    PeersEnv wrong = env;
    wrong.authFile = std::string(dir) + "/auth";
    {
        // The inner scope closes the stream, so the file is complete before net reads it.
        std::ofstream out(wrong.authFile);
        // Same user and domain, with "not-" put in front of the password so it differs from the
        // real one.
        out << "username = " << env.user << "\npassword = not-" << env.password()
            << "\ndomain = " << env.domain << "\n";
    }
    for (const Peer& peer : env.peers) {
        const ToolResult r = netRpc(wrong, peer, {"registry", "enumerate", "HKLM\\SOFTWARE"});
        EXPECT_NE(r.exitCode, 0) << peer.name << describe(r);
        // Both streams are searched together, since the status may appear in either.
        EXPECT_NE((r.out + r.err).find("NT_STATUS_LOGON_FAILURE"), std::string::npos)
            << peer.name << describe(r);
    }
    ::unlink(wrong.authFile.c_str());
    ::rmdir(dir);
}

TEST_F(SambaPeers, CShareServesAndTakesFiles)
{
    for (const Peer& peer : env.peers) {
        const std::string bootIni = readFile(peer.bootIni);
        // BOOT.INI has CRLF line ends. "get BOOT.INI -" writes it to standard output, and that
        // output must match the local bytes exactly.
        ASSERT_NE(bootIni.find("[boot loader]\r\n"), std::string::npos) << peer.bootIni;
        ASSERT_NE(bootIni.find("[operating systems]\r\n"), std::string::npos) << peer.bootIni;

        const ToolResult got = smbclient(env, peer, "C$", "get BOOT.INI -");
        EXPECT_EQ(got.exitCode, 0) << peer.name << describe(got);
        EXPECT_EQ(got.out, bootIni) << peer.name;

        // The test user writes there as an administrator would.
        const std::string local = peer.dir + "/upload.txt";
        // The temporary stream is destroyed at the end of the statement, so the file is closed
        // before smbclient uploads it.
        std::ofstream(local) << "written by " << peer.name << "\n";
        const ToolResult put = smbclient(env, peer, "C$", "put " + local + " CALIMOR.TXT");
        EXPECT_EQ(put.exitCode, 0) << peer.name << describe(put);
        // Read straight from the folder behind C$ to show the upload landed there.
        EXPECT_EQ(readFile(peer.cDir + "/CALIMOR.TXT"), "written by " + peer.name + "\n");
        ::unlink((peer.cDir + "/CALIMOR.TXT").c_str());
        ::unlink(local.c_str());
    }
}

// Shutdown requests reach `shutdown script` with the message (Samba keeps letters and digits,
// the rest becomes '_') and the reboot and force flags; an abort reaches `abort shutdown script`.
TEST_F(SambaPeers, ShutdownAndAbortReachTheScripts)
{
    struct Case
    {
        std::vector<std::string> options;
        std::string message;  // the logged words after "shutdown"
        std::string flags;    // and after "time=..."
    };
    // First case: a 30-second delay without -r or -f, so both flags are logged empty, and the
    // space becomes '_'. Second case: reboot and force with no delay, and '!' becomes '_'.
    const std::vector<Case> cases{
        {{"-t", "30", "-C", "Calimor test"}, "message=Calimor_test", "reboot= force="},
        {{"-r", "-f", "-t", "0", "-C", "now!"}, "message=now_", "reboot=-r force=-f"},
    };
    for (const Peer& peer : env.peers) {
        for (const Case& c : cases) {
            // Lines are counted first so the check looks only at the two lines this case adds,
            // whatever the log already holds.
            const auto before = lines(readFile(peer.shutdownLog)).size();
            std::vector<std::string> args{"shutdown"};
            args.insert(args.end(), c.options.begin(), c.options.end());
            ToolResult r = netRpc(env, peer, args);
            EXPECT_EQ(r.exitCode, 0) << peer.name << describe(r);
            EXPECT_NE(r.out.find("Shutdown of remote machine succeeded"), std::string::npos)
                << peer.name << describe(r);
            // The abort is expected to add the second log line, "abort", directly after the
            // shutdown line.
            r = netRpc(env, peer, {"abortshutdown"});
            EXPECT_EQ(r.exitCode, 0) << peer.name << describe(r);
            EXPECT_NE(r.out.find("Shutdown successfully aborted"), std::string::npos)
                << peer.name << describe(r);

            const auto log = lines(readFile(peer.shutdownLog));
            ASSERT_EQ(log.size(), before + 2) << peer.shutdownLog;
            std::istringstream words(log[before]);
            std::string verb, message, time, rest;
            words >> verb >> message >> time;
            // Everything after the time word is kept in one piece, so both flags are compared
            // together, including the space between them.
            std::getline(words >> std::ws, rest);
            EXPECT_EQ(verb, "shutdown");
            EXPECT_EQ(message, c.message);
            EXPECT_EQ(time.rfind("time=", 0), 0u) << log[before];
            EXPECT_EQ(rest, c.flags) << log[before];
            EXPECT_EQ(log[before + 1], "abort");
        }
    }
}

} // namespace
} // namespace calimor::peers
