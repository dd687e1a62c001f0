// bench_smb_apply [lines-per-server] [net-lines]      (as root)
//
// One catalog action (a controlled number below HKEY_LOCAL_MACHINE) applied machine-wide to every
// Samba peer, `lines-per-server` lines each (default 200), each line a different number so that
// each really writes, through the engine's job queue over the SMB backend, as the program applies
// them. Then the writes an administrator's script would do: one `net rpc registry setvalue`
// process per line, one after the other, on a sample of `net-lines` lines (default 30) spread over
// the servers. Prints lines per second of both; the last line is their ratio.
//
// The peers: those of CALIMOR_PEERS_ENV when it names a peers.env, else servers this program
// starts with tests/peers/samba/start in a temporary folder and stops at the end.
//
// Each computer's SMB session runs in a worker process of its own (smb_session.h): lines on
// different servers run side by side, lines on one server take turns on its session.

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine_peers.h"
#include "peer_tools.h"

using namespace calimor;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kAction = 386;  // FastPrintWaitTimeout, a number 0 .. 4294967295

// Runs a script of the peer harness with the state folder; this process is the run the harness
// records as the servers' owner.
int runScript(const char* script, const std::string& folder) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execlp("bash", "bash", script, folder.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
    const int perServer = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const int netLines = argc > 2 ? std::max(1, std::atoi(argv[2])) : 30;

    std::string ownFolder;
    const char* envPath = std::getenv("CALIMOR_PEERS_ENV");
    std::string peersEnv = envPath && *envPath && std::filesystem::exists(envPath) ? envPath : "";
    if (peersEnv.empty()) {
        char pattern[] = "/tmp/calimor-smb-apply-XXXXXX";
        if (!::mkdtemp(pattern)) return 1;
        ownFolder = pattern;
        std::filesystem::remove(ownFolder);  // start makes the folder itself
        std::printf("starting the Samba peers in %s\n", ownFolder.c_str());
        std::fflush(stdout);
        if (runScript(PEERS_START_SCRIPT, ownFolder) != 0) {
            std::fprintf(stderr, "the peers did not start\n");
            runScript(PEERS_STOP_SCRIPT, ownFolder);
            return 1;
        }
        peersEnv = ownFolder + "/peers.env";
    }
    int status = 0;
    try {
        const peers::PeersEnv env = peers::PeersEnv::read(peersEnv);
        CListeOption actions;
        peers::loadCatalog(CATALOG_LIBRARY_PATH, env.dir + "/no-config", &actions);
        const ActionRecord* action = actions.find(kAction);
        if (!action) throw std::runtime_error("catalog action missing");
        const std::string key = peers::netKeyPath(action->keyPath);

        auto platform = peers::makePeersPlatform(env);
        engine::Engine engine(*platform, actions, "CALIMORCONSOLE");
        std::mutex timesMutex;
        std::vector<double> lineMs;
        std::atomic<int> running{0}, peak{0};
        engine::JobQueue queue([&](const engine::JobPtr& job) {
            const int now = ++running;
            for (int p = peak; now > p && !peak.compare_exchange_weak(p, now);) {
            }
            const auto start = Clock::now();
            engine.runJob(job);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            --running;
            std::lock_guard lock(timesMutex);
            lineMs.push_back(ms);
        });
        auto sink = std::make_shared<engine::CollectingSink>();

        // One line per server first: sessions made, the servers' RPC workers started.
        std::vector<std::shared_ptr<ActionLine>> warm;
        for (const auto& peer : env.peers) warm.push_back(peers::makeLine(int(warm.size()) + 1, kAction, peer.address, "203", "1"));
        peers::applyThroughQueue(queue, warm, sink);
        for (const auto& l : warm)
            if (!l->succeeded) throw std::runtime_error("warm-up line on " + l->computers + ": " + l->result);
        lineMs.clear();
        peak = 0;

        std::vector<std::shared_ptr<ActionLine>> lines;
        for (int i = 0; i < perServer; ++i)
            for (const auto& peer : env.peers)
                lines.push_back(peers::makeLine(int(lines.size()) + 1, kAction, peer.address, "203",
                                                std::to_string(100000 + lines.size())));
        const auto start = Clock::now();
        peers::applyThroughQueue(queue, lines, sink);
        const double ours = seconds(start);
        std::size_t succeeded = 0;
        for (const auto& l : lines) succeeded += l->succeeded ? 1 : 0;
        const double ourRate = double(lines.size()) / ours;
        std::printf("engine, job queue over the SMB backend: %zu lines on %zu servers (%zu succeeded) in %.2f s, "
                    "%.1f lines/s, line median %.0f ms, p99 %.0f ms, peak running jobs %d\n",
                    lines.size(), env.peers.size(), succeeded, ours, ourRate, percentile(lineMs, 0.5),
                    percentile(lineMs, 0.99), peak.load());
        if (succeeded != lines.size()) {
            status = 2;
            for (const auto& l : lines)
                if (!l->succeeded) {
                    std::fprintf(stderr, "first failure on %s: %s\n", l->computers.c_str(), l->result.c_str());
                    break;
                }
        }

        // The administrator's script: one net process per value written.
        int netFailed = 0;
        const auto netStart = Clock::now();
        for (int i = 0; i < netLines; ++i) {
            const auto& peer = env.peers[std::size_t(i) % env.peers.size()];
            const auto r = peers::netRpc(env, peer,
                                         {"registry", "setvalue", key, action->valueName, "dword", std::to_string(200000 + i)});
            if (r.exitCode != 0) ++netFailed;
        }
        const double net = seconds(netStart);
        const double netRate = double(netLines) / net;
        std::printf("one `net rpc registry setvalue` process per line: %d lines (%d failed) in %.2f s, %.1f lines/s\n",
                    netLines, netFailed, net, netRate);
        if (netFailed) status = 2;

        for (const auto& peer : env.peers) peers::netRpc(env, peer, {"registry", "deletevalue", key, action->valueName});
        queue.shutdown();
        std::printf("ratio of the engine's lines per second to one net process per line: %.2f\n", ourRate / netRate);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    if (!ownFolder.empty()) {
        runScript(PEERS_STOP_SCRIPT, ownFolder);
        std::filesystem::remove_all(ownFolder);
    }
    return status;
}
