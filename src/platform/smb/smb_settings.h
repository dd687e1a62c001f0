#pragma once

// What the SMB backend waits for and keeps: time-outs, the session bound, idle time.

#include <cstddef>
#include <cstdint>
#include <string>

namespace calimor::platform::smb {

struct SmbSettings {
    // Reaching a computer (name lookup aside): a TCP connection to its SMB port must be made
    // within this time, or the computer counts as unreachable (53).
    int connectTimeoutMs = 5000;
    // One request on an established session (an SMB read or write, a pipe transaction).
    int callTimeoutMs = 30000;
    // Sessions kept at most; the least recently used idle ones are closed beyond it. Sessions
    // in use are never closed, so the bound can be passed while all of them are held.
    std::size_t maxSessions = 32;
    // A session nobody holds is closed after this many idle seconds.
    int idleSeconds = 120;
    // A session that failed to reach its computer, or that was idle this long, first checks
    // that the computer answers on its SMB port (a plain TCP connection, so a dead computer
    // costs at most the connect time-out).
    int reprobeAfterIdleSeconds = 10;
    // A computer found unreachable, or whose name does not resolve, answers 53 at once for
    // this long, so that many jobs on a dead computer do not each wait the connect time-out.
    // 0 turns it off.
    int unreachableMemoryMs = 2500;
    // A computer that took a connection and then let a call run out of time answers 1460 at once
    // for this long (1726 after its worker died), so that each queued line of such a computer
    // does not wait its own time-outs again. 0 turns it off.
    int silentMemoryMs = 60000;
    // A computer that has answered nothing for this long while a request of it waits (taken
    // and never answered, or hung in mid-session) is not waited for by its other calls: they
    // answer 1460 at once until it answers again, so that they do not hold the program's
    // workers while the waiting request runs to its time-out. 0 turns it off.
    int stallMs = 5000;
    // Registry calls of one computer may run on up to this many sessions at once (each a
    // worker process and an SMB connection of its own), while SmbSettings::maxSessions allows.
    // Each RPC call is three SMB round trips, so on a slow network one session carries few
    // lines a second; four multiply that while each costs a process and a logon. A computer
    // that never answered or went quiet gets no further session, and the calls waiting for one
    // that went quiet give up early (ComputerHealth); with more sessions the lines of a silent
    // computer hold more of the program's workers until the stall time (bench_smb_apply's
    // README has the figures).
    std::size_t sessionsPerComputer = 4;
    // Listing the browse list (domains, servers of a domain) takes at most about this long.
    int browseTimeoutMs = 15000;
    // TCP port of SMB; 0 tries 445, then 139.
    std::uint16_t port = 0;
    // Samba client configuration read by libsmbclient; empty for its default
    // (~/.smb/smb.conf, else the system's smb.conf).
    std::string configFile;
    // The worker program that runs the sessions (worker_process.h); empty for
    // calimor-smbworker beside the program.
    std::string workerProgram;
};

}  // namespace calimor::platform::smb
