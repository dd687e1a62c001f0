// The LDAP directory against a small fake server written here with liblber: answers no real
// server gives (values with NULs, endless or oversized page cookies, a connection dropped in
// the middle of a search) end in an error code, never in a hang, a crash or rows made up.

#include <arpa/inet.h>
#include <lber.h>
#include <ldap.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "ldap_test_support.h"
#include "platform/win32_types.h"

using namespace calimor::platform;
using namespace calimor::platform::smb;

namespace {

// Encodes and frees the element; a failed encoding yields an empty string, which FakeServer treats
// as a hang-up.
std::string flatten(BerElement* ber) {
    berval* out = nullptr;
    std::string bytes;
    if (ber_flatten(ber, &out) == 0 && out) bytes.assign(out->bv_val, out->bv_len);
    ber_bvfree(out);
    ber_free(ber, 1);
    return bytes;
}

// An LDAPResult of the given type: message id, result code, then an empty matched DN and an empty
// diagnostic message.
std::string resultMessage(int msgid, ber_tag_t type, int code) {
    BerElement* ber = ber_alloc_t(LBER_USE_DER);
    ber_printf(ber, "{it{eoo}}", msgid, type, code, "", ber_len_t(0), "", ber_len_t(0));
    return flatten(ber);
}

// SearchResultDone carrying a paged-results response with `cookie`.
std::string pageDone(int msgid, const std::string& cookie) {
    // The paged-results value, a sequence of size 0 and the cookie, is encoded first. It then goes
    // as an octet string into the one control that follows the result under the controls tag.
    BerElement* value = ber_alloc_t(LBER_USE_DER);
    ber_printf(value, "{io}", 0, cookie.data(), ber_len_t(cookie.size()));
    const std::string v = flatten(value);
    BerElement* ber = ber_alloc_t(LBER_USE_DER);
    ber_printf(ber, "{it{eoo}t{{so}}}", msgid, LDAP_RES_SEARCH_RESULT, LDAP_SUCCESS, "", ber_len_t(0), "",
               ber_len_t(0), LDAP_TAG_CONTROLS, LDAP_CONTROL_PAGEDRESULTS, v.data(), ber_len_t(v.size()));
    return flatten(ber);
}

// One entry with a fixed DN and one attribute holding one value, passed as bytes with a length so
// embedded NULs survive.
std::string entry(int msgid, const std::string& attribute, const std::string& value) {
    BerElement* ber = ber_alloc_t(LBER_USE_DER);
    ber_printf(ber, "{it{s{{s[o]}}}}", msgid, LDAP_RES_SEARCH_ENTRY, "cn=x,o=fake", attribute.c_str(),
               value.data(), ber_len_t(value.size()));
    return flatten(ber);
}

// One request read off the socket: its message id and operation tag; false at the end.
bool readRequest(int fd, int* msgid, ber_tag_t* tag) {
    // The first byte is the tag and the second the length. A short-form length is used as is; with
    // the high bit set, it is the count of length octets that follow, so 0x82 0x01 0x2C means a
    // 300-byte body. An indefinite length or more than four octets ends the connection.
    std::string head(2, '\0');
    if (::recv(fd, head.data(), 2, MSG_WAITALL) != 2) return false;
    std::size_t length = std::uint8_t(head[1]);
    if (length & 0x80) {
        const std::size_t n = length & 0x7F;
        if (n == 0 || n > 4) return false;
        std::string more(n, '\0');
        if (::recv(fd, more.data(), n, MSG_WAITALL) != ssize_t(n)) return false;
        head += more;
        length = 0;
        for (char c : more) length = (length << 8) | std::uint8_t(c);
    }
    std::string body(length, '\0');
    if (length && ::recv(fd, body.data(), length, MSG_WAITALL) != ssize_t(length)) return false;
    const std::string whole = head + body;
    // '{i' enters the message sequence and reads its id; the tag after it is the operation.
    berval bv{ber_len_t(whole.size()), const_cast<char*>(whole.data())};
    BerElement* ber = ber_init(&bv);
    if (!ber) return false;
    ber_int_t id = 0;
    const bool ok = ber_scanf(ber, "{i", &id) != LBER_ERROR;
    ber_len_t len = 0;
    *tag = ber_peek_tag(ber, &len);
    ber_free(ber, 1);
    *msgid = id;
    return ok;
}

// A loopback server answering each search of the directory with `answer` (its messages; an
// empty message or list hangs up), after declining StartTLS and accepting any bind.
class FakeServer {
public:
    using Answer = std::function<std::vector<std::string>(int msgid, int search)>;

