// bench_smb_apply [lines-per-server] [net-lines] [sessions-per-computer]      (as root)
//
// One catalog action (a controlled number below HKEY_LOCAL_MACHINE) applied machine-wide to the
// Samba peers, `lines-per-server` lines on each server (default 100), each line a different
// number so that each really writes, through the engine's job queue over the SMB backend, as
// the program applies them. Printed:
//
// - lines per second on 1, 2 and 3 servers, with no added latency and with 20 ms added to
//   every round trip, with the worker requests and (at 20 ms) the round trips each line took;
// - at 20 ms, the three servers' time when a fourth server that takes connections and never
//   answers gets as many lines, and when the third server hangs after a third of its lines
//   (it stops passing bytes, its connections open): compared with the time without them;
// - the writes an administrator's script would do, one `net rpc registry setvalue` process
//   per line on a sample of `net-lines` lines (default 20) spread over the servers, at 0 and
//   at 20 ms, and the ratio of the engine's rate on three servers to it.
//
// The sessions a busy computer's calls may spread over are the program's default (network.ini's
// <SessionsPerComputer>) unless `sessions-per-computer` is given.
//
// The latency: each server is reached through a LatencyRelay (tests/peers/latency_relay.h)
// on its own address and a port of its own, holding every chunk 10 ms each way (the kernel
// here has no netem). The silent server is such a relay with no server behind it.
//
// The peers: those of CALIMOR_PEERS_ENV when it names a peers.env, else servers this program
// starts with tests/peers/samba/start in a temporary folder and stops at the end.

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine_peers.h"
#include "latency_relay.h"
#include "peer_tools.h"
#include "platform/smb/smb_session.h"

using namespace calimor;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kAction = 386;  // FastPrintWaitTimeout, a number 0 .. 4294967295
constexpr int kOneWayDelayMs = 10;  // 20 ms added to each round trip
std::size_t sessionsPerComputer = platform::smb::SmbSettings{}.sessionsPerComputer;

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

// How the servers are reached in one measurement.
struct Route {
    std::vector<std::string> servers;  // addresses of the servers that count
    std::uint16_t port = 445;
    std::vector<peers::LatencyRelay*> relays;  // their relays, when there is latency
    std::string silentServer;                  // an address that never answers, or empty
    peers::LatencyRelay* hangs = nullptr;      // frozen after a third of its lines
};

struct Figures {
    std::size_t lines = 0;      // lines of the servers that count (a hanging one does not)
    std::size_t succeeded = 0;
    double seconds = 0;         // until the last of them ended
    std::map<std::string, double> serverSeconds;  // until each server's last line ended
    double rate = 0;
    double callsPerLine = 0;
    double roundTripsPerLine = 0;
    double medianMs = 0, p99Ms = 0;
    int peak = 0;
    int peakOfOne = 0;          // jobs held at once by the silent or hanging server
    std::uint64_t workers = 0;  // workers started (sessions made) after the warm-up
    double cpuSeconds = 0;      // of this program and its workers, warm-up and closing included
    std::string firstFailure;
};

