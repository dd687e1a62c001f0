#pragma once

// Whom the SMB backend logs on as. A Kerberos ticket cache is used when there is one with a
// valid ticket-granting ticket; otherwise a user name, domain and password are asked once per
// run through a callback the program answers (a dialog). The password is kept in memory only,
// never written, logged or shown, and wiped when dropped.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "platform/wipe.h"

namespace calimor::platform::smb {


struct Credentials {
    std::string domain;
    std::string user;
    std::string password;

    Credentials() = default;
    Credentials(std::string domain, std::string user, std::string password);
    Credentials(const Credentials& other);
    Credentials(Credentials&& other) noexcept;
    Credentials& operator=(const Credentials& other);
    Credentials& operator=(Credentials&& other) noexcept;
    ~Credentials();

    // Wipes all three texts.
    void wipe();
};

// What the user is asked for an account.
struct LogonQuestion {
    std::string computer;      // the computer that wants it; empty for the network as a whole
    std::string domain;        // the domain to offer: the one the program works in
    bool lastRefused = false;  // a computer refused the last account given
    // A prompt that needs only the computer takes the question as its name.
    operator const std::string&() const { return computer; }
};

// Asks the user for credentials; false when the user declines. Called on a worker thread, one
// question at a time.
using CredentialPrompt = std::function<bool(const LogonQuestion& question, Credentials* credentials)>;

// True when the default Kerberos credential cache holds a principal and an unexpired
// ticket-granting ticket; the principal ("user@REALM") is given back.
using TicketProbe = std::function<bool(std::string* principal)>;
bool kerberosTicketAvailable(std::string* principal);

// What a session logs on with.
struct Logon {
    bool kerberos = false;
    std::string principal;    // with Kerberos: "user@REALM"
    Credentials credentials;  // without Kerberos
    std::uint64_t generation = 0;  // identifies this answer for logonFailed()
};

// The credentials of one run, shared by all sessions. Thread-safe.
//
// Work comes in rounds (an application of lines, a check, a listing): calls into the network
// bracket themselves with Use, and a call that starts after a quiet time with no call in flight
// (kRoundQuietMs) starts a new round. Within a round a declined question is not asked again,
// and a refused account is asked for once more (saying so); if that one is refused too, the
// rest of the round answers 1326 without asking. The next round asks again.
class CredentialStore {
public:
    static constexpr int kRoundQuietMs = 1500;

    explicit CredentialStore(CredentialPrompt prompt, TicketProbe probe = kerberosTicketAvailable,
                             std::string domain = {});
    ~CredentialStore();
    CredentialStore(const CredentialStore&) = delete;
    CredentialStore& operator=(const CredentialStore&) = delete;

    // The logon for `computer`: the ticket cache when usable, else the credentials given
    // earlier in the run, else the prompt's answer (several threads asking at once wait for
    // one question). 0; 1223 when the user declined (for the rest of the round, or until
    // forget()); 1326 when two accounts were refused this round.
    int logon(const std::string& computer, Logon* logon);

    // A server refused `logon`: after a Kerberos logon the ticket cache is not tried again
    // this run; after a password the next logon() asks anew (once per round). Failures of an
    // older answer are ignored, so many sessions failing with the same password cause one new
    // question.
    void logonFailed(const Logon& logon);

    // Drops the password and a declined answer: the next logon asks again.
    void forget();

    // Held by each call into the network for its length (see the class comment).
    class Use {
    public:
        explicit Use(CredentialStore& store);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        CredentialStore& store_;
    };

private:
    enum class State { Unknown, Answered, Declined, Refused };
    void beginUse();
    void endUse();

    CredentialPrompt prompt_;
    TicketProbe probe_;
    std::mutex mutex_;
    std::condition_variable answered_;
    bool asking_ = false;
    bool kerberosRefused_ = false;
    State state_ = State::Unknown;
    bool lastRefused_ = false;       // the question says that the last account was refused
    bool refusedThisRound_ = false;  // an account was refused in this round already
    int inUse_ = 0;
    std::chrono::steady_clock::time_point quietSince_{};
    const std::string domain_;
    Credentials credentials_;
    std::uint64_t generation_ = 1;  // of the current answer (or of the ticket cache)
};

}  // namespace calimor::platform::smb
