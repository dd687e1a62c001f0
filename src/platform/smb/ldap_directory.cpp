#include "platform/smb/ldap_directory.h"

#include <krb5.h>
#include <ldap.h>
#include <sasl/sasl.h>
#include <signal.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <deque>

#include "platform/interface_thread.h"
#include "platform/names.h"
#include "platform/win32_types.h"
#include "platform/wipe.h"

namespace calimor::platform::smb {

namespace {

// Directory service codes of Win32 beyond the shared list.
constexpr int DsSizeLimitExceeded = 8227;
constexpr int DsNoSuchObject = 8240;

// A page cookie is opaque but small; a longer one is a broken server.
constexpr std::size_t MaxCookie = 64 * 1024;
// Pages without an entry that still promise more: a server looping on us.
constexpr int MaxEmptyPages = 16;

// libldap writes to the socket with write(): a server closing the connection would raise
// SIGPIPE and end the program. The signal is blocked in the calling thread for the call, and
// one raised meanwhile is taken off before the mask comes back.
class SigpipeGuard {
public:
    // Records whether SIGPIPE was already pending before the guard, then blocks it and saves the
    // old mask for the destructor.
    SigpipeGuard() {
        sigset_t pending;
        sigemptyset(&pending);
        ::sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &block, &old_);
    }
    // Consumes SIGPIPEs raised during the guard, but only when none was pending before it. A
    // signal that was already pending is not ours to take and stays pending. The old mask comes
    // back last, so nothing consumed here is delivered.
    ~SigpipeGuard() {
        if (!wasPending_) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec zero{0, 0};
            // sigtimedwait takes one signal per call and, with a zero timeout, returns -1 at once
            // when none is left.
            while (::sigtimedwait(&pipe, nullptr, &zero) == SIGPIPE) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    // Not copyable, since each guard must restore the saved mask exactly once.
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t old_;
    bool wasPending_ = false;
};

struct LdapCloser {
    // Unbinding writes to the socket, so it needs the same SIGPIPE protection as the other calls.
    void operator()(LDAP* ld) const {
        SigpipeGuard guard;
        ldap_unbind_ext(ld, nullptr, nullptr);
    }
};
using LdapHandle = std::unique_ptr<LDAP, LdapCloser>;

struct MessageFree {
    void operator()(LDAPMessage* m) const { ldap_msgfree(m); }
};
using Message = std::unique_ptr<LDAPMessage, MessageFree>;

// LDAP result codes as Win32 codes.
int win32Error(int rc) {
    // Server and timeout failures become DsServerDown; authorization refusals become AccessDenied;
    // malformed requests become InvalidParameter; codes not listed become InternalError.
    switch (rc) {
    case LDAP_SUCCESS:
        return 0;
    case LDAP_SERVER_DOWN:
    case LDAP_TIMEOUT:
    case LDAP_CONNECT_ERROR:
    case LDAP_UNAVAILABLE:
    case LDAP_BUSY:
    case LDAP_TIMELIMIT_EXCEEDED:
        return err::DsServerDown;
    case LDAP_INVALID_CREDENTIALS:
        return err::LogonFailure;
    case LDAP_INAPPROPRIATE_AUTH:
    case LDAP_STRONG_AUTH_REQUIRED:
    case LDAP_CONFIDENTIALITY_REQUIRED:
    case LDAP_INSUFFICIENT_ACCESS:
    case LDAP_UNWILLING_TO_PERFORM:
    case LDAP_AUTH_METHOD_NOT_SUPPORTED:
        return err::AccessDenied;
    case LDAP_FILTER_ERROR:
    case LDAP_PARAM_ERROR:
    case LDAP_INVALID_DN_SYNTAX:
    case LDAP_UNAVAILABLE_CRITICAL_EXTENSION:
    case LDAP_INAPPROPRIATE_MATCHING:
    case LDAP_UNDEFINED_TYPE:
    case LDAP_INVALID_SYNTAX:
        return err::InvalidParameter;
    case LDAP_NO_SUCH_OBJECT:
        return DsNoSuchObject;
    case LDAP_SIZELIMIT_EXCEEDED:
        return DsSizeLimitExceeded;
    case LDAP_NO_MEMORY:
        return err::NotEnoughMemory;
    case LDAP_DECODING_ERROR:
    case LDAP_PROTOCOL_ERROR:
        return err::InvalidData;
    default:
        return err::InternalError;
    }
}

// The handle's last result code; it stays LDAP_OTHER if the option cannot be read.
int resultCode(LDAP* ld) {
    int rc = LDAP_OTHER;
    ldap_get_option(ld, LDAP_OPT_RESULT_CODE, &rc);
    return rc;
}

timeval toTimeval(std::chrono::milliseconds ms) {
    // A zero or negative time-out becomes 1 ms. 2500 ms gives 2 s and 500000 µs.
    if (ms.count() <= 0) ms = std::chrono::milliseconds(1);
    timeval tv;
    tv.tv_sec = time_t(ms.count() / 1000);
    tv.tv_usec = suseconds_t((ms.count() % 1000) * 1000);
    return tv;
}

// True when the default credential cache exists and names a principal. Every krb5 object opened
// here is released on every path.
bool kerberosTicketAvailable() {
    krb5_context context = nullptr;
    if (krb5_init_context(&context) != 0) return false;
    bool available = false;
    krb5_ccache cache = nullptr;
    if (krb5_cc_default(context, &cache) == 0) {
        krb5_principal principal = nullptr;
        if (krb5_cc_get_principal(context, cache, &principal) == 0) {
            available = true;
            krb5_free_principal(context, principal);
        }
        krb5_cc_close(context, cache);
    }
    krb5_free_context(context);
    return available;
}

// GSSAPI asks at most for an authorization identity: none (the ticket's own).
int saslInteract(LDAP*, unsigned, void*, void* prompts) {
    // Answers each prompt with its default, or with an empty string when it has none. The answers
    // point to static or library-owned text, so nothing needs freeing.
    for (auto* p = static_cast<sasl_interact_t*>(prompts); p && p->id != SASL_CB_LIST_END; ++p) {
        const char* answer = p->defresult ? p->defresult : "";
        p->result = answer;
        p->len = unsigned(std::strlen(answer));
    }
    return LDAP_SUCCESS;
}

bool hostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

// Letters, digits, '-', '.' and ';' (for attribute options), up to 256 characters.
bool attributeNameValid(std::string_view name) {
    if (name.empty() || name.size() > 256) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '.' || c == ';'))
            return false;
    return true;
}

