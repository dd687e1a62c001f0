#pragma once
// Runs Samba's client tools (net, smbclient, rpcclient) against the peers, as an independent
// check of what our own code does. Credentials go through the authentication file, never the
// command line.

#include "peers_env.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace calimor::peers {

struct ToolResult
{
    int exitCode = -1;  // exit status; 128 + signal when killed; 124 when it ran out of time
    std::string out;    // standard output
    std::string err;    // standard error
};

// Runs a program with its arguments (no shell), standard input empty, for at most `seconds`.
inline ToolResult runTool(const std::vector<std::string>& args, int seconds = 60)
{
    std::vector<std::string> full{"timeout", "-k", "5", std::to_string(seconds)};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : full)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return {};
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, 0);
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    ToolResult result;
    if (pid < 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return result;
    }
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, size_t(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0)
            ::close(f.fd);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.exitCode = 128 + WTERMSIG(status);
    return result;
}

// `net rpc ARGS -S peer` as the test user.
inline ToolResult netRpc(const PeersEnv& env, const Peer& peer, std::vector<std::string> args)
{
    std::vector<std::string> full{"net", "-s", env.clientConf, "rpc"};
    full.insert(full.end(), args.begin(), args.end());
    full.insert(full.end(), {"-S", peer.address, "-A", env.authFile});
    return runTool(full);
}

// `smbclient //peer/SHARE -c COMMANDS` as the test user.
inline ToolResult smbclient(const PeersEnv& env, const Peer& peer, const std::string& share,
                            const std::string& commands)
{
    return runTool({"smbclient", "-s", env.clientConf, "//" + peer.address + "/" + share, "-A",
                    env.authFile, "-c", commands});
}

} // namespace calimor::peers
