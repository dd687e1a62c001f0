#include "platform/smb/credentials.h"

#include <krb5.h>
#include <string.h>

#include <ctime>
#include <utility>

#include "platform/smb/smb_errors.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {

Credentials::Credentials(std::string d, std::string u, std::string p)
    : domain(std::move(d)), user(std::move(u)), password(std::move(p)) {}

Credentials::Credentials(const Credentials& other)
    : domain(other.domain), user(other.user), password(other.password) {}

Credentials::Credentials(Credentials&& other) noexcept
    : domain(other.domain), user(other.user), password(other.password) {
    // Copied rather than moved: a moved-from short string keeps its bytes in place.
    other.wipe();
}

Credentials& Credentials::operator=(const Credentials& other) {
    if (this != &other) {
        wipe();
        domain = other.domain;
        user = other.user;
        password = other.password;
    }
    return *this;
}

Credentials& Credentials::operator=(Credentials&& other) noexcept {
    if (this != &other) {
        *this = static_cast<const Credentials&>(other);
        other.wipe();
    }
    return *this;
}

Credentials::~Credentials() { wipe(); }

void Credentials::wipe() {
    wipeString(domain);
    wipeString(user);
    wipeString(password);
}

bool kerberosTicketAvailable(std::string* principal) {
    krb5_context context = nullptr;
    if (krb5_init_context(&context) != 0) return false;
    bool found = false;
    krb5_ccache cache = nullptr;
    krb5_principal client = nullptr;
    if (krb5_cc_default(context, &cache) == 0 && krb5_cc_get_principal(context, cache, &client) == 0) {
        krb5_cc_cursor cursor;
        if (krb5_cc_start_seq_get(context, cache, &cursor) == 0) {
            krb5_creds creds;
            const std::time_t now = std::time(nullptr);
            while (!found && krb5_cc_next_cred(context, cache, &cursor, &creds) == 0) {
                const krb5_principal server = creds.server;
                // A ticket-granting ticket is for krbtgt/REALM@REALM of the client's realm.
                if (server && krb5_princ_size(context, server) == 2) {
                    const krb5_data* first = krb5_princ_component(context, server, 0);
                    const krb5_data* realm = krb5_princ_realm(context, client);
                    const krb5_data* second = krb5_princ_component(context, server, 1);
                    if (first && second && realm && first->length == 6 &&
                        memcmp(first->data, "krbtgt", 6) == 0 && second->length == realm->length &&
                        memcmp(second->data, realm->data, realm->length) == 0 &&
                        std::time_t(creds.times.endtime) > now)
                        found = true;
                }
                krb5_free_cred_contents(context, &creds);
            }
            krb5_cc_end_seq_get(context, cache, &cursor);
        }
        if (found && principal) {
            char* name = nullptr;
            if (krb5_unparse_name(context, client, &name) == 0) {
                *principal = name;
                krb5_free_unparsed_name(context, name);
            } else {
                found = false;
            }
        }
    }
    if (client) krb5_free_principal(context, client);
    if (cache) krb5_cc_close(context, cache);
    krb5_free_context(context);
    return found;
}

CredentialStore::CredentialStore(CredentialPrompt prompt, TicketProbe probe, std::string domain)
    : prompt_(std::move(prompt)), probe_(std::move(probe)), domain_(std::move(domain)) {}

CredentialStore::Use::Use(CredentialStore& store) : store_(store) { store_.beginUse(); }
CredentialStore::Use::~Use() { store_.endUse(); }

void CredentialStore::beginUse() {
    std::lock_guard lock(mutex_);
    if (inUse_++ == 0 && std::chrono::steady_clock::now() - quietSince_ >= std::chrono::milliseconds(kRoundQuietMs)) {
        // A new round: what was declined or refused in the last one is asked again.
        if (state_ == State::Declined || state_ == State::Refused) state_ = State::Unknown;
        refusedThisRound_ = false;
    }
}

void CredentialStore::endUse() {
    std::lock_guard lock(mutex_);
    if (--inUse_ == 0) quietSince_ = std::chrono::steady_clock::now();
}

CredentialStore::~CredentialStore() = default;

int CredentialStore::logon(const std::string& computer, Logon* logon) {
    std::unique_lock lock(mutex_);
    if (!kerberosRefused_ && probe_) {
        std::string principal;
        lock.unlock();
        const bool ticket = probe_(&principal);
        lock.lock();
        if (ticket && !kerberosRefused_) {
            logon->kerberos = true;
            logon->principal = std::move(principal);
            logon->credentials.wipe();
            logon->generation = generation_;
            return 0;
        }
    }
    for (;;) {
        answered_.wait(lock, [this] { return !asking_; });
        if (state_ == State::Declined) return kErrorCancelled;
        if (state_ == State::Refused) return err::LogonFailure;
        if (state_ == State::Answered) {
            logon->kerberos = false;
            logon->principal.clear();
            logon->credentials = credentials_;
            logon->generation = generation_;
            return 0;
        }
        // Nobody has answered yet: this thread asks, the others wait for its answer.
        asking_ = true;
        const LogonQuestion question{computer, domain_, lastRefused_};
        lock.unlock();
        Credentials answer;
        bool given = false;
        try {
            given = prompt_ && prompt_(question, &answer);
        } catch (...) {
            given = false;
        }
        lock.lock();
        asking_ = false;
        ++generation_;
        if (given) {
            credentials_ = std::move(answer);
            state_ = State::Answered;
            lastRefused_ = false;
        } else {
            state_ = State::Declined;
        }
        answered_.notify_all();
    }
}

void CredentialStore::logonFailed(const Logon& logon) {
    std::lock_guard lock(mutex_);
    if (logon.kerberos) {
        kerberosRefused_ = true;
        return;
    }
    if (logon.generation != generation_ || state_ != State::Answered) return;
    ++generation_;
    credentials_.wipe();
    lastRefused_ = true;
    state_ = refusedThisRound_ ? State::Refused : State::Unknown;
    refusedThisRound_ = true;
}

void CredentialStore::forget() {
    std::lock_guard lock(mutex_);
    ++generation_;
    credentials_.wipe();
    if (!asking_) state_ = State::Unknown;
}

}  // namespace calimor::platform::smb
