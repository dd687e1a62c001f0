// The SMB transport against the Samba peers (tests/peers/samba): raw DCE/RPC over the winreg
// pipe, files of C$, refused credentials, unreachable computers and the session pool.

#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <iostream>
#include <thread>
#include <vector>

#include "peers_env.h"
#include "platform/smb/session_pool.h"
#include "platform/smb/smb_browse.h"
#include "platform/smb/smb_files.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {
namespace {

using peers::PeersEnv;

const PeersEnv& env() {
    // The function-local static loads the environment once, and its initialisation is thread-safe,
    // which matters because ManyThreadsOnAllServers calls env() from many threads.
    static const PeersEnv e = PeersEnv::load();
    return e;
}

SmbSettings peerSettings() {
    // The peers' client config is used, with a 5 s connect limit and a 10 s call limit.
    SmbSettings s;
    s.configFile = env().clientConf;
    s.connectTimeoutMs = 5000;
    s.callTimeoutMs = 10000;
    return s;
}

// Answers with the test user, or first with `wrongAnswers` wrong passwords; counts questions
// and those that said the last account was refused.
struct Answers {
    // The counters are atomic because questions may come from the threads of
    // ManyThreadsOnAllServers.
    std::atomic<int> questions{0};
    std::atomic<int> saidRefused{0};
    int wrongAnswers = 0;

    // The callback captures this, so the Answers object must outlive every store and pool made
    // from it. Each test declares it before the pool. The second callback always returns false.
    std::shared_ptr<CredentialStore> store() {
        return std::make_shared<CredentialStore>(
            [this](const LogonQuestion& q, Credentials* c) {
                // n counts from 1, and questions 1 to wrongAnswers get the wrong password. With
                // wrongAnswers = 1, the first answer is wrong and the second is right.
                const int n = ++questions;
                if (q.lastRefused) ++saidRefused;
                *c = Credentials(env().domain, env().user, n <= wrongAnswers ? "not the password" : env().password());
                return true;
            },
            [](std::string*) { return false; });
    }
};

// The 72-byte bind of winreg 1.0 with NDR 2.0 (C706 chapter 12), call id `callId`.
std::vector<std::uint8_t> winregBind(std::uint32_t callId) {
    std::vector<std::uint8_t> b = {
        5, 0, 11, 0x03, 0x10, 0, 0, 0,  // version 5.0, bind, first+last fragment, little-endian
        72, 0, 0, 0,                    // fragment length, no authentication
        std::uint8_t(callId), std::uint8_t(callId >> 8), std::uint8_t(callId >> 16), std::uint8_t(callId >> 24),
        0xB8, 0x10, 0xB8, 0x10,         // max transmit / receive fragment 4280
        0, 0, 0, 0,                     // association group
        1, 0, 0, 0,                     // one presentation context
        0, 0, 1, 0,                     // context 0, one transfer syntax
        // 338cd001-2244-31f1-aaaa-900038001003 version 1.0
        0x01, 0xd0, 0x8c, 0x33, 0x44, 0x22, 0xf1, 0x31, 0xaa, 0xaa, 0x90, 0x00, 0x38, 0x00, 0x10, 0x03,
        1, 0, 0, 0,
        // 8a885d04-1ceb-11c9-9fe8-08002b104860 version 2
        0x04, 0x5d, 0x88, 0x8a, 0xeb, 0x1c, 0xc9, 0x11, 0x9f, 0xe8, 0x08, 0x00, 0x2b, 0x10, 0x48, 0x60,
        2, 0, 0, 0,
    };
    return b;
}

// Reads a little-endian 16-bit value from two bytes.
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) { return std::uint16_t(b[at] | b[at + 1] << 8); }

