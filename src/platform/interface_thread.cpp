#include "platform/interface_thread.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace calimor::platform {

namespace {

std::atomic<bool> marked{false};
std::thread::id interfaceThread;
std::atomic<std::uint64_t> noted{0};

}  // namespace

void markInterfaceThread() {
    interfaceThread = std::this_thread::get_id();
    marked = true;
}

bool onInterfaceThread() { return marked.load() && std::this_thread::get_id() == interfaceThread; }

void noteNetworkCall(const char* where) {
    if (!onInterfaceThread()) return;
    ++noted;
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    if (reported.insert(where).second)
        std::fprintf(stderr, "calimor: network call on the user-interface thread: %s\n", where);
}

std::uint64_t interfaceThreadNetworkCalls() { return noted.load(); }

}  // namespace calimor::platform
