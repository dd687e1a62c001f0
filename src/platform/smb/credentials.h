#pragma once

// Whom the SMB backend logs on as. A Kerberos ticket cache is used when there is one with a
// valid ticket-granting ticket; otherwise a user name, domain and password are asked once per
// run through a callback the program answers (a dialog). The password is kept in memory only,
// never written, logged or shown, and wiped when dropped.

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

// Asks the user for credentials to reach `computer`; false when the user declines. Called on a
// worker thread, one question at a time.
using CredentialPrompt = std::function<bool(const std::string& computer, Credentials* credentials)>;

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
class CredentialStore {
public:
    explicit CredentialStore(CredentialPrompt prompt, TicketProbe probe = kerberosTicketAvailable);
    ~CredentialStore();
    CredentialStore(const CredentialStore&) = delete;
    CredentialStore& operator=(const CredentialStore&) = delete;

    // The logon for `computer`: the ticket cache when usable, else the credentials given
    // earlier in the run, else the prompt's answer (several threads asking at once wait for
    // one question). 0, or 1223 when the user declined (remembered until forget()).
    int logon(const std::string& computer, Logon* logon);

    // A server refused `logon`: after a Kerberos logon the ticket cache is not tried again
    // this run; after a password the next logon() asks anew. Failures of an older answer are
    // ignored, so many sessions failing with the same password cause one new question.
    void logonFailed(const Logon& logon);

    // Drops the password and a declined answer: the next logon asks again.
    void forget();

private:
    enum class State { Unknown, Answered, Declined };

    CredentialPrompt prompt_;
    TicketProbe probe_;
    std::mutex mutex_;
    std::condition_variable answered_;
    bool asking_ = false;
    bool kerberosRefused_ = false;
    State state_ = State::Unknown;
    Credentials credentials_;
    std::uint64_t generation_ = 1;  // of the current answer (or of the ticket cache)
};

}  // namespace calimor::platform::smb