// Parentheses must pair up and the whole filter be one parenthesised item; the library's
// parser checks the rest.
bool filterShapeValid(std::string_view filter) {
    // "(a)" is the shortest accepted filter. "(cn=a)(cn=b)" is refused because depth returns to 0
    // at index 5, before the end.
    if (filter.size() < 3 || filter.size() > 16 * 1024 || filter.front() != '(' || filter.back() != ')')
        return false;
    int depth = 0;
    for (std::size_t i = 0; i < filter.size(); ++i) {
        const char c = filter[i];
        // An embedded NUL would cut the filter short once it is passed as a C string.
        if (c == '\0') return false;
        if (c == '(') ++depth;
        if (c == ')' && --depth < 0) return false;
        if (depth == 0 && i + 1 != filter.size()) return false;
    }
    return depth == 0;
}

// Attributes of integer syntax the program reads; any other attribute is text even when its
// value looks like a number (a computer may be called "1234").
bool integerAttribute(std::string_view name) {
    // Matched without regard to case; only these attributes can become integer columns.
    static constexpr std::string_view names[] = {
        "userAccountControl", "primaryGroupID",   "sAMAccountType", "instanceType",
        "systemFlags",        "groupType",        "logonCount",     "badPwdCount",
        "adminCount",         "countryCode",      "codePage",       "pwdLastSet",
        "lastLogon",          "lastLogonTimestamp", "accountExpires", "badPasswordTime",
        "uSNChanged",         "uSNCreated",       "msDS-SupportedEncryptionTypes",
        "msDS-User-Account-Control-Computed"};
    for (auto n : names)
        if (equalsNoCase(n, name)) return true;
    return false;
}

