// calimor-smbworker: one SMB session of the program in a process of its own (libsmbclient is
// not safe with two threads in one process). Started by the program with its end of a socket
// pair as descriptor 3; answers one request at a time (worker_protocol.h) until the program
// closes the socket or goes away. Takes no arguments and reads no secret from its command line
// or environment: the account comes over the socket and is wiped when the session ends.

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "platform/smb/worker/worker_session.h"
#include "platform/smb/worker_protocol.h"

using namespace calimor::platform::smb::worker;

namespace {

// Ends the process when the program closes its end of the socket or goes away, even while a call
// of the library waits on a silent server. (A parent-death signal would follow the thread that
// started the worker, not the program.) Touches nothing of the library.
void watchProgram() {
    for (;;) {
        pollfd p{kSocketFd, POLLRDHUP, 0};
        if (::poll(&p, 1, -1) < 0 && errno == EINTR) continue;
        if (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) ::_exit(0);
    }
}

}  // namespace

int main() {
    ::signal(SIGPIPE, SIG_IGN);
    std::thread(watchProgram).detach();
    int status = 0;
    {
        WorkerSession session;
        std::vector<std::uint8_t> request;
        for (;;) {
            const int rc = receiveFrame(kSocketFd, &request, -1);
            if (rc == ECONNRESET) break;  // the program closed its end
            if (rc != 0) {
                status = 2;
                break;
            }
            FrameReader in(request.data(), request.size());
            const auto op = Op(in.u16());
            const bool understood = in.ok();
            FrameWriter answer;
            if (understood) session.handle(op, in, answer);
            // The logon's request held the password.
            if (op == Op::Logon) wipeBytes(request);
            if (!understood || sendFrame(kSocketFd, answer.data()) != 0) {
                status = 2;
                break;
            }
        }
    }
    ::close(kSocketFd);
    return status;
}
