// The LDAP directory against a private slapd: binding (TLS, clear text, credentials), paged
// searches, columns, errors.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <set>
#include <thread>

#include "ldap_test_support.h"
#include "platform/names.h"
#include "platform/win32_types.h"

using namespace calimor::platform;
using namespace calimor::platform::smb;
using calimor::test::Login;
using calimor::test::SlapdServer;

namespace {

// Codes compared as returned by the directory, for a missing base object and for a search that
// went over the server's size limit.
constexpr int DsNoSuchObject = 8240;
constexpr int DsSizeLimitExceeded = 8227;

// Throws instead of asserting, since gtest assertions cannot leave a function that returns a
// reference; the exception fails the calling test.
const SlapdServer& server(bool tls = true) {
    std::string error;
    const SlapdServer* s = calimor::test::sharedSlapd(tls, &error);
    if (!s) throw std::runtime_error("no test server: " + error);
    return *s;
}

// The first column named cn, in any case, because columns keep the spelling asked for, such as CN.
std::string cnOf(const DirectoryRow& row) {
    for (const auto& c : row)
        if (equalsNoCase(c.name, "cn")) return c.text;
    return {};
}

// EXPECT rather than ASSERT, so a failed open still returns the null session, which each caller
// asserts on.
std::unique_ptr<DirectorySearchSession> openReader(const std::string& base = "") {
    const auto& s = server();
    auto directory = calimor::test::makeDirectory(calimor::test::readerLogin(), s.caFile());
    std::unique_ptr<DirectorySearchSession> session;
    EXPECT_EQ(directory->open(calimor::test::ldapPath(s.port(), base), &session), 0);
    return session;
}

// --- Paths and columns, without a server --------------------------------------------------

TEST(LdapPath, Parsing) {
    // Expected: LDAP defaults to port 389 and LDAPS to 636, brackets stay in an IPv6 host, an
    // escaped slash in the base becomes a plain slash, and a port must be digits from 1 to 65535.
    struct Case {
        const char* path;
        bool ok;
        bool tls = false;
        const char* host = "";
        int port = 0;
        const char* base = "";
    } cases[] = {
        {"LDAP://DC1", true, false, "DC1", 389, ""},
        {"ldap://dc1.example.test:3268", true, false, "dc1.example.test", 3268, ""},
        {"LDAP://DC1/DC=example,DC=test", true, false, "DC1", 389, "DC=example,DC=test"},
        {"LDAPS://DC1", true, true, "DC1", 636, ""},
        {"LDAP://[::1]:1389/o=x", true, false, "[::1]", 1389, "o=x"},
        {"LDAP://DC1/OU=a\\/b,DC=x", true, false, "DC1", 389, "OU=a/b,DC=x"},
        {"LDAP://", false},
        {"LDAP:///DC=x", false},
        {"GC://DC1", false},
        {"DC1", false},
        {"LDAP://DC1:", false},
        {"LDAP://DC1:0", false},
        {"LDAP://DC1:65536", false},
        {"LDAP://DC1:38x9", false},
        {"LDAP://DC 1", false},
        {"LDAP://DC1@evil", false},
        {"LDAP://[::1", false},
        {"LDAP://[zz]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        LdapPath p;
        ASSERT_EQ(parseLdapPath(c.path, &p), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(p.tls, c.tls);
        EXPECT_EQ(p.host, c.host);
        EXPECT_EQ(p.port, c.port);
        EXPECT_EQ(p.baseDn, c.base);
    }
    LdapPath p;
    // The view is 16 bytes long and holds a NUL inside the base: the path is refused.
    EXPECT_FALSE(parseLdapPath(std::string_view("LDAP://DC1/O=a\0b", 16), &p));
}

// Only some attribute names, in any case, become Integer, and only for a plain decimal that fits
// in 64 bits: a sign, a space, hex or an overflow keeps the text; a NUL ends the value, giving 12
// or "abc".
TEST(LdapColumn, IntegerAttributesWithDecimalValuesOnly) {
    using Kind = DirectoryColumn::Kind;
    struct Case {
        const char* name;
        std::string value;
        Kind kind;
        std::int64_t integer;
        const char* text;
    } cases[] = {
        {"userAccountControl", "4096", Kind::Integer, 4096, ""},
        {"USERACCOUNTCONTROL", "532480", Kind::Integer, 532480, ""},
        {"pwdLastSet", "133497324350000000", Kind::Integer, 133497324350000000LL, ""},
        {"primaryGroupID", "-1", Kind::Integer, -1, ""},
        {"userAccountControl", "", Kind::Text, 0, ""},
        {"userAccountControl", "+12", Kind::Text, 0, "+12"},
        {"userAccountControl", "12 ", Kind::Text, 0, "12 "},
        {"userAccountControl", "0x1000", Kind::Text, 0, "0x1000"},
        {"userAccountControl", "99999999999999999999", Kind::Text, 0, "99999999999999999999"},
        {"userAccountControl", std::string("12\0" "34", 5), Kind::Integer, 12, ""},
        {"cn", "1234", Kind::Text, 0, "1234"},
        {"description", std::string("abc\0def", 7), Kind::Text, 0, "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        const DirectoryColumn column = makeDirectoryColumn(c.name, c.value);
        EXPECT_EQ(column.name, c.name);
        EXPECT_EQ(column.kind, c.kind);
        EXPECT_EQ(column.integer, c.integer);
        EXPECT_EQ(column.text, c.text);
    }
}

// --- Searching ----------------------------------------------------------------------------

TEST(LdapSearch, PagedSearchGivesEveryComputerOnceThenNoMoreItems) {
    // Page size 100 over 1200 computers: twelve pages, which the search reads through.
    auto session = openReader(SlapdServer::Suffix);
    ASSERT_TRUE(session);
    std::vector<DirectoryRow> rows;
    EXPECT_EQ(calimor::test::searchAll(*session, SearchScope::Subtree, 100, "(objectClass=computer)", {"cn"}, &rows),
              err::NoMoreItems);
    DirectoryRow row;
    // Once the rows are done, further calls keep returning NoMoreItems.
    EXPECT_EQ(session->getNextRow(&row), err::NoMoreItems);  // and it stays so

    std::vector<std::string> names;
    for (const auto& r : rows) names.push_back(cnOf(r));
    std::sort(names.begin(), names.end());
    auto expected = server().computerNames();
    std::sort(expected.begin(), expected.end());
    // More entries than the reader's limit of 500, so a single unpaged search could not give them
    // all.
    ASSERT_EQ(expected.size(), 1200u);
    EXPECT_EQ(names, expected);  // each once: no loss, no repeat across pages
}

TEST(LdapSearch, WithoutPagesTheServerLimitEndsTheRowsWithAnError) {
    // The reader may have 500 entries per search: the paged search above needed several pages.
    auto session = openReader(SlapdServer::Suffix);
    ASSERT_TRUE(session);
    std::vector<DirectoryRow> rows;
    // Page size 0 searches without pages: the rows stop at the server's limit of 500, and the
    // error comes after them.
    EXPECT_EQ(calimor::test::searchAll(*session, SearchScope::Subtree, 0, "(objectClass=computer)", {"cn"}, &rows),
              DsSizeLimitExceeded);
    EXPECT_EQ(rows.size(), 500u);
}

TEST(LdapSearch, ASecondSearchOnTheSessionStartsAfresh) {
    auto session = openReader(SlapdServer::Suffix);
    ASSERT_TRUE(session);
    ASSERT_EQ(session->setSearchPreference(SearchScope::Subtree, 100), 0);
    ASSERT_EQ(session->executeSearch("(objectClass=computer)", {"cn"}), 0);
    DirectoryRow row;
    // Only 150 rows of the first search are read before the second starts.
    for (int i = 0; i < 150; ++i) ASSERT_EQ(session->getNextRow(&row), 0);
    // The new search drops the unread rows of the first: only the two controllers come back.
    ASSERT_EQ(session->executeSearch("(&(objectClass=computer)(cn=DC*))", {"cn"}), 0);
    std::vector<DirectoryRow> rows;
    EXPECT_EQ(calimor::test::readAll(*session, &rows), err::NoMoreItems);
    std::set<std::string> names;
    for (const auto& r : rows) names.insert(cnOf(r));
    EXPECT_EQ(names, (std::set<std::string>{"DC1", "DC2"}));
}

// An empty base is the server's naming context: one level below it holds no computer, since they
// sit in containers further down, and a base search of a container finds none.
TEST(LdapSearch, ScopesAndTheDefaultBase) {
    struct Case {
        const char* base;  // empty: the server's naming context
        SearchScope scope;
        std::size_t rows;
    } cases[] = {
        {"", SearchScope::Subtree, 1200},
        {"", SearchScope::OneLevel, 0},
        {SlapdServer::ControllersDn, SearchScope::OneLevel, 2},
        {SlapdServer::ControllersDn, SearchScope::Base, 0},
        {"cn=DC1,ou=Domain Controllers,dc=callab,dc=test", SearchScope::Base, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " scope " + std::to_string(int(c.scope)));
        auto session = openReader(c.base);
        ASSERT_TRUE(session);
        std::vector<DirectoryRow> rows;
        EXPECT_EQ(calimor::test::searchAll(*session, c.scope, 250, "(objectClass=computer)", {"cn"}, &rows),
                  err::NoMoreItems);
        EXPECT_EQ(rows.size(), c.rows);
    }
}

// Columns come in the order asked, named as asked (CN), and attributes the entry lacks, such as
// noSuchAttribute, are left out rather than given empty.
TEST(LdapSearch, ColumnsComeInTheOrderAskedForTheAttributesTheEntryHas) {
    using Kind = DirectoryColumn::Kind;
    const std::vector<std::string> asked = {"userAccountControl", "description", "CN", "noSuchAttribute",
                                            "operatingSystemVersion", "dNSHostName"};
    struct Column {
        const char* name;
        Kind kind;
        std::int64_t integer;
        const char* text;
    };
    struct Case {
        const char* dn;
        std::vector<Column> columns;
    } cases[] = {
        {"cn=DC1,ou=Domain Controllers,dc=callab,dc=test",
         {{"userAccountControl", Kind::Integer, 0x82000, ""},
          {"description", Kind::Text, 0, "First controller"},
          {"CN", Kind::Text, 0, "DC1"},
          {"operatingSystemVersion", Kind::Text, 0, "10.0 (17763)"},
          {"dNSHostName", Kind::Text, 0, "dc1.callab.test"}}},
        {"cn=BARE,ou=Computers,dc=callab,dc=test",
         {{"userAccountControl", Kind::Integer, 0x1000, ""}, {"CN", Kind::Text, 0, "BARE"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dn);
        auto session = openReader(c.dn);
        ASSERT_TRUE(session);
        ASSERT_EQ(session->setSearchPreference(SearchScope::Base, 0), 0);
        ASSERT_EQ(session->executeSearch("(objectClass=computer)", asked), 0);
        DirectoryRow row;
        ASSERT_EQ(session->getNextRow(&row), 0);
        ASSERT_EQ(row.size(), c.columns.size());
        for (std::size_t i = 0; i < row.size(); ++i) {
            EXPECT_EQ(row[i].name, c.columns[i].name);
            EXPECT_EQ(row[i].kind, c.columns[i].kind);
            EXPECT_EQ(row[i].integer, c.columns[i].integer);
            EXPECT_EQ(row[i].text, c.columns[i].text);
        }
        EXPECT_EQ(session->getNextRow(&row), err::NoMoreItems);
    }
}

// An empty attribute list gives every attribute the entry has, named as the server stores them.
TEST(LdapSearch, NoAttributesAskedGivesAllTheEntryHas) {
    auto session = openReader("cn=BARE,ou=Computers,dc=callab,dc=test");
    ASSERT_TRUE(session);
    ASSERT_EQ(session->setSearchPreference(SearchScope::Base, 0), 0);
    ASSERT_EQ(session->executeSearch("(objectClass=computer)", {}), 0);
    DirectoryRow row;
    ASSERT_EQ(session->getNextRow(&row), 0);
    std::set<std::string> names;
    for (const auto& c : row) names.insert(c.name);
    EXPECT_EQ(names, (std::set<std::string>{"objectClass", "cn", "userAccountControl"}));
}

// One directory shared by four threads, each with its own session and page size, from 100 to 250.
TEST(LdapSearch, SessionsOnSeveralThreadsAtOnce) {
    const auto& s = server();
    auto directory = calimor::test::makeDirectory(calimor::test::readerLogin(), s.caFile());
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, read after the joins.
    std::vector<int> codes(4, -1);
    std::vector<std::size_t> counts(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::unique_ptr<DirectorySearchSession> session;
            int rc = directory->open(calimor::test::ldapPath(s.port()), &session);
            std::vector<DirectoryRow> rows;
            if (rc == 0)
                rc = calimor::test::searchAll(*session, SearchScope::Subtree, 100 + 50 * std::uint32_t(t),
                                              "(objectClass=computer)", {"cn"}, &rows);
            codes[std::size_t(t)] = rc;
            counts[std::size_t(t)] = rows.size();
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(codes, std::vector<int>(4, err::NoMoreItems));
    EXPECT_EQ(counts, std::vector<std::size_t>(4, 1200));
}

TEST(LdapSearch, UnsupportedFiltersAttributesAndPreferencesAre87) {
    auto session = openReader();
    ASSERT_TRUE(session);
    // Scope 7 is outside the known scopes, and a page size of 0x80000000 is refused.
    EXPECT_EQ(session->setSearchPreference(SearchScope(7), 10), err::InvalidParameter);
    EXPECT_EQ(session->setSearchPreference(SearchScope::Subtree, 0x80000000u), err::InvalidParameter);
    ASSERT_EQ(session->setSearchPreference(SearchScope::Subtree, 50), 0);
    // Filters without outer parentheses, with unbalanced or repeated top-level parentheses, an
    // unknown operator or an empty attribute name.
    for (const char* filter : {"", "objectClass=computer", "(objectClass=computer", "(objectClass=computer))",
                               "(objectClass=computer)(cn=x)", ")(", "(cn~~x)", "(&(objectClass=computer)(=x))"}) {
        SCOPED_TRACE(filter);
        EXPECT_EQ(session->executeSearch(filter, {"cn"}), err::InvalidParameter);
    }
    // The view is 8 bytes long, with a NUL inside the value: refused.
    EXPECT_EQ(session->executeSearch(std::string_view("(cn=a\0b)", 8), {"cn"}), err::InvalidParameter);
    // Attribute names that are empty or hold a space, a comma or a newline.
    for (const char* attribute : {"", "c n", "cn,description", "cn\n"}) {
        SCOPED_TRACE(attribute);
        EXPECT_EQ(session->executeSearch("(objectClass=computer)", {"cn", attribute}), err::InvalidParameter);
    }
    DirectoryRow row;
    // None of the refused calls started a search, so there is no result to read yet.
    EXPECT_EQ(session->getNextRow(&row), err::InvalidHandle);  // no search ran
    ASSERT_EQ(session->executeSearch("(objectClass=computer)", {"cn"}), 0);
    EXPECT_EQ(session->getNextRow(nullptr), err::InvalidParameter);
}

// --- Binding ------------------------------------------------------------------------------

TEST(LdapBind, PasswordsOnlyInsideTlsUnlessClearTextIsAllowed) {
    // Two servers: one offering StartTLS and LDAPS, one without TLS.
    const auto& tls = server(true);
    const auto& plain = server(false);
    struct Case {
        const char* what;
        std::string path;
        std::string caFile;
        bool allowPlain;
        // Expected: the password goes only over StartTLS or LDAPS unless clear text is allowed;
        // with it allowed, the untrusted certificate on the StartTLS port still binds, but LDAPS
        // with it fails with DsServerDown.
        int rc;
    } cases[] = {
        {"StartTLS", calimor::test::ldapPath(tls.port()), tls.caFile(), false, 0},
        {"LDAPS", calimor::test::ldapPath(tls.tlsPort(), "", "LDAPS"), tls.caFile(), false, 0},
        {"server without TLS", calimor::test::ldapPath(plain.port()), tls.caFile(), false, err::AccessDenied},
        {"server without TLS, clear text allowed", calimor::test::ldapPath(plain.port()), tls.caFile(), true, 0},
        {"untrusted certificate", calimor::test::ldapPath(tls.port()), tls.otherCaFile(), false,
         err::AccessDenied},
        {"untrusted certificate, clear text allowed", calimor::test::ldapPath(tls.port()), tls.otherCaFile(), true,
         0},
        {"unreadable CA file", calimor::test::ldapPath(tls.port()), "/nonexistent/ca.pem", false,
         err::AccessDenied},
        {"LDAPS, untrusted certificate", calimor::test::ldapPath(tls.tlsPort(), "", "LDAPS"), tls.otherCaFile(),
         true, err::DsServerDown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto directory = calimor::test::makeDirectory(calimor::test::readerLogin(), c.caFile, c.allowPlain);
        std::unique_ptr<DirectorySearchSession> session;
        ASSERT_EQ(directory->open(c.path, &session), c.rc);
        if (c.rc != 0) {
            EXPECT_FALSE(session);
            continue;
        }
        // Bound as the reader: anonymous users see no entries on these servers.
        ASSERT_EQ(session->setSearchPreference(SearchScope::Subtree, 0), 0);
        ASSERT_EQ(session->executeSearch("(cn=DC1)", {"cn"}), 0);
        DirectoryRow row;
        ASSERT_EQ(session->getNextRow(&row), 0);
        EXPECT_EQ(cnOf(row), "DC1");
    }
}

TEST(LdapBind, WithoutKerberosTicketThePasswordIsUsed) {
    const auto& s = server();
    ::setenv("KRB5CCNAME", ("FILE:" + std::string(LDAP_TEST_WORK_DIR) + "/no-such-ticket-cache").c_str(), 1);
    LdapSettings settings;
    settings.caCertFile = s.caFile();
    settings.useKerberos = true;
    const Login login = calimor::test::readerLogin();
    int asked = 0;
    LdapDirectory directory(
        [&](LdapCredentials* c) {
            ++asked;
            c->user = login.user;
            c->password = login.password;
            return true;
        },
        settings);
    std::unique_ptr<DirectorySearchSession> session;
    EXPECT_EQ(directory.open(calimor::test::ldapPath(s.port()), &session), 0);
    EXPECT_EQ(asked, 1);
}

TEST(LdapBind, RefusedCredentials) {
    const auto& s = server();
    // A domain user name or a user principal name is refused: the test server knows the reader
    // only by its DN.
    struct Case {
        const char* what;
        Login login;
        int rc;
    } cases[] = {
        {"wrong password", {SlapdServer::ReaderDn, "", "wrong", true}, err::LogonFailure},
        {"empty password", {SlapdServer::ReaderDn, "", "", true}, err::LogonFailure},
        {"unknown user", {"cn=nobody,dc=callab,dc=test", "", "whatever", true}, err::LogonFailure},
        {"domain user name", {"reader", "CALLAB", SlapdServer::ReaderPassword, true}, err::LogonFailure},
        {"user principal name", {"reader", "callab.test", SlapdServer::ReaderPassword, true}, err::LogonFailure},
        // Anonymous: the rootDSE answers, the domain is for known users only.
        {"no credentials", {"", "", "", false}, err::AccessDenied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A refused bind must also leave the session null.
        auto directory = calimor::test::makeDirectory(c.login, s.caFile());
        std::unique_ptr<DirectorySearchSession> session;
        EXPECT_EQ(directory->open(calimor::test::ldapPath(s.port()), &session), c.rc);
        EXPECT_FALSE(session);
    }
}

TEST(LdapBind, MissingBaseObject) {
    const auto& s = server();
    auto directory = calimor::test::makeDirectory(calimor::test::readerLogin(), s.caFile());
    std::unique_ptr<DirectorySearchSession> session;
    // A well-formed base that does not exist gives DsNoSuchObject; a base that is not a DN, an
    // empty host or a null output pointer gives InvalidParameter.
    EXPECT_EQ(directory->open(calimor::test::ldapPath(s.port(), "ou=Nowhere,dc=callab,dc=test"), &session),
              DsNoSuchObject);
    EXPECT_EQ(directory->open(calimor::test::ldapPath(s.port(), "not a dn"), &session), err::InvalidParameter);
    EXPECT_EQ(directory->open("LDAP://", &session), err::InvalidParameter);
    EXPECT_EQ(directory->open(calimor::test::ldapPath(s.port()), nullptr), err::InvalidParameter);
}

// --- Servers that cannot be reached -------------------------------------------------------

// Opens on another thread: a missing time-out shows as a failure, not as a hung test.
int openWithin(std::shared_ptr<LdapDirectory> directory, const std::string& path, std::chrono::seconds guard) {
    // The promise is held by a shared pointer that the thread also holds, so it lives on if the
    // guard runs out first.
    auto done = std::make_shared<std::promise<int>>();
    auto result = done->get_future();
    // Detached: a hung open leaves its thread running instead of blocking the test; the thread
    // keeps its own copy of the directory pointer.
    std::thread([directory, path, done] {
        std::unique_ptr<DirectorySearchSession> session;
        done->set_value(directory->open(path, &session));
    }).detach();
    // -1 is none of the codes the caller accepts, so a hang fails its check.
    if (result.wait_for(guard) != std::future_status::ready) return -1;
    return result.get();
}

TEST(LdapReach, UnreachableServersAnswer53Or8250) {
    // A port nobody listens on, and one whose listener never answers (the connection is made
    // by the kernel, no reply ever comes: the operation time-out ends the wait).
    const int closedPort = calimor::test::freeLoopbackPort();
    // Bound to port 0 so the kernel picks a free one, which getsockname then reads back.
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&a), &size), 0);
    // Listening but never accepting: the kernel completes the connection and no reply ever comes.
    ASSERT_EQ(::listen(silent, 8), 0);
    const int silentPort = ntohs(a.sin_port);

    for (int port : {closedPort, silentPort}) {
        for (bool plain : {false, true}) {
            SCOPED_TRACE("port " + std::to_string(port) + (plain ? " clear text allowed" : ""));
            // An operation time-out of 500 ms and no CA file; with clear text allowed or not, the
            // open must fail the same way.
            auto directory = calimor::test::makeDirectory(calimor::test::readerLogin(), "", plain,
                                                          std::chrono::milliseconds(500));
            // The 60 s guard is far above the 500 ms time-out, so only a wait that never ends
            // trips it.
            const int rc = openWithin(directory, calimor::test::ldapPath(port), std::chrono::seconds(60));
            EXPECT_TRUE(rc == err::BadNetPath || rc == err::DsServerDown) << rc;
        }
    }
    ::close(silent);
}

}  // namespace