std::string firstValue(berval** values) {
    // Empty for no value; otherwise the first value only, cut at its first NUL byte.
    if (!values || !values[0] || !values[0]->bv_val) return {};
    const berval* v = values[0];
    const char* data = v->bv_val;
    std::size_t size = v->bv_len;
    if (const void* nul = std::memchr(data, '\0', size)) size = std::size_t(static_cast<const char*>(nul) - data);
    return std::string(data, size);
}

class LdapSearchSession final : public DirectorySearchSession {
public:
    LdapSearchSession(LdapHandle ld, std::string baseDn, std::chrono::milliseconds timeout)
        : ld_(std::move(ld)), baseDn_(std::move(baseDn)), timeout_(timeout) {}

    // Abandons a page still being read; the handle itself is then unbound by LdapCloser.
    ~LdapSearchSession() override { abandon(); }

    int setSearchPreference(SearchScope scope, std::uint32_t pageSize) override {
        const int s = int(scope);
        // Scope goes straight to ldap_search_ext as an int, so only 0, 1 and 2 are taken. A page
        // size of 0 means no paging control is sent.
        if (s < 0 || s > 2 || pageSize > 0x7FFFFFFFu) return err::InvalidParameter;
        scope_ = scope;
        pageSize_ = pageSize;
        return 0;
    }

    int executeSearch(std::string_view filter, const std::vector<std::string>& attributes) override {
        // Clears all state of an earlier search first. executed_ stays false until the first
        // answer arrives, so after a failed call getNextRow answers InvalidHandle.
        abandon();
        executed_ = false;
        rows_.clear();
        if (!filterShapeValid(filter)) return err::InvalidParameter;
        for (const auto& a : attributes)
            if (!attributeNameValid(a)) return err::InvalidParameter;
        filter_.assign(filter);
        attributes_ = attributes;
        cookie_.clear();
        end_ = 0;
        emptyPages_ = 0;
        if (int rc = sendPage(); rc != 0) return rc;
        // The first answer is awaited here, so that a refused search fails now.
        while (rows_.empty() && msgid_ >= 0)
            if (int rc = readMessage(); rc != 0) {
                // The message id is dropped on failure, so the destructor has nothing left to
                // abandon.
                abandon();
                return rc;
            }
        executed_ = true;
        return 0;
    }

    int getNextRow(DirectoryRow* row) override {
        if (!row) return err::InvalidParameter;
        // Without an executeSearch that succeeded, no rows can be read.
        if (!executed_) return err::InvalidHandle;
        while (rows_.empty()) {
            // end_ is sticky: once set, every later call returns that code, after all buffered
            // rows have been handed out.
            if (end_ != 0) return end_;
            int rc = 0;
            if (msgid_ >= 0)
                rc = readMessage();
            else if (!cookie_.empty())
                rc = sendPage();
            else
                end_ = err::NoMoreItems;
            // A failure abandons the page and becomes end_, so later calls repeat it instead of
            // retrying.
            if (rc != 0) {
                abandon();
                end_ = rc;
            }
        }
        *row = std::move(rows_.front());
        rows_.pop_front();
        return 0;
    }

private:
    void abandon() {
        if (msgid_ >= 0) {
            SigpipeGuard guard;
            ldap_abandon_ext(ld_.get(), msgid_, nullptr, nullptr);
        }
        msgid_ = -1;
    }

