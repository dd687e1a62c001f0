// LookupAccountName and remote shutdown of the SMB backend against the Samba peers: SIDs as the
// servers' own account database has them, shutdown requests as the servers' shutdown scripts
// receive them.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "peer_tools.h"
#include "peer_sessions.h"
#include "peers_env.h"
#include "peers_suite.h"
#include "platform/smb/initshutdown.h"
#include "platform/smb/session_pool.h"
#include "platform/smb/smb_errors.h"
#include "platform/smb/smb_security.h"
#include "platform/smb/smb_shutdown.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {
namespace {

// Fixture: one pipe provider is built from the peers environment, and both SmbSecurity and
// SmbRemoteShutdown are constructed from it.
class SecShutPeers : public peers::PeersSuite {
protected:
    SecShutPeers() {
        // pipes_ is set first because the two members below are constructed from it.
        pipes_ = peers::peerPipes(*env_);
        security_ = std::make_unique<SmbSecurity>(pipes_);
        shutdown_ = std::make_unique<SmbRemoteShutdown>(pipes_);
    }

    // What the server's own account database says of the user: "User SID:" of pdbedit.
    static std::string sidInPassdb(const peers::Peer& peer, const std::string& user) {
        // pdbedit runs with the peer's own config and gives a verbose listing of the one user, so
        // the SID comes from the server's account database and not through the RPC path under
        // test.
        const auto result = peers::runTool({"pdbedit", "-s", peer.conf, "-L", "-v", "-u", user});
        static const std::regex line(R"(User SID:\s*(S-1-5-21-[0-9-]+))");
        std::smatch m;
        // On a tool failure or an unmatched listing, a parenthesised message carrying stderr is
        // returned. The test's equality check then fails and shows pdbedit's error, instead of
        // comparing against an empty string.
        if (result.exitCode != 0 || !std::regex_search(result.out, m, line))
            return "(pdbedit: " + result.err + ")";
        // m[1] is the captured SID alone, without the "User SID:" label.
        return m[1];
    }

    // error stays -1 until the first call sets it. sid, domain and domainSize are filled only when
    // the second call returns 0. use is written by both calls.
    struct Found {
        int error = -1;
        std::string sid, domain;
        std::uint32_t domainSize = 0;
        SidNameUse use = SidNameUse::Invalid;
    };
    // The sizing call, then the call with buffers of the sizes it gave, as the program does.
    Found lookup(const peers::Peer& peer, const std::string& account) {
        Found f;
        // Both sizes start at 0 and the buffers are null, so the first call can only report the
        // sizes it needs, answering InsufficientBuffer. Any other answer, such as NoneMapped or a
        // transport error, is returned as it stands.
        std::uint32_t sidSize = 0, domainSize = 0;
        f.error = security_->lookupAccountName("\\\\" + peer.address, account, nullptr, &sidSize, nullptr,
                                               &domainSize, &f.use);
        if (f.error != err::InsufficientBuffer) return f;
        // The buffers are exactly the sizes the sizing call reported, and those same sizes are
        // passed back in.
        std::vector<std::uint8_t> sid(sidSize);
        std::vector<char> domain(domainSize);
        f.error = security_->lookupAccountName("\\\\" + peer.address, account, sid.data(), &sidSize,
                                               domain.data(), &domainSize, &f.use);
        if (f.error == 0) {
            Sid parsed;
            // The SID bytes are parsed using the size the second call left in sidSize. If parsing
            // fails, the text "(no SID)" makes the SID comparison fail visibly.
            f.sid = Sid::fromBytes(sid.data(), sidSize, &parsed) ? parsed.text() : "(no SID)";
            // The domain is read as a C string, which relies on the null the sizing call made room
            // for. After success, domainSize counts only the characters, as
            // BufferRulesAgainstARealAnswer shows.
            f.domain = domain.data();
            f.domainSize = domainSize;
        }
        return f;
    }