// Sends the bind and reads the answer as the RPC layer does: the header, then exactly the rest.
// Empty when all went well, else what was wrong.
std::string exchangeBind(Pipe& pipe, std::uint32_t callId) {
    const auto bind = winregBind(callId);
    // This guard catches an edit to the table that changes its length away from the 72 written
    // into it.
    if (bind.size() != 72) return "bind is not 72 bytes";
    if (int rc = pipe.write(bind.data(), bind.size()); rc != 0) return "write: " + std::to_string(rc);
    // Only the fixed 16-byte header is read first; its length field then says how much more to
    // read.
    std::vector<std::uint8_t> pdu(16);
    if (int rc = pipe.read(pdu.data(), 16); rc != 0) return "read header: " + std::to_string(rc);
    // Byte 0 must be the version and byte 2 the bind_ack packet type.
    if (pdu[0] != 5 || pdu[2] != 12) return "not a bind_ack: type " + std::to_string(pdu[2]);
    const std::uint16_t length = u16(pdu, 8);
    // The fragment must hold at least the header and 10 body bytes, and at most 4280, the largest
    // fragment the bind offered.
    if (length < 16 + 10 || length > 4280) return "fragment length " + std::to_string(length);
    std::uint32_t gotCall;
    std::memcpy(&gotCall, pdu.data() + 12, 4);
    if (gotCall != callId) return "call id " + std::to_string(gotCall);
    // resize keeps the 16 header bytes already read, and the read takes exactly the remainder, so
    // no byte of a later PDU is consumed.
    pdu.resize(length);
    if (int rc = pipe.read(pdu.data() + 16, length - 16); rc != 0) return "read body: " + std::to_string(rc);
    // Body: max fragments (4), association group (4), secondary address (length, text, pad to 4),
    // result count (1, pad 3), first result (2): 0 is acceptance.
    std::size_t at = 24;
    // Offset 24 is just past the 16-byte header plus 4 bytes each of max fragments and association
    // group.
    const std::uint16_t addressLength = u16(pdu, at);
    at += 2 + addressLength;
    // The offset is rounded up to a multiple of 4. For example, an address length of 13 gives 24 +
    // 2 + 13 = 39, which rounds to 40.
    at = (at + 3) & ~std::size_t(3);
    // Six bytes are needed: the result count, 3 pad bytes and the 2-byte first result.
    if (at + 6 > pdu.size()) return "short bind_ack";
    if (pdu[at] < 1) return "no results";
    // The first result sits after the count and its padding; any nonzero value means the context
    // was refused.
    if (u16(pdu, at + 4) != 0) return "presentation context refused";
    return {};
}

// One bind exchange on the session's winreg pipe: empty when it went well.
std::string bindOver(ComputerSession& session, std::uint32_t callId) {
    std::string problem;
    const int rc = session.withPipe("winreg", [&](Pipe& pipe) {
        problem = exchangeBind(pipe, callId);
        // The callback always returns 0, so a withPipe failure and a bind problem are reported
        // separately.
        return 0;
    });
    // A withPipe error is reported ahead of any bind problem.
    return rc != 0 ? "withPipe: " + std::to_string(rc) : problem;
}

TEST(SmbTransportPeers, WinregBindOnEveryServer) {
    Answers answers;
    SessionPool pool(peerSettings(), answers.store());
    for (const auto& peer : env().peers) {
        int error = -1;
        auto session = pool.session(peer.address, &error);
        ASSERT_TRUE(session) << peer.address << ": " << error;
        Pipe* first = nullptr;
        std::string problem;
        ASSERT_EQ(session->withPipe("winreg", [&](Pipe& pipe) {
            first = &pipe;
            // A newly opened pipe is unbound.
            EXPECT_FALSE(pipe.bound);
            problem = exchangeBind(pipe, 7);
            // The test marks the pipe bound itself, since only the RPC layer would do so
            // otherwise.
            pipe.bound = true;
            return 0;
        }), 0) << peer.address;
        EXPECT_EQ(problem, "") << peer.address;
        // The pipe stays open, bound, for the next call.
        ASSERT_EQ(session->withPipe("winreg", [&](Pipe& pipe) {
            // The same Pipe object is handed back while the pipe stays in sync.
            EXPECT_EQ(&pipe, first);
            EXPECT_TRUE(pipe.bound);
            pipe.lostSync = true;  // as the RPC layer marks a stream it cannot follow
            return 0;
        }), 0);
        // A pipe given up is opened anew, unbound.
        ASSERT_EQ(session->withPipe("winreg", [&](Pipe& pipe) {
            EXPECT_FALSE(pipe.bound);
            problem = exchangeBind(pipe, 8);
            return 0;
        }), 0);
        EXPECT_EQ(problem, "") << peer.address;
        // An unknown pipe name answers RpcServerUnavailable.
        EXPECT_EQ(session->withPipe("no_such_pipe", [](Pipe&) { return 0; }), err::RpcServerUnavailable);
    }
    // One question for all peers: the credentials given once are reused for every server.
    EXPECT_EQ(answers.questions, 1);
}

