/*
 * Keeps one SMB session per computer, keyed by the upper-case name, plus further sessions per key
 * that lease() adds to spread a busy computer's calls. Before a new computer gets a session,
 * session() probes its SMB port once, with concurrent callers for the same key waiting on a shared
 * Pending record, and failures are remembered in unreachable_ for a while. All four maps are
 * guarded by mutex_. A reaper thread calls closeIdle() periodically, and sessions are always
 * released after the lock is let go. SessionPipeProvider routes pipe calls through these sessions.
 */
#include "platform/smb/session_pool.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <vector>

#include "platform/interface_thread.h"
#include "platform/names.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {

namespace {

using Clock = std::chrono::steady_clock;

// One non-blocking connection attempt until `deadline`: 0 accepted, else an errno value.
int tryConnect(const addrinfo& address, Clock::time_point deadline) {
    // The socket is non-blocking so that poll() can bound the connect by the deadline; it is
    // always closed, since only reachability is wanted.
    int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0) return errno;
    int result = 0;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        result = errno;
        while (result == EINPROGRESS || result == EINTR) {
            // The remaining time is recomputed on each pass, so EINTR retries never run past the
            // deadline.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                result = ETIMEDOUT;
                break;
            }
            pollfd p{fd, POLLOUT, 0};
            int n = ::poll(&p, 1, int(left));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                result = n == 0 ? ETIMEDOUT : errno;
                break;
            }
            socklen_t len = sizeof result;
            // A writable socket means the connect finished: SO_ERROR gives 0 or the failure errno,
            // and either ends the loop unless it is EINPROGRESS or EINTR again.
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &len) != 0) result = errno;
        }
    }
    ::close(fd);
    return result;
}

}  // namespace

// Returns -1 when the name does not resolve, 0 as soon as any address accepts, and otherwise
// BadNetPath rather than the connect errno. One deadline covers every attempt.
int probeSmbPort(const std::string& host, std::uint16_t port, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return -1;
    // Port 0 tries 445 and then 139 (two ports); any other port is tried alone, e.g. 8445 gives
    // one pass on 8445.
    const std::uint16_t ports[2] = {port ? port : std::uint16_t(445), std::uint16_t(139)};
    const int portCount = port ? 1 : 2;
    int result = err::BadNetPath;
    for (int i = 0; i < portCount && result != 0; ++i) {
        for (addrinfo* a = found; a && result != 0; a = a->ai_next) {
            if (Clock::now() >= deadline) break;
            // getaddrinfo was called without a service, so the port is written into each returned
            // address here.
            if (a->ai_family == AF_INET)
                reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_port = htons(ports[i]);
            else if (a->ai_family == AF_INET6)
                reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_port = htons(ports[i]);
            else
                continue;
            if (tryConnect(*a, deadline) == 0) result = 0;
        }
    }
    ::freeaddrinfo(found);
    return result;
}

// "\\\\pc1" gives host "pc1" and key "PC1". Only ASCII letters are upper-cased, and names longer
// than 255 are rejected.
int computerHost(std::string_view computer, std::string* host, std::string* key) {
    while (!computer.empty() && computer.front() == '\\') computer.remove_prefix(1);
    if (computer.size() > 255 || !isComputerName(computer)) return err::InvalidName;
    host->assign(computer);
    key->assign(computer);
    for (char& c : *key)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return 0;
}

SessionPool::SessionPool(const SmbSettings& settings, std::shared_ptr<CredentialStore> credentials)
    : settings_(settings), credentials_(std::move(credentials)) {
    reaper_ = std::thread([this] { reap(); });
}

// The reaper is joined first so closeIdle() cannot run alongside teardown. The maps are then
// swapped out under the lock, and the sessions are destroyed at scope end after it is released.
SessionPool::~SessionPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    reaperWake_.notify_all();
    reaper_.join();
    std::map<std::string, std::shared_ptr<ComputerSession>> sessions;
    std::map<std::string, std::vector<std::shared_ptr<ComputerSession>>> further;
    {
        std::lock_guard lock(mutex_);
        sessions.swap(sessions_);
        further.swap(further_);
    }
}

