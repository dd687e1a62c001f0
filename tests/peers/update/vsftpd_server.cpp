/*
 * Runs a private vsftpd as a child process for the update tests and tears it down. start() checks
 * for root and the binary, builds a per-run folder whose anonymous root holds the update folder
 * that put() and clear() fill and empty, writes a configuration bound to a free loopback port,
 * then forks and execs the server. It returns only once the server sends its 220 greeting. The
 * destructor kills every descendant of the listener, then its process group, reaps it and deletes
 * the run folder.
 */
#include "vsftpd_server.h"

#include "loopback_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace calimor::test {

namespace fs = std::filesystem;

namespace {

// A port that accepts a connection is not enough: readiness means the first three bytes read are
// "220".
bool answers(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (ok) {
        // The greeting ("220 ...") says the server is ready for a session.
        char greeting[4] = {};
        ok = ::recv(fd, greeting, 3, MSG_WAITALL) == 3 && std::string(greeting) == "220";
    }
    ::close(fd);
    return ok;
}

// Every process below `root`: vsftpd's sessions make sessions of their own (setsid), so the
// listener's process group does not hold them.
std::vector<pid_t> descendants(pid_t root) {
    std::vector<std::pair<pid_t, pid_t>> links;  // (pid, parent)
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        // Only all-digit entries of /proc are processes.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (comm) state ppid ...": the name may hold spaces and parentheses.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2) continue;
        links.emplace_back(pid_t(std::stol(name)), pid_t(parent));
    }
    // Breadth-first: each pid appended is later scanned for its own children, so grandchildren are
    // found too; the root is then dropped, leaving only descendants.
    std::vector<pid_t> found{root};
    for (std::size_t i = 0; i < found.size(); ++i)
        for (const auto& [pid, parent] : links)
            if (parent == found[i]) found.push_back(pid);
    found.erase(found.begin());
    return found;
}

}  // namespace

std::unique_ptr<VsftpdServer> VsftpdServer::start(const Options& options, std::string* error) {
    if (::geteuid() != 0) {
        *error = "vsftpd needs root for its anonymous sessions";
        return nullptr;
    }
    const char* program = "/usr/sbin/vsftpd";
    if (::access(program, X_OK) != 0) {
        *error = "vsftpd is not installed (scripts/packages.txt)";
        return nullptr;
    }
    std::unique_ptr<VsftpdServer> server(new VsftpdServer);
    const fs::path parent = VSFTPD_TEST_WORK_DIR;
    std::error_code ec;
    fs::create_directories(parent, ec);
    removeStaleRuns(parent);
    // Process id plus serial keeps run folders apart, e.g. run-4242-1 and run-4242-2 for the plain
    // and slow servers of one process.
    static int serial = 0;
    const fs::path dir = parent / ("run-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    fs::remove_all(dir, ec);
    server->dir_ = dir.string();
    server->updateFolder_ = (dir / "root/pub/Zip/Upgrade/CQ").string();
    // From here on dir_ is set, so every failure return destroys the server and its destructor
    // removes the run folder.
    if (!fs::create_directories(server->updateFolder_, ec) || !fs::create_directories(dir / "empty", ec)) {
        *error = "cannot make " + dir.string();
        return nullptr;
    }
    // The server reads as its own unprivileged user: every folder on the way is open to all.
    for (fs::path p = server->updateFolder_; p != dir.parent_path(); p = p.parent_path())
        ::chmod(p.c_str(), 0755);
    ::chmod((dir / "empty").c_str(), 0755);

    // The port is chosen before the configuration, which names it.
    server->port_ = freeLoopbackPort();
    std::string config;
    config += "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\n";
    config += "listen_port=" + std::to_string(server->port_) + "\n";
    config += "background=NO\nanonymous_enable=YES\nlocal_enable=NO\nwrite_enable=NO\n";
    config += "no_anon_password=YES\nftp_username=ftp\nanon_root=" + (dir / "root").string() + "\n";
    config += "seccomp_sandbox=NO\nallow_writeable_chroot=YES\n";
    config += "secure_chroot_dir=" + (dir / "empty").string() + "\n";
    config += "pasv_enable=YES\npasv_address=127.0.0.1\nconnect_from_port_20=NO\n";
    config += "xferlog_enable=NO\ndual_log_enable=NO\nvsftpd_log_file=" + (dir / "vsftpd.log").string() + "\n";
    config += "idle_session_timeout=60\ndata_connection_timeout=60\n";
    // Written only for a positive rate; the default leaves transfers uncapped.
    if (options.maxRate > 0) config += "anon_max_rate=" + std::to_string(options.maxRate) + "\n";
    const std::string configPath = (dir / "vsftpd.conf").string();
    // vsftpd refuses a configuration file that others may write.
    if (!writeTextFile(configPath, config) || ::chmod(configPath.c_str(), 0600) != 0) {
        *error = "cannot write " + configPath;
        return nullptr;
    }

    const std::string log = (dir / "stderr.log").string();
    const pid_t parentPid = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        *error = "fork failed";
        return nullptr;
    }
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before prctl took effect; in that case the child leaves at once
        // rather than running unwatched.
        if (::getppid() != parentPid) ::_exit(1);
        // Output goes to stderr.log, which the error messages point to.
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        ::execl(program, program, configPath.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    server->pid_ = pid;
    // 200 tries 50 ms apart give the 10 s the error message names.
    for (int i = 0; i < 200; ++i) {
        if (answers(server->port_)) return server;
        int status = 0;
        // An exit seen here means the server failed at start; pid_ is cleared so the destructor
        // does not kill a reaped pid.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            server->pid_ = -1;
            *error = "vsftpd ended at once, see " + log;
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    *error = "vsftpd did not answer within 10 s, see " + log;
    return nullptr;
}

VsftpdServer::~VsftpdServer() {
    if (pid_ > 0) {
        // Every session it forked, then the listener.
        for (pid_t session : descendants(pid_)) ::kill(session, SIGKILL);
        ::kill(-pid_, SIGKILL);
        int status = 0;
        // Retries only when a signal interrupts the wait.
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    std::error_code ec;
    // dir_ is empty only when start() failed before naming the run folder.
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

void VsftpdServer::clear() const {
    std::error_code ec;
    // Only the contents of the update folder are removed; the folder itself stays for the next
    // put().
    for (const auto& entry : fs::directory_iterator(updateFolder_, ec)) fs::remove_all(entry.path(), ec);
}

void VsftpdServer::put(const std::string& name, const std::string& content) const {
    const std::string path = updateFolder_ + "/" + name;
    // Readable by all, so the server's unprivileged user can send the file.
    writeTextFile(path, content);
    ::chmod(path.c_str(), 0644);
}

}  // namespace calimor::test