    // Sends one search request. On the first page cookie_ is empty, so the control carries no
    // cookie. names points into attributes_, which does not change while the call runs.
    int sendPage() {
        SigpipeGuard guard;
        LDAPControl* page = nullptr;
        if (pageSize_ > 0) {
            berval cookie{ber_len_t(cookie_.size()), cookie_.data()};
            // Not critical: a server without paging answers with everything at once.
            int rc = ldap_create_page_control(ld_.get(), ber_int_t(pageSize_), cookie_.empty() ? nullptr : &cookie,
                                              0, &page);
            if (rc != LDAP_SUCCESS) return win32Error(rc);
        }
        LDAPControl* controls[] = {page, nullptr};
        std::vector<char*> names;
        for (auto& a : attributes_) names.push_back(a.data());
        names.push_back(nullptr);
        const int rc = ldap_search_ext(ld_.get(), baseDn_.c_str(), int(scope_), filter_.c_str(),
                                       attributes_.empty() ? nullptr : names.data(), 0,
                                       page ? controls : nullptr, nullptr, nullptr, LDAP_NO_LIMIT, &msgid_);
        // The control has been encoded into the request by now and is freed whether or not the
        // send worked.
        if (page) ldap_control_free(page);
        if (rc != LDAP_SUCCESS) {
            msgid_ = -1;
            return win32Error(rc);
        }
        // Clearing the cookie means another page is asked for only if this page's result carries a
        // new one.
        cookie_.clear();
        pageRows_ = 0;
        return 0;
    }

    // Takes one message of the running search: an entry becomes a row, the final result ends
    // the page (and tells whether another follows).
    int readMessage() {
        SigpipeGuard guard;
        LDAPMessage* raw = nullptr;
        timeval tv = toTimeval(timeout_);
        // LDAP_MSG_ONE hands back one message of this search per call, so entries arrive as they
        // come.
        const int type = ldap_result(ld_.get(), msgid_, LDAP_MSG_ONE, &tv, &raw);
        // Owned from here, so the message is freed on every return path.
        Message message(raw);
        if (type == 0) return err::DsServerDown;  // no answer within the time-out
        if (type < 0) return win32Error(resultCode(ld_.get()));
        if (type == LDAP_RES_SEARCH_ENTRY) {
            rows_.push_back(rowOf(message.get()));
            ++pageRows_;
            return 0;
        }
        // Other message types (such as references) are skipped while the page keeps running.
        if (type != LDAP_RES_SEARCH_RESULT) return 0;  // references and the like
        // The final result ends this request, so there is nothing left to abandon.
        msgid_ = -1;
        int code = LDAP_OTHER;
        LDAPControl** controls = nullptr;
        int rc = ldap_parse_result(ld_.get(), message.get(), &code, nullptr, nullptr, nullptr, &controls, 0);
        if (rc != LDAP_SUCCESS) return win32Error(rc);
        // The response controls are freed on every later return.
        std::unique_ptr<LDAPControl*, void (*)(LDAPControl**)> owned(controls, ldap_controls_free);
        // A size limit ends the search after the rows already buffered; getNextRow reports it once
        // they are used up.
        if (code == LDAP_SIZELIMIT_EXCEEDED) {
            end_ = DsSizeLimitExceeded;  // after the rows that did come
            return 0;
        }
        if (code != LDAP_SUCCESS) return win32Error(code);
        if (pageSize_ == 0) return 0;
        LDAPControl* response = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, controls, nullptr);
        // Without a paging control in the answer, the page held every entry.
        if (!response) return 0;  // the server did not page: everything came
        ber_int_t estimate = 0;
        berval cookie{0, nullptr};
        if (ldap_parse_pageresponse_control(ld_.get(), response, &estimate, &cookie) != LDAP_SUCCESS)
            return err::InvalidData;
        std::unique_ptr<char, void (*)(void*)> cookieData(cookie.bv_val, ber_memfree);
        // A cookie longer than MaxCookie, or a nonzero length with no data, is treated as bad
        // data.
        if (cookie.bv_len > MaxCookie || (cookie.bv_len > 0 && !cookie.bv_val)) return err::InvalidData;
        if (cookie.bv_len > 0) {
            // Counts consecutive pages that had no entry but promised more. The 17th such page in
            // a row fails with InvalidData, and any page with an entry resets the count.
            emptyPages_ = pageRows_ == 0 ? emptyPages_ + 1 : 0;
            if (emptyPages_ > MaxEmptyPages) return err::InvalidData;
            cookie_.assign(cookie.bv_val, cookie.bv_len);
        }
        return 0;
    }

    // Keeps the first value of each returned attribute. With no requested list, columns follow the
    // server's order. Otherwise they follow the requested order under the requested spelling, and
    // attributes that did not come back are left out.
    DirectoryRow rowOf(LDAPMessage* entry) {
        struct Attribute {
            std::string name, value;
        };
        std::vector<Attribute> found;
        BerElement* ber = nullptr;
        for (char* a = ldap_first_attribute(ld_.get(), entry, &ber); a;
             a = ldap_next_attribute(ld_.get(), entry, ber)) {
            berval** values = ldap_get_values_len(ld_.get(), entry, a);
            // An attribute returned without values gives no column.
            if (values && values[0]) found.push_back({a, firstValue(values)});
            ldap_value_free_len(values);
            ldap_memfree(a);
        }
        if (ber) ber_free(ber, 0);
        DirectoryRow row;
        if (attributes_.empty()) {
            for (const auto& f : found) row.push_back(makeDirectoryColumn(f.name, f.value));
            return row;
        }
        for (const auto& asked : attributes_) {
            auto it = std::find_if(found.begin(), found.end(),
                                   [&](const Attribute& f) { return equalsNoCase(f.name, asked); });
            if (it == found.end()) continue;
            row.push_back(makeDirectoryColumn(asked, it->value));
        }
        return row;
    }

    LdapHandle ld_;
    std::string baseDn_;
    std::chrono::milliseconds timeout_;
    SearchScope scope_ = SearchScope::Subtree;
    // 0 means unpaged searches.
    std::uint32_t pageSize_ = 0;
    std::string filter_;
    std::vector<std::string> attributes_;
    std::deque<DirectoryRow> rows_;
    std::string cookie_;  // non-empty: another page follows
    int msgid_ = -1;      // the page being read
    int end_ = 0;         // the code given once the rows are used up
    // Entries of the page now being read, used to spot empty pages.
    int pageRows_ = 0;
    int emptyPages_ = 0;
    bool executed_ = false;
};