void SessionPool::reap() {
    // For example, idleSeconds 2 gives 500 ms, 60 gives 1000 ms, and 0 gives 100 ms.
    const auto period = std::chrono::milliseconds(std::clamp(settings_.idleSeconds * 250, 100, 1000));
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        reaperWake_.wait_for(lock, period, [this] { return stopping_; });
        if (stopping_) break;
        // closeIdle() takes mutex_ itself.
        lock.unlock();
        closeIdle();
        lock.lock();
    }
}

void SessionPool::closeIdle() {
    std::vector<std::shared_ptr<ComputerSession>> closing;  // freed after the lock is let go
    const auto limit = Clock::now() - std::chrono::seconds(settings_.idleSeconds);
    std::lock_guard lock(mutex_);
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        // A use count of 1 means only the pool holds the session, so held sessions are never
        // closed, however old.
        if (it->second.use_count() == 1 && it->second->lastUse() < limit) {
            closing.push_back(std::move(it->second));
            it = sessions_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = further_.begin(); it != further_.end();) {
        auto& list = it->second;
        for (auto s = list.begin(); s != list.end();) {
            // A further session also goes once its computer's main session is gone, even if it was
            // used recently.
            if (s->use_count() == 1 && ((*s)->lastUse() < limit || !sessions_.count(it->first))) {
                closing.push_back(std::move(*s));
                s = list.erase(s);
            } else {
                ++s;
            }
        }
        it = list.empty() ? further_.erase(it) : std::next(it);
    }
    // Expired unreachable marks are dropped so the map does not grow.
    for (auto it = unreachable_.begin(); it != unreachable_.end();)
        it = it->second <= Clock::now() ? unreachable_.erase(it) : std::next(it);
}

// Main and further sessions are counted; pending probes and unreachable marks are not.
std::size_t SessionPool::size() const {
    std::lock_guard lock(mutex_);
    std::size_t n = sessions_.size();
    for (const auto& [key, list] : further_) n += list.size();
    return n;
}

std::shared_ptr<ComputerSession> SessionPool::lease(std::string_view computer, int* error) {
    auto first = session(computer, error);
    if (!first) return nullptr;
    std::string host, key;
    // session() has already accepted the name, so the result is not checked.
    computerHost(computer, &host, &key);
    std::lock_guard lock(mutex_);
    // Held by the caller and the pool only: nobody else works on it.
    if (first.use_count() <= 2) return first;
    auto& list = further_[key];
    std::shared_ptr<ComputerSession>* least = nullptr;
    for (auto& s : list) {
        if (s.use_count() == 1) return s;
        if (!least || s.use_count() < least->use_count()) least = &s;
    }
    // total counts every session of every computer, checked against maxSessions.
    std::size_t total = sessions_.size();
    for (const auto& [k, l] : further_) total += l.size();
    // A computer that never answered or went quiet gets no more sessions (nor workers) while
    // its calls wait to find out.
    if (list.size() + 1 < settings_.sessionsPerComputer && total < settings_.maxSessions &&
        first->health()->answering()) {
        // The new session shares the first one's health, so all of a computer's sessions see the
        // same answering state.
        list.push_back(std::make_shared<ComputerSession>(first->host(), settings_, credentials_, first->health()));
        return list.back();
    }
    // operator[] above may have created an empty list.
    if (list.empty()) further_.erase(key);
    // first.use_count() - 1 leaves out this function's own copy. Example: first held by the pool,
    // `first` and two callers (4) is compared with 3, so a further session held by the pool and
    // one caller (2) is returned.
    if (least && least->use_count() < first.use_count() - 1) return *least;
    return first;
}