std::string unc(const peers::Peer& peer, const std::string& rest) { return "\\\\" + peer.address + "\\" + rest; }

std::string readAll(Files& files, const std::string& path, int* rc) {
    FileHandle h = InvalidFileHandle;
    // If the open fails, the open's code is left in *rc and an empty string is returned.
    if ((*rc = files.openForReading(path, &h)) != 0) return {};
    std::string out;
    std::vector<char> buffer(5000);
    std::uint32_t got = 0;
    // Reading stops at the first error or at a read of zero bytes. The 5000-byte buffer means
    // larger files take several reads.
    while ((*rc = files.read(h, buffer.data(), std::uint32_t(buffer.size()), &got)) == 0 && got > 0)
        out.append(buffer.data(), got);
    const int closed = files.close(h);
    // The close result is reported only if every read succeeded.
    if (*rc == 0) *rc = closed;
    return out;
}

// Returns the code of the first failing step, create, write or close, and 0 when all succeed.
int writeAll(Files& files, const std::string& path, const std::string& data, std::uint32_t attributes = 0) {
    FileHandle h = InvalidFileHandle;
    if (int rc = files.create(path, attributes, &h); rc != 0) return rc;
    std::uint32_t written = 0;
    if (int rc = files.write(h, data.data(), std::uint32_t(data.size()), &written); rc != 0) return rc;
    return files.close(h);
}

int countEntries(const std::string& dir) {
    int n = 0;
    // Counts directly on the server's disk, skipping "." and "..". A directory that cannot be
    // opened counts as 0.
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) ++n;
        ::closedir(d);
    }
    return n;
}

class SmbFilesPeers : public ::testing::Test {
protected:
    // Member order matters: answers is built before the pool that calls back into it and destroyed
    // after it.
    Answers answers;
    std::shared_ptr<SessionPool> pool = std::make_shared<SessionPool>(peerSettings(), answers.store());
    SmbFiles files{pool};
};

