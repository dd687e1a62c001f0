// Target resolution: operating system names, OS matching, logged users with their group
// filter, account identifiers and their text, and the key path used on a computer.

#include <gtest/gtest.h>

#include "engine/target_resolution.h"
#include "engine_fixture.h"
#include "platform/security.h"

using namespace calimor;
using namespace calimor::engine;
namespace sv = calimor::platform::sv;

// Checks, row by row, the functions that turn server flags and a version into OS text, match that
// text against an action's OS list, format binary account identifiers and pick the registry root
// for a target. It then checks the engine resolver against the lab computers of an EngineTest
// fixture: their OS, logged users, group membership and identifiers. Each table row is the
// reference, giving inputs and the exact expected result. A failing row prints its inputs so it
// can be found.
TEST(TargetResolutionTest, OsTextFollowsServerFlagsAndVersion) {
    // wks is the base mask each NT row starts from; adding ServerNt or a controller flag moves a
    // row from the workstation name to the server name of the same version.
    const std::uint32_t wks = sv::Workstation | sv::Server | sv::Nt;
    struct Case {
        std::uint32_t type, major, minor;
        const char* text;
    };
    // DomainCtrl on a 5.1 version gives the unknown text, the Unix server flag beats the version
    // and gives Samba, and the Windows flag without Nt gives the 95/98/Me family. In the row for
    // 0x10|5, which is 21, the major is masked back to 5, so it reads as XP.
    const Case cases[] = {
        {wks | sv::DomainCtrl | sv::ServerNt, 5, 2, "Windows 2003"},
        {wks | sv::ServerNt, 5, 0, "Windows 2000"},
        {wks, 5, 0, "Windows 2000"},
        {wks | sv::DomainBakCtrl, 4, 0, "Windows NT 4 Server"},
        {wks | sv::ServerNt, 3, 51, "Windows NT 3.x Server"},
        {wks | sv::DomainCtrl, 5, 1, "Unknown system (version 5.1)"},  // a controller on a workstation version
        {wks, 5, 1, "Windows XP"},
        {wks, 6, 0, "Windows VISTA"},
        {wks, 4, 0, "Windows NT"},            // an NT 4 workstation
        {wks, 0x10 | 5, 1, "Windows XP"},     // flag bits above the major version are ignored
        {wks | sv::ServerNt, 6, 0, "Windows Server 2008"},
        {wks, 6, 1, "Windows 7"},
        {wks | sv::DomainCtrl | sv::ServerNt, 6, 1, "Windows Server 2008 R2"},
        {wks, 6, 2, "Windows 8"},
        {wks | sv::ServerNt, 6, 2, "Windows Server 2012"},
        {wks, 6, 3, "Windows 8.1"},
        {wks | sv::ServerNt, 6, 3, "Windows Server 2012 R2"},
        {wks, 6, 4, "Unknown system (version 6.4)"},
        {wks, 10, 0, "Windows 10 or 11"},     // no build number
        {wks | sv::ServerNt, 10, 0, "Windows Server 2016 or later"},
        {wks | sv::ServerUnix | sv::ServerNt, 6, 1, "Samba"},
        {sv::Workstation | sv::Server | sv::Windows, 4, 10, "Windows 95, 98 or Me"},
    };
    // std::hex stays set for the rest of the message, so major and minor also print in
    // hexadecimal; 3.51 shows as 3.33.
    for (const auto& c : cases)
        EXPECT_EQ(osTextOf(c.type, c.major, c.minor), c.text) << std::hex << c.type << " " << c.major << "." << c.minor;
    // Version 10.0 alone can't tell 10 from 11 or one server release from the next, so a build
    // number goes in as a fourth argument. For example, 19045 still gives Windows 10 and 22000
    // gives Windows 11.
    const struct {
        bool server;
        std::uint32_t build;
        const char* text;
    } builds[] = {
        {false, 10240, "Windows 10"}, {false, 19045, "Windows 10"}, {false, 22000, "Windows 11"},
        {false, 26100, "Windows 11"}, {true, 14393, "Windows Server 2016"}, {true, 17763, "Windows Server 2019"},
        {true, 20348, "Windows Server 2022"}, {true, 26100, "Windows Server 2025"},
    };
    for (const auto& b : builds)
        EXPECT_EQ(osTextOf(wks | (b.server ? sv::ServerNt : 0), 10, 0, b.build), b.text) << b.build;
}

