/*
 * Starts an SMB worker program and exchanges framed requests with it over a Unix socket pair.
 * start() spawns the child in a process group of its own, with its end of the socket at kSocketFd.
 * call() sends one request and waits for one answer. Any send, receive or decoding failure, and
 * any abandon(), leads to end(), which closes the socket and kills the group. The destructor ends
 * the worker and then waits for it, so the pid is reaped only when the object goes.
 */
#include "platform/smb/worker_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/win32_types.h"

extern char** environ;

namespace calimor::platform::smb {

namespace {

constexpr const char* kWorkerName = "calimor-smbworker";

bool isExecutable(const std::string& path) { return !path.empty() && ::access(path.c_str(), X_OK) == 0; }

// Takes /proc/self/exe and replaces its last path component with the worker's name; returns empty
// when the link cannot be read.
std::string besideThisProgram() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    std::string path(buffer, std::size_t(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1) + kWorkerName;
}

}  // namespace

// Order of choice: the configured path, then a worker beside this executable if it is executable,
// then the build path or the bare name.
std::string workerProgramPath(const std::string& configured) {
    if (!configured.empty()) return configured;
    if (std::string beside = besideThisProgram(); isExecutable(beside)) return beside;
#ifdef CALIMOR_SMB_WORKER_BUILD_PATH
    return CALIMOR_SMB_WORKER_BUILD_PATH;
#else
    return kWorkerName;
#endif
}

std::unique_ptr<WorkerProcess> WorkerProcess::start(const std::string& program, int* error) {
    int fds[2];
    // Both ends are close-on-exec, so neither leaks into other children; the worker gets its end
    // only through the dup2 below.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        *error = err::NotEnoughMemory;
        return nullptr;
    }
    int child = fds[1];
    // dup2 onto the same number would keep close-on-exec.
    if (child == worker::kSocketFd) {
        // Moved above kSocketFd so that the dup2 makes a real copy, which does not carry
        // close-on-exec.
        child = ::fcntl(fds[1], F_DUPFD_CLOEXEC, worker::kSocketFd + 1);
        ::close(fds[1]);
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, child, worker::kSocketFd);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, worker::kSocketFd + 1);
    ::posix_spawnattr_init(&attributes);
    // The worker starts with an empty signal mask and every signal set back to its default action.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    // A group of its own, so that ending it ends anything it started.
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    ::close(child);
    // ENOENT and EACCES mean the program cannot be run and map to FileNotFound; any other failure
    // maps to NotEnoughMemory.
    if (rc != 0) {
        ::close(fds[0]);
        *error = rc == ENOENT || rc == EACCES ? err::FileNotFound : err::NotEnoughMemory;
        return nullptr;
    }
    *error = 0;
    return std::unique_ptr<WorkerProcess>(new WorkerProcess(pid, fds[0]));
}

WorkerProcess::~WorkerProcess() {
    end();
    if (pid_ > 0) {
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

// Kills the group first, then the pid itself.
void WorkerProcess::kill() {
    if (pid_ > 0) {
        ::kill(-pid_, SIGKILL);
        ::kill(pid_, SIGKILL);
    }
}

// fd_ == -1 marks the worker as ended, so a second call does nothing.
void WorkerProcess::end() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    kill();
}

void WorkerProcess::abandon() {
    abandoned_ = true;
    kill();
}

int WorkerProcess::call(const std::vector<std::uint8_t>& request, int deadlineMs, WorkerAnswer* answer) {
    if (fd_ < 0) return err::RpcCallFailed;
    // abandoned_ is checked both before sending and after waiting, so an abandon() racing with the
    // call still yields Timeout.
    if (abandoned_) {
        end();
        return err::Timeout;
    }
    if (worker::sendFrame(fd_, request) != 0) {
        end();
        return err::RpcCallFailed;
    }
    std::vector<std::uint8_t> body;
    const int rc = worker::receiveFrame(fd_, &body, deadlineMs);
    if (abandoned_) {
        end();
        return err::Timeout;
    }
    if (rc != 0) {
        end();
        return rc == ETIMEDOUT ? err::Timeout : err::RpcCallFailed;
    }
    worker::FrameReader in(body.data(), body.size());
    answer->win32 = in.i32();
    answer->error = in.i32();
    if (!in.ok()) {
        end();
        return err::RpcCallFailed;
    }
    // Skips the 8 bytes of the two i32 values already read.
    answer->fields.assign(body.begin() + 8, body.end());
    return 0;
}

}  // namespace calimor::platform::smb
