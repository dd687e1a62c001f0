// A domain's computers from the directory as server information records.

#include <algorithm>

#include "ldap_test_support.h"
#include "platform/smb/directory_computers.h"
#include "platform/win32_types.h"

using namespace calimor::platform;
using namespace calimor::platform::smb;
using calimor::test::SlapdServer;

namespace {

// A column with a text value and its kind left at the default.
DirectoryColumn text(const char* name, const char* value) {
    DirectoryColumn c;
    c.name = name;
    c.text = value;
    return c;
}

// A column marked Integer with its value in the integer field.
DirectoryColumn integer(const char* name, std::int64_t value) {
    DirectoryColumn c;
    c.name = name;
    c.kind = DirectoryColumn::Kind::Integer;
    c.integer = value;
    return c;
}

// The type expected for a computer with no other hints: in the cases below a Windows workstation
// system clears ServerNt, and account control 0x82000 or 0x2000 adds DomainCtrl.
constexpr std::uint32_t Member = sv::Workstation | sv::Server | sv::Nt | sv::ServerNt;

// The name comes from cn, or else from the first label of dNSHostName, upper-cased; the version is
// read only as major.minor with a major under 16, and an account control given as text is not
// used.
TEST(DirectoryComputers, RecordFromRow) {
    struct Case {
        const char* what;
        DirectoryRow row;
        bool ok;
        const char* name = "";
        std::uint32_t type = 0;
        std::uint32_t major = 0, minor = 0;
        // Expected comment, taken from description.
        const char* comment = "";
    } cases[] = {
        {"workstation",
         {text("cn", "pc0001"), text("dNSHostName", "other.callab.test"), text("description", "Desk"),
          text("operatingSystemVersion", "10.0 (19045)"), integer("userAccountControl", 0x1000)},
         true, "PC0001", Member, 10, 0, "Desk"},
        {"domain controller",
         {text("cn", "DC1"), text("operatingSystemVersion", "6.3 (9600)"), integer("userAccountControl", 0x82000)},
         true, "DC1", Member | sv::DomainCtrl, 6, 3, ""},
        {"host name only", {text("dNSHostName", "web01.callab.test")}, true, "WEB01", Member, 0, 0, ""},
        {"version without build", {text("cn", "A"), text("operatingSystemVersion", "5.2")}, true, "A", Member, 5, 2,
         ""},
        {"version not a number", {text("cn", "A"), text("operatingSystemVersion", "ten")}, true, "A", Member, 0, 0,
         ""},
        {"version without minor", {text("cn", "A"), text("operatingSystemVersion", "10")}, true, "A", Member, 0, 0,
         ""},
        {"major beyond four bits", {text("cn", "A"), text("operatingSystemVersion", "16.0")}, true, "A", Member, 0,
         0, ""},
        {"account control as text", {text("cn", "A"), text("userAccountControl", "8192")}, true, "A", Member, 0, 0,
         ""},
        {"no name", {text("description", "x"), integer("userAccountControl", 0x1000)}, false},
        {"empty host name", {text("dNSHostName", ".callab.test")}, false},
        {"name with a separator", {text("cn", "a\\b")}, false},
        {"name with a control character", {text("cn", "a\tb")}, false},
        {"name with a comma: two targets once listed", {text("cn", "WS01,DC01")}, false},
        {"Windows workstation",
         {text("cn", "WS01"), text("operatingSystem", "Windows 10 Pro"), text("operatingSystemVersion", "10.0 (19045)")},
         true, "WS01", Member & ~sv::ServerNt, 10, 0, ""},
        {"Windows server",
         {text("cn", "SRV"), text("operatingSystem", "Windows Server 2003"), text("operatingSystemVersion", "5.2 (3790)")},
         true, "SRV", Member, 5, 2, ""},
        {"controller that says it is a workstation system",
         {text("cn", "DC9"), text("operatingSystem", "Windows XP"), integer("userAccountControl", 0x2000)},
         true, "DC9", Member | sv::DomainCtrl, 0, 0, ""},
        {"another system numbers its own releases",
         {text("cn", "SAMBADC"), text("operatingSystem", "Samba"), text("operatingSystemVersion", "4.17.12-Debian"),
          integer("userAccountControl", 0x82000)},
         true, "SAMBADC", Member | sv::DomainCtrl, 0, 0, ""},
    };
    // Rejected rows only check the result; accepted rows check every field of the record.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ServerInfo101 info;
        ASSERT_EQ(serverInfoFromRow(c.row, &info), c.ok);
        if (!c.ok) continue;
        // Every accepted row is given the NT platform id.
        EXPECT_EQ(info.platformId, PlatformIdNt);
        EXPECT_EQ(info.name, c.name);
        EXPECT_EQ(info.type, c.type);
        EXPECT_EQ(info.versionMajor, c.major);
        EXPECT_EQ(info.versionMinor, c.minor);
        EXPECT_EQ(info.comment, c.comment);
    }
}