// Lives only for one LdapDirectory::open and borrows its settings and credentials by reference.
class Connector {
public:
    Connector(const LdapSettings& settings, const LdapCredentialsProvider& credentials)
        : settings_(settings), credentials_(credentials) {}

    int open(const LdapPath& path, std::unique_ptr<DirectorySearchSession>* session) {
        SigpipeGuard guard;
        LdapHandle ld;
        bool bound = false;
        // Kerberos is tried only when the settings allow it and a ticket is at hand; otherwise the
        // password path below runs directly.
        if (settings_.useKerberos && kerberosTicketAvailable()) {
            if (int rc = connect(path, &ld); rc != 0) return rc;
            const int brc = ldap_sasl_interactive_bind_s(ld.get(), nullptr, "GSSAPI", nullptr, nullptr,
                                                         LDAP_SASL_QUIET, saslInteract, nullptr);
            // A refusal other than server-down or timeout drops this connection, so the password
            // bind starts on a fresh one.
            if (brc == LDAP_SUCCESS) bound = true;
            else if (brc == LDAP_SERVER_DOWN || brc == LDAP_TIMEOUT) return err::DsServerDown;
            else ld.reset();  // the ticket does not do here: a password bind on a new connection
        }
        if (!bound) {
            if (int rc = connect(path, &ld); rc != 0) return rc;
            // An LDAPS path is already encrypted, so StartTLS is tried only on plain LDAP.
            bool secure = path.tls;
            if (!secure) {
                const int trc = ldap_start_tls_s(ld.get(), nullptr, nullptr);
                if (trc == LDAP_SUCCESS) {
                    secure = true;
                } else if (trc == LDAP_SERVER_DOWN || trc == LDAP_TIMEOUT) {
                    return err::DsServerDown;
                } else {
                    // No TLS with this server (not offered, or a certificate we do not trust).
                    // Clear text only when the settings allow it, on a fresh connection: a
                    // failed handshake leaves the old one unusable.
                    if (!settings_.allowPlainBind) return err::AccessDenied;
                    // Taken only when plain binds are allowed, since the line above returns
                    // otherwise.
                    if (int rc = connect(path, &ld); rc != 0) return rc;
                }
            }
            if (!secure && !settings_.allowPlainBind) return err::AccessDenied;
            // Anonymous when no credentials are given, in which case the rootDSE and base reads
            // below are the first real test of the server.
            if (int rc = simpleBind(ld.get()); rc != 0) return rc;
        }
        // A path without a DN uses the server's default naming context.
        std::string base = path.baseDn;
        if (base.empty())
            if (int rc = defaultNamingContext(ld.get(), &base); rc != 0) return rc;
        // The base is searched once here, so that a missing base fails at open time rather than at
        // the first search.
        if (int rc = checkBase(ld.get(), base); rc != 0) return rc;
        *session = std::make_unique<LdapSearchSession>(std::move(ld), std::move(base), settings_.timeout);
        return 0;
    }

private:
    int connect(const LdapPath& path, LdapHandle* handle) {
        handle->reset();
        std::string url = (path.tls ? "ldaps://" : "ldap://") + path.host + ":" + std::to_string(path.port);
        LDAP* raw = nullptr;
        if (ldap_initialize(&raw, url.c_str()) != LDAP_SUCCESS || !raw) return err::InvalidParameter;
        LdapHandle ld(raw);
        const int version = LDAP_VERSION3;
        // The same time-out serves connecting and each synchronous operation.
        const timeval tv = toTimeval(settings_.timeout);
        // With DEMAND, a certificate that cannot be verified fails the handshake.
        const int demand = LDAP_OPT_X_TLS_DEMAND;
        const int newContext = 0;
        bool ok = ldap_set_option(ld.get(), LDAP_OPT_PROTOCOL_VERSION, &version) == LDAP_OPT_SUCCESS &&
                  ldap_set_option(ld.get(), LDAP_OPT_NETWORK_TIMEOUT, &tv) == LDAP_OPT_SUCCESS &&
                  ldap_set_option(ld.get(), LDAP_OPT_TIMEOUT, &tv) == LDAP_OPT_SUCCESS &&
                  // Referrals would be followed with an anonymous bind to another server.
                  ldap_set_option(ld.get(), LDAP_OPT_REFERRALS, LDAP_OPT_OFF) == LDAP_OPT_SUCCESS &&
                  // A signal arriving during a wait does not end the operation.
                  ldap_set_option(ld.get(), LDAP_OPT_RESTART, LDAP_OPT_ON) == LDAP_OPT_SUCCESS &&
                  ldap_set_option(ld.get(), LDAP_OPT_X_TLS_REQUIRE_CERT, &demand) == LDAP_OPT_SUCCESS;
        // Without a CA file, the library's default trust settings apply.
        if (ok && !settings_.caCertFile.empty())
            ok = ldap_set_option(ld.get(), LDAP_OPT_X_TLS_CACERTFILE, settings_.caCertFile.c_str()) ==
                 LDAP_OPT_SUCCESS;
        if (!ok) return err::InternalError;
        // A CA file that cannot be read leaves the handle without a TLS context: StartTLS (or
        // the LDAPS handshake) then fails as with a certificate we do not trust.
        ldap_set_option(ld.get(), LDAP_OPT_X_TLS_NEWCTX, &newContext);
        *handle = std::move(ld);
        return 0;
    }