std::shared_ptr<ComputerSession> SessionPool::session(std::string_view computer, int* error) {
    int ignored = 0;
    if (!error) error = &ignored;
    std::string host, key;
    if ((*error = computerHost(computer, &host, &key)) != 0) return nullptr;
    std::vector<std::shared_ptr<ComputerSession>> closing;  // declared first: freed unlocked
    std::unique_lock lock(mutex_);
    // If another thread is probing this key, this one waits, then re-checks the maps. On success
    // the winner has inserted the session, because it still holds the lock when it notifies. On
    // failure the winner's error is returned without probing again.
    for (;;) {
        if (auto it = sessions_.find(key); it != sessions_.end()) return it->second;
        if (auto it = unreachable_.find(key); it != unreachable_.end()) {
            if (Clock::now() < it->second) {
                *error = err::BadNetPath;
                return nullptr;
            }
            unreachable_.erase(it);
        }
        auto it = pending_.find(key);
        if (it == pending_.end()) break;
        auto pending = it->second;
        // Pending is held by shared_ptr, so it outlives its erasure from pending_.
        changed_.wait(lock, [&] { return pending->done; });
        if (pending->error != 0) {
            *error = pending->error;
            return nullptr;
        }
    }
    auto pending = std::make_shared<Pending>();
    pending_.emplace(key, pending);
    // The probe runs unlocked so lookups of other computers are not blocked by it.
    lock.unlock();
    noteNetworkCall("smb: reaching a new computer");
    int rc = probeSmbPort(host, settings_.port, settings_.connectTimeoutMs);
    if (rc < 0) rc = 0;  // not resolvable here: libsmbclient's own name lookup decides
    lock.lock();
    pending_.erase(key);
    pending->done = true;
    pending->error = rc;
    changed_.notify_all();
    if (rc != 0) {
        // An unreachableMemoryMs of 0 keeps no memory of the failure.
        if (settings_.unreachableMemoryMs > 0)
            unreachable_[key] = Clock::now() + std::chrono::milliseconds(settings_.unreachableMemoryMs);
        *error = rc;
        return nullptr;
    }
    // Room for one more: the least recently used idle sessions go.
    while (sessions_.size() >= settings_.maxSessions) {
        auto oldest = sessions_.end();
        for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
            if (it->second.use_count() == 1 && (oldest == sessions_.end() || it->second->lastUse() < oldest->second->lastUse()))
                oldest = it;
        if (oldest == sessions_.end()) break;
        closing.push_back(std::move(oldest->second));
        sessions_.erase(oldest);
    }
    auto session = std::make_shared<ComputerSession>(host, settings_, credentials_);
    sessions_.emplace(key, session);
    *error = 0;
    return session;
}

SessionPipeProvider::SessionPipeProvider(std::shared_ptr<SessionPool> pool) : pool_(std::move(pool)) {}

int SessionPipeProvider::withPipe(std::string_view computer, std::string_view pipeName,
                                  const std::function<int(Pipe&)>& call) {
    int error = 0;
    auto session = pool_->session(computer, &error);
    // The session lookup's error code is passed through as the call's result.
    if (!session) return error;
    return session->withPipe(pipeName, call);
}

// Holding the token keeps the session's use count above 1, so neither closeIdle() nor eviction
// closes it.
std::shared_ptr<void> SessionPipeProvider::keepOpen(std::string_view computer, int* error) {
    int ignored = 0;
    return pool_->session(computer, error ? error : &ignored);
}

std::shared_ptr<void> SessionPipeProvider::keepOpenForCalls(std::string_view computer, int* error) {
    int ignored = 0;
    return pool_->lease(computer, error ? error : &ignored);
}

int SessionPipeProvider::withPipeOf(const std::shared_ptr<void>& kept, std::string_view computer,
                                    std::string_view pipeName, const std::function<int(Pipe&)>& call) {
    // Tokens of this provider are sessions of its pool.
    if (!kept) return withPipe(computer, pipeName, call);
    // The cast depends on the token coming from this provider's keepOpen or keepOpenForCalls.
    return std::static_pointer_cast<ComputerSession>(kept)->withPipe(pipeName, call);
}

}  // namespace calimor::platform::smb
