#pragma once

// One SMB worker process (calimor-smbworker) seen from the program: started with a socket
// pair, asked one request at a time, ended when it is dropped, when it lets a request run past
// its deadline, or when it dies or answers out of turn (a crash caused by a hostile server
// touches only this worker).

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/smb/worker_protocol.h"

namespace calimor::platform::smb {

// What a worker answered: the request's Win32 code, the errno it saw, and the fields.
struct WorkerAnswer {
    int win32 = 0;
    int error = 0;
    std::vector<std::uint8_t> fields;
    worker::FrameReader reader() const { return worker::FrameReader(fields.data(), fields.size()); }
};

// The worker program: `configured` when given, else calimor-smbworker beside this program's
// executable, else where the build put it.
std::string workerProgramPath(const std::string& configured);

class WorkerProcess {
public:
    // Starts `program` with the worker's end of a socket pair as descriptor 3, the program's
    // environment (a Kerberos ticket cache is named there), no arguments. Null when it cannot
    // be started; `*error` is then a Win32 code.
    static std::unique_ptr<WorkerProcess> start(const std::string& program, int* error);

    // Ends the process (and anything it started) and reaps it.
    ~WorkerProcess();
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;

    // Sends `request` (an operation and its fields) and waits at most `deadlineMs` for the
    // answer. 0 when the worker answered (in `*answer`); otherwise the worker is ended and
    // the answer is 1460 when it ran past the deadline, 1726 when it died, closed its socket
    // or answered something that is no answer.
    int call(const std::vector<std::uint8_t>& request, int deadlineMs, WorkerAnswer* answer);

    bool alive() const { return fd_ >= 0; }
    pid_t pid() const { return pid_; }

    // From another thread, while call() waits: ends the process (and anything it started) so
    // that the call returns 1460 at once, as if its deadline had passed. The process is reaped
    // only when this object goes, so its number stays its own until then.
    void abandon();

private:
    WorkerProcess(pid_t pid, int fd) : pid_(pid), fd_(fd) {}
    void end();
    void kill();

    const pid_t pid_;
    int fd_;
    std::atomic<bool> abandoned_{false};
};

}  // namespace calimor::platform::smb