    int simpleBind(LDAP* ld) {
        LdapCredentials credentials;  // wiped when it goes out of scope
        // The provider may be empty, may fail, or may give no user; each of these leads to an
        // anonymous session.
        const bool have = credentials_ && credentials_(&credentials) && !credentials.user.empty();
        if (!have) {
            // Anonymous: no bind operation at all (LDAPv3 allows it); the rootDSE read that
            // follows shows whether the server answers.
            return 0;
        }
        // A name with an empty password is an "unauthenticated" bind that many servers take as
        // anonymous: a failed logon here, never a silent success.
        if (credentials.password.empty()) return err::LogonFailure;
        std::string name = credentials.user;
        if (name.find('=') == std::string::npos && name.find('@') == std::string::npos &&
            name.find('\\') == std::string::npos && !credentials.domain.empty())
            name = credentials.domain.find('.') != std::string::npos ? name + "@" + credentials.domain
                                                                     : credentials.domain + "\\" + name;
        // The library encodes the request from this buffer (no copy of ours) and frees its
        // encoded message once sent; our buffer is wiped with `credentials`.
        berval password{ber_len_t(credentials.password.size()), credentials.password.data()};
        // A simple bind: the password goes as given, protected only by the TLS set up before.
        const int rc = ldap_sasl_bind_s(ld, name.c_str(), LDAP_SASL_SIMPLE, &password, nullptr, nullptr, nullptr);
        // A server that takes only DNs as names refuses "DOMAIN\\user" as malformed.
        if (rc == LDAP_INVALID_DN_SYNTAX) return err::LogonFailure;
        return win32Error(rc);
    }

