#pragma once

// One SMB session per computer, run by a worker process of its own (worker_process.h):
// libsmbclient is not safe with two threads in one process (it keeps process-wide state that
// two threads corrupt), so it lives only in the workers and sessions of different computers
// run side by side. Calls on one computer run one after another (the session's lock).
//
// A worker that lets a request run past the call time-out is ended and its computer answers
// 1460 at once for SmbSettings::silentMemoryMs; one that dies (a hostile answer may crash the
// library) ends that computer's calls with 1726 for as long. Neither touches other computers.
// A computer may have several sessions (SessionPool); what they learn of it (silent, hung,
// stalled) they share in one ComputerHealth.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/smb/credentials.h"
#include "platform/smb/pipe.h"
#include "platform/smb/smb_settings.h"
#include "platform/smb/smb_url.h"
#include "platform/smb/worker_process.h"

namespace calimor::platform::smb {

class WorkerPipe;

// Tries a TCP connection to the SMB port(s) of `host` within `timeoutMs`: 0 when one is
// accepted, 53 when none is (refused, unreachable, silent), -1 when the name does not resolve
// here (the worker may still find it by NetBIOS).
int probeSmbPort(const std::string& host, std::uint16_t port, int timeoutMs);

// Starts a worker and logs it on as `logon` for `host` (empty for the browse list). The
// logon's request is wiped once sent. Null with the Win32 code in `*error` on failure.
std::unique_ptr<WorkerProcess> startLoggedOnWorker(const SmbSettings& settings, const std::string& host,
                                                   const Logon& logon, int* error);

// Requests sent to workers by every session of this process so far, and workers started and
// logged on (figures of benchmarks).
std::uint64_t workerRequestsSent();
std::uint64_t workersStarted();

// Whether a computer answers, as the requests of all its sessions see it. Thread-safe.
class ComputerHealth {
public:
    explicit ComputerHealth(const SmbSettings& settings);

    // A request goes to the computer's worker `worker` / came back (`answered`: with the
    // server's answer or error, not cut by a hung or dead worker).
    void requestStarted(WorkerProcess* worker);
    void requestEnded(WorkerProcess* worker, bool answered);
    // The last worker hung (1460) or died (1726): the computer answers `code` at once for
    // SmbSettings::silentMemoryMs.
    void rememberSilent(int code);
    // What a new request of the computer answers at once: the remembered code, 1460 while the
    // computer is stalled (SmbSettings::stallMs), else 0 (the request may go). A stalled
    // computer's waiting requests are ended then (their workers too: they answer 1460) and the
    // computer answers 1460 at once for SmbSettings::silentMemoryMs, as after a hung worker,
    // so that they hold none of the program's threads until their time-outs.
    int refusal();
    // What a call that waits for one of the computer's sessions answers at once: refusal(), or
    // 1460 when the computer, which has answered before, has been quiet with requests waiting
    // for ten times its slowest answer of late (two seconds at least, the stall time at most):
    // the waiting call gives up, the requests already sent run on. So a computer that hangs
    // in mid-session does not gather the program's workers for the whole stall time.
    int waitRefusal();
    // Whether the computer is worth a further session: it has answered before, is not
    // remembered as silent, and no request of it has waited unanswered for long (a second, or
    // the stall time when shorter). A computer that never answered or went quiet keeps the
    // sessions it has, so that it holds no more workers than those while it is found out.
    bool answering() const;

private:
    using Clock = std::chrono::steady_clock;
    const int silentMemoryMs_;
    const int stallMs_;
    mutable std::mutex mutex_;
    struct Waiting {
        WorkerProcess* worker;
        Clock::time_point since;
    };
    int inFlight_ = 0;
    std::vector<Waiting> waiting_;  // the requests in flight
    bool answeredOnce_ = false;
    std::array<Clock::duration, 16> answerTimes_{};  // of the last answers, in a ring
    std::size_t answers_ = 0;
    Clock::time_point waitingSince_{};  // the later of: the first request in flight, the last answer
    Clock::time_point silentUntil_{};
    int silentCode_ = 0;
};

class ComputerSession {
public:
    // `host` as the computer is reached (name or address, no backslashes); `health` is shared
    // with the computer's other sessions (a new one when null).
    ComputerSession(std::string host, const SmbSettings& settings, std::shared_ptr<CredentialStore> credentials,
                    std::shared_ptr<ComputerHealth> health = nullptr);
    ~ComputerSession();
    ComputerSession(const ComputerSession&) = delete;
    ComputerSession& operator=(const ComputerSession&) = delete;

    const std::string& host() const { return host_; }

    // Runs `call` on the open pipe `pipeName` of IPC$ ("winreg"), opening it the first time.
    // The session is locked during the call. A pipe that reports broken() (or that the RPC
    // layer marked lostSync) afterwards is closed, and the next use opens (and binds) a new
    // one. Errors of the opening: 53 for an unreachable computer, 1326 for refused
    // credentials, 5 for access denied, 1223 when the user declined to give credentials, 1722
    // when the pipe cannot be opened, 1460 and 1726 for a worker that hung or died.
    int withPipe(std::string_view pipeName, const std::function<int(Pipe&)>& call);

    // Runs `call` with the session locked and its worker started and logged on. While another
    // call holds the session, or the computer is stalled or silent (ComputerHealth), the
    // computer's refusal is answered at once instead of waiting. After a
    // failure to reach the computer (53, 64, 1460), or an idle time, the computer's SMB port
    // is tried first (see SmbSettings::reprobeAfterIdleSeconds): 53 without a call. 1223 when
    // credentials were declined. `call` asks the worker with ask() and returns a Win32 code.
    int withWorker(const std::function<int()>& call);

    // Inside withWorker: one request to the worker. The request's Win32 code (its answer in
    // `*answer`, with the errno the worker saw), or 1460 / 1726 when the worker hung or died
    // (it is then ended). A refused logon (1326) makes the credentials be asked again.
    int ask(const worker::FrameWriter& request, WorkerAnswer* answer);

    // Inside withWorker: changes each time the worker is started or logged on anew; files
    // and pipes opened under an older one are gone.
    std::uint64_t generation() const { return generation_; }

    // "smb://HOST/" + `encodedPath`.
    std::string url(std::string_view encodedPath) const;

    std::chrono::steady_clock::time_point lastUse() const;

    // Requests sent to workers by this session (the pipe calls and file operations).
    std::uint64_t requests() const { return requests_.load(); }

    const std::shared_ptr<ComputerHealth>& health() const { return health_; }

private:
    int prepareWorker();
    int attempt(const std::function<int()>& call);
    int checkReachable();
    void dropWorker();

    const std::string host_;
    const SmbSettings settings_;
    const std::shared_ptr<CredentialStore> credentials_;
    const std::shared_ptr<ComputerHealth> health_;
    std::timed_mutex mutex_;
    std::unique_ptr<WorkerProcess> worker_;
    Logon logon_;  // the answer the worker logged on with (its password wiped once sent)
    bool rebuild_ = false;
    bool probeFirst_ = false;  // the last call could not reach the computer
    std::chrono::steady_clock::time_point unreachableUntil_{};
    std::uint64_t generation_ = 0;
    std::map<std::string, std::unique_ptr<WorkerPipe>, std::less<>> pipes_;
    std::atomic<std::int64_t> lastUse_;
    std::atomic<std::uint64_t> requests_{0};
};

}  // namespace calimor::platform::smb
