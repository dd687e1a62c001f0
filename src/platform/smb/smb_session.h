#pragma once

// One SMB session per computer: a libsmbclient context logged on with the run's credentials,
// and the named pipes of IPC$ opened through it. Every call on a session holds its lock, so
// calls on one computer run one after another.
//
// libsmbclient as shipped here (Samba 4.17) is not safe for threads even with one context per
// thread: it keeps process-wide state (talloc stack frames) and does not export its thread
// hooks (smbc_thread_posix). Two threads in it at once corrupt that state (seen as "Freed
// frame ..., expected ..." and hangs). So every libsmbclient call of the process also holds
// smbLibraryMutex(): calls on different computers take turns, each bounded by the call
// time-out. What needs no library call runs in parallel: the TCP probe that finds
// unreachable computers (bounded by the connect time-out), credential questions, and the
// RPC layer's work between reads and writes.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/smb/credentials.h"
#include "platform/smb/pipe.h"
#include "platform/smb/smb_settings.h"

struct _SMBCCTX;

namespace calimor::platform::smb {

class SmbPipe;

// Held around every libsmbclient call of the process (see above).
std::mutex& smbLibraryMutex();

// Makes a libsmbclient context for `logon` (debug output off, no anonymous fallback, the
// settings' time-out and port) with `userData` and `auth` as its authentication callback.
// Context creation and freeing are serialized across the process. Null on failure.
using SmbAuthFunction = void (*)(_SMBCCTX*, const char*, const char*, char*, int, char*, int, char*, int);
_SMBCCTX* newSmbContext(const SmbSettings& settings, const Logon& logon, void* userData, SmbAuthFunction auth);
void freeSmbContext(_SMBCCTX* context);

// Fills libsmbclient's credential buffers from `logon` (truncated to their sizes, always
// terminated).
void fillAuthBuffers(const Logon& logon, char* workgroup, int workgroupSize, char* user, int userSize,
                     char* password, int passwordSize);

// Tries a TCP connection to the SMB port(s) of `host` within `timeoutMs`: 0 when one is
// accepted, 53 when none is (refused, unreachable, silent), -1 when the name does not resolve
// here (libsmbclient may still find it by NetBIOS).
int probeSmbPort(const std::string& host, std::uint16_t port, int timeoutMs);

// "smb://" URL text: each character outside the unreserved set is percent-encoded, so names
// holding '%', '#', '?' or spaces reach the server as they are.
std::string urlEncode(std::string_view text);

class ComputerSession {
public:
    // `host` as the computer is reached (name or address, no backslashes).
    ComputerSession(std::string host, const SmbSettings& settings, std::shared_ptr<CredentialStore> credentials);
    ~ComputerSession();
    ComputerSession(const ComputerSession&) = delete;
    ComputerSession& operator=(const ComputerSession&) = delete;

    const std::string& host() const { return host_; }

    // Runs `call` on the open pipe `pipeName` of IPC$ ("winreg"), opening it the first time.
    // The session is locked during the call. A pipe that reports broken() (or that the RPC
    // layer marked lostSync) afterwards is closed, and the next use opens (and binds) a new one. Errors of the opening: 53 for an
    // unreachable computer, 1326 for refused credentials, 5 for access denied, 1223 when the
    // user declined to give credentials, 1722 when the pipe cannot be opened.
    int withPipe(std::string_view pipeName, const std::function<int(Pipe&)>& call);

    // Runs `call` with the session's libsmbclient context, the session and the library locked.
    // After a failure to reach the computer (53, 64, 1460), or an idle time, the computer's
    // SMB port is tried first (see SmbSettings::reprobeAfterIdleSeconds): 53 without a call
    // (so `call` must not block on anything but libsmbclient and must not call back into a
    // session). The context
    // is made (or made again after a refused logon) first; 1223 when credentials were
    // declined. `call` returns a Win32 code; use failure() for errno values it meets.
    int withContext(const std::function<int(_SMBCCTX*)>& call);

    // Inside withContext: the Win32 code of an errno left by a libsmbclient call of this
    // session. EACCES is told apart by asking the server for its share list: refused there
    // too means the logon was refused (1326; the credentials are asked again on the next
    // use), else the access itself was denied (5).
    int failure(int error);

    // Inside withContext: changes each time the context is made anew; files opened under an
    // older one are gone.
    std::uint64_t contextGeneration() const { return contextGeneration_; }

    // "smb://HOST/" + `encodedPath`.
    std::string url(std::string_view encodedPath) const;

    std::chrono::steady_clock::time_point lastUse() const;

private:
    static void authenticate(_SMBCCTX* context, const char* server, const char* share, char* workgroup,
                             int workgroupSize, char* user, int userSize, char* password, int passwordSize);
    int prepareContext();
    void dropContext();
    int checkReachable();

    const std::string host_;
    const SmbSettings settings_;
    const std::shared_ptr<CredentialStore> credentials_;
    std::mutex mutex_;
    _SMBCCTX* context_ = nullptr;
    Logon logon_;
    bool rebuild_ = false;
    bool established_ = false;  // a call has succeeded on this session
    bool probeFirst_ = false;   // the last call could not reach the computer
    std::chrono::steady_clock::time_point unreachableUntil_{};
    std::chrono::steady_clock::time_point silentUntil_{};  // the last call ran out of time
    std::uint64_t contextGeneration_ = 0;
    std::map<std::string, std::unique_ptr<SmbPipe>, std::less<>> pipes_;
    std::atomic<std::int64_t> lastUse_;
};

}  // namespace calimor::platform::smb
