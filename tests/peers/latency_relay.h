#pragma once

// Wide-area round trips for servers on loopback, and servers that go quiet.
//
// A LatencyRelay listens on an address and port and passes every connection it accepts on to
// a target server, holding each chunk of bytes for a fixed one-way delay in each direction
// (so the round trip grows by twice the delay, and chunks in flight overlap as on a real
// line: the delay does not throttle the flow). freeze() stops passing bytes on every
// connection, open and new, while keeping them open: a server that hangs in mid-session.
// A relay without a target is a silent server: it accepts connections, reads what it is sent
// and never answers.
//
// This stands in for a network namespace with a `tc netem` delay where the kernel offers no
// netem (no sch_netem module): the delay is the same on every byte, added in user space by one
// thread, which costs a few microseconds per chunk.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace calimor::peers {

class LatencyRelay {
public:
    // Listens on `address`:`port` and relays to `targetAddress`:`targetPort` with `oneWayDelayMs`
    // each way. Null with a reason in `*error` when the port cannot be taken.
    static std::unique_ptr<LatencyRelay> start(const std::string& address, std::uint16_t port,
                                               const std::string& targetAddress, std::uint16_t targetPort,
                                               int oneWayDelayMs, std::string* error);
    // Listens on `address`:`port` and never answers.
    static std::unique_ptr<LatencyRelay> silent(const std::string& address, std::uint16_t port, std::string* error);

    // Closes the listener and every connection.
    ~LatencyRelay();
    LatencyRelay(const LatencyRelay&) = delete;
    LatencyRelay& operator=(const LatencyRelay&) = delete;

    void freeze() { frozen_ = true; }
    void thaw();

    // Connections accepted so far.
    std::uint64_t connections() const { return connections_.load(); }
    // Round trips seen so far: chunks from a client that follow an answer of its server (the
    // client spoke, the server answered, the client speaks again).
    std::uint64_t roundTrips() const { return roundTrips_.load(); }

private:
    LatencyRelay(int listener, std::string targetAddress, std::uint16_t targetPort, int delayMs, bool silent);
    void run();
    void wake();

    const int listener_;
    const std::string targetAddress_;
    const std::uint16_t targetPort_;
    const int delayMs_;
    const bool silent_;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> frozen_{false};
    std::atomic<std::uint64_t> connections_{0};
    std::atomic<std::uint64_t> roundTrips_{0};
    std::thread thread_;
};

// A port free for listening on every one of `addresses` at the moment, from `first` up; 0 when
// none of the next hundred is.
std::uint16_t portFreeOnAll(const std::vector<std::string>& addresses, std::uint16_t first);

}  // namespace calimor::peers