// Processor time of this process and of its children that ended (the workers end when their
// platform is destroyed).
double cpuSeconds() {
    const auto of = [](int who) {
        rusage u{};
        ::getrusage(who, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
    };
    return of(RUSAGE_SELF) + of(RUSAGE_CHILDREN);
}

// Applies `perServer` lines on each server of the route (and as many on its silent server),
// interleaved, through a fresh platform and job queue, after lines on each server that make
// its sessions.
Figures applyLinesOnce(const peers::PeersEnv& env, CListeOption& actions, const Route& route, int perServer,
                       int* serial) {
    platform::smb::SmbSettings smb = peers::peerSmbSettings(env);
    smb.port = route.port;
    smb.sessionsPerComputer = sessionsPerComputer;
    auto platform = peers::makePeersPlatform(env, smb);
    engine::Engine engine(*platform, actions, "CALIMORCONSOLE");
    const std::set<std::string> counted(route.servers.begin(), route.servers.end());
    const std::string hangAddress = route.hangs ? route.servers.back() : std::string();
    const std::string watched = route.hangs ? hangAddress : route.silentServer;

    std::mutex mutex;
    std::vector<double> lineMs;
    Clock::time_point start{};
    std::map<std::string, Clock::time_point> lastEnd;
    std::atomic<int> running{0}, peak{0}, hangDone{0}, runningOfOne{0}, peakOfOne{0};
    const auto raise = [](std::atomic<int>& top, int now) {
        for (int p = top; now > p && !top.compare_exchange_weak(p, now);) {
        }
    };
    engine::JobQueue queue([&](const engine::JobPtr& job) {
        const std::string computer = job->line ? job->line->computers : std::string();
        const bool ofOne = !watched.empty() && computer == watched;
        raise(peak, ++running);
        if (ofOne) raise(peakOfOne, ++runningOfOne);
        const auto begun = Clock::now();
        engine.runJob(job);
        const auto ended = Clock::now();
        --running;
        if (ofOne) --runningOfOne;
        if (route.hangs && computer == hangAddress && ++hangDone == perServer / 3) route.hangs->freeze();
        std::lock_guard lock(mutex);
        if (counted.count(computer)) {
            lineMs.push_back(std::chrono::duration<double, std::milli>(ended - begun).count());
            lastEnd[computer] = std::max(lastEnd[computer], ended);
        }
    });
    auto sink = std::make_shared<engine::CollectingSink>();

    // The sessions: one line per server (it answers), then as many lines at once as a computer
    // may have sessions, so that the figures are those of a run whose sessions are made.
    for (std::size_t round : {std::size_t(1), sessionsPerComputer}) {
        std::vector<std::shared_ptr<ActionLine>> warm;
        for (std::size_t i = 0; i < round; ++i)
            for (const auto& server : route.servers) {
                const int n = ++*serial;
                warm.push_back(peers::makeLine(n, kAction, server, "203", std::to_string(n)));
            }
        peers::applyThroughQueue(queue, warm, sink);
        for (const auto& l : warm)
            if (!l->succeeded) throw std::runtime_error("warm-up line on " + l->computers + ": " + l->result);
    }
    {
        std::lock_guard lock(mutex);
        lineMs.clear();
    }
    peak = 0;

    std::vector<std::string> targets = route.servers;
    if (!route.silentServer.empty()) targets.push_back(route.silentServer);
    std::vector<std::shared_ptr<ActionLine>> lines;
    for (int i = 0; i < perServer; ++i)
        for (const auto& target : targets) {
            const int n = ++*serial;
            lines.push_back(peers::makeLine(n, kAction, target, "203", std::to_string(100000 + n)));
        }
    const std::uint64_t calls = platform::smb::workerRequestsSent();
    const std::uint64_t workers = platform::smb::workersStarted();
    const auto roundTrips = [&route] {
        std::uint64_t trips = 0;
        for (auto* relay : route.relays) trips += relay->roundTrips();
        return trips;
    };
    const std::uint64_t trips = roundTrips();
    start = Clock::now();
    peers::applyThroughQueue(queue, lines, sink);
    queue.shutdown();

    Figures f;
    for (const auto& l : lines) {
        if (!counted.count(l->computers) || l->computers == hangAddress) continue;
        ++f.lines;
        if (l->succeeded) ++f.succeeded;
        else if (f.firstFailure.empty()) f.firstFailure = l->computers + ": " + l->result;
    }
    for (const auto& [server, end] : lastEnd) {
        f.serverSeconds[server] = std::chrono::duration<double>(end - start).count();
        if (server != hangAddress) f.seconds = std::max(f.seconds, f.serverSeconds[server]);
    }
    f.rate = double(f.lines) / f.seconds;
    f.callsPerLine = double(platform::smb::workerRequestsSent() - calls) / double(lines.size());
    f.roundTripsPerLine = double(roundTrips() - trips) / double(lines.size());
    f.medianMs = percentile(lineMs, 0.5);
    f.p99Ms = percentile(lineMs, 0.99);
    f.peak = peak;
    f.peakOfOne = peakOfOne;
    f.workers = platform::smb::workersStarted() - workers;
    return f;
}

Figures applyLines(const peers::PeersEnv& env, CListeOption& actions, const Route& route, int perServer,
                   int* serial) {
    const double cpu = cpuSeconds();
    Figures f = applyLinesOnce(env, actions, route, perServer, serial);
    f.cpuSeconds = cpuSeconds() - cpu;
    return f;
}

void print(const char* what, const Figures& f) {
    std::printf("%-44s %5zu lines (%zu ok) %7.2f s %7.1f lines/s  %.1f calls/line", what, f.lines, f.succeeded, f.seconds,
                f.rate, f.callsPerLine);
    if (f.roundTripsPerLine > 0) std::printf("  %.1f round trips/line", f.roundTripsPerLine);
    std::printf("  median %.0f ms p99 %.0f ms  peak jobs %d", f.medianMs, f.p99Ms, f.peak);
    if (f.peakOfOne > 0) std::printf(" (of the silent or hanging server %d)", f.peakOfOne);
    std::printf("  %llu workers started, %.1f s CPU\n", static_cast<unsigned long long>(f.workers), f.cpuSeconds);
    if (!f.firstFailure.empty()) std::printf("    first failure: %s\n", f.firstFailure.c_str());
    std::fflush(stdout);
}

// One `net rpc registry setvalue` process per line, one after the other.
double netRate(const peers::PeersEnv& env, const std::string& key, const std::string& valueName, std::uint16_t port,
               int netLines, int* failed) {
    const auto start = Clock::now();
    for (int i = 0; i < netLines; ++i) {
        const auto& peer = env.peers[std::size_t(i) % env.peers.size()];
        const auto r = peers::runTool({"net", "-s", env.clientConf, "rpc", "registry", "setvalue", key, valueName,
                                       "dword", std::to_string(200000 + i), "-S", peer.address, "-p",
                                       std::to_string(port), "-A", env.authFile});
        if (r.exitCode != 0) ++*failed;
    }
    return double(netLines) / seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    const int perServer = argc > 1 ? std::max(3, std::atoi(argv[1])) : 100;
    const int netLines = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    if (argc > 3) sessionsPerComputer = std::size_t(std::clamp(std::atoi(argv[3]), 1, 32));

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
        if (env.peers.size() < 3) throw std::runtime_error("three peers are needed");
        CListeOption actions;
        peers::loadCatalog(CATALOG_LIBRARY_PATH, env.dir + "/no-config", &actions);
        const ActionRecord* action = actions.find(kAction);
        if (!action) throw std::runtime_error("catalog action missing");
        const std::string key = peers::netKeyPath(action->keyPath);

        // The relays: one per server on its own address, and the silent server on the next
        // address of the block, all on one port.
        std::vector<std::string> addresses;
        for (const auto& peer : env.peers) addresses.push_back(peer.address);
        const std::string silentAddress = addresses[0].substr(0, addresses[0].rfind('.') + 1) + "5";
        std::vector<std::string> listen = addresses;
        listen.push_back(silentAddress);
        const std::uint16_t port = peers::portFreeOnAll(listen, 4450);
        if (port == 0) throw std::runtime_error("no port free for the relays");
        std::vector<std::unique_ptr<peers::LatencyRelay>> relays;
        std::string error;
        for (const auto& address : addresses) {
            relays.push_back(peers::LatencyRelay::start(address, port, address, 445, kOneWayDelayMs, &error));
            if (!relays.back()) throw std::runtime_error(error);
        }
        auto silent = peers::LatencyRelay::silent(silentAddress, port, &error);
        if (!silent) throw std::runtime_error(error);
        std::printf("%d lines per server, up to %zu sessions per server; 20 ms: each server behind a relay on port %u "
                    "adding 10 ms each way\n",
                    perServer, sessionsPerComputer, unsigned(port));

        int serial = 0;
        double rate[2][4] = {};
        for (int latency = 0; latency < 2; ++latency) {
            for (std::size_t n = 1; n <= 3; ++n) {
                Route route;
                route.servers.assign(addresses.begin(), addresses.begin() + long(n));
                if (latency) {
                    route.port = port;
                    for (std::size_t i = 0; i < n; ++i) route.relays.push_back(relays[i].get());
                }
                const Figures f = applyLines(env, actions, route, perServer, &serial);
                char what[80];
                std::snprintf(what, sizeof what, "%s, %zu server%s:", latency ? "20 ms" : " 0 ms", n, n > 1 ? "s" : "");
                print(what, f);
                rate[latency][n] = f.rate;
                if (f.succeeded != f.lines) status = 2;
            }
            std::printf("    3 servers / 1 server: %.2f\n", rate[latency][3] / rate[latency][1]);
        }

        Route three;
        three.servers = addresses;
        three.port = port;
        for (auto& r : relays) three.relays.push_back(r.get());
        const Figures base = applyLines(env, actions, three, perServer, &serial);
        print("20 ms, 3 servers again:", base);

        Route withSilent = three;
        withSilent.silentServer = silentAddress;
        const Figures silentRun = applyLines(env, actions, withSilent, perServer, &serial);
        print("20 ms, 3 servers and a silent one:", silentRun);
        std::printf("    the 3 servers' time changed by %+.1f %%\n", 100.0 * (silentRun.seconds / base.seconds - 1));
        if (silentRun.succeeded != silentRun.lines) status = 2;

        // The hang: the two others are what counts; the third stops after a third of its lines.
        const double twoBase = std::max(base.serverSeconds.at(addresses[0]), base.serverSeconds.at(addresses[1]));
        Route hanging = three;
        hanging.hangs = relays[2].get();
        const Figures hangRun = applyLines(env, actions, hanging, perServer, &serial);
        relays[2]->thaw();
        std::printf("%-44s %5zu lines (%zu ok) %7.2f s  (the third server hung after %d lines; it held up to %d "
                    "jobs)  %llu workers started, %.1f s CPU\n",
                    "20 ms, 3 servers, the third hangs:", hangRun.lines, hangRun.succeeded, hangRun.seconds,
                    perServer / 3, hangRun.peakOfOne, static_cast<unsigned long long>(hangRun.workers),
                    hangRun.cpuSeconds);
        std::printf("    the 2 others' time changed by %+.1f %% (against %.2f s with all three answering)\n",
                    100.0 * (hangRun.seconds / twoBase - 1), twoBase);
        if (hangRun.succeeded != hangRun.lines) status = 2;

        for (int latency = 0; latency < 2; ++latency) {
            int failed = 0;
            const double net = netRate(env, key, action->valueName, latency ? port : 445, netLines, &failed);
            std::printf("%s, one `net rpc registry setvalue` process per line: %d lines (%d failed), %.2f lines/s; "
                        "ratio of the engine on 3 servers: %.1f\n",
                        latency ? "20 ms" : " 0 ms", netLines, failed, net, rate[latency][3] / net);
            if (failed) status = 2;
        }
        for (const auto& peer : env.peers) peers::netRpc(env, peer, {"registry", "deletevalue", key, action->valueName});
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
