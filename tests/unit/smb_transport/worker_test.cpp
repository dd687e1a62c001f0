// The SMB workers seen from the program: the framing, and workers that hang, die or answer
// nonsense (stand-ins written as small scripts), which must cost only their own computer.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/smb/smb_session.h"
#include "platform/smb/worker_protocol.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {
namespace {

using Clock = std::chrono::steady_clock;

TEST(WorkerProtocol, FramesRoundTripAndBadFramesAreRefused) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    worker::FrameWriter w;
    w.u16(7);
    w.text("winreg");
    w.i32(-5);
    const std::uint8_t raw[] = {0, 1, 2, 255};
    w.bytes(raw, sizeof raw);
    ASSERT_EQ(worker::sendFrame(fds[0], w.data()), 0);
    std::vector<std::uint8_t> got;
    ASSERT_EQ(worker::receiveFrame(fds[1], &got, 1000), 0);
    worker::FrameReader r(got.data(), got.size());
    EXPECT_EQ(r.u16(), 7);
    EXPECT_EQ(r.text(), "winreg");
    EXPECT_EQ(r.i32(), -5);
    EXPECT_EQ(r.view(), std::string_view("\0\1\2\xff", 4));
    EXPECT_TRUE(r.atEnd());
    // Reading past the end fails the reader for good.
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_FALSE(r.ok());
    // A size that claims more than the frame holds.
    const std::uint8_t lying[] = {0xff, 0xff, 0, 0, 'a'};
    worker::FrameReader l(lying, sizeof lying);
    EXPECT_EQ(l.text(), "");
    EXPECT_FALSE(l.ok());
    // Nothing comes: the deadline answers.
    EXPECT_EQ(worker::receiveFrame(fds[1], &got, 50), ETIMEDOUT);
    // A frame over the bound is refused before its body is read.
    const std::uint8_t huge[4] = {0, 0, 0, 0x40};
    ASSERT_EQ(::send(fds[0], huge, 4, 0), 4);
    EXPECT_EQ(worker::receiveFrame(fds[1], &got, 1000), EPROTO);
    ::close(fds[0]);
    EXPECT_EQ(worker::receiveFrame(fds[1], &got, 1000), ECONNRESET);
    ::close(fds[1]);
}

// A stand-in worker: a shell script that writes its process number beside itself and then does
// `body` with the socket as descriptor 3.
class FakeWorker {
public:
    explicit FakeWorker(const std::string& body) {
        dir_ = std::filesystem::temp_directory_path() / ("calimor-fake-worker-" + std::to_string(::getpid()) + "-" +
                                                          std::to_string(counter()++));
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "worker").string();
        std::ofstream(path_) << "#!/bin/sh\necho $$ > \"$0.pid\"\n" << body << "\n";
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
    }
    ~FakeWorker() { std::filesystem::remove_all(dir_); }
    const std::string& path() const { return path_; }
    pid_t pid() const {
        pid_t p = 0;
        std::ifstream(path_ + ".pid") >> p;
        return p;
    }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path dir_;
    std::string path_;
};

// An empty answer with code 0: what a worker says to a logon.
const char* kAnswerOk = R"(printf '\010\000\000\000\000\000\000\000\000\000\000\000' >&3)";

std::shared_ptr<CredentialStore> answering() {
    return std::make_shared<CredentialStore>(
        [](const std::string&, Credentials* c) {
            *c = Credentials("DOMXQ", "userxq", "Zq9secretXyz");
            return true;
        },
        [](std::string*) { return false; });
}

SmbSettings fakeSettings(const std::string& program) {
    SmbSettings s;
    s.workerProgram = program;
    s.callTimeoutMs = 300;
    s.connectTimeoutMs = 200;
    s.reprobeAfterIdleSeconds = 3600;  // the host is never probed: no network here
    return s;
}

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

bool processGone(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

TEST(SmbWorkers, AHungWorkerIsEndedAfterTheCallTimeOutAndItsComputerAnswersAtOnce) {
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"hangs on the logon", "exec sleep 60"},
        {"hangs on its first request", std::string(kAnswerOk) + "\nexec sleep 60"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWorker fake(c.body);
        ComputerSession session("pc1", fakeSettings(fake.path()), answering());
        const auto start = Clock::now();
        EXPECT_EQ(session.withPipe("winreg", [](Pipe&) { return 0; }), err::Timeout);
        const auto took = msSince(start);
        EXPECT_GE(took, 400);
        EXPECT_LT(took, 5000);
        EXPECT_TRUE(processGone(fake.pid())) << "the hung worker still runs";
        // Remembered: the next call does not wait again.
        const auto again = Clock::now();
        EXPECT_EQ(session.withPipe("winreg", [](Pipe&) { return 0; }), err::Timeout);
        EXPECT_LT(msSince(again), 200);
    }
}

