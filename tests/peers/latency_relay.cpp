/*
 * Passes TCP connections from a listening socket on to a target server on one background thread,
 * holding each chunk it reads for a fixed delay before writing it on. start and silent take the
 * port; the constructor makes a self-pipe and launches run(). run() loops on poll over the
 * listener, the pipe and the two Flows of each connection: readInto queues incoming bytes with a
 * due time, and writeDue sends the due ones, then half-closes the far side once an ended flow has
 * drained. freeze, thaw and the destructor reach the thread only through atomics and a byte
 * written to the pipe, which makes poll return at once.
 */
#include "latency_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <list>
#include <vector>

namespace calimor::peers {

namespace {

using Clock = std::chrono::steady_clock;

// Bytes from one read, with the time they may go out; `sent` counts the bytes already written, so
// a partial send resumes where it stopped.
struct Chunk {
    Clock::time_point due;
    std::vector<char> bytes;
    std::size_t sent = 0;
};

// One direction of a connection: what was read from `from` waits in `queue` until it is due,
// then is written to `to`.
struct Flow {
    int from = -1;
    int to = -1;
    std::deque<Chunk> queue;
    bool ended = false;    // `from` reached its end: `to` is shut for writing once the queue is out
    // Makes the half-close happen once; a connection is dropped when both of its flows have it.
    bool shutDone = false;
};

struct Connection {
    int client = -1;
    int server = -1;
    Flow up;    // client to server
    Flow down;  // server to client
    // Set when server bytes arrive, cleared when the next client chunk is counted as a round trip.
    bool answered = false;  // the server spoke since the client last did
    bool failed = false;
    // Connections live in a std::list and are built in place, so each socket is closed when its
    // node is removed.
    ~Connection() {
        if (client >= 0) ::close(client);
        if (server >= 0) ::close(server);
    }
};

// The address is zeroed first; false when the text is not a dotted IPv4 address.
bool fillAddress(const std::string& address, std::uint16_t port, sockaddr_in* out) {
    *out = {};
    out->sin_family = AF_INET;
    out->sin_port = htons(port);
    return ::inet_pton(AF_INET, address.c_str(), &out->sin_addr) == 1;
}

int listenOn(const std::string& address, std::uint16_t port, std::string* error) {
    sockaddr_in where;
    if (!fillAddress(address, port, &where)) {
        *error = "not an IPv4 address: " + address;
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = "socket: " + std::to_string(errno);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || ::listen(fd, 64) != 0) {
        *error = "cannot listen on " + address + ":" + std::to_string(port) + " (errno " + std::to_string(errno) + ")";
        ::close(fd);
        return -1;
    }
    return fd;
}

void setNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Reads what `flow.from` has into its queue; false when the connection failed.
bool readInto(Flow& flow, int delayMs, bool* gotBytes) {
    char buffer[65536];
    // The socket is non-blocking: the loop drains all available bytes in one pass and stops at
    // EAGAIN.
    for (;;) {
        const ssize_t n = ::read(flow.from, buffer, sizeof buffer);
        if (n > 0) {
            // The due time is stamped when the bytes are read, so chunks in flight overlap: with
            // 50 ms, chunks read at t=0 and t=10 leave at t=50 and t=60, not t=50 and t=100.
            flow.queue.push_back({Clock::now() + std::chrono::milliseconds(delayMs), std::vector<char>(buffer, buffer + n)});
            *gotBytes = true;
            continue;
        }
        if (n == 0) {
            // Read 0 means the peer closed its writing side; the close is passed on by writeDue
            // once the queue is out.
            flow.ended = true;
            return true;
        }
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
}

// Writes the due chunks of `flow`; false when the connection failed.
bool writeDue(Flow& flow) {
    const auto now = Clock::now();
    while (!flow.queue.empty() && flow.queue.front().due <= now) {
        Chunk& chunk = flow.queue.front();
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE
        // that would end the test process.
        const ssize_t n = ::send(flow.to, chunk.bytes.data() + chunk.sent, chunk.bytes.size() - chunk.sent, MSG_NOSIGNAL);
        // EAGAIN means the socket buffer is full: the chunk stays at the head, to be retried.
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        chunk.sent += std::size_t(n);
        // A partial write means the buffer filled; the rest waits for POLLOUT on a later pass, and
        // later chunks wait behind it.
        if (chunk.sent < chunk.bytes.size()) return true;
        flow.queue.pop_front();
    }
    if (flow.ended && flow.queue.empty() && !flow.shutDone) {
        ::shutdown(flow.to, SHUT_WR);
        flow.shutDone = true;
    }
    return true;
}

// Decides whether the writing side is watched for POLLOUT: only when there is something due to
// send.
bool headDue(const Flow& flow, Clock::time_point now) { return !flow.queue.empty() && flow.queue.front().due <= now; }

}  // namespace

std::unique_ptr<LatencyRelay> LatencyRelay::start(const std::string& address, std::uint16_t port,
                                                  const std::string& targetAddress, std::uint16_t targetPort,
                                                  int oneWayDelayMs, std::string* error) {
    const int fd = listenOn(address, port, error);
    if (fd < 0) return nullptr;
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<LatencyRelay>(new LatencyRelay(fd, targetAddress, targetPort, oneWayDelayMs, false));
}

std::unique_ptr<LatencyRelay> LatencyRelay::silent(const std::string& address, std::uint16_t port, std::string* error) {
    const int fd = listenOn(address, port, error);
    if (fd < 0) return nullptr;
    return std::unique_ptr<LatencyRelay>(new LatencyRelay(fd, {}, 0, 0, true));
}

LatencyRelay::LatencyRelay(int listener, std::string targetAddress, std::uint16_t targetPort, int delayMs, bool silent)
    : listener_(listener), targetAddress_(std::move(targetAddress)), targetPort_(targetPort), delayMs_(delayMs),
      silent_(silent) {
    int fds[2];
    // If the pipe cannot be made, the descriptors stay -1: wake() does nothing and poll ignores a
    // negative descriptor, so stop and thaw are only seen at the next time-out.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = fds[0];
        wakeWrite_ = fds[1];
    }
    // Started last, once every field it reads is set.
    thread_ = std::thread([this] { run(); });
}

LatencyRelay::~LatencyRelay() {
    // Set before the wake so the loop sees it as soon as poll returns.
    stopping_ = true;
    wake();
    // Joined before the listener and pipe are closed, since run() uses them until it returns.
    thread_.join();
    ::close(listener_);
    if (wakeRead_ >= 0) ::close(wakeRead_);
    if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

void LatencyRelay::wake() {
    if (wakeWrite_ >= 0) {
        const char c = 1;
        // The result is ignored: a full pipe already holds a pending wake.
        [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &c, 1);
    }
}

void LatencyRelay::thaw() {
    frozen_ = false;
    wake();
}

void LatencyRelay::run() {
    std::list<Connection> connections;
    std::vector<pollfd> fds;
    // A descriptor is watched only for what is awaited of it (a closed end would wake the loop
    // at once, again and again).
    const auto watch = [&fds](int fd, bool in, bool out) {
        if (fd >= 0 && (in || out)) fds.push_back({fd, short((in ? POLLIN : 0) | (out ? POLLOUT : 0)), 0});
    };
    while (!stopping_) {
        // Read once per pass, so every decision in the pass agrees; freeze() sends no wake and
        // takes effect at the next pass, at most 200 ms later.
        const bool frozen = frozen_;
        const auto now = Clock::now();
        fds.clear();
        // The listener and the pipe take indexes 0 and 1; the checks after poll rely on those
        // positions.
        fds.push_back({listener_, POLLIN, 0});
        fds.push_back({wakeRead_, POLLIN, 0});
        int timeoutMs = 200;
        for (Connection& c : connections) {
            for (Flow* flow : {&c.up, &c.down}) {
                // Flows without a source, in silent relays and after a failed connect, are
                // skipped.
                if (flow->from < 0) continue;
                // While frozen nothing is read or written: bytes wait in kernel buffers and
                // queues, and the connections stay open.
                watch(flow->from, !flow->ended && !frozen, false);
                watch(flow->to, false, !frozen && headDue(*flow, now));
                if (!frozen && !flow->queue.empty() && !headDue(*flow, now)) {
                    // One millisecond is added because the cast rounds down: a chunk due in 12.4
                    // ms gives 12 + 1 = 13, so poll does not wake just before it is due.
                    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(flow->queue.front().due - now).count() + 1;
                    timeoutMs = std::min<int>(timeoutMs, int(wait));
                }
            }
            // A silent relay watches only its clients' input, to discard it and to notice a close.
            if (silent_) watch(c.client, !frozen && !c.failed, false);
        }
        // EINTR just starts another pass; any other poll error ends the thread.
        if (::poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR) break;
        // The pipe is drained so its bytes do not keep waking poll.
        if (fds[1].revents) {
            char drain[64];
            while (::read(wakeRead_, drain, sizeof drain) > 0) {
            }
        }
        if (fds[0].revents & POLLIN) {
            for (;;) {
                // The listener is non-blocking, so the loop ends at EAGAIN once every pending
                // connection is taken.
                const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (client < 0) break;
                // Counts every accepted connection, including those whose target cannot be
                // reached.
                ++connections_;
                Connection& c = connections.emplace_back();
                c.client = client;
                if (silent_) continue;
                sockaddr_in target;
                fillAddress(targetAddress_, targetPort_, &target);
                // The connect is blocking, on the relay thread; the socket is made non-blocking
                // only after it succeeds.
                c.server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (c.server < 0 || ::connect(c.server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
                    c.failed = true;
                    continue;
                }
                setNonBlocking(c.server);
                setNonBlocking(c.client);
                c.up.from = c.client;
                c.up.to = c.server;
                c.down.from = c.server;
                c.down.to = c.client;
            }
        }
        // Connections are still accepted while frozen, but none of them is read or written.
        if (!frozen) {
            for (Connection& c : connections) {
                if (silent_) {
                    char sink[4096];
                    ssize_t n;
                    while ((n = ::read(c.client, sink, sizeof sink)) > 0) {
                    }
                    // A read of 0 means the client closed: the connection is removed at the end of
                    // the pass.
                    if (n == 0) c.failed = true;
                    continue;
                }
                if (c.failed) continue;
                bool up = false, down = false;
                // If the client side fails, the server side is not read in this pass.
                if (!readInto(c.up, delayMs_, &up) || !readInto(c.down, delayMs_, &down)) c.failed = true;
                if (down) c.answered = true;
                // Client speaks, server answers (answered set), client speaks again: one round
                // trip, and answered is cleared for the next.
                if (up && c.answered) {
                    ++roundTrips_;
                    c.answered = false;
                }
                // Writes follow the reads, so chunks that are already due leave in the same pass.
                if (!writeDue(c.up) || !writeDue(c.down)) c.failed = true;
            }
        }
        // Failed connections and connections closed both ways are dropped; the Connection
        // destructor closes their sockets.
        connections.remove_if([](const Connection& c) {
            return c.failed || (c.up.shutDone && c.down.shutDone);
        });
    }
}

// A port counts only when a listener can be bound on every address; each test listener is closed
// again, so the port can still be taken before the caller uses it.
std::uint16_t portFreeOnAll(const std::vector<std::string>& addresses, std::uint16_t first) {
    for (std::uint16_t port = first; port < first + 100; ++port) {
        bool free = true;
        for (const std::string& address : addresses) {
            std::string ignored;
            const int fd = listenOn(address, port, &ignored);
            if (fd < 0) {
                free = false;
                break;
            }
            ::close(fd);
        }
        if (free) return port;
    }
    return 0;
}

}  // namespace calimor::peers