    std::shared_ptr<SessionPipeProvider> pipes_;
    std::unique_ptr<SmbSecurity> security_;
    std::unique_ptr<SmbRemoteShutdown> shutdown_;
};

TEST_F(SecShutPeers, TheTestUserIsTheSidOfTheServersAccountDatabase) {
    for (const auto& peer : env_->peers) {
        SCOPED_TRACE(peer.name);
        const std::string expected = sidInPassdb(peer, env_->user);
        // Both the bare name and the name qualified with the peer's own name must resolve to the
        // same account.
        for (const std::string& account : {env_->user, peer.name + "\\" + env_->user}) {
            const Found f = lookup(peer, account);
            ASSERT_EQ(f.error, 0) << account;
            EXPECT_EQ(f.sid, expected) << account;
            EXPECT_EQ(f.domain, peer.name) << account;
            // The size after success excludes the terminating null, so it equals the name's
            // length.
            EXPECT_EQ(f.domainSize, peer.name.size()) << account;
            EXPECT_EQ(f.use, SidNameUse::User) << account;
        }
    }
}

TEST_F(SecShutPeers, GroupsAndDomainsHaveTheirOwnSids) {
    const auto& peer = env_->peers.at(0);
    const std::string user = sidInPassdb(peer, env_->user);
    // The domain SID is the user SID with its last dash-separated part (the RID) cut off. For
    // example, S-1-5-21-1-2-3-1000 gives S-1-5-21-1-2-3.
    const std::string domainSid = user.substr(0, user.rfind('-'));
    struct Case {
        std::string account, sid, domain;
        SidNameUse use;
    } cases[] = {
        {"BUILTIN\\Administrators", "S-1-5-32-544", "BUILTIN", SidNameUse::Alias},
        {"Administrators", "S-1-5-32-544", "BUILTIN", SidNameUse::Alias},
        {peer.name, domainSid, peer.name, SidNameUse::Domain},
    };
    for (const auto& c : cases) {
        const Found f = lookup(peer, c.account);
        ASSERT_EQ(f.error, 0) << c.account;
        EXPECT_EQ(f.sid, c.sid) << c.account;
        EXPECT_EQ(f.domain, c.domain) << c.account;
        EXPECT_EQ(f.use, c.use) << c.account;
    }
}

// Three ways to miss: an unknown name, an unknown name qualified with the peer, and a real user
// under an unknown domain. In each case lookup's sizing call already answers NoneMapped, so no
// second call is made.
TEST_F(SecShutPeers, NamesOfNoAccountAnswer1332) {
    const auto& peer = env_->peers.at(0);
    for (const std::string& account : {std::string("calimor-no-such-account"),
                                       peer.name + "\\calimor-no-such-account", std::string("NOWHERE\\") + env_->user})
        EXPECT_EQ(lookup(peer, account).error, err::NoneMapped) << account;
}

TEST_F(SecShutPeers, BufferRulesAgainstARealAnswer) {
    const auto& peer = env_->peers.at(0);
    // A SID's binary size is 8 header bytes plus 4 per sub-authority. Five sub-authorities (21, a,
    // b, c, rid) give 8 + 20 = 28.
    const auto sidLength = std::uint32_t(8 + 4 * 5);  // S-1-5-21-a-b-c-rid
    const auto domainLength = std::uint32_t(peer.name.size());
    // The arrays are larger than any case needs, so only the sizes passed in decide the outcome.
    std::uint8_t sid[68];
    char domain[64];
    struct Case {
        std::uint32_t sidSize, domainSize;
        int error;
    } cases[] = {
        {0, 0, err::InsufficientBuffer},
        {sidLength - 1, domainLength + 1, err::InsufficientBuffer},
        {sidLength, domainLength, err::InsufficientBuffer},  // no room for the null
        {sidLength, domainLength + 1, 0},
    };
    for (const auto& c : cases) {
        // Fresh copies are used because each call overwrites both sizes.
        std::uint32_t sidSize = c.sidSize, domainSize = c.domainSize;
        const int error = security_->lookupAccountName(peer.address, env_->user, sid, &sidSize, domain,
                                                       &domainSize, nullptr);
        EXPECT_EQ(error, c.error) << c.sidSize << "/" << c.domainSize;
        // Every case, refused or not, reports the needed SID size of 28. The domain size counts
        // the null when the call is refused and excludes it on success. For example, a 5-character
        // name gives 6 on refusal and 5 on success.
        EXPECT_EQ(sidSize, sidLength);
        EXPECT_EQ(domainSize, error == 0 ? domainLength : domainLength + 1);
    }
}

// The lines a server's shutdown scripts added since `from` bytes.
std::vector<std::string> logLinesSince(const peers::Peer& peer, std::size_t from) {
    // The whole log is read again each time; `from` is the log's size recorded before the request.
    const std::string text = peers::readFile(peer.shutdownLog);
    std::vector<std::string> lines;
    // If the log did not grow past `from`, the result is empty and substr is never reached.
    if (text.size() <= from) return lines;
    std::istringstream in(text.substr(from));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(SecShutPeers, ShutdownsReachTheServersScriptsAndAreAborted) {
    const auto& peer = env_->peers.at(1);
    struct Case {
        std::string message;
        bool force, reboot;
        std::string logged;  // message, reboot and force as Samba hands them to the script
    } cases[] = {
        {"Calimor peer test 42", true, false, "message=Calimor_peer_test_42 .* reboot= force=-f"},
        {"Back soon", false, true, "message=Back_soon .* reboot=-r force="},
        {"", true, true, "message= .* reboot=-r force=-f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The size is taken per case, so each case sees only its own lines.
        const std::size_t before = peers::readFile(peer.shutdownLog).size();
        // A 30-second delay keeps the shutdown pending while the abort on the next line is sent.
        ASSERT_EQ(shutdown_->initiateSystemShutdown("\\\\" + peer.address, c.message, 30, c.force, c.reboot), 0);
        ASSERT_EQ(shutdown_->abortSystemShutdown("\\\\" + peer.address), 0);
        const auto lines = logLinesSince(peer, before);
        // Exactly one shutdown line, then one abort line.
        ASSERT_EQ(lines.size(), 2u);
        // The time Samba passes is the moment of the request, not the delay.
        EXPECT_TRUE(std::regex_match(lines[0], std::regex("shutdown " + c.logged))) << lines[0];
        // The time field has 8 digits, an underscore and 6 digits, with a space on each side.
        EXPECT_TRUE(std::regex_search(lines[0], std::regex(" time=[0-9]{8}_[0-9]{6} "))) << lines[0];
        EXPECT_EQ(lines[1], "abort");
    }
}

// The calls the service falls back on for computers without the shutdown pipe, straight on the
// registry pipe of a server that has both.
TEST_F(SecShutPeers, TheRegistryServicesShutdownCallsReachTheScriptsToo) {
    const auto& peer = env_->peers.at(2);
    const std::size_t before = peers::readFile(peer.shutdownLog).size();
    Bytes request;
    // The arguments are message, delay 30, force true and reboot false, which the expected log
    // line renders as "reboot= force=-f".
    ASSERT_TRUE(shutdown::encodeInitiate("through winreg", 30, true, false, &request));
    // Each answer's WERROR is mapped to a Win32 code, so a 0 from callPipe means the server
    // accepted the call.
    auto status = [](NdrReader& r) { return win32FromWerror(shutdown::decodeResult(r)); };
    ASSERT_EQ(callPipe(*pipes_, peer.address, shutdown::RegistryPipeName, shutdown::registryInterface(),
                       shutdown::RegistryOpInitiate, request, status),
              0);
    ASSERT_EQ(callPipe(*pipes_, peer.address, shutdown::RegistryPipeName, shutdown::registryInterface(),
                       shutdown::RegistryOpAbort, shutdown::encodeAbort(), status),
              0);
    const auto lines = logLinesSince(peer, before);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("shutdown message=through_winreg .* reboot= force=-f")))
        << lines[0];
    EXPECT_EQ(lines[1], "abort");
}

}  // namespace
}  // namespace calimor::platform::smb