// A computer that took a request and answers nothing holds none of its calls: once it has been
// quiet for the stall time, a call waiting for it answers 1460 at once, the waiting request ends
// with it (its worker is ended long before the call time-out), and the computer answers 1460 at
// once on every one of its sessions afterwards, without a worker started.
TEST(SmbWorkers, AStalledComputerEndsItsWaitingRequestAndIsThenRememberedSilent) {
    FakeWorker fake(std::string(kAnswerOk) + "\nexec sleep 120");
    auto settings = fakeSettings(fake.path());
    settings.callTimeoutMs = 60000;  // the hung request would wait this long
    settings.stallMs = 200;
    auto health = std::make_shared<ComputerHealth>(settings);
    ComputerSession first("pc1", settings, answering(), health);
    ComputerSession second("pc1", settings, answering(), health);
    std::atomic<bool> hungEnded{false};
    std::atomic<int> hungResult{-1};
    std::thread hung([&] {
        hungResult = first.withPipe("winreg", [](Pipe&) { return 0; });
        hungEnded = true;
    });
    for (int i = 0; i < 200 && fake.pid() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const pid_t hungWorker = fake.pid();
    ASSERT_GT(hungWorker, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // its request is on the way
    // Waits for the session the hung request holds, until the computer counts as stalled.
    EXPECT_EQ(first.withPipe("winreg", [](Pipe&) { return 0; }), err::Timeout);
    for (int i = 0; i < 500 && !hungEnded; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(hungEnded.load()) << "the hung request was left to run to its time-out";
    hung.join();
    EXPECT_EQ(hungResult.load(), err::Timeout);
    EXPECT_TRUE(processGone(hungWorker)) << "the hung worker still runs";
    // Remembered for all the computer's sessions: no worker is started for it.
    EXPECT_EQ(health->refusal(), err::Timeout);
    EXPECT_FALSE(health->answering());
    EXPECT_EQ(second.withPipe("winreg", [](Pipe&) { return 0; }), err::Timeout);
    EXPECT_EQ(fake.pid(), hungWorker) << "a worker was started for a computer known to be silent";
}

// A computer that answered quickly and then hangs in mid-session: a call waiting for its
// session gives up long before the stall time (it would hold one of the program's workers),
// while the request already sent runs on, since the computer may still answer it.
TEST(SmbWorkers, ACallWaitingOnAComputerThatWentQuietGivesUpBeforeTheStallTime) {
    // The logon's answer and one request's, then nothing.
    FakeWorker fake(std::string(kAnswerOk) + "\n" + kAnswerOk + "\nexec sleep 120");
    auto settings = fakeSettings(fake.path());
    settings.callTimeoutMs = 120000;
    settings.stallMs = 60000;
    ComputerSession session("pc1", settings, answering());
    worker::FrameWriter request;
    request.u16(std::uint16_t(worker::Op::PipeWrite));
    request.u32(1);
    const auto ask = [&] {
        WorkerAnswer answer;
        return session.ask(request, &answer);
    };
    ASSERT_EQ(session.withWorker(ask), 0);
    std::atomic<bool> hungEnded{false};
    std::thread hung([&] {
        session.withWorker(ask);
        hungEnded = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // its request is on the way
    EXPECT_EQ(session.withWorker(ask), err::Timeout);
    EXPECT_FALSE(hungEnded.load()) << "the request already sent was ended";
    EXPECT_EQ(session.health()->refusal(), 0) << "the computer counts as stalled long before the stall time";
    ::kill(fake.pid(), SIGKILL);
    hung.join();
}

// A computer that has never answered (its first contact may take a while) is waited for until
// the stall time, not less.
TEST(SmbWorkers, AComputerThatNeverAnsweredIsWaitedForUntilTheStallTime) {
    auto settings = fakeSettings("unused");
    settings.stallMs = 60000;
    ComputerHealth health(settings);
    health.requestStarted(nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(health.waitRefusal(), 0);
    EXPECT_EQ(health.refusal(), 0);
    health.requestEnded(nullptr, false);  // cut, not answered
    // Once it answered, and quickly: the same quiet time makes waiting calls give up.
    health.requestStarted(nullptr);
    health.requestEnded(nullptr, true);
    health.requestStarted(nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(health.waitRefusal(), err::Timeout);
    EXPECT_EQ(health.refusal(), 0);
    health.requestEnded(nullptr, true);
    EXPECT_EQ(health.waitRefusal(), 0);
}

TEST(SmbWorkers, AWorkerThatDiesOrTalksNonsenseFailsOnlyItsComputer) {
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"exits at once", "exit 3"},
        {"is killed after its logon", std::string(kAnswerOk) + "\nsleep 0.3\nkill -SEGV $$"},
        {"answers with a frame too short to be an answer", R"(printf '\002\000\000\000\000\000' >&3; exec sleep 60)"},
        {"announces a frame over the bound", R"(printf '\377\377\377\177' >&3; exec sleep 60)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWorker fake(c.body);
        auto settings = fakeSettings(fake.path());
        settings.callTimeoutMs = 5000;
        ComputerSession broken("pc1", settings, answering());
        EXPECT_EQ(broken.withPipe("winreg", [](Pipe&) { return 0; }), err::RpcCallFailed);
        EXPECT_EQ(broken.withWorker([] { return 0; }), err::RpcCallFailed);
        // Another computer's session, on the real worker, is untouched.
        auto real = settings;
        real.workerProgram.clear();
        ComputerSession other("pc2", real, answering());
        EXPECT_EQ(other.withWorker([] { return 0; }), 0);
    }
}

TEST(SmbWorkers, AMissingWorkerProgramIsReported) {
    ComputerSession session("pc1", fakeSettings("/nonexistent/calimor-smbworker"), answering());
    EXPECT_EQ(session.withWorker([] { return 0; }), err::FileNotFound);
}

// The account reaches the worker over its socket only: never on its command line or in its
// environment.
TEST(SmbWorkers, CredentialsAreNeitherArgumentsNorEnvironment) {
    FakeWorker fake("cat /proc/$$/cmdline /proc/$$/environ > \"$0.seen\"\n" + std::string(kAnswerOk) +
                    "\nexec sleep 60");
    ComputerSession session("pc1", fakeSettings(fake.path()), answering());
    EXPECT_EQ(session.withWorker([] { return 0; }), 0);
    std::ifstream seen(fake.path() + ".seen");
    const std::string text((std::istreambuf_iterator<char>(seen)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find("Zq9secretXyz"), std::string::npos);
    EXPECT_EQ(text.find("userxq"), std::string::npos);
}

}  // namespace
}  // namespace calimor::platform::smb