    // A base-scope read of one object, at most one entry, within the set time-out.
    int search(LDAP* ld, const std::string& base, const char** attributes, LDAPMessage** result) {
        timeval tv = toTimeval(settings_.timeout);
        const int rc = ldap_search_ext_s(ld, base.c_str(), LDAP_SCOPE_BASE, "(objectClass=*)",
                                         const_cast<char**>(attributes), 0, nullptr, nullptr, &tv, 1, result);
        return rc;
    }

    int defaultNamingContext(LDAP* ld, std::string* base) {
        // The rootDSE (empty base) names the default naming context. When that is missing, the
        // first namingContexts value is used.
        const char* attributes[] = {"defaultNamingContext", "namingContexts", nullptr};
        LDAPMessage* raw = nullptr;
        const int rc = search(ld, "", attributes, &raw);
        Message result(raw);
        if (rc != LDAP_SUCCESS) return win32Error(rc);
        LDAPMessage* entry = ldap_first_entry(ld, result.get());
        if (!entry) return DsNoSuchObject;
        for (const char* name : {"defaultNamingContext", "namingContexts"}) {
            berval** values = ldap_get_values_len(ld, entry, name);
            std::string value = firstValue(values);
            ldap_value_free_len(values);
            if (!value.empty()) {
                *base = std::move(value);
                return 0;
            }
        }
        return DsNoSuchObject;
    }

    // The base object must exist, as ADsOpenObject finds it.
    int checkBase(LDAP* ld, const std::string& base) {
        // LDAP_NO_ATTRS asks for no attributes; only whether the object exists matters.
        const char* attributes[] = {LDAP_NO_ATTRS, nullptr};
        LDAPMessage* raw = nullptr;
        const int rc = search(ld, base, attributes, &raw);
        Message result(raw);
        // The reply message is freed by Message. A missing base gives DsNoSuchObject (8240).
        return win32Error(rc);
    }

    const LdapSettings& settings_;
    const LdapCredentialsProvider& credentials_;
};

}  // namespace

void LdapCredentials::wipe() {
    // Clears the password held in this object.
    wipeString(password);
}

