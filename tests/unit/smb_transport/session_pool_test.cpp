// The session pool on local TCP listeners: no SMB is spoken until a session is used, so the
// pool's keys, bounds, idle closing and unreachable computers are tested without a server.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <set>
#include <thread>
#include <vector>

#include "platform/smb/session_pool.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {
namespace {

// A TCP socket listening on every address (so on all of 127.0.0.0/8) at one port.
class Listener {
public:
    explicit Listener(std::uint16_t port = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(port);
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 128) == 0;
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~Listener() { close(); }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool ok() const { return ok_; }
    std::uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    bool ok_ = false;
    std::uint16_t port_ = 0;
};

std::shared_ptr<CredentialStore> noCredentials() {
    return std::make_shared<CredentialStore>(nullptr, [](std::string*) { return false; });
}

SmbSettings settingsFor(const Listener& listener) {
    SmbSettings s;
    s.port = listener.port();
    s.connectTimeoutMs = 2000;
    return s;
}

TEST(SessionPool, PortProbe) {
    Listener open;
    ASSERT_TRUE(open.ok());
    EXPECT_EQ(probeSmbPort("127.0.0.1", open.port(), 2000), 0);
    Listener closed;
    const auto port = closed.port();
    closed.close();
    EXPECT_EQ(probeSmbPort("127.0.0.1", port, 2000), err::BadNetPath);
    EXPECT_EQ(probeSmbPort("no-such-host.invalid", port, 2000), -1);
}

// A listener whose queue is full drops further connection attempts without an answer, as a
// computer behind a silent firewall does.
TEST(SessionPool, PortProbeGivesUpOnASilentComputer) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(fd, 0), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    const std::uint16_t port = ntohs(a.sin_port);
    // Fill the queue: connections nobody accepts.
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(c);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(probeSmbPort("127.0.0.1", port, 500), err::BadNetPath);
    std::cout << "silent listener: 53 after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()
              << " ms (time-out 500 ms)\n";
    for (int c : fillers) ::close(c);
    ::close(fd);
}

TEST(SessionPool, OneSessionPerComputerWhateverItsSpelling) {
    Listener listener;
    ASSERT_TRUE(listener.ok());
    SessionPool pool(settingsFor(listener), noCredentials());
    int error = -1;
    auto a = pool.session(R"(\\localhost)", &error);
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(error, 0);
    EXPECT_EQ(pool.session("LOCALHOST", &error), a);
    EXPECT_EQ(pool.session("LocalHost", &error), a);
    EXPECT_EQ(a->host(), "localhost");
    auto b = pool.session("127.0.0.1", &error);
    ASSERT_TRUE(b);
    EXPECT_NE(a, b);
    EXPECT_EQ(pool.size(), 2u);
    EXPECT_FALSE(pool.session("bad name", &error));
    EXPECT_EQ(error, err::InvalidName);
}

