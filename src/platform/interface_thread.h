#pragma once

// The user-interface thread must never wait on a computer. The program names that thread at
// start; the backends note each call that reaches a computer over the network (or, in the lab,
// a computer other than this one). A call noted on the named thread is counted and reported
// once per place on standard error, so that a window that reads the network on its own thread
// shows up in a run and in the tests that count such calls.

#include <cstdint>

namespace calimor::platform {

// The calling thread is the user-interface thread.
void markInterfaceThread();

// True on the thread named by markInterfaceThread().
bool onInterfaceThread();

// Notes that the calling thread is about to reach a computer; `where` names the call (a
// literal).
void noteNetworkCall(const char* where);

// Calls noted on the user-interface thread so far.
std::uint64_t interfaceThreadNetworkCalls();

}  // namespace calimor::platform