// The action's OS text is a comma list, with or without a space after each comma. A computer
// matches only when its OS text equals one whole item, case included, so "Windows Server 2008 R2"
// rejects "Windows Server 2008" and "Windows NT" rejects "Windows NT 4 Server". "All versions"
// matches anything, even the unknown-system text.
TEST(TargetResolutionTest, OsMatchingComparesWholeItems) {
    struct Case {
        const char* actionOs;
        const char* computerOs;
        bool matches;
    };
    const Case cases[] = {
        {"Windows XP, Windows 2003, Windows 2000", "Windows XP", true},
        {"Windows VISTA", "Windows XP", false},
        {"Windows VISTA, Windows XP, Windows 2003, Windows 2000, Windows NT", "Windows NT 4 Server", false},
        {"All versions", "Windows NT 4 Server", true},
        {"Windows VISTA", "Unknown system (version 6.4)", false},  // only actions for all versions
        {"All versions", "Unknown system (version 6.4)", true},
        {"Windows VISTA, Windows XP", "Samba", false},
        {"Windows Server 2008 R2", "Windows Server 2008", false},
        {"Windows 8.1,Windows 7", "Windows 8", false},
        {"Windows 8.1,Windows 7", "Windows 7", true},
        {"windows xp", "Windows XP", false},
    };
    for (const auto& c : cases) {
        // A fresh ActionData per row, so osText is the only field that differs between rows.
        ActionData a;
        a.osText = c.actionOs;
        EXPECT_EQ(osMatches(a, c.computerOs), c.matches) << c.actionOs << " / " << c.computerOs;
    }
}

// The 6-byte authority is read big-endian. When its top two bytes are zero it is written in
// decimal, so 0x12345678 becomes 305419896; otherwise it is written as 0x and twelve lowercase hex
// digits. Sub-authorities print as unsigned decimal up to 4294967295, and with none the text ends
// after the authority.
TEST(TargetResolutionTest, SidTextWritesTheAuthorityInDecimalOrHexadecimal) {
    struct Case {
        std::array<std::uint8_t, 6> authority;
        std::vector<std::uint32_t> subs;
        const char* text;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 5}, {21, 1004336348, 1177238915, 682003330, 500}, "S-1-5-21-1004336348-1177238915-682003330-500"},
        {{0, 0, 0, 0, 0, 1}, {0}, "S-1-1-0"},
        {{0, 0, 0x12, 0x34, 0x56, 0x78}, {4294967295u}, "S-1-305419896-4294967295"},
        {{0, 1, 0, 0, 0, 0xAB}, {7}, "S-1-0x0001000000ab-7"},
        {{0, 0, 0, 0, 0, 5}, {}, "S-1-5"},
    };
    for (const auto& c : cases) {
        platform::Sid sid;
        sid.authority = c.authority;
        sid.subAuthorities = c.subs;
        // Going through bytes() checks sidText against the same layout the platform layer builds,
        // not a hand-made byte array.
        const auto bytes = sid.bytes();
        EXPECT_EQ(sidText(bytes.data(), bytes.size()), c.text);
    }
    platform::Sid sid;
    sid.authority = {0, 0, 0, 0, 0, 5};
    sid.subAuthorities = {21, 1};
    auto bytes = sid.bytes();
    // Four bytes stop inside the 8-byte header of revision, count and authority, so the result is
    // empty rather than partial text.
    EXPECT_EQ(sidText(bytes.data(), 4), "") << "a truncated identifier is not valid";
    // Byte 0 is the revision; with 2 there the whole identifier is rejected.
    bytes[0] = 2;
    EXPECT_EQ(sidText(bytes.data(), bytes.size()), "") << "only revision 1 is valid";
}

