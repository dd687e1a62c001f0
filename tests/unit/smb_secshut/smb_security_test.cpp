/*
 * Tests SmbSecurity::lookupAccountName against FakeLsa, a handler served through TestPipes that
 * decodes OpenPolicy2, OpenPolicy, LookupNames and Close and records opnums, open handles and the
 * last request's fields. FakeLsa answers a lookup by building a LookupAnswer, letting the test's
 * tamper function change it, and encoding it, so tests can distort counts, indexes and SIDs, or
 * cut the answer short. The fixture serves PC1's lsarpc and a PC2 with only srvsvc. Its lookup()
 * helper makes one call with fixed-size buffers and turns the result into text. Most tests also
 * check how many policy handles stay open.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <optional>
#include <set>

#include "platform/smb/lsarpc.h"
#include "platform/smb/smb_security.h"
#include "platform/win32_types.h"
#include "rpc_test_server.h"

namespace calimor::platform::smb {
namespace {

using test::RpcReply;
using test::TestPipes;

// A parse failure records a test failure but still returns the bytes of a default Sid.
Bytes sidBytes(const char* text) {
    Sid sid;
    EXPECT_TRUE(Sid::parse(text, &sid)) << text;
    return sid.bytes();
}

// Gives "(no SID)" when the bytes do not parse, so a failed comparison prints readably.
std::string sidText(const std::uint8_t* bytes, std::size_t size) {
    Sid sid;
    return Sid::fromBytes(bytes, size, &sid) ? sid.text() : "(no SID)";
}

// A case-insensitive compare; the four-iterator std::equal also requires equal lengths.
bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return std::toupper(x) == std::toupper(y); });
}

// The answer of a lookup before it is encoded; hostile-server tests change it.
struct LookupAnswer {
    struct Domain {
        std::string name;
        Bytes sid;  // empty: a null SID pointer
    };
    struct Translation {
        // The value 8 is what lookupNames counts as unmapped; index -1 means no referenced domain.
        std::uint16_t use = 8;
        std::uint32_t rid = 0;
        std::int32_t index = -1;
    };
    std::vector<Domain> domains;
    std::vector<Translation> translations;
    std::uint32_t mapped = 0;
    std::uint32_t status = 0;
    // Counts as a broken server might state them (the true ones when unset).
    std::optional<std::uint32_t> domainEntries, domainConformance, translationEntries, translationConformance;
    // Replaces the 32-bit count written before every domain SID, which otherwise is the SID's own
    // sub-authority byte.
    std::optional<std::uint32_t> sidConformance;
    std::optional<std::size_t> cutAt;  // the answer ends here
};

// A computer's local security authority as a standalone server keeps it: the computer's own
// domain and BUILTIN. It decodes the requests as the real one does and keeps its policy
// handles, so tests see how many stay open.
class FakeLsa {
public:
    struct Account {
        std::string domain, name;
        SidNameUse use;
        std::uint32_t rid;
    };
    // The two domains the fake knows, each with the SID that prefixes its accounts.
    std::vector<LookupAnswer::Domain> domains = {{"PC1", sidBytes("S-1-5-21-11-22-33")},
                                                 {"BUILTIN", sidBytes("S-1-5-32")}};
    std::vector<Account> accounts = {{"PC1", "alice", SidNameUse::User, 1001},
                                     {"PC1", "Staff", SidNameUse::Alias, 1002},
                                     {"BUILTIN", "Administrators", SidNameUse::Alias, 544}};
    // When false, OpenPolicy2 gets the same fault as an unknown opnum.
    bool knowsOpenPolicy2 = true;
    // A non-zero value refuses every open with that status.
    std::uint32_t openStatus = 0;
    // Runs on every computed lookup answer just before encoding; status-only answers skip it.
    std::function<void(LookupAnswer&)> tamper;

    // The ids of handles granted and not yet closed.
    std::set<std::uint32_t> open;
    std::vector<std::uint16_t> opnums;
    // access, level and asked hold what the latest open or lookup request carried.
    std::uint32_t access = 0;
    std::uint16_t level = 0;
    std::vector<std::string> asked;

    RpcReply operator()(std::uint16_t opnum, const Bytes& stub) {
        opnums.push_back(opnum);
        NdrReader r(stub);
        switch (opnum) {
        case lsa::opnum::OpenPolicy2:
            if (!knowsOpenPolicy2) return {{}, 0x1C010002u, {}};
            // OpenPolicy2 starts with a pointer to a system-name string, OpenPolicy with a pointer
            // to a single u16. Both then share the object attributes and access mask decoded by
            // openPolicy.
            if (r.pointer()) r.stringz();
            return openPolicy(r);
        case lsa::opnum::OpenPolicy:
            if (r.pointer()) r.u16();
            return openPolicy(r);
        case lsa::opnum::LookupNames: return lookupNames(r);
        case lsa::opnum::Close: {
            // Close always answers with a zeroed handle. Its status is 0 only when the id was
            // open, and that id is then forgotten.
            const std::uint32_t id = handleId(r.policyHandle());
            NdrWriter w;
            w.policyHandle(PolicyHandle{});
            w.u32(open.erase(id) ? 0 : 0xC0000008u);
            return {w.take(), {}, {}};
        }
        default: return {{}, 0x1C010002u, {}};
        }
    }

private:
    static std::uint32_t handleId(const PolicyHandle& h) {
        // The id is the handle's first four bytes read little-endian.
        return std::uint32_t(h.bytes[0] | h.bytes[1] << 8 | h.bytes[2] << 16 | h.bytes[3] << 24);
    }

    RpcReply openPolicy(NdrReader& r) {
        // The object attributes are their length, a root-directory pointer and four more pointers,
        // followed by the access mask. Any short read or leftover byte gives the bad-stub fault,
        // so the request layout must fit exactly.
        const std::uint32_t length = r.u32();
        const std::uint32_t root = r.pointer();
        for (int i = 0; i < 4; ++i) r.u32();  // name, attributes, descriptor, quality of service
        access = r.u32();
        if (!r.ok() || r.remaining() != 0) return {{}, 0x000006F7u, {}};  // bad stub data
        NdrWriter w;
        PolicyHandle handle;
        // An open is granted only when no refusal is set, the root pointer is null and the
        // attributes length is 24.
        const bool granted = openStatus == 0 && root == 0 && length == 24;
        if (granted) {
            // Example: as the first call, OpenPolicy2 sees open empty and one recorded opnum, so
            // id is 0x101. Setting byte 19 keeps every granted handle non-null.
            const std::uint32_t id = 0x100 + std::uint32_t(open.size()) + std::uint32_t(opnums.size());
            for (int i = 0; i < 4; ++i) handle.bytes[std::size_t(i)] = std::uint8_t(id >> (8 * i));
            handle.bytes[19] = 0xAA;
            open.insert(id);
        }
        w.policyHandle(handle);
        // The status is 0 when granted, otherwise openStatus, otherwise 0xC000000D when only the
        // attribute checks failed.
        w.u32(granted ? 0 : openStatus ? openStatus : 0xC000000Du);
        return {w.take(), {}, {}};
    }

    RpcReply lookupNames(NdrReader& r) {
        const std::uint32_t id = handleId(r.policyHandle());
        // The names array is its count and conformance, then all string headers, then their
        // deferred bodies. At most 1000 headers are read.
        const std::uint32_t count = r.u32();
        const std::uint32_t conformance = r.u32();
        std::vector<NdrReader::UnicodeStringHeader> headers;
        for (std::uint32_t i = 0; i < count && r.ok() && i < 1000; ++i) headers.push_back(r.unicodeStringHeader());
        asked.clear();
        for (const auto& h : headers) asked.push_back(r.unicodeStringBody(h));
        // The translated-SIDs input must be an empty count with a null pointer. The lookup level
        // and the trailing mapped count follow; the last is ignored.
        const std::uint32_t entriesIn = r.u32();
        const std::uint32_t sidsIn = r.pointer();
        level = r.u16();
        r.u32();
        if (!r.ok() || r.remaining() != 0 || conformance != count || entriesIn != 0 || sidsIn != 0)
            return {{}, 0x000006F7u, {}};
        // An unknown handle or a missing lookup right gets a lookup response carrying only that
        // status, with empty lists.
        if (!open.count(id)) return status(0xC0000008u);
        if (!(access & lsa::PolicyLookupNames)) return status(0xC0000022u);

        LookupAnswer answer;
        for (const auto& name : asked) answer.translations.push_back(translate(name, answer));
        // mapped counts translations whose use is not 8. The status is 0 when every name mapped,
        // StatusSomeNotMapped when some did and StatusNoneMapped when none did.
        answer.mapped = std::uint32_t(std::count_if(answer.translations.begin(), answer.translations.end(),
                                                    [](const auto& t) { return t.use != 8; }));
        answer.status = answer.mapped == asked.size() ? 0 : answer.mapped ? lsa::StatusSomeNotMapped
                                                                          : lsa::StatusNoneMapped;
        if (tamper) tamper(answer);
        return {encode(answer), {}, {}};
    }

    LookupAnswer::Translation translate(const std::string& name, LookupAnswer& answer) {
        // The name splits at its first backslash: "PC1\ALICE" gives domain "PC1" and account
        // "ALICE", and with no backslash the domain is empty.
        const auto slash = name.find('\\');
        const std::string domain = slash == std::string::npos ? "" : name.substr(0, slash);
        const std::string account = slash == std::string::npos ? name : name.substr(slash + 1);
        // Returns the domain's index in answer.domains, appending the configured domain on first
        // use, so the answer lists only referenced domains in the order first used.
        auto reference = [&](const std::string& domainName) {
            for (std::size_t i = 0; i < answer.domains.size(); ++i)
                if (sameName(answer.domains[i].name, domainName)) return std::int32_t(i);
            for (const auto& d : domains)
                if (sameName(d.name, domainName)) answer.domains.push_back(d);
            return std::int32_t(answer.domains.size() - 1);
        };
        // The first account whose name matches wins, and its domain must match too when one was
        // given: "administrators" finds BUILTIN's alias 544, while "BUILTIN\alice" finds nothing.
        for (const auto& a : accounts)
            if (sameName(a.name, account) && (domain.empty() || sameName(a.domain, domain)))
                return {std::uint16_t(a.use), a.rid, reference(a.domain)};
        // A bare name equal to a domain's name maps to the domain itself, with use Domain and rid
        // 0.
        if (domain.empty())
            for (const auto& d : domains)
                if (sameName(d.name, account)) return {std::uint16_t(SidNameUse::Domain), 0, reference(d.name)};
        // The default Translation (use 8, rid 0, index -1) stands for an unmapped name.
        return {};
    }

    static RpcReply status(std::uint32_t code) {
        LookupAnswer answer;
        answer.status = code;
        return {encode(answer), {}, {}};
    }

public:
    static Bytes encode(const LookupAnswer& a) {
        NdrWriter w;
        // The layout is a referenced-domains pointer, its entry count, an array pointer and a
        // maximum of 32, the conformance, and a name header plus SID pointer for each domain. The
        // names and SIDs follow, then the translation count, pointer, conformance and (use, rid,
        // index) triples, and finally mapped and status.
        w.pointer(true);
        w.u32(a.domainEntries.value_or(std::uint32_t(a.domains.size())));
        if (w.pointer(!a.domains.empty())) {
            w.u32(32);
            w.u32(a.domainConformance.value_or(std::uint32_t(a.domains.size())));
            for (const auto& d : a.domains) {
                w.unicodeStringHeader(d.name, false);
                w.pointer(!d.sid.empty());
            }
            for (const auto& d : a.domains) {
                w.unicodeStringBody(d.name, false);
                if (d.sid.empty()) continue;
                // d.sid[1] is the SID's sub-authority count, which NDR writes as the conformance
                // ahead of the SID bytes.
                w.u32(a.sidConformance.value_or(d.sid[1]));
                w.raw(d.sid.data(), d.sid.size());
            }
        } else {
            // With no domains, the maximum of 32 still follows the null array pointer.
            w.u32(32);
        }
        w.u32(a.translationEntries.value_or(std::uint32_t(a.translations.size())));
        if (w.pointer(!a.translations.empty())) {
            w.u32(a.translationConformance.value_or(std::uint32_t(a.translations.size())));
            for (const auto& t : a.translations) {
                w.u16(t.use);
                w.u32(t.rid);
                w.u32(std::uint32_t(t.index));
            }
        }
        w.u32(a.mapped);
        w.u32(a.status);
        Bytes out = w.take();
        // Truncating after encoding lets a test try every possible cut.
        if (a.cutAt && *a.cutAt < out.size()) out.resize(*a.cutAt);
        return out;
    }
};

class SmbSecurityTest : public ::testing::Test {
protected:
    SmbSecurityTest() {
        // std::ref makes the fixture's own lsa object the handler, so the tests can read and
        // change its state. PC2 serves no lsarpc, so it answers 1722 and any other computer 53.
        pipes->serve("PC1", "lsarpc", lsa::rpcInterface(), std::ref(lsa));
        pipes->serve("PC2", "srvsvc", lsa::rpcInterface(), std::ref(lsa));  // no lsarpc pipe
    }

    struct Found {
        int error = 0;
        std::string sid, domain;
        std::uint32_t domainSize = 0;
        SidNameUse use = SidNameUse::Invalid;
    };
    Found lookup(std::string_view computer, std::string_view account) {
        Found f;
        // 68 bytes holds the largest SID, 8 + 15 * 4.
        std::uint8_t sid[68] = {};
        char domain[64] = {};
        std::uint32_t sidSize = sizeof sid, domainSize = sizeof domain;
        f.error = security.lookupAccountName(computer, account, sid, &sidSize, domain, &domainSize, &f.use);
        if (f.error == 0) {
            // sidSize as written back gives how many bytes the SID took.
            f.sid = sidText(sid, sidSize);
            f.domain = domain;
            f.domainSize = domainSize;
        }
        return f;
    }

    FakeLsa lsa;
    std::shared_ptr<TestPipes> pipes = std::make_shared<TestPipes>();
    SmbSecurity security{pipes};
};

TEST_F(SmbSecurityTest, AccountsAreTheirDomainsSidAndRelativeId) {
    struct Case {
        const char* account;
        const char* sid;
        const char* domain;
        SidNameUse use;
    } cases[] = {
        {"alice", "S-1-5-21-11-22-33-1001", "PC1", SidNameUse::User},
        {"PC1\\ALICE", "S-1-5-21-11-22-33-1001", "PC1", SidNameUse::User},
        {"Staff", "S-1-5-21-11-22-33-1002", "PC1", SidNameUse::Alias},
        {"BUILTIN\\Administrators", "S-1-5-32-544", "BUILTIN", SidNameUse::Alias},
        {"administrators", "S-1-5-32-544", "BUILTIN", SidNameUse::Alias},
        {"pc1", "S-1-5-21-11-22-33", "PC1", SidNameUse::Domain},  // a domain is its own SID
    };
    for (const auto& c : cases) {
        // The leading backslashes are dropped before the pipe key is built, so "\\PC1" reaches
        // PC1.
        const Found f = lookup("\\\\PC1", c.account);
        ASSERT_EQ(f.error, 0) << c.account;
        EXPECT_EQ(f.sid, c.sid) << c.account;
        EXPECT_EQ(f.domain, c.domain) << c.account;
        // On success the domain size is the name's length without its null.
        EXPECT_EQ(f.domainSize, std::strlen(c.domain)) << c.account;
        EXPECT_EQ(f.use, c.use) << c.account;
        // Each name reaches the server as given, without case changes or splitting.
        EXPECT_EQ(lsa.asked, std::vector<std::string>{c.account});
    }
    EXPECT_EQ(lsa.access, lsa::PolicyLookupNames);
    EXPECT_EQ(lsa.level, lsa::LookupWorkstation);
    // Six lookups through one OpenPolicy2, with the handle never closed.
    EXPECT_EQ(lsa.open.size(), 1u);  // one policy for every lookup, kept open with the pipe
    EXPECT_EQ(std::count(lsa.opnums.begin(), lsa.opnums.end(), lsa::opnum::OpenPolicy2), 1);
}

TEST_F(SmbSecurityTest, AnAccountFoundIsNotAskedAgainWhileThePipeIsOpen) {
    ASSERT_EQ(lookup("PC1", "alice").error, 0);
    // The handler calls made so far, compared after the next lookup.
    const auto calls = lsa.opnums.size();
    // The sizing call and the call with buffers, as every lookup is made: no second lookup.
    EXPECT_EQ(lookup("PC1", "alice").sid, "S-1-5-21-11-22-33-1001");
    EXPECT_EQ(lsa.opnums.size(), calls);
    // Names not found are asked each time (the account may be made meanwhile).
    EXPECT_EQ(lookup("PC1", "bob").error, err::NoneMapped);
    lsa.accounts.push_back({"PC1", "bob", SidNameUse::User, 1003});
    EXPECT_EQ(lookup("PC1", "bob").sid, "S-1-5-21-11-22-33-1003");
    // A pipe opened anew knows nothing: a new policy, the name asked again.
    pipes->server("PC1", "lsarpc")->lostSync = true;
    lsa.opnums.clear();
    EXPECT_EQ(lookup("PC1", "alice").sid, "S-1-5-21-11-22-33-1001");
    EXPECT_EQ(lsa.opnums, (std::vector<std::uint16_t>{lsa::opnum::OpenPolicy2, lsa::opnum::LookupNames}));
}

TEST_F(SmbSecurityTest, BufferRulesAsLookupAccountName) {
    // alice: a SID of 5 sub-authorities (28 bytes) in domain "PC1" (4 with its null).
    struct Case {
        bool sidBuffer, domainBuffer;
        std::uint32_t sidSize, domainSize;
        int error;
        std::uint32_t sidSizeAfter, domainSizeAfter;
    } cases[] = {
        {false, false, 0, 0, err::InsufficientBuffer, 28, 4},   // the sizing call
        {true, true, 27, 4, err::InsufficientBuffer, 28, 4},
        {true, true, 28, 3, err::InsufficientBuffer, 28, 4},    // no room for the null
        {true, false, 28, 4, err::InsufficientBuffer, 28, 4},
        {true, true, 28, 4, 0, 28, 3},                          // exact: the length without null
        {true, true, 68, 64, 0, 28, 3},
    };
    // Each case uses alice's 28-byte SID (8 + 5 * 4) and "PC1" (4 bytes with its null). A failed
    // call reports the sizes needed and leaves use untouched.
    for (const auto& c : cases) {
        std::uint8_t sid[68];
        char domain[64];
        // Filling with 'x' makes EXPECT_STREQ depend on the null the call writes.
        std::fill(std::begin(domain), std::end(domain), 'x');
        std::uint32_t sidSize = c.sidSize, domainSize = c.domainSize;
        SidNameUse use = SidNameUse::Invalid;
        const int error = security.lookupAccountName("PC1", "alice", c.sidBuffer ? sid : nullptr, &sidSize,
                                                     c.domainBuffer ? domain : nullptr, &domainSize, &use);
        SCOPED_TRACE(testing::Message() << c.sidSize << "/" << c.domainSize);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(sidSize, c.sidSizeAfter);
        EXPECT_EQ(domainSize, c.domainSizeAfter);
        if (error == 0) {
            EXPECT_EQ(sidText(sid, sidSize), "S-1-5-21-11-22-33-1001");
            EXPECT_STREQ(domain, "PC1");
            EXPECT_EQ(use, SidNameUse::User);
        } else {
            EXPECT_EQ(use, SidNameUse::Invalid);
        }
    }
    std::uint32_t size = 0;
    // A null SID-size or domain-size pointer is InvalidParameter, even for a sizing call.
    EXPECT_EQ(security.lookupAccountName("PC1", "alice", nullptr, nullptr, nullptr, &size, nullptr),
              err::InvalidParameter);
    EXPECT_EQ(security.lookupAccountName("PC1", "alice", nullptr, &size, nullptr, nullptr, nullptr),
              err::InvalidParameter);
    // All the calls above share the single policy opened first.
    EXPECT_EQ(lsa.open.size(), 1u);
}

TEST_F(SmbSecurityTest, NamesThatMapToNoAccountAnswer1332) {
    // An unknown name, an unknown name in a known domain, a known name in the wrong domain, an
    // unknown domain and the empty name all map to nothing.
    for (const char* account : {"nobody", "PC1\\nobody", "BUILTIN\\alice", "NOWHERE\\alice", ""})
        EXPECT_EQ(lookup("PC1", account).error, err::NoneMapped) << account;
    // A server that says some names were mapped but leaves this one unknown.
    lsa.tamper = [](LookupAnswer& a) { a.status = lsa::StatusSomeNotMapped; };
    EXPECT_EQ(lookup("PC1", "nobody").error, err::NoneMapped);
    // One that answers "none mapped" with no translations at all.
    lsa.tamper = [](LookupAnswer& a) {
        a.translations.clear();
        a.domains.clear();
        a.mapped = 0;
    };
    EXPECT_EQ(lookup("PC1", "nobody").error, err::NoneMapped);
    // Failed lookups neither leave extra handles open nor close the kept one.
    EXPECT_EQ(lsa.open.size(), 1u);
}

TEST_F(SmbSecurityTest, ReachingAndPolicyFailuresPassThrough) {
    // TestPipes answers 53 for an unknown computer and 1722 for a missing pipe; they surface as
    // BadNetPath and RpcServerUnavailable.
    EXPECT_EQ(lookup("PC9", "alice").error, err::BadNetPath);
    EXPECT_EQ(lookup("PC2", "alice").error, err::RpcServerUnavailable);
    // The open's refusal status comes back as AccessDenied, and with no handle granted nothing
    // further is sent.
    lsa.openStatus = 0xC0000022u;
    EXPECT_EQ(lookup("PC1", "alice").error, err::AccessDenied);
    EXPECT_EQ(lsa.opnums.back(), lsa::opnum::OpenPolicy2);  // nothing to look up or close
}

TEST_F(SmbSecurityTest, ServersWithoutOpenPolicy2AreAskedWithOpenPolicy) {
    // OpenPolicy2 now gets a fault, and the client must try OpenPolicy next.
    lsa.knowsOpenPolicy2 = false;
    const Found f = lookup("PC1", "alice");
    ASSERT_EQ(f.error, 0);
    EXPECT_EQ(f.sid, "S-1-5-21-11-22-33-1001");
    EXPECT_EQ(lsa.opnums, (std::vector<std::uint16_t>{lsa::opnum::OpenPolicy2, lsa::opnum::OpenPolicy,
                                                      lsa::opnum::LookupNames}));
    EXPECT_EQ(lsa.open.size(), 1u);
    // The policy opened the older way is kept as well (the refusal of the newer is not).
    EXPECT_EQ(lookup("PC1", "Staff").error, 0);
    EXPECT_EQ(lsa.opnums, (std::vector<std::uint16_t>{lsa::opnum::OpenPolicy2, lsa::opnum::OpenPolicy,
                                                      lsa::opnum::LookupNames, lsa::opnum::OpenPolicy2,
                                                      lsa::opnum::LookupNames}));
}

TEST_F(SmbSecurityTest, AnswersThatDoNotHoldTogetherAreProtocolErrors) {
    // For alice there is one domain and one translation. Index 1 points past the list, mapped 2
    // exceeds the single translation, and a count of 3 disagrees with the domain SID's 4
    // sub-authorities. Fifteen sub-authorities leave no room to append the rid.
    struct Case {
        const char* what;
        std::function<void(LookupAnswer&)> tamper;
    } cases[] = {
        {"domain index beyond the list", [](LookupAnswer& a) { a.translations[0].index = 1; }},
        {"negative domain index", [](LookupAnswer& a) { a.translations[0].index = -1; }},
        {"domain count beyond the data",
         [](LookupAnswer& a) { a.domainEntries = a.domainConformance = 100000000u; }},
        {"domain entries unlike the array", [](LookupAnswer& a) { a.domainEntries = 2; }},
        {"domain entries with no array",
         [](LookupAnswer& a) {
             a.domains.clear();
             a.domainEntries = 1;
         }},
        {"translation count beyond the data",
         [](LookupAnswer& a) { a.translationEntries = a.translationConformance = 0x40000000u; }},
        {"translation entries unlike the array", [](LookupAnswer& a) { a.translationEntries = 3; }},
        {"two translations for one name",
         [](LookupAnswer& a) {
             a.translations.push_back(a.translations[0]);
             a.mapped = 2;
         }},
        {"no translation for the name", [](LookupAnswer& a) { a.translations.clear(); }},
        {"more mapped than translated", [](LookupAnswer& a) { a.mapped = 2; }},
        {"SID whose count is not its own", [](LookupAnswer& a) { a.sidConformance = 3; }},
        {"SID count beyond fifteen", [](LookupAnswer& a) { a.sidConformance = 16; }},
        {"SID of a wrong revision", [](LookupAnswer& a) { a.domains[0].sid[0] = 2; }},
        {"domain without a SID", [](LookupAnswer& a) { a.domains[0].sid.clear(); }},
        {"domain SID with no room for the relative id",
         [](LookupAnswer& a) { a.domains[0].sid = sidBytes("S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15"); }},
    };
    for (const auto& c : cases) {
        lsa.tamper = c.tamper;
        EXPECT_EQ(lookup("PC1", "alice").error, rpc::ProtocolError) << c.what;
        // After every rejected answer exactly one policy remains open.
        EXPECT_EQ(lsa.open.size(), 1u) << c.what;
    }
    lsa.tamper = nullptr;
    EXPECT_EQ(lookup("PC1", "alice").sid, "S-1-5-21-11-22-33-1001");  // the pipe still serves
}

TEST_F(SmbSecurityTest, EveryTruncatedAnswerFails) {
    std::size_t full = 0;
    // This first tamper changes nothing; it only measures the encoded size of the good answer.
    lsa.tamper = [&](LookupAnswer& a) { full = FakeLsa::encode(a).size(); };
    ASSERT_EQ(lookup("PC1", "alice").error, 0);
    ASSERT_GT(full, 0u);
    // cut runs from 0 to full - 1, covering every strict prefix of the answer.
    for (std::size_t cut = 0; cut < full; ++cut) {
        // Each time a first answer: the good one is no longer kept.
        pipes->server("PC1", "lsarpc")->keptAnswers.clear();
        lsa.tamper = [cut](LookupAnswer& a) { a.cutAt = cut; };
        EXPECT_EQ(lookup("PC1", "alice").error, rpc::ProtocolError) << cut;
    }
}

TEST(LsaLookupNames, RequestsCarryTheNamesAsCountedStrings) {
    Bytes request;
    ASSERT_TRUE(lsa::encodeLookupNames(PolicyHandle{}, {"a", "Ré"}, &request));
    NdrReader r(request);
    r.policyHandle();
    // The name count and the array conformance, both 2.
    EXPECT_EQ(r.u32(), 2u);
    EXPECT_EQ(r.u32(), 2u);
    const auto first = r.unicodeStringHeader();
    const auto second = r.unicodeStringHeader();
    EXPECT_EQ(first.length, 2);  // no terminating null counted
    EXPECT_EQ(r.unicodeStringBody(first), "a");
    EXPECT_EQ(r.unicodeStringBody(second), "Ré");
    EXPECT_TRUE(r.ok());

    // The cases are invalid UTF-8, a name whose UTF-16 bytes exceed the 16-bit length field, and
    // 1001 names.
    EXPECT_FALSE(lsa::encodeLookupNames(PolicyHandle{}, {"\xff"}, &request));
    EXPECT_FALSE(lsa::encodeLookupNames(PolicyHandle{}, {std::string(40000, 'a')}, &request));
    EXPECT_FALSE(lsa::encodeLookupNames(PolicyHandle{}, std::vector<std::string>(1001, "a"), &request));
    // The last failed call leaves the output empty.
    EXPECT_TRUE(request.empty());
}

}  // namespace
}  // namespace calimor::platform::smb
