// The engine over the whole SMB backend against the Samba peers, as the program uses it: built-in
// catalog actions applied machine-wide through the job queue, read back with Samba's own
// `net rpc registry`, checked by check jobs, restored by restore lines; a server that stops;
// remote shutdown and files through the platform's seams.

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine_peers.h"
#include "peer_tools.h"
#include "platform/smb/smb_session.h"
#include "platform/win32_types.h"

namespace calimor::peers {
namespace {

using Clock = std::chrono::steady_clock;

// Samba reports a Unix server: "Samba", which only actions for all versions name. Catalog
// actions for all versions, and a personal one of free data on the key of catalog action 363
// (which names Windows versions only).
constexpr int kToggle = 158;     // Enable/Disable, HKLM ...\Policies\System DontDisplayLastUserName, DWORD 1 / 0
constexpr int kNumber = 386;     // number 0 .. 4294967295, HKLM ...\Control\Print FastPrintWaitTimeout, DWORD
constexpr int kWindowsOnly = 363;  // free data, HKLM ...\WindowsUpdate TargetGroup, string, Windows 2000 to Vista
constexpr int kFreeText = 8001;  // the same value, personal, all versions

// What `net rpc registry getvalue` says of a value: "REG_DWORD 5", or "absent".
std::string netValue(const PeersEnv& env, const Peer& peer, const ActionRecord& a) {
    const ToolResult r = netRpc(env, peer, {"registry", "getvalue", netKeyPath(a.keyPath), a.valueName});
    if (r.exitCode != 0)
        return r.err.find("NT_STATUS_NO_SUCH_DEVICE") != std::string::npos ? "absent" : "net failed: " + r.err;
    static const std::regex type(R"(Type\s*=\s*(\S+))"), value(R"(Value\s*=\s*(.*))");
    std::smatch t, v;
    if (!std::regex_search(r.out, t, type) || !std::regex_search(r.out, v, value)) return "unread: " + r.out;
    return t[1].str() + " " + v[1].str();
}

// The processes of one peer server (smbd, its children and its RPC workers): every Samba
// process started with the peer's configuration file.
std::vector<pid_t> serverProcesses(const Peer& peer) {
    std::vector<pid_t> out;
    DIR* proc = ::opendir("/proc");
    if (!proc) return out;
    while (dirent* e = ::readdir(proc)) {
        const std::string name = e->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string comm;
        std::getline(std::ifstream("/proc/" + name + "/comm"), comm);
        if (comm != "smbd" && comm != "samba-dcerpcd" && comm.rfind("rpcd_", 0) != 0) continue;
        const std::string cmdline = readFile("/proc/" + name + "/cmdline");
        std::size_t start = 0;
        while (start < cmdline.size()) {
            std::string arg = cmdline.substr(start, cmdline.find('\0', start) - start);
            start += arg.size() + 1;
            if (arg.rfind("--configfile=", 0) == 0) arg.erase(0, 13);
            if (arg == peer.conf) {
                out.push_back(pid_t(std::stol(name)));
                break;
            }
        }
    }
    ::closedir(proc);
    return out;
}

// The peer answers winreg as the harness waits for it at its start.
bool serverAnswers(const PeersEnv& env, const Peer& peer) {
    const ToolResult r = runTool({"net", "-s", env.clientConf, "rpc", "registry", "enumerate", "HKLM\\SOFTWARE", "-S",
                                  peer.address, "-A", env.authFile},
                                 10);
    return r.exitCode == 0 && r.out.find("Microsoft") != std::string::npos;
}

// Ends one peer server for a while and starts it again from its own configuration (as the
// harness does) when the scope ends, waiting until it answers again, so the servers stay as the
// fixture made them for the tests that follow.
class StoppedServer {
public:
    StoppedServer(const PeersEnv& env, const Peer& peer) : env_(env), peer_(peer) {
        for (int sig : {SIGTERM, SIGKILL}) {
            for (pid_t p : serverProcesses(peer_)) ::kill(p, sig);
            for (int i = 0; i < 50 && !serverProcesses(peer_).empty(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (serverProcesses(peer_).empty()) break;
        }
        stopped_ = serverProcesses(peer_).empty();
    }
    ~StoppedServer() {
        runTool({"sh", "-c", "exec smbd -D -s \"$0\" >>\"$1\" 2>&1", peer_.conf, peer_.dir + "/restart.log"});
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        bool back = false;
        while (!(back = serverAnswers(env_, peer_)) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_TRUE(back) << peer_.name << " did not answer again after its restart";
    }
    bool stopped() const { return stopped_; }

private:
    const PeersEnv& env_;
    const Peer& peer_;
    bool stopped_ = false;
};

// Freezes every process of one peer server (SIGSTOP) for a while: the kernel still accepts TCP
// connections on its port, but nothing answers on them. They go on when the scope ends.
class FrozenServer {
public:
    explicit FrozenServer(const Peer& peer) : processes_(serverProcesses(peer)) {
        for (pid_t p : processes_) ::kill(p, SIGSTOP);
    }
    ~FrozenServer() {
        for (pid_t p : processes_) ::kill(p, SIGCONT);
    }
    bool frozen() const { return !processes_.empty(); }

private:
    std::vector<pid_t> processes_;
};

class SmbEnginePeers : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        env_ = new PeersEnv(PeersEnv::load());
        actions_ = new CListeOption;
        loadCatalog(CATALOG_LIBRARY_PATH, env_->dir + "/no-config", actions_);
        if (const ActionRecord* windowsOnly = actions_->find(kWindowsOnly)) {
            ActionData mine = *windowsOnly;
            mine.id = kFreeText;
            mine.osText = "All versions";
            mine.title = "Update target group";
            mine.display = 1;
            actions_->addPersonal(mine, NotApplied);
        }
    }
    static void TearDownTestSuite() {
        delete actions_;
        delete env_;
        actions_ = nullptr;
        env_ = nullptr;
    }

    void SetUp() override { start(); }
    // A new platform, engine and queue under settings_.
    void start() {
        if (queue_) queue_->shutdown();
        queue_.reset();
        engine_.reset();
        platform_ = makePeersPlatform(*env_, settings_);
        engine_ = std::make_unique<engine::Engine>(*platform_, *actions_, "CALIMORCONSOLE");
        queue_ = std::make_unique<engine::JobQueue>([this](const engine::JobPtr& job) { engine_->runJob(job); });
    }
    void TearDown() override { queue_->shutdown(); }

    static const ActionRecord& action(int id) {
        const ActionRecord* a = actions_->find(id);
        if (!a) throw std::runtime_error("catalog action " + std::to_string(id) + " is missing");
        return *a;
    }

    // Lines of the actions on every server, machine-wide ("203": all users), in that order.
    std::vector<std::shared_ptr<ActionLine>> applyEverywhere(const std::vector<std::pair<int, std::string>>& wanted,
                                                             bool restore = false) {
        std::vector<std::shared_ptr<ActionLine>> lines;
        for (const Peer& peer : env_->peers)
            for (const auto& [id, value] : wanted) {
                lines.push_back(makeLine(int(lines.size()) + 1, id, peer.address, "203", value));
                lines.back()->restore = restore ? 1 : 0;
            }
        sink_ = std::make_shared<engine::CollectingSink>();
        applyThroughQueue(*queue_, lines, sink_);
        return lines;
    }

    // The state texts a check job gives for the actions on a computer, all users.
    std::vector<std::string> checkStates(const std::string& computer, const std::vector<int>& ids) {
        engine::Job job;
        job.type = engine::JobCheckActions;
        job.computer = computer;
        for (int id : ids) {
            const std::string sep = job.idList.empty() ? std::string() : std::string(1, kListSeparator);
            job.idList += sep + std::to_string(id);
            job.titleIdList += sep + std::to_string(action(id).titleId);
            job.descriptionIdList += sep + std::to_string(action(id).descriptionId);
            job.users += sep + "203";
        }
        job.window = std::make_shared<engine::CollectingSink>();
        const engine::JobPtr queued = queue_->enqueue(job);
        queue_->waitIdle();
        std::vector<std::string> states;
        for (const auto& e : queued->entries()) states.push_back(e.stateText);
        return states;
    }

    // The messages the sink received for one line, by number.
    std::vector<int> messagesOf(int lineKey) const {
        std::vector<int> out;
        for (const auto& m : sink_->messages())
            if (m.lineKey == lineKey) out.push_back(m.number);
        return out;
    }

    static PeersEnv* env_;
    static CListeOption* actions_;
    platform::smb::SmbSettings settings_ = peerSmbSettings(*env_);
    std::unique_ptr<platform::Platform> platform_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::JobQueue> queue_;
    std::shared_ptr<engine::CollectingSink> sink_;
};

PeersEnv* SmbEnginePeers::env_ = nullptr;
CListeOption* SmbEnginePeers::actions_ = nullptr;

// A Samba server is named for what it is, so that actions written for Windows versions only
// are not applied to it.
TEST_F(SmbEnginePeers, ActionsForWindowsVersionsOnlyAreNotAppliedToSamba) {
    const auto lines = applyEverywhere({{kWindowsOnly, "group"}});
    ASSERT_EQ(lines.size(), env_->peers.size());
    for (const auto& l : lines) {
        EXPECT_EQ(l->oldValue, "Not searched");
        EXPECT_EQ(l->result, "This action does not apply to the OS: \"Samba\"");
    }
}

TEST_F(SmbEnginePeers, ApplyCheckAndRestoreOnEveryServer) {
    struct Case {
        int action;
        const char* seed;      // written with `net rpc registry setvalue` first; nullptr: no value
        const char* oldValue;  // what the engine reads before its change
        const char* wanted;
        const char* written;   // `net rpc registry getvalue` after the change
        const char* state;     // the check's text after the change
        const char* found;     // the old value the restore line finds: the change's, in the line's form
        const char* restored;  // getvalue after the restore
        const char* stateAfterRestore;
    };
    const Case cases[] = {
        {kToggle, "0", "A:0", "A:1", "REG_DWORD 1", "Enable", "A:1", "REG_DWORD 0", "Disable"},
        {kNumber, "7", "7", "4000000000", "REG_DWORD 4000000000", "4000000000", "4000000000", "REG_DWORD 7", "7"},
        // net prints a string between quotes.
        {kFreeText, nullptr, "Not configured", "Calimor peers: \xc3\xa9t\xc3\xa9 \\\\srv",
         "REG_SZ \"Calimor peers: \xc3\xa9t\xc3\xa9 \\\\srv\"", "Calimor peers: \xc3\xa9t\xc3\xa9 \\\\srv",
         "Calimor peers: \xc3\xa9t\xc3\xa9 \\\\srv", "absent", "Not configured"},
    };
    std::vector<std::pair<int, std::string>> wanted;
    std::vector<int> ids;
    for (const Case& c : cases) {
        wanted.emplace_back(c.action, c.wanted);
        ids.push_back(c.action);
        const ActionRecord& a = action(c.action);
        for (const Peer& peer : env_->peers) {
            const std::string key = netKeyPath(a.keyPath);
            netRpc(*env_, peer, {"registry", "deletevalue", key, a.valueName});
            if (!c.seed) continue;
            netRpc(*env_, peer, {"registry", "createkey", key});
            const ToolResult r = netRpc(*env_, peer, {"registry", "setvalue", key, a.valueName, "dword", c.seed});
            ASSERT_EQ(r.exitCode, 0) << r.err;
        }
    }

    // Apply: every line succeeds with the old value it found; Samba holds the new values.
    const auto lines = applyEverywhere(wanted);
    std::size_t i = 0;
    for (const Peer& peer : env_->peers)
        for (const Case& c : cases) {
            const ActionLine& l = *lines[i++];
            SCOPED_TRACE(peer.address + " action " + std::to_string(c.action));
            EXPECT_EQ(l.result, "Successful");
            EXPECT_EQ(l.stepText, "Changes finished: successful");
            EXPECT_EQ(l.succeeded, 1);
            EXPECT_EQ(l.running, 0);
            EXPECT_EQ(l.oldValue, c.oldValue);
            const auto m = messagesOf(l.number);
            ASSERT_FALSE(m.empty());
            EXPECT_EQ(m.back(), engine::msg::LineSucceeded);
            EXPECT_EQ(m.front(), engine::msg::StepDone) << "the OS check passes first";
            EXPECT_EQ(netValue(*env_, peer, action(c.action)), c.written);
        }
    for (int id : ids) EXPECT_EQ(actions_->find(id)->state.load(), AppliedOk) << id;

    // Check: the states read back are those applied.
    for (const Peer& peer : env_->peers) {
        std::vector<std::string> expected;
        for (const Case& c : cases) expected.push_back(c.state);
        EXPECT_EQ(checkStates(peer.address, ids), expected) << peer.address;
    }

    // Restore: each line writes back the old value it had found (or deletes the value).
    std::vector<std::pair<int, std::string>> back;
    for (std::size_t k = 0; k < std::size(cases); ++k) back.emplace_back(cases[k].action, lines[k]->oldValue);
    const auto restores = applyEverywhere(back, true);
    i = 0;
    for (const Peer& peer : env_->peers)
        for (const Case& c : cases) {
            const ActionLine& l = *restores[i++];
            SCOPED_TRACE(peer.address + " restore of action " + std::to_string(c.action));
            EXPECT_EQ(l.result, "Successful");
            EXPECT_EQ(l.oldValue, c.found);
            EXPECT_EQ(netValue(*env_, peer, action(c.action)), c.restored);
        }
    for (const Peer& peer : env_->peers) {
        std::vector<std::string> expected;
        for (const Case& c : cases) expected.push_back(c.stateAfterRestore);
        EXPECT_EQ(checkStates(peer.address, ids), expected) << peer.address;
        for (const Case& c : cases)
            netRpc(*env_, peer, {"registry", "deletevalue", netKeyPath(action(c.action).keyPath), action(c.action).valueName});
    }
}

// A computer's lines share its session: the pipes and the opened root are not asked for again,
// so that a line costs a handful of requests.
TEST_F(SmbEnginePeers, AComputersLinesReuseItsPipesAndRoot) {
    const Peer& peer = env_->peers.front();
    sink_ = std::make_shared<engine::CollectingSink>();
    auto first = makeLine(1, kNumber, peer.address, "203", "11");
    applyThroughQueue(*queue_, {first}, sink_);
    ASSERT_EQ(first->result, "Successful");
    const std::uint64_t before = platform::smb::workerRequestsSent();
    constexpr int kLines = 5;
    for (int i = 0; i < kLines; ++i) {
        auto line = makeLine(2 + i, kNumber, peer.address, "203", std::to_string(20 + i));
        applyThroughQueue(*queue_, {line}, sink_);
        ASSERT_EQ(line->result, "Successful") << i;
        EXPECT_EQ(line->oldValue, std::to_string(i ? 19 + i : 11)) << i;
    }
    // The operating system (which also tells that the computer still answers), the key created
    // or opened, the old value, the write and the key's closing: five requests, none for the
    // root.
    EXPECT_LE(double(platform::smb::workerRequestsSent() - before) / kLines, 5.0);
    EXPECT_EQ(netValue(*env_, peer, action(kNumber)), "REG_DWORD 24");
    netRpc(*env_, peer, {"registry", "deletevalue", netKeyPath(action(kNumber).keyPath), action(kNumber).valueName});
}

TEST_F(SmbEnginePeers, AComputerThatDoesNotAnswerEndsItsLineUnaccessible) {
    const Peer& peer = env_->peers.back();
    // A session to the server exists before it stops: the line must not hang on it.
    auto first = makeLine(1, kToggle, peer.address, "203", "Not configured");
    sink_ = std::make_shared<engine::CollectingSink>();
    applyThroughQueue(*queue_, {first}, sink_);
    ASSERT_EQ(first->result, "Successful");

    StoppedServer stopped(*env_, peer);
    ASSERT_TRUE(stopped.stopped()) << "the processes of " << peer.name << " did not end";
    const struct {
        const char* what;
        std::string computer;
    } cases[] = {
        {"a server stopped after a successful line", peer.address},
        {"an address where nothing listens", "127.0.0.5"},
    };
    const auto bound = std::chrono::milliseconds(3 * settings_.connectTimeoutMs);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto l = makeLine(2, kToggle, c.computer, "203", "A:1");
        sink_ = std::make_shared<engine::CollectingSink>();
        const auto start = Clock::now();
        applyThroughQueue(*queue_, {l}, sink_);
        const auto lineTime = Clock::now() - start;
        const auto checkStart = Clock::now();
        const auto states = checkStates(c.computer, {kToggle, kNumber});
        const auto checkTime = Clock::now() - checkStart;
        std::printf("%s (%s): line ended in %.0f ms, check in %.0f ms (connect time-out %d ms)\n", c.what,
                    c.computer.c_str(), std::chrono::duration<double, std::milli>(lineTime).count(),
                    std::chrono::duration<double, std::milli>(checkTime).count(), settings_.connectTimeoutMs);
        EXPECT_EQ(l->oldValue, "Unaccessible");
        EXPECT_EQ(l->stepText, "Connection to computer: failure");
        EXPECT_EQ(l->result.rfind("Unable to connect to computer: Return message: ", 0), 0u) << l->result;
        EXPECT_EQ(l->succeeded, 0);
        EXPECT_EQ(messagesOf(2), (std::vector<int>{engine::msg::LineFailed}));
        EXPECT_EQ(states, (std::vector<std::string>{"Unaccessible", "Unaccessible"}));
        EXPECT_LT(lineTime, bound) << "a line on a dead computer must end within its time-outs";
        EXPECT_LT(checkTime, bound);
    }
}

// A computer that hangs: TCP connections are accepted, nothing is ever answered. Its line ends
// through the time-outs (made short here), and a line on another server still ends meanwhile.
TEST_F(SmbEnginePeers, AServerThatAcceptsButNeverAnswersEndsItsLineThroughTheTimeOuts) {
    settings_.callTimeoutMs = 2000;
    start();
    const Peer& peer = env_->peers.back();
    auto first = makeLine(1, kToggle, peer.address, "203", "Not configured");
    sink_ = std::make_shared<engine::CollectingSink>();
    applyThroughQueue(*queue_, {first}, sink_);
    ASSERT_EQ(first->result, "Successful");

    FrozenServer frozen(peer);
    ASSERT_TRUE(frozen.frozen());
    auto hung = makeLine(2, kToggle, peer.address, "203", "A:1");
    auto other = makeLine(3, kToggle, env_->peers.front().address, "203", "Not configured");
    sink_ = std::make_shared<engine::CollectingSink>();
    std::chrono::duration<double, std::milli> hungTime{}, otherTime{};
    const auto start = Clock::now();
    std::thread hungLine([&] {
        applyThroughQueue(*queue_, {hung}, sink_);
        hungTime = Clock::now() - start;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the hung line holds its session first
    const auto otherStart = Clock::now();
    engine_->applyLine(other, sink_);
    otherTime = Clock::now() - otherStart;
    hungLine.join();
    std::printf("a server that never answers: its line ended in %.0f ms; a line on another server started 200 ms "
                "later took %.0f ms (connect time-out %d ms, call time-out %d ms)\n",
                hungTime.count(), otherTime.count(), settings_.connectTimeoutMs, settings_.callTimeoutMs);
    EXPECT_EQ(hung->oldValue, "Unaccessible");
    EXPECT_EQ(hung->result, "Unable to connect to computer: Return message: "
                            "This operation returned because the timeout period expired.");
    EXPECT_EQ(other->result, "Successful");
    EXPECT_LT(hungTime, std::chrono::milliseconds(3 * (settings_.connectTimeoutMs + 2 * settings_.callTimeoutMs)))
        << "a line on a hung computer must end within its time-outs";

    // The computer is remembered as silent: its next line ends at once instead of holding every
    // other computer's calls for its time-outs again.
    auto again = makeLine(4, kToggle, peer.address, "203", "A:1");
    const auto againStart = Clock::now();
    engine_->applyLine(again, sink_);
    const std::chrono::duration<double, std::milli> againTime = Clock::now() - againStart;
    std::printf("the next line on the silent server ended in %.0f ms\n", againTime.count());
    EXPECT_EQ(again->result, hung->result);
    EXPECT_LT(againTime, std::chrono::milliseconds(settings_.callTimeoutMs)) << "the silent computer was asked again";
}

TEST_F(SmbEnginePeers, ShutdownRequestAndAbortThroughThePlatform) {
    for (const Peer& peer : env_->peers) {
        SCOPED_TRACE(peer.address);
        const std::size_t before = readFile(peer.shutdownLog).size();
        platform::RemoteShutdown& shutdown = platform_->shutdown();
        ASSERT_EQ(shutdown.initiateSystemShutdown("\\\\" + peer.address, "Maintenance by Calimor, 5 min!", 300, false, true), 0);
        ASSERT_EQ(shutdown.abortSystemShutdown(peer.address), 0);
        std::istringstream added(readFile(peer.shutdownLog).substr(before));
        std::vector<std::string> lines;
        for (std::string line; std::getline(added, line);) lines.push_back(line);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_TRUE(std::regex_match(
            lines[0], std::regex("shutdown message=Maintenance_by_Calimor__5_min_ time=[0-9]{8}_[0-9]{6} reboot=-r force=")))
            << lines[0];
        EXPECT_EQ(lines[1], "abort");
    }
}

TEST_F(SmbEnginePeers, BootIniReadThroughTheFilesSeam) {
    const Peer& peer = env_->peers.front();
    platform::Files& files = platform_->files();
    platform::FileHandle handle = platform::InvalidFileHandle;
    ASSERT_EQ(files.openForReading("\\\\" + peer.address + "\\C$\\BOOT.INI", &handle), 0);
    std::string content;
    char buffer[37];  // small reads: the file comes in several pieces
    for (;;) {
        std::uint32_t got = 0;
        ASSERT_EQ(files.read(handle, buffer, sizeof buffer, &got), 0);
        if (got == 0) break;
        content.append(buffer, got);
    }
    EXPECT_EQ(files.close(handle), 0);
    EXPECT_EQ(content, readFile(peer.bootIni));
    EXPECT_NE(content.find("[boot loader]\r\n"), std::string::npos);

    EXPECT_EQ(files.openForReading("\\\\" + peer.address + "\\C$\\NO-SUCH.INI", &handle), platform::err::FileNotFound);
}

}  // namespace
}  // namespace calimor::peers