// A HKEY_CURRENT_USER path goes to HKEY_LOCAL_MACHINE when the users text is "All users", holds
// 203 as a whole comma item, or allUsers is set; otherwise it stays. A HKEY_USERS path becomes
// HKEY_CURRENT_USER for a named account and HKEY_LOCAL_MACHINE for 203. A HKEY_LOCAL_MACHINE path
// is kept as it is.
TEST(TargetResolutionTest, TargetKeyPathRedirectsUserKeysForAllUsers) {
    struct Case {
        const char* keyPath;
        const char* users;
        bool allUsers;
        const char* expected;
    };
    const Case cases[] = {
        {"HKEY_CURRENT_USER\\Control Panel\\Desktop", "164,203", false, "HKEY_LOCAL_MACHINE\\Control Panel\\Desktop"},
        {"HKEY_CURRENT_USER\\Control Panel\\Desktop", "203", false, "HKEY_LOCAL_MACHINE\\Control Panel\\Desktop"},
        {"HKEY_CURRENT_USER\\Control Panel\\Desktop", "All users", false, "HKEY_LOCAL_MACHINE\\Control Panel\\Desktop"},
        {"HKEY_CURRENT_USER\\Control Panel\\Desktop", "TESTDOM\\ann", true, "HKEY_LOCAL_MACHINE\\Control Panel\\Desktop"},
        {"HKEY_CURRENT_USER\\Control Panel\\Desktop", "TESTDOM\\ann", false, "HKEY_CURRENT_USER\\Control Panel\\Desktop"},
        {"HKEY_CURRENT_USER\\Control Panel\\Desktop", "164,230", false, "HKEY_CURRENT_USER\\Control Panel\\Desktop"},
        // An account whose name holds the token is an account, not all users.
        {"HKEY_CURRENT_USER\\Control Panel\\Desktop", "PC1\\user203", false, "HKEY_CURRENT_USER\\Control Panel\\Desktop"},
        {"HKEY_USERS\\Software\\X", "PC1\\carol", false, "HKEY_CURRENT_USER\\Software\\X"},
        {"HKEY_USERS\\Software\\X", "203", false, "HKEY_LOCAL_MACHINE\\Software\\X"},
        {"HKEY_LOCAL_MACHINE\\Software\\X", "203", true, "HKEY_LOCAL_MACHINE\\Software\\X"},
    };
    for (const auto& c : cases) {
        ActionData a;
        a.keyPath = c.keyPath;
        EXPECT_EQ(targetKeyPath(a, c.users, c.allUsers), c.expected) << c.keyPath << " for " << c.users;
    }
}

// The engine, the lab, the setValue and logon helpers, carolSid and the computers PC1, DC1, NOREG,
// OFFPC and NOSUCHPC come from this fixture.
class TargetResolverTest : public calimor::testing::EngineTest {};

TEST_F(TargetResolverTest, IdentifiesTheOsOfLabComputers) {
    // Version 10 is told apart by the build number in the computer's registry.
    const std::uint32_t wks = sv::Workstation | sv::Server | sv::Nt;
    // NOBUILD gets no build value below, so it reaches the text used when version 10 has no build.
    std::string error;
    for (auto computer : {calimor::testing::testComputer("WIN11", wks, 10, 0),
                          calimor::testing::testComputer("SRV2019", wks | sv::ServerNt, 10, 0),
                          calimor::testing::testComputer("NOBUILD", wks, 10, 0)})
        ASSERT_TRUE(lab->addComputer(computer, &error)) << error;
    const std::string currentVersion = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    // The build is stored as a string value under CurrentVersion. 22631 is past 22000, the first
    // Windows 11 build in the table above, and 17763 is Server 2019.
    setValue("WIN11", currentVersion, "CurrentBuildNumber", platform::reg::Sz, "22631");
    setValue("SRV2019", currentVersion, "CurrentBuildNumber", platform::reg::Sz, "17763");
    struct Case {
        const char* computer;
        int rc;
        const char* os;
    };
    // "\\\\PC1" gives the same answer as PC1, so leading backslashes before the name are accepted.
    const Case cases[] = {
        {"PC1", 0, "Windows XP"},     {"\\\\PC1", 0, "Windows XP"}, {"DC1", 0, "Windows 2003"},
        {"NOREG", 0, "Windows VISTA"}, {"OFFPC", 53, ""},            {"NOSUCHPC", 53, ""},
        {"WIN11", 0, "Windows 11"},    {"SRV2019", 0, "Windows Server 2019"},
        {"NOBUILD", 0, "Windows 10 or 11"},
    };
    for (const auto& c : cases) {
        // os starts as "stale" so the rows for OFFPC and NOSUCHPC show that identifyOs empties the
        // text when it returns 53, rather than leaving it.
        std::string os = "stale";
        EXPECT_EQ(engine->resolver().identifyOs(c.computer, &os), c.rc) << c.computer;
        EXPECT_EQ(os, c.os) << c.computer;
    }
}

