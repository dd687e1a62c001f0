#pragma once

// The SMB sessions of a run, one per computer, shared by everybody who works on that
// computer; registry calls of a busy computer may spread over more of its sessions (lease()).
// Bounded: beyond SmbSettings::maxSessions the least recently used idle sessions are closed;
// a session nobody but the pool holds is closed after SmbSettings::idleSeconds (by a small
// reaper thread, stopped with the pool).

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/smb/credentials.h"
#include "platform/smb/pipe_provider.h"
#include "platform/smb/smb_session.h"
#include "platform/smb/smb_settings.h"

namespace calimor::platform::smb {

// The computer part of "\\PC", "PC" or "pc": the name without leading backslashes, and the
// pool's key (upper case). 123 for an empty or malformed name.
int computerHost(std::string_view computer, std::string* host, std::string* key);

class SessionPool {
public:
    SessionPool(const SmbSettings& settings, std::shared_ptr<CredentialStore> credentials);
    ~SessionPool();
    SessionPool(const SessionPool&) = delete;
    SessionPool& operator=(const SessionPool&) = delete;

    // The session of `computer` (with or without leading backslashes, any case). A new one
    // first checks that the computer answers on its SMB port within the connect time-out:
    // 53 when it does not, and then again at once for SmbSettings::unreachableMemoryMs.
    // Threads asking for the same new computer together wait for one check.
    std::shared_ptr<ComputerSession> session(std::string_view computer, int* error);

    // A session of `computer` for calls that all go to it (server handles live in one
    // session): the computer's session when nobody else holds it, else one of its further
    // sessions that is free, a new one while SmbSettings::sessionsPerComputer and maxSessions
    // allow and the computer answers (ComputerHealth::answering), else the least held. The
    // sessions of a computer share its ComputerHealth.
    std::shared_ptr<ComputerSession> lease(std::string_view computer, int* error);

    // Closes the sessions nobody holds that were idle longer than the idle time.
    void closeIdle();

    std::size_t size() const;
    const SmbSettings& settings() const { return settings_; }
    const std::shared_ptr<CredentialStore>& credentials() const { return credentials_; }

private:
    struct Pending {
        bool done = false;
        int error = 0;
    };
    void reap();

    const SmbSettings settings_;
    const std::shared_ptr<CredentialStore> credentials_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::shared_ptr<ComputerSession>> sessions_;
    std::map<std::string, std::vector<std::shared_ptr<ComputerSession>>> further_;  // by the same key
    std::map<std::string, std::shared_ptr<Pending>> pending_;
    std::map<std::string, std::chrono::steady_clock::time_point> unreachable_;
    bool stopping_ = false;
    std::condition_variable reaperWake_;
    std::thread reaper_;
};

// The RPC services' way to the pipes of computers: through the pool's sessions.
class SessionPipeProvider : public PipeProvider {
public:
    explicit SessionPipeProvider(std::shared_ptr<SessionPool> pool);

    int withPipe(std::string_view computer, std::string_view pipeName,
                 const std::function<int(Pipe&)>& call) override;
    // The computer's session: its pipes stay open while the token is held.
    std::shared_ptr<void> keepOpen(std::string_view computer, int* error) override;
    // A leased session (SessionPool::lease), and calls on it.
    std::shared_ptr<void> keepOpenForCalls(std::string_view computer, int* error) override;
    int withPipeOf(const std::shared_ptr<void>& kept, std::string_view computer, std::string_view pipeName,
                   const std::function<int(Pipe&)>& call) override;

private:
    std::shared_ptr<SessionPool> pool_;
};

}  // namespace calimor::platform::smb