TEST(DirectoryComputers, ListFromTheTestDomain) {
    std::string error;
    const SlapdServer* s = calimor::test::sharedSlapd(true, &error);
    ASSERT_TRUE(s) << error;
    auto directory = calimor::test::makeDirectory(calimor::test::readerLogin(), s->caFile());
    const std::string path = calimor::test::ldapPath(s->port());

    std::vector<ServerInfo101> all;
    // sv::All asks for every computer of the directory.
    ASSERT_EQ(listDirectoryComputers(*directory, path, sv::All, &all), 0);
    std::vector<std::string> names, expected;
    for (const auto& e : all) names.push_back(e.name);
    // The listing gives upper-cased names in name order, so the directory's names are upper-cased
    // and sorted the same way before comparing.
    for (std::string n : s->computerNames()) {
        std::transform(n.begin(), n.end(), n.begin(), [](unsigned char ch) { return char(std::toupper(ch)); });
        expected.push_back(n);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);  // every computer once, in name order

    auto find = [&](const char* name) {
        auto it = std::find_if(all.begin(), all.end(), [&](const ServerInfo101& e) { return e.name == name; });
        // A name not found yields an empty record, so the checks below fail instead of reading
        // past the end.
        return it == all.end() ? ServerInfo101{} : *it;
    };
    const ServerInfo101 dc = find("DC1");
    EXPECT_EQ(dc.type, Member | sv::DomainCtrl);
    EXPECT_EQ(dc.comment, "First controller");
    EXPECT_EQ(dc.versionMajor, 10u);
    const ServerInfo101 bare = find(SlapdServer::BareComputer);
    EXPECT_EQ(bare.type, Member);
    EXPECT_EQ(bare.comment, "");
    EXPECT_EQ(bare.versionMajor, 0u);
    const ServerInfo101 lower = find("LOWERPC");
    EXPECT_EQ(lower.versionMajor, 6u);
    EXPECT_EQ(lower.versionMinor, 1u);

    std::vector<ServerInfo101> controllers;
    // With sv::DomainCtrl only the two controllers come back, in name order.
    ASSERT_EQ(listDirectoryComputers(*directory, path, sv::DomainCtrl, &controllers), 0);
    ASSERT_EQ(controllers.size(), 2u);
    EXPECT_EQ(controllers[0].name, "DC1");
    EXPECT_EQ(controllers[1].name, "DC2");

    std::vector<ServerInfo101> domains;
    // A request for domains is refused with InvalidParameter.
    EXPECT_EQ(listDirectoryComputers(*directory, path, sv::DomainEnum, &domains), err::InvalidParameter);
    // The output starts with one record, so the check below shows that a failed listing empties
    // it.
    std::vector<ServerInfo101> none = {ServerInfo101{}};
    const int rc = listDirectoryComputers(*directory, calimor::test::ldapPath(calimor::test::freeLoopbackPort()),
                                          sv::All, &none);
    // A free port has no server: either not reachable or server down is accepted.
    EXPECT_TRUE(rc == err::BadNetPath || rc == err::DsServerDown) << rc;
    EXPECT_TRUE(none.empty());
}

}  // namespace
