// A lab key with many sub-keys: how long listing them by index takes, and how long saving the
// branch to a hive file takes and how large the file is.
//
//   bench_wide_keys [--keys N]      (20000 by default)

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/lab/demo_network.h"
#include "platform/lab/lab.h"
#include "platform/lab/lab_registry.h"
#include "platform/win32_types.h"

using namespace calimor::platform;
using Clock = std::chrono::steady_clock;

namespace {

// Uses the monotonic steady clock, so changes to the system clock cannot skew the timings.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    int keys = 20000;
    // The `i + 1 < argc` bound makes sure `--keys` has a value after it, which is then consumed by
    // `++i`.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--keys") keys = std::atoi(argv[++i]);
    // `atoi` gives 0 for text that is not a number, and that (or a negative value) is raised to 1.
    if (keys < 1) keys = 1;

    // `mkdtemp` rewrites the XXXXXX in place, so the template has to be a writable array.
    char folder[] = "/tmp/calimor-bench-XXXXXX";
    if (!::mkdtemp(folder)) return 1;
    const std::string lab = std::string(folder) + "/lab.db";
    std::string error;
    auto store = lab::Lab::open(lab, true, &error);
    if (!store || !lab::seedGeneratedNetwork(*store, 1, "BENCH", &error)) {
        std::fprintf(stderr, "cannot make the lab: %s\n", error.c_str());
        return 1;
    }
    lab::LabRegistry registry(store, true);
    // Zero is the success code of these registry calls, as the checks below assume.
    HKey root = 0, wide = 0;
    if (registry.connectRegistry("BENCH", HKeyLocalMachine, &root) != 0 ||
        registry.createKey(root, "SOFTWARE\\Wide", "", 0, reg::KeyAllAccess, &wide, nullptr) != 0) {
        std::fprintf(stderr, "cannot open the key\n");
        return 1;
    }
    auto start = Clock::now();
    for (int i = 0; i < keys; ++i) {
        HKey sub = 0;
        // Names in reverse order, so that the listing order is not the order of creation.
        const std::string name = "Key" + std::to_string(keys - i);
        // Each handle is closed right away, and failed creations are skipped, so the printed count
        // is the number asked for.
        if (registry.createKey(wide, name, "", 0, reg::KeyAllAccess, &sub, nullptr) == 0) registry.closeKey(sub);
    }
    std::printf("sub-keys created:   %d in %.2f s\n", keys, secondsSince(start));

    start = Clock::now();
    char name[256];
    std::uint32_t listed = 0;
    for (;; ++listed) {
        // The size is reset to the whole buffer before each call, since it is passed by address.
        std::uint32_t size = sizeof name;
        if (registry.enumKey(wide, listed, name, &size, nullptr) != 0) break;
    }
    const double listing = secondsSince(start);
    std::printf("listed by index:    %u in %.3f s (%.1f us each)\n", listed, listing,
                listed ? listing * 1e6 / listed : 0.0);

    const std::string hive = std::string(folder) + "/wide.hiv";
    start = Clock::now();
    const int rc = registry.saveKey(wide, hive);
    const double saving = secondsSince(start);
    // `st` starts zeroed, so if `stat` fails the size shows as 0 MB.
    struct stat st {};
    ::stat(hive.c_str(), &st);
    std::printf("saved to a hive:    rc %d in %.3f s, %.2f MB\n", rc, saving, double(st.st_size) / 1e6);

    HKey copy = 0;
    registry.createKey(root, "SOFTWARE\\Copy", "", 0, reg::KeyAllAccess, &copy, nullptr);
    start = Clock::now();
    // Restoring into a separate key times reading the saved hive back.
    const int restored = registry.restoreKey(copy, hive, reg::ForceRestore);
    std::printf("restored elsewhere: rc %d in %.3f s\n", restored, secondsSince(start));

    registry.closeKey(copy);
    registry.closeKey(wide);
    registry.closeKey(root);
    // The store is released before its folder, and the lab database inside it, is removed.
    store.reset();
    std::filesystem::remove_all(folder);
    return 0;
}