    // Binding port 0 lets the kernel choose, and getsockname reads the chosen port back; the
    // thread starts only once port_ is set.
    explicit FakeServer(Answer answer) : answer_(std::move(answer)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
        ::listen(fd_, 4);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeServer() {
        // Shutting down the listening socket makes a blocked accept fail, so serve sees the error
        // and returns, and join can finish.
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    int port() const { return port_; }

private:
    // searches spans all connections and only grows on search requests. The first search gets an
    // empty success; later ones reach answer_ with an index from 0, e.g. the third search leaves
    // searches at 3 and passes 1. Other requests get no reply.
    void serve() {
        int searches = 0;
        while (!stop_) {
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) return;
            int msgid = 0;
            ber_tag_t tag = 0;
            bool open = true;
            while (open && !stop_ && readRequest(c, &msgid, &tag)) {
                std::vector<std::string> replies;
                if (tag == LDAP_REQ_EXTENDED) replies = {resultMessage(msgid, LDAP_RES_EXTENDED, LDAP_PROTOCOL_ERROR)};
                else if (tag == LDAP_REQ_BIND) replies = {resultMessage(msgid, LDAP_RES_BIND, LDAP_SUCCESS)};
                else if (tag == LDAP_REQ_SEARCH && searches++ == 0)  // the base object check
                    replies = {resultMessage(msgid, LDAP_RES_SEARCH_RESULT, LDAP_SUCCESS)};
                else if (tag == LDAP_REQ_SEARCH)
                    replies = answer_(msgid, searches - 2);
                else
                    continue;  // abandon, unbind
                // An empty list hangs up at once; an empty message hangs up after the messages
                // before it are sent.
                open = !replies.empty();
                for (const auto& r : replies)
                    if (r.empty() || ::send(c, r.data(), r.size(), MSG_NOSIGNAL) != ssize_t(r.size())) {
                        open = false;
                        break;
                    }
            }
            ::close(c);
        }
    }

    Answer answer_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Each case gets its own server and directory; cns are the first columns of the rows read, and end
// is the code that stops the reading.
TEST(LdapHostileServer, AnswersNoServerShouldGive) {
    struct Case {
        const char* what;
        FakeServer::Answer answer;
        std::vector<std::string> cns;  // the rows before the end
        int end;
    } cases[] = {
        {"values with NULs are cut there",
         [](int id, int) {
             // Five bytes with a NUL in the middle; only "ab" should reach the row.
             return std::vector<std::string>{entry(id, "cn", std::string("ab\0cd", 5)),
                                             resultMessage(id, LDAP_RES_SEARCH_RESULT, LDAP_SUCCESS)};
         },
         {"ab"},
         err::NoMoreItems},
        {"pages that never end and never hold an entry",
         [](int id, int) { return std::vector<std::string>{pageDone(id, "more")}; },
         {},
         err::InvalidData},
        {"a page cookie beyond any size a server needs",
         [](int id, int) {
             // At 70000 bytes the cookie needs three BER length octets; the entry before it still
             // counts as a row.
             return std::vector<std::string>{entry(id, "cn", "A"), pageDone(id, std::string(70000, 'c'))};
         },
         {"A"},
         err::InvalidData},
        {"the connection dropped after the first page",
         [](int id, int search) {
             // The first paged search gets a page and a cookie; the follow-up search gets an empty
             // list, so the server hangs up.
             if (search > 0) return std::vector<std::string>{};
             return std::vector<std::string>{entry(id, "cn", "A"), pageDone(id, "next")};
         },
         {"A"},
         err::DsServerDown},
        {"the connection dropped in the middle of a page",
         [](int id, int) { return std::vector<std::string>{entry(id, "cn", "A"), ""}; },
         {"A"},
         err::DsServerDown},
        {"a server that stops answering in the middle of a page",
         [](int id, int) { return std::vector<std::string>{entry(id, "cn", "A")}; },
         {"A"},
         err::DsServerDown},
        {"a server that ignores paging gives everything at once",
         [](int id, int) {
             return std::vector<std::string>{entry(id, "cn", "A"), entry(id, "cn", "B"),
                                             resultMessage(id, LDAP_RES_SEARCH_RESULT, LDAP_SUCCESS)};
         },
         {"A", "B"},
         err::NoMoreItems},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeServer server(c.answer);
        // No CA file is given and plain binds are allowed, as the fake server refuses every
        // extended request, StartTLS included. The one-second timeout keeps short the case of a
        // server silent on an open connection.
        auto directory = calimor::test::makeDirectory(calimor::test::readerLogin(), "", true,
                                                      std::chrono::seconds(1));
        std::unique_ptr<DirectorySearchSession> session;
        ASSERT_EQ(directory->open(calimor::test::ldapPath(server.port(), "o=fake"), &session), 0);
        std::vector<DirectoryRow> rows;
        EXPECT_EQ(calimor::test::searchAll(*session, SearchScope::Subtree, 10, "(objectClass=computer)", {"cn"},
                                           &rows),
                  c.end);
        std::vector<std::string> cns;
        // A row without columns counts as an empty name.
        for (const auto& r : rows) cns.push_back(r.empty() ? "" : r[0].text);
        EXPECT_EQ(cns, c.cns);
    }
}

}  // namespace