// loggedUsers keeps sessions whose account is in one of the listed groups, once per account, in
// logon order, joined by commas; carol's second session adds nothing. Here 230 picks
// Administrator, 231 picks carol and TESTDOM\bob, 232 picks visitor, and 164 alone picks no one.
// Reordering the kinds, as in the last row, does not reorder the output.
TEST_F(TargetResolverTest, LoggedUsersKeepsTheChosenGroupsOnce) {
    logon("PC1", "PC1\\Administrator");
    logon("PC1", "PC1\\carol");
    logon("PC1", "TESTDOM\\bob");  // a domain user: the computer does not know it, its domain does
    logon("PC1", "PC1\\visitor");
    logon("PC1", "PC1\\carol");    // a second session of the same account
    struct Case {
        const char* userKinds;
        const char* users;
    };
    const Case cases[] = {
        {"164,230", "PC1\\Administrator"},
        {"164,231", "PC1\\carol,TESTDOM\\bob"},
        {"164,232", "PC1\\visitor"},
        {"164,230,231,232", "PC1\\Administrator,PC1\\carol,TESTDOM\\bob,PC1\\visitor"},
        {"164", "No open session"},
        {"203,164,232,230", "PC1\\Administrator,PC1\\visitor"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine->resolver().loggedUsers("PC1", c.userKinds), c.users) << c.userKinds;
    // DC1 has no sessions and gives "No open session". OFFPC gives a different message, so the two
    // cases can be told apart.
    EXPECT_EQ(engine->resolver().loggedUsers("DC1", "164,230,231,232"), "No open session");
    EXPECT_EQ(engine->resolver().loggedUsers("OFFPC", "164,230"), "The current session is not available");
}

// The bare account name is checked against PC1's groups. The domain account bob, which loggedUsers
// placed under 231, is in none of them here. A failure, as for OFFPC, reads as not a member.
TEST_F(TargetResolverTest, GroupMembershipByPrivilegeLevel) {
    struct Case {
        const char* user;
        const char* userKinds;
        bool in;
    };
    const Case cases[] = {
        {"Administrator", "164,230", true}, {"Administrator", "164,231", false}, {"carol", "231", true},
        {"visitor", "164,232", true},       {"bob", "164,230,231,232", false},  {"nobody", "230,231,232", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine->resolver().isUserInGroups("PC1", c.user, c.userKinds), c.in)
            << c.user << " " << c.userKinds;
    EXPECT_FALSE(engine->resolver().isUserInGroups("OFFPC", "Administrator", "230"));
}

// On success accountSid returns the identifier text and sets the error to 0. The computer may have
// leading backslashes and the account may leave out the computer part. An unknown account gives
// empty text and NoneMapped; OFFPC gives empty text with some non-zero code.
TEST_F(TargetResolverTest, AccountSidGivesTheTextOrTheError) {
    int error = -1;
    EXPECT_EQ(engine->resolver().accountSid("PC1", "PC1\\carol", &error), carolSid);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(engine->resolver().accountSid("\\\\PC1", "carol", &error), carolSid);
    EXPECT_EQ(engine->resolver().accountSid("PC1", "PC1\\nobody", &error), "");
    EXPECT_EQ(error, platform::err::NoneMapped);
    EXPECT_EQ(engine->resolver().accountSid("OFFPC", "PC1\\carol", &error), "");
    EXPECT_NE(error, 0);
}