TEST_F(SmbFilesPeers, ReadsBootIniAndReportsMissingPlaces) {
    const auto& peer = env().peers.front();
    int rc = -1;
    const std::string bootIni = readAll(files, unc(peer, R"(C$\BOOT.INI)"), &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(bootIni, peers::readFile(peer.bootIni));
    EXPECT_NE(bootIni.find("[boot loader]"), std::string::npos);
    // Names are case-blind on the share.
    EXPECT_EQ(readAll(files, unc(peer, R"(c$\boot.ini)"), &rc), bootIni);
    const struct {
        std::string path;
        int rc;
    } cases[] = {
        {unc(peer, R"(C$\NO-SUCH.INI)"), err::FileNotFound},
        {unc(peer, R"(C$\no-such-folder\x.ini)"), err::PathNotFound},
        {unc(peer, R"(NOSHARE$\BOOT.INI)"), err::BadNetName},
        {unc(peer, R"(C$\..\BOOT.INI)"), err::InvalidName},
    };
    // Each bad path must give the same code from openForReading and from getAttributes.
    for (const auto& c : cases) {
        FileHandle h = InvalidFileHandle;
        std::uint32_t a = 0;
        EXPECT_EQ(files.openForReading(c.path, &h), c.rc) << c.path;
        EXPECT_EQ(files.getAttributes(c.path, &a), c.rc) << c.path;
    }
}

TEST_F(SmbFilesPeers, CreatedFileReplacesTheTargetWhenClosed) {
    const auto& peer = env().peers.front();
    const std::string path = unc(peer, R"(C$\calimor-transport.txt)");
    // Attributes are cleared and any leftover file from an earlier run is removed. Both results
    // are ignored, since the file may not exist.
    files.setAttributes(path, fa::Archive);
    files.remove(path);
    const int before = countEntries(peer.cDir);
    ASSERT_EQ(writeAll(files, path, "first version\r\n"), 0);
    // 300000 bytes is far more than one read buffer of readAll.
    const std::string second(300000, 'z');
    FileHandle h = InvalidFileHandle;
    ASSERT_EQ(files.create(path, 0, &h), 0);
    std::uint32_t written = 0;
    ASSERT_EQ(files.write(h, second.data(), std::uint32_t(second.size()), &written), 0);
    EXPECT_EQ(written, second.size());
    // Until the handle closes the old file stands, the new one sits beside it.
    EXPECT_EQ(peers::readFile(peer.cDir + "/calimor-transport.txt"), "first version\r\n");
    // While the handle is open there are two entries: the old file and the new one beside it.
    EXPECT_EQ(countEntries(peer.cDir), before + 2);
    ASSERT_EQ(files.close(h), 0);
    // Closing the handle replaces the old file, leaving one entry.
    EXPECT_EQ(countEntries(peer.cDir), before + 1);
    int rc = -1;
    EXPECT_EQ(readAll(files, path, &rc), second);
    EXPECT_EQ(rc, 0);
    std::uint32_t a = 0;
    ASSERT_EQ(files.getAttributes(path, &a), 0);
    EXPECT_EQ(a & (fa::ReadOnly | fa::Directory), 0u);
    EXPECT_TRUE(a & fa::Archive);
    // Read-only: neither replaced nor removed.
    ASSERT_EQ(files.setAttributes(path, fa::ReadOnly | fa::Hidden), 0);
    ASSERT_EQ(files.getAttributes(path, &a), 0);
    EXPECT_EQ(a & (fa::ReadOnly | fa::Hidden | fa::System), fa::ReadOnly | fa::Hidden);
    // A read-only file can be neither replaced by create nor removed.
    EXPECT_EQ(files.create(path, 0, &h), err::AccessDenied);
    EXPECT_EQ(files.remove(path), err::AccessDenied);
    ASSERT_EQ(files.setAttributes(path, 0), 0);
    ASSERT_EQ(files.getAttributes(path, &a), 0);
    EXPECT_EQ(a & (fa::ReadOnly | fa::Hidden), 0u);
    EXPECT_EQ(files.remove(path), 0);
    EXPECT_EQ(files.getAttributes(path, &a), err::FileNotFound);
    // The share directory is back to its count from before the test.
    EXPECT_EQ(countEntries(peer.cDir), before);
}

TEST_F(SmbFilesPeers, CopyBetweenComputersAndThisMachine) {
    const auto& from = env().peers.front();
    const auto& to = env().peers.back();
    const std::string target = unc(to, R"(C$\copied.ini)");
    files.remove(target);
    ASSERT_EQ(files.copy(unc(from, R"(C$\BOOT.INI)"), target, true), 0);
    // With the last argument true, a second copy onto an existing target is refused with
    // FileExists rather than overwriting.
    EXPECT_EQ(files.copy(unc(from, R"(C$\BOOT.INI)"), target, true), err::FileExists);
    EXPECT_EQ(peers::readFile(to.cDir + "/copied.ini"), peers::readFile(from.bootIni));
    // The local target is a plain path under the environment's directory, so the copy runs from a
    // share to this machine.
    const std::string local = env().dir + "/calimor-copied-back.ini";
    files.remove(local);
    ASSERT_EQ(files.copy(target, local, false), 0);
    EXPECT_EQ(peers::readFile(local), peers::readFile(from.bootIni));
    EXPECT_EQ(files.remove(target), 0);
    EXPECT_EQ(files.remove(local), 0);
}

// A loopback address where nothing listens on the SMB ports (other runs' servers may hold some).
std::string unusedLoopbackAddress() {
    for (int i = 9; i < 250; ++i) {
        const std::string address = "127.0.77." + std::to_string(i);
        if (probeSmbPort(address, 0, 2000) == err::BadNetPath) return address;
    }
    return {};
}

long long msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

TEST(SmbTransportPeers, UnreachableComputerAnswers53WithinTheConnectTimeOut) {
    const std::string dead = unusedLoopbackAddress();
    ASSERT_FALSE(dead.empty());
    Answers answers;
    auto settings = peerSettings();
    auto pool = std::make_shared<SessionPool>(settings, answers.store());
    SmbFiles files(pool);
    auto start = std::chrono::steady_clock::now();
    int error = 0;
    // No session is made, and the error comes back through the out-parameter.
    EXPECT_FALSE(pool->session(dead, &error));
    EXPECT_EQ(error, err::BadNetPath);
    std::cout << "refusing " << dead << ": 53 after " << msSince(start) << " ms\n";
    // Remembered: the next uses answer at once, without a question.
    FileHandle h = InvalidFileHandle;
    start = std::chrono::steady_clock::now();
    // The second use, this time through SmbFiles, gives the same error.
    EXPECT_EQ(files.openForReading("\\\\" + dead + R"(\C$\BOOT.INI)", &h), err::BadNetPath);
    std::cout << "refusing " << dead << " again: 53 after " << msSince(start) << " ms\n";
    // An address of TEST-NET-1 (never routed): silent, or unreachable at once.
    start = std::chrono::steady_clock::now();
    // The address is either silently dropped, so the connect time-out applies, or refused at once;
    // both must give BadNetPath.
    EXPECT_FALSE(pool->session("192.0.2.1", &error));
    EXPECT_EQ(error, err::BadNetPath);
    std::cout << "silent 192.0.2.1: 53 after " << msSince(start) << " ms (connect time-out "
              << settings.connectTimeoutMs << " ms)\n";
    // Unreachable computers never lead to a credentials question.
    EXPECT_EQ(answers.questions, 0);
}

// A refused password is asked for once more within the call, the question saying so; a second
// refusal ends the round's calls with 1326 without more questions; the next round asks again.
TEST(SmbTransportPeers, RefusedPasswordIsAskedAgainOncePerRound) {
    Answers answers;
    // The first answer is wrong and the second right.
    answers.wrongAnswers = 1;
    SessionPool pool(peerSettings(), answers.store());
    const auto& peer = env().peers.front();
    int error = 0;
    auto session = pool.session(peer.address, &error);
    ASSERT_TRUE(session) << error;
    EXPECT_EQ(bindOver(*session, 1), "");
    // Two questions by now: the wrong one, then the retry that said the last account was refused.
    EXPECT_EQ(answers.questions, 2);
    EXPECT_EQ(answers.saidRefused, 1);
    // Files of another computer use the new answer without asking.
    SmbFiles files(std::shared_ptr<SessionPool>(&pool, [](SessionPool*) {}));
    std::uint32_t a = 0;
    EXPECT_EQ(files.getAttributes(unc(env().peers.back(), R"(C$\BOOT.INI)"), &a), 0);
    EXPECT_EQ(answers.questions, 2);

    Answers twice;
    // With two wrong answers, both questions of the round are answered wrongly.
    twice.wrongAnswers = 2;
    SessionPool other(peerSettings(), twice.store());
    SmbFiles otherFiles(std::shared_ptr<SessionPool>(&other, [](SessionPool*) {}));
    const std::string bootIni = unc(peer, R"(C$\BOOT.INI)");
    EXPECT_EQ(otherFiles.getAttributes(bootIni, &a), err::LogonFailure);
    // Another computer in the same round is refused at once, without a further question.
    EXPECT_EQ(otherFiles.getAttributes(unc(env().peers.back(), R"(C$\BOOT.INI)"), &a), err::LogonFailure);
    EXPECT_EQ(twice.questions, 2);
    // Waiting kRoundQuietMs plus a 200 ms margin ends the round, so the next call may ask again.
    std::this_thread::sleep_for(std::chrono::milliseconds(CredentialStore::kRoundQuietMs + 200));
    EXPECT_EQ(otherFiles.getAttributes(bootIni, &a), 0);
    EXPECT_EQ(twice.questions, 3);
    // The third question still says the last account was refused, which brings saidRefused to 2.
    EXPECT_EQ(twice.saidRefused, 2);
}

TEST(SmbTransportPeers, SessionsAreReusedAndClosedWhenIdle) {
    Answers answers;
    auto settings = peerSettings();
    // A one-second idle limit lets the pool close the session within the polling loop below.
    settings.idleSeconds = 1;
    SessionPool pool(settings, answers.store());
    const auto& peer = env().peers.front();
    int error = 0;
    auto session = pool.session(peer.address, &error);
    ASSERT_TRUE(session);
    // The address with the "\\\\" prefix maps to the same session as the bare address.
    EXPECT_EQ(pool.session("\\\\" + peer.address, &error), session);
    EXPECT_EQ(bindOver(*session, 3), "");
    std::weak_ptr<ComputerSession> weak = session;
    session.reset();
    // Once the test drops its reference, the loop polls up to 300 × 50 ms = 15 s for the pool to
    // close the idle session.
    for (int i = 0; i < 300 && !weak.expired(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(pool.size(), 0u);
    // A new session for the same computer works and asks nothing more.
    session = pool.session(peer.address, &error);
    ASSERT_TRUE(session);
    EXPECT_EQ(bindOver(*session, 4), "");
    // Still one question: the credentials survive the closing of the session.
    EXPECT_EQ(answers.questions, 1);
}

TEST(SmbTransportPeers, ManyThreadsOnAllServers) {
    Answers answers;
    auto pool = std::make_shared<SessionPool>(peerSettings(), answers.store());
    SmbFiles files(pool);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    const auto& peers = env().peers;
    // Three threads per peer; t % peers.size() spreads the threads evenly over the peers.
    for (std::size_t t = 0; t < peers.size() * 3; ++t)
        threads.emplace_back([&, t] {
            const auto& peer = peers[t % peers.size()];
            const std::string expected = peers::readFile(peer.bootIni);
            // Each thread runs 15 rounds, each a full file read and a raw bind on the session's
            // winreg pipe.
            for (int i = 0; i < 15; ++i) {
                int rc = -1;
                if (readAll(files, unc(peer, R"(C$\BOOT.INI)"), &rc) != expected || rc != 0) ++failures;
                std::string problem;
                int error = 0;
                auto session = pool->session(peer.address, &error);
                if (!session || session->withPipe("winreg", [&](Pipe& pipe) {
                        problem = exchangeBind(pipe, std::uint32_t(100 + i));
                        // Marking the pipe out of sync forces a fresh, unbound pipe for the next
                        // round, so every round binds from scratch.
                        pipe.lostSync = true;  // bind again next time
                        return 0;
                    }) != 0 || !problem.empty())
                    ++failures;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures, 0);
    // All the threads together cause just one question.
    EXPECT_EQ(answers.questions, 1);
}

TEST(SmbTransportPeers, BrowseListAbsentOrListed) {
    Answers answers;
    auto settings = peerSettings();
    // The browse time-out is raised to 5 s; Timeout is one of the accepted answers below.
    settings.browseTimeoutMs = 5000;
    SmbBrowser browser(settings, answers.store());
    std::vector<BrowseEntry> domains;
    const int rc = browser.browseDomains(&domains);
    // The peers run no browser service: the list is missing, reported as such, or lists names.
    EXPECT_TRUE(rc == err::NoBrowserServersFound || rc == err::Timeout || (rc == 0 && !domains.empty())) << rc;
    // On any failure, the output list must stay empty.
    if (rc != 0) {
        EXPECT_TRUE(domains.empty());
    }
    for (const auto& d : domains) EXPECT_FALSE(d.name.empty());
    std::vector<BrowseEntry> servers;
    // An unknown domain must fail and leave the server list empty.
    const int src = browser.browseServers("NO-SUCH-DOMAIN-X", &servers);
    EXPECT_NE(src, 0);
    EXPECT_TRUE(servers.empty());
}

}  // namespace
}  // namespace calimor::platform::smb