// Calls of several threads on one computer spread over its sessions: the computer's own while
// it is free, then further ones up to the bound, then the least held; all share what is known
// of the computer.
TEST(SessionPool, LeasesSpreadABusyComputerOverItsSessions) {
    Listener listener;
    ASSERT_TRUE(listener.ok());
    auto settings = settingsFor(listener);
    settings.sessionsPerComputer = 3;
    SessionPool pool(settings, noCredentials());
    int error = -1;
    auto first = pool.lease("127.0.0.1", &error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(first, pool.session("127.0.0.1", &error));
    // Until the computer has answered once, its calls share the one session.
    EXPECT_EQ(pool.lease("127.0.0.1", &error), first);
    first->health()->requestStarted(nullptr);
    first->health()->requestEnded(nullptr, true);
    auto second = pool.lease("127.0.0.1", &error);
    auto third = pool.lease(R"(\127.0.0.1)", &error);
    ASSERT_TRUE(second && third);
    EXPECT_NE(second, first);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    EXPECT_EQ(second->health(), first->health());
    EXPECT_EQ(third->health(), first->health());
    EXPECT_EQ(pool.size(), 3u);
    // The bound: a fourth holder shares one of the three.
    auto fourth = pool.lease("127.0.0.1", &error);
    EXPECT_TRUE(fourth == first || fourth == second || fourth == third);
    EXPECT_EQ(pool.size(), 3u);
    // A free further session is taken again before a new one is made.
    auto* secondAddress = second.get();
    second.reset();
    if (fourth.get() == secondAddress) fourth.reset();
    auto again = pool.lease("127.0.0.1", &error);
    EXPECT_EQ(again.get(), secondAddress);
    EXPECT_EQ(pool.size(), 3u);
    // Another computer is not touched by this one's sessions.
    auto other = pool.lease("localhost", &error);
    ASSERT_TRUE(other);
    EXPECT_NE(other->health(), first->health());
}

// A computer that stops answering while its calls wait, or that is remembered as silent, gets no
// further session (each would be a worker process waiting on it too); it gets them again once
// it answers.
TEST(SessionPool, AQuietComputerGetsNoFurtherSession) {
    Listener listener;
    ASSERT_TRUE(listener.ok());
    auto settings = settingsFor(listener);
    settings.sessionsPerComputer = 4;
    settings.stallMs = 50;  // quiet after 50 ms without an answer
    SessionPool pool(settings, noCredentials());
    int error = -1;
    auto first = pool.lease("127.0.0.1", &error);
    ASSERT_TRUE(first) << error;
    auto& health = *first->health();
    health.requestStarted(nullptr);
    health.requestEnded(nullptr, true);
    auto second = pool.lease("127.0.0.1", &error);
    ASSERT_NE(second, first);
    // A request goes out and nothing comes back.
    health.requestStarted(nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    auto third = pool.lease("127.0.0.1", &error);
    EXPECT_TRUE(third == first || third == second);
    EXPECT_EQ(pool.size(), 2u);
    // It answers: a further session may be made again.
    health.requestEnded(nullptr, true);
    auto fourth = pool.lease("127.0.0.1", &error);
    EXPECT_NE(fourth, first);
    EXPECT_NE(fourth, second);
    EXPECT_EQ(pool.size(), 3u);
    // Remembered as silent (a worker hung): none again.
    health.rememberSilent(err::Timeout);
    auto fifth = pool.lease("127.0.0.1", &error);
    EXPECT_TRUE(fifth == first || fifth == second || fifth == fourth);
    EXPECT_EQ(pool.size(), 3u);
}

TEST(SessionPool, ThreadsAskingForANewComputerTogetherShareOneSession) {
    Listener listener;
    ASSERT_TRUE(listener.ok());
    SessionPool pool(settingsFor(listener), noCredentials());
    std::vector<std::shared_ptr<ComputerSession>> got(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] {
            int error = 0;
            got[i] = pool.session("127.0.0.1", &error);
        });
    for (auto& t : threads) t.join();
    ASSERT_TRUE(got[0]);
    for (const auto& s : got) EXPECT_EQ(s, got[0]);
    EXPECT_EQ(pool.size(), 1u);
}

TEST(SessionPool, UnreachableComputerAnswers53AndIsRememberedForAWhile) {
    Listener probe;
    const auto port = probe.port();
    probe.close();
    SmbSettings settings;
    settings.port = port;
    settings.unreachableMemoryMs = 600000;
    SessionPool remembering(settings, noCredentials());
    settings.unreachableMemoryMs = 0;
    SessionPool forgetting(settings, noCredentials());
    int error = 0;
    EXPECT_FALSE(remembering.session("127.0.0.1", &error));
    EXPECT_EQ(error, err::BadNetPath);
    EXPECT_FALSE(forgetting.session("127.0.0.1", &error));
    EXPECT_EQ(error, err::BadNetPath);
    // The computer comes up: the remembering pool still answers 53 without trying.
    Listener up(port);
    ASSERT_TRUE(up.ok());
    error = 0;
    EXPECT_FALSE(remembering.session("127.0.0.1", &error));
    EXPECT_EQ(error, err::BadNetPath);
    EXPECT_TRUE(forgetting.session("127.0.0.1", &error));
    EXPECT_EQ(error, 0);
}

TEST(SessionPool, IdleSessionsCloseOnlyWhenNobodyHoldsThem) {
    Listener listener;
    ASSERT_TRUE(listener.ok());
    auto settings = settingsFor(listener);
    settings.idleSeconds = 0;
    SessionPool pool(settings, noCredentials());
    int error = 0;
    auto held = pool.session("127.0.0.1", &error);
    ASSERT_TRUE(held);
    std::weak_ptr<ComputerSession> weak = held;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    pool.closeIdle();
    EXPECT_EQ(pool.size(), 1u);
    EXPECT_EQ(pool.session("127.0.0.1", &error), held);  // reused while held
    held.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    pool.closeIdle();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(pool.size(), 0u);
}

TEST(SessionPool, ReaperClosesIdleSessions) {
    Listener listener;
    ASSERT_TRUE(listener.ok());
    auto settings = settingsFor(listener);
    settings.idleSeconds = 1;
    SessionPool pool(settings, noCredentials());
    int error = 0;
    std::weak_ptr<ComputerSession> weak = pool.session("127.0.0.1", &error);
    ASSERT_FALSE(weak.expired());
    for (int i = 0; i < 200 && !weak.expired(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(pool.size(), 0u);
}

TEST(SessionPool, BoundClosesTheLeastRecentlyUsedIdleSession) {
    Listener listener;
    ASSERT_TRUE(listener.ok());
    auto settings = settingsFor(listener);
    settings.maxSessions = 2;
    SessionPool pool(settings, noCredentials());
    int error = 0;
    std::weak_ptr<ComputerSession> first = pool.session("127.0.0.1", &error);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::weak_ptr<ComputerSession> second = pool.session("127.0.0.2", &error);
    ASSERT_FALSE(first.expired());
    auto third = pool.session("127.0.0.3", &error);
    ASSERT_TRUE(third);
    EXPECT_TRUE(first.expired());
    EXPECT_FALSE(second.expired());
    EXPECT_EQ(pool.size(), 2u);
    // Sessions in use are never closed: the bound is passed instead.
    auto secondHeld = second.lock();
    auto fourth = pool.session("127.0.0.4", &error);
    ASSERT_TRUE(fourth);
    EXPECT_EQ(pool.size(), 3u);
    EXPECT_FALSE(second.expired());
}

// The session tries the computer's port again after a failure to reach it or an idle time,
// before any libsmbclient call (the calls here use no network).
TEST(SessionPool, SessionChecksItsComputerAgainAfterFailuresOrIdleTime) {
    auto listener = std::make_unique<Listener>();
    ASSERT_TRUE(listener->ok());
    auto settings = settingsFor(*listener);
    settings.unreachableMemoryMs = 0;
    auto answering = std::make_shared<CredentialStore>(
        [](const std::string&, Credentials* c) {
            *c = Credentials("DOM", "user", "pw");
            return true;
        },
        [](std::string*) { return false; });
    int calls = 0;
    auto countCall = [&] {
        ++calls;
        return 0;
    };
    auto failCall = [&] {
        ++calls;
        return int(err::BadNetPath);
    };
    // Idle for a long while before each use: checked every time.
    settings.reprobeAfterIdleSeconds = 0;
    ComputerSession eager("127.0.0.1", settings, answering);
    EXPECT_EQ(eager.withWorker(countCall), 0);
    // Not idle long enough to be checked: only a failure makes the next use check.
    settings.reprobeAfterIdleSeconds = 3600;
    ComputerSession patient("127.0.0.1", settings, answering);
    EXPECT_EQ(patient.withWorker(countCall), 0);
    EXPECT_EQ(calls, 2);
    listener.reset();  // the computer goes away
    EXPECT_EQ(eager.withWorker(countCall), err::BadNetPath);
    EXPECT_EQ(patient.withWorker(failCall), err::BadNetPath);  // libsmbclient finds out
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(patient.withWorker(countCall), err::BadNetPath);  // checked first now
    EXPECT_EQ(calls, 3);
    // It comes back on the same port.
    Listener back(settings.port);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(patient.withWorker(countCall), 0);
    EXPECT_EQ(eager.withWorker(countCall), 0);
    EXPECT_EQ(calls, 5);
}

TEST(SessionPool, PipeProviderReportsWhyAComputerCannotBeReached) {
    Listener probe;
    const auto port = probe.port();
    probe.close();
    SmbSettings settings;
    settings.port = port;
    auto pool = std::make_shared<SessionPool>(settings, noCredentials());
    SessionPipeProvider provider(pool);
    bool called = false;
    EXPECT_EQ(provider.withPipe(R"(\\127.0.0.1)", "winreg", [&](Pipe&) { called = true; return 0; }),
              err::BadNetPath);
    EXPECT_FALSE(called);
    int error = 0;
    EXPECT_FALSE(provider.keepOpen("127.0.0.1", &error));
    EXPECT_EQ(error, err::BadNetPath);
}

}  // namespace
}  // namespace calimor::platform::smb
