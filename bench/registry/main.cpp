// Reads and writes per second through the engine's registry operations on a lab: one thread,
// then 40 threads at once (the apply engine's limit), each working on its own computer.
//
//   bench_registry [--seconds S] [--lab FILE]
// Without --lab a temporary lab of 41 generated computers is made and removed afterwards.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/registry_access.h"
#include "platform/lab/demo_network.h"
#include "platform/lab/lab.h"
#include "platform/lab/lab_platform.h"

using namespace calimor;
using Clock = std::chrono::steady_clock;

namespace {

struct Result {
    long operations = 0;
    long failures = 0;
    double seconds = 0;
};

// Runs `threads` workers for `seconds`; worker i uses computer i + 1 of the generated lab.
Result run(const engine::RegistryAccess& access, int threads, double seconds, bool writing) {
    std::atomic<long> operations{0}, failures{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    const auto start = Clock::now();
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            char name[16];
            std::snprintf(name, sizeof name, "PC%04d", t + 1);
            platform::HKey root = 0;
            if (access.connectRoot(name, platform::HKeyLocalMachine, &root) != 0 ||
                access.createKey(root, "SOFTWARE\\Bench") != 0) {
                ++failures;
                return;
            }
            long done = 0, failed = 0;
            std::string text;
            for (unsigned i = 0; !stop.load(std::memory_order_relaxed); ++i) {
                std::string value = "V";
                value += std::to_string(i % 64);
                int rc = writing ? access.writeValueText(root, "SOFTWARE\\Bench", value, platform::reg::Dword,
                                                         std::to_string(i))
                                 : access.readValueText(root, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                                                        "CurrentBuildNumber", &text);
                ++done;
                if (rc != 0) ++failed;
            }
            access.closeRoot(root);
            operations += done;
            failures += failed;
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& w : workers) w.join();
    Result r;
    r.operations = operations;
    r.failures = failures;
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 3;
    std::string labPath;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc) seconds = std::atof(argv[++i]);
        else if (a == "--lab" && i + 1 < argc) labPath = argv[++i];
        else {
            std::fprintf(stderr, "usage: bench_registry [--seconds S] [--lab FILE]\n");
            return 2;
        }
    }
    if (seconds <= 0) seconds = 3;
    std::string temporary;
    std::string error;
    if (labPath.empty()) {
        temporary = (std::filesystem::temp_directory_path() / ("calimor-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(temporary);
        labPath = temporary + "/lab.db";
        auto lab = platform::lab::Lab::open(labPath, true, &error);
        if (!lab || !platform::lab::seedGeneratedNetwork(*lab, 41, "BENCHHOST", &error)) {
            std::fprintf(stderr, "bench_registry: cannot make the lab: %s\n", error.c_str());
            return 1;
        }
    }
    auto platform = platform::lab::openLabPlatform(labPath, false, &error);
    if (!platform) {
        std::fprintf(stderr, "bench_registry: %s\n", error.c_str());
        return 1;
    }
    engine::RegistryAccess access(platform->registry(), platform->host().computerName());
    std::printf("Registry operations on %s (%u cores), %.1f s each\n", platform->description().c_str(),
                std::thread::hardware_concurrency(), seconds);
    std::printf("%-8s %8s %14s %10s\n", "kind", "threads", "operations/s", "failures");
    for (bool writing : {false, true})
        for (int threads : {1, 40}) {
            Result r = run(access, threads, seconds, writing);
            std::printf("%-8s %8d %14.0f %10ld\n", writing ? "write" : "read", threads, r.operations / r.seconds,
                        r.failures);
            std::fflush(stdout);
        }
    if (!temporary.empty()) std::filesystem::remove_all(temporary);
    return 0;
}