bool parseLdapPath(std::string_view path, LdapPath* parsed) {
    LdapPath p;
    if (path.size() > 7 && equalsNoCase(path.substr(0, 7), "LDAP://")) {
        path.remove_prefix(7);
        p.port = 389;
    } else if (path.size() > 8 && equalsNoCase(path.substr(0, 8), "LDAPS://")) {
        path.remove_prefix(8);
        p.tls = true;
        p.port = 636;
    } else {
        return false;
    }
    const auto slash = path.find('/');
    std::string_view server = path.substr(0, slash);
    if (slash != std::string_view::npos) {
        // A "/" inside the DN comes escaped as "\/" in a path.
        for (std::size_t i = slash + 1; i < path.size(); ++i) {
            if (path[i] == '\0') return false;
            // "\/" is stored as "/", because skipping the backslash lets the next pass add the
            // slash. Other backslashes are kept.
            if (path[i] == '\\' && i + 1 < path.size() && path[i + 1] == '/') continue;
            p.baseDn += path[i];
        }
    }
    std::string_view port;
    // "[::1]:636" keeps "[::1]" as the host, with port 636. Only hex digits, ':' and '.' may stand
    // between the brackets, and at least two characters.
    if (!server.empty() && server.front() == '[') {
        const auto close = server.find(']');
        if (close == std::string_view::npos || close < 3) return false;
        for (char c : server.substr(1, close - 1))
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.'))
                return false;
        p.host.assign(server.substr(0, close + 1));
        server.remove_prefix(close + 1);
        // After "]" only ":port" may follow.
        if (!server.empty() && server.front() != ':') return false;
        if (!server.empty()) port = server.substr(1);
        if (!server.empty() && port.empty()) return false;
    } else {
        const auto colon = server.find(':');
        const std::string_view host = server.substr(0, colon);
        if (host.empty() || host.size() > 255 || !std::all_of(host.begin(), host.end(), hostCharacter)) return false;
        p.host.assign(host);
        if (colon != std::string_view::npos) {
            port = server.substr(colon + 1);
            if (port.empty()) return false;
        }
    }
    if (!port.empty()) {
        int value = 0;
        auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        // The whole port text must be a number from 1 to 65535, so "389x", "0" and "65536" are
        // refused.
        if (ec != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535) return false;
        p.port = value;
    }
    // parsed may be null when only the path's form is being checked.
    if (parsed) *parsed = std::move(p);
    return true;
}

// Cuts the value at its first NUL. A listed integer attribute whose whole value is a decimal
// number becomes an integer column with empty text. "userAccountControl" = "4096" gives 4096,
// while "+5", " 5" and "12a" stay text.
DirectoryColumn makeDirectoryColumn(std::string_view name, std::string_view value) {
    DirectoryColumn column;
    column.name.assign(name);
    value = value.substr(0, value.find('\0'));
    column.text.assign(value);
    if (integerAttribute(name) && !value.empty()) {
        std::int64_t number = 0;
        const char* first = value.data();
        const char* last = value.data() + value.size();
        // Decimal digits with an optional minus sign, nothing else (no "+", no blanks).
        if (*first == '-' || (*first >= '0' && *first <= '9')) {
            auto [end, ec] = std::from_chars(first, last, number);
            if (ec == std::errc() && end == last) {
                column.kind = DirectoryColumn::Kind::Integer;
                column.integer = number;
                column.text.clear();
            }
        }
    }
    return column;
}

LdapDirectory::LdapDirectory(LdapCredentialsProvider credentials, LdapSettings settings)
    : credentials_(std::move(credentials)), settings_(std::move(settings)) {}

int LdapDirectory::open(std::string_view path, std::unique_ptr<DirectorySearchSession>* session) {
    // Records the network call before any checks, so refused paths are noted too.
    noteNetworkCall("smb: the directory");
    if (!session) return err::InvalidParameter;
    // Cleared first, so a failed open always leaves the session empty.
    session->reset();
    LdapPath parsed;
    if (!parseLdapPath(path, &parsed)) return err::InvalidParameter;
    Connector connector(settings_, credentials_);
    return connector.open(parsed, session);
}

}  // namespace calimor::platform::smb
