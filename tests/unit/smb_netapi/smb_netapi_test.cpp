/*
 * Drives SmbNetworkManagement against a FakeComputer served over in-memory TestPipes and checks
 * each NetApi-style call against the fake's sessions, accounts, aliases and machines. The fixture
 * fills the fake once and serves it before every test, and tests change `pc` afterwards to alter
 * later replies, since the served computer reads the same object. Tests also read what the fake
 * records, such as the server names it was sent, per-operation call counts and open samr handles,
 * to check how the calls are made and not only their results. The last test builds its own manager
 * with browse and directory callbacks to check which source serverEnum prefers.
 */
#include <gtest/gtest.h>

#include "netapi_servers.h"
#include "platform/smb/netlogon_dc.h"
#include "platform/smb/samr.h"
#include "platform/smb/smb_network.h"
#include "platform/smb/srvsvc.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {
namespace {

using test::FakeAccount;
using test::FakeComputer;
using test::TestPipes;

class SmbNetapi : public ::testing::Test {
protected:
    SmbNetapi() : network(pipes, nullptr, nullptr) {
        // Five sessions, one with a non-ASCII UTF-8 user name and its own domains, so enumeration
        // must keep byte-exact strings and the order the sessions are served in.
        pc.sessions = {{"alice", "CALLAB", "", "DC1"},
                       {"J\xC3\xBCrgen", "PC1", "OTHER", "PC1"},
                       {"bob", "CALLAB", "", "DC1"},
                       {"carol", "CALLAB", "", "DC1"},
                       {"dave", "CALLAB", "", "DC1"}};
        // Helpdesk (1100) is the one account with the flag false; alice belongs to it, which is
        // how she becomes an administrator below.
        pc.accounts = {
            {"Administrator", 500, true, 0x210, "", "C:\\Home\\Admin", "logon.cmd", "Built-in admin", 0, {513}},
            {"Guest", 501, true, 0x215, "", "", "", "Guest account", 0, {514}},
            {"alice", 1000, true, 0x10, "Alice", "", "", "", 0, {513, 1100}},
            {"bob", 1001, true, 0x11, "", "", "", "", 0, {513}},
            {"visitor", 1002, true, 0x10, "", "", "", "", 0, {513}},
            {"Helpdesk", 1100, false, 0, "", "", "", "", 0, {}},
        };
        // Alias 544 holds Administrator directly and Helpdesk as a group, alias 545 holds 513, and
        // alias 546 holds visitor, giving one way into each privilege case.
        pc.aliases = {{544, {500, 1100}}, {545, {513}}, {546, {1002}}};
        test::serveComputer(pipes, pc);
    }

    TestPipes pipes;
    FakeComputer pc;
    // Built from `pipes` in the constructor's initialiser list with no browse or directory
    // callback.
    SmbNetworkManagement network;
};

TEST_F(SmbNetapi, ServerInfoComesFromSrvsvcWhateverTheNameLooksLike) {
    for (const char* server : {"PC1", "\\\\PC1", "pc1"}) {
        ServerInfo101 info;
        ASSERT_EQ(network.serverGetInfo(server, 101, &info), 0) << server;
        EXPECT_EQ(info.platformId, 500u);
        EXPECT_EQ(info.name, "PC1");
        EXPECT_EQ(info.versionMajor, 6u);
        EXPECT_EQ(info.versionMinor, 1u);
        EXPECT_EQ(info.type, 0x809a03u);
        EXPECT_EQ(info.comment, "Fake server");
    }
    // The name sent to the server always gains two leading backslashes but keeps its case, so
    // "pc1" reaches it as "\\pc1".
    EXPECT_EQ(pc.serverNames, (std::vector<std::string>{"\\\\PC1", "\\\\PC1", "\\\\pc1"}));

    ServerInfo101 info;
    EXPECT_EQ(network.serverGetInfo("PC1", 102, &info), err::InvalidLevel);
    EXPECT_EQ(network.serverGetInfo("NOPC", 101, &info), err::BadNetPath);
    EXPECT_EQ(pc.serverNames.size(), 3u);  // neither reached the server
    // The lower-level srvsvc call works over the same pipes without the manager.
    EXPECT_EQ(srvsvc::serverGetInfo101(pipes, "PC1", &info), 0);
}

TEST_F(SmbNetapi, ServerErrorsComeBackAsTheyAre) {
    // A server refusing the level answers its own code, the structure left alone.
    pc.replace["srvsvc"][srvsvc::op::ServerGetInfo] = [] {
        NdrWriter w;
        w.u32(101);
        w.pointer(false);
        // A null structure pointer followed by status 5: the manager must return the server's code
        // and leave `info` untouched.
        w.u32(5);
        return test::RpcReply{w.data(), {}, {}};
    }();
    ServerInfo101 info{1, "kept", 2, 3, 4, "kept"};
    EXPECT_EQ(network.serverGetInfo("PC1", 101, &info), err::AccessDenied);
    EXPECT_EQ(info.name, "kept");
}

TEST_F(SmbNetapi, WorkstationInfo) {
    WkstaInfo102 info;
    ASSERT_EQ(network.wkstaGetInfo("\\\\PC1", 102, &info), 0);
    EXPECT_EQ(info.platformId, 500u);
    EXPECT_EQ(info.computerName, "PC1");
    EXPECT_EQ(info.lanGroup, "CALLAB");
    EXPECT_EQ(info.versionMajor, 6u);
    EXPECT_EQ(info.versionMinor, 1u);
    // Only level 102 is served here, so level 100 is rejected.
    EXPECT_EQ(network.wkstaGetInfo("PC1", 100, &info), err::InvalidLevel);
}

TEST_F(SmbNetapi, UserEnumerationFollowsTheResumeHandleToTheEnd) {
    for (std::uint32_t perCall : {1u, 2u, 5u, 100u}) {
        // The fake hands out `perCall` sessions per reply, so the manager must follow the resume
        // handle; with 2 per call the five sessions take (5+1)/2 = 3 calls.
        pc.sessionsPerCall = perCall;
        pc.calls.clear();
        std::vector<WkstaUserInfo1> users;
        ASSERT_EQ(network.wkstaUserEnum("PC1", 1, &users), 0) << perCall;
        ASSERT_EQ(users.size(), 5u);
        EXPECT_EQ(users[0].userName, "alice");
        EXPECT_EQ(users[1].userName, "J\xC3\xBCrgen");
        EXPECT_EQ(users[1].logonDomain, "PC1");
        EXPECT_EQ(users[1].otherDomains, "OTHER");
        EXPECT_EQ(users[1].logonServer, "PC1");
        EXPECT_EQ(users[4].userName, "dave");
        EXPECT_EQ(pc.calls["wkssvc:2"], int((5 + perCall - 1) / perCall));
    }
    pc.sessions.clear();
    // A stale entry proves the output vector is cleared and not appended to when the server has no
    // sessions.
    std::vector<WkstaUserInfo1> users{{"stale", "", "", ""}};
    EXPECT_EQ(network.wkstaUserEnum("PC1", 1, &users), 0);
    EXPECT_TRUE(users.empty());
    EXPECT_EQ(network.wkstaUserEnum("PC1", 0, &users), err::InvalidLevel);
}

TEST_F(SmbNetapi, UserInfoWithItsPrivilegeLevel) {
    // accounts[2] is alice; her password was set an hour ago, so her reported age must fall
    // between 3600 and 4199 seconds.
    pc.accounts[2].passwordLastSet = test::fileTimeSecondsAgo(3600);
    struct Case {
        const char* name;
        std::uint32_t privilege;
        std::uint32_t flags;
    } cases[] = {
        {"Administrator", UserPrivAdmin, 0x1 | 0x200 | 0x10000},  // member of the alias itself
        {"alice", UserPrivAdmin, 0x1 | 0x200},                    // through a group
        {"ALICE", UserPrivAdmin, 0x1 | 0x200},                    // names compare blind to case
        {"Guest", UserPrivGuest, 0x1 | 0x2 | 0x20 | 0x200 | 0x10000},  // the guest account
        {"visitor", UserPrivGuest, 0x1 | 0x200},                  // a member of Guests
        {"bob", UserPrivUser, 0x1 | 0x2 | 0x200},
    };
    for (const Case& c : cases) {
        UserInfo1 info;
        ASSERT_EQ(network.userGetInfo("\\\\PC1", c.name, 1, &info), 0) << c.name;
        EXPECT_EQ(info.privilege, c.privilege) << c.name;
        EXPECT_EQ(info.flags, c.flags) << c.name;
        // The four handles userGetInfo opens (see the next test) must all be closed again after
        // each successful look-up.
        EXPECT_TRUE(pc.openHandles.empty()) << c.name;
    }
    UserInfo1 admin;
    ASSERT_EQ(network.userGetInfo("PC1", "administrator", 1, &admin), 0);
    EXPECT_EQ(admin.name, "Administrator");
    EXPECT_EQ(admin.homeDir, "C:\\Home\\Admin");
    EXPECT_EQ(admin.scriptPath, "logon.cmd");
    EXPECT_EQ(admin.comment, "Built-in admin");
    // A passwordLastSet of 0 gives an age of 0 and not the time since the epoch.
    EXPECT_EQ(admin.passwordAge, 0u);  // never set
    UserInfo1 alice;
    ASSERT_EQ(network.userGetInfo("PC1", "alice", 1, &alice), 0);
    EXPECT_GE(alice.passwordAge, 3600u);
    EXPECT_LT(alice.passwordAge, 3600u + 600u);
}

TEST_F(SmbNetapi, UserInfoOfNoUserIs2221AndClosesItsHandles) {
    // Helpdesk exists but is a group, a domain-qualified name is not looked up as given, and each
    // of the four must still close every handle.
    for (const char* name : {"nobody", "Helpdesk", "PC1\\alice", ""}) {
        UserInfo1 info;
        EXPECT_EQ(network.userGetInfo("PC1", name, 1, &info), err::NerrUserNotFound) << name;
        EXPECT_TRUE(pc.openHandles.empty()) << name;
    }
    // A user gone between the look-up and the opening.
    NdrWriter gone;
    // An empty handle with a failing status, so the look-up finds visitor but the open step fails
    // afterwards.
    gone.policyHandle({});
    gone.u32(0xC0000064);
    pc.replace["samr"][samr::op::OpenUser] = {gone.data(), {}, {}};
    UserInfo1 info;
    EXPECT_EQ(network.userGetInfo("PC1", "visitor", 1, &info), err::NerrUserNotFound);
    EXPECT_EQ(network.userGetInfo("PC1", "alice", 2, &info), err::InvalidLevel);
    EXPECT_EQ(network.userGetInfo("NOPC", "alice", 1, &info), err::BadNetPath);
    EXPECT_TRUE(pc.openHandles.empty());
}

TEST_F(SmbNetapi, AFailingStepStillClosesTheHandlesOpenSoFar) {
    // The fault (code 5, no stub) stops userGetInfo after four handles are open, and the code it
    // maps to is returned.
    pc.replace["samr"][samr::op::GetAliasMembership] = {{}, 5, {}};  // access denied fault
    UserInfo1 info;
    EXPECT_EQ(network.userGetInfo("PC1", "alice", 1, &info), err::AccessDenied);
    EXPECT_TRUE(pc.openHandles.empty());
    EXPECT_EQ(pc.calls["samr:1"], 4);  // server, account domain, user, builtin domain
}

TEST_F(SmbNetapi, DisplayInformationPagesThroughTheMachineAccounts) {
    // Given out of order and with mixed flags, so the test checks the returned order, how each
    // flag value is mapped and the paging.
    pc.machines = {{"PC3$", 1003, 0x80, "third"}, {"PC1$", 1001, 0x80, ""},
                   {"DC1$", 1000, 0x100, "controller"}, {"PC2$", 1002, 0x81, "second"}};
    std::vector<NetDisplayMachine> all;
    std::uint32_t index = 0;
    int rc = 0;
    int calls = 0;
    do {
        std::vector<NetDisplayMachine> block;
        // Three entries per call over four machines: the first call returns three entries with
        // MoreData, and the second resumes at the last entry's nextIndex and returns the fourth
        // with 0, so two calls.
        rc = network.queryDisplayInformation("PC1", 2, index, 3, MaxPreferredLength, &block);
        ASSERT_TRUE(rc == 0 || rc == err::MoreData) << rc;
        ASSERT_FALSE(block.empty());
        EXPECT_LE(block.size(), 3u);
        index = block.back().nextIndex;
        all.insert(all.end(), block.begin(), block.end());
        // Caps the loop so a manager that never stops returning MoreData fails instead of hanging.
        ASSERT_LT(++calls, 10);
    } while (rc == err::MoreData);
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].name, "DC1$");
    EXPECT_EQ(all[0].flags, UfServerTrustAccount);
    EXPECT_EQ(all[0].comment, "controller");
    EXPECT_EQ(all[0].userId, 1000u);
    EXPECT_EQ(all[2].name, "PC2$");
    EXPECT_EQ(all[2].flags, UfWorkstationTrustAccount | UfAccountDisable);
    // nextIndex of the fourth and last entry is 4, one past its position in the list.
    EXPECT_EQ(all[3].nextIndex, 4u);
    EXPECT_TRUE(pc.openHandles.empty());

    // Machines listed as normal accounts (as Samba's domain controller lists them) get the
    // flags of their accounts; one whose account cannot be read keeps what the list says.
    pc.machines = {{"PC5$", 1005, 0x10, ""}, {"PC6$", 1006, 0x10, ""}};
    // Only PC5$ has a readable account (flags 0x81), so it takes that account's workstation and
    // disabled flags while PC6$ keeps the normal-account flag from the list.
    pc.accounts.push_back({"PC5$", 1005, true, 0x81, "", "", "", "", 0, {}});
    ASSERT_EQ(network.queryDisplayInformation("PC1", 2, 0, 10, MaxPreferredLength, &all), 0);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].flags, UfWorkstationTrustAccount | UfAccountDisable);
    EXPECT_EQ(all[1].flags, UfNormalAccount);
    EXPECT_TRUE(pc.openHandles.empty());

    // No account of that kind: an empty answer. An entry count of zero still asks for one.
    std::vector<NetDisplayMachine> block;
    // An entry count of 0 with a preferred length of 100 still returns one entry and MoreData.
    EXPECT_EQ(network.queryDisplayInformation("PC1", 2, 0, 0, 100, &block), err::MoreData);
    EXPECT_EQ(block.size(), 1u);
    pc.machines.clear();
    EXPECT_EQ(network.queryDisplayInformation("PC1", 2, 0, 100, MaxPreferredLength, &block), 0);
    EXPECT_TRUE(block.empty());
    EXPECT_EQ(network.queryDisplayInformation("PC1", 1, 0, 100, MaxPreferredLength, &block), err::InvalidLevel);
}

TEST_F(SmbNetapi, DomainControllerName) {
    std::string dc;
    // The fixture sets no dcName, so the first call finds none.
    EXPECT_EQ(network.getDcName("PC1", "", &dc), err::NerrDcNotFound);
    pc.dcName = "\\\\DC1";
    ASSERT_EQ(network.getDcName("PC1", "", &dc), 0);
    EXPECT_EQ(dc, "\\\\DC1");
    // The domain "callab" is accepted for a computer in CALLAB, and the backslashed server name is
    // sent as it is.
    ASSERT_EQ(network.getDcName("\\\\PC1", "callab", &dc), 0);
    EXPECT_EQ(pc.serverNames.back(), "\\\\PC1");
    EXPECT_EQ(network.getDcName("PC1", "ELSEWHERE", &dc), err::NerrDcNotFound);
    // A name without its backslashes gets them.
    pc.dcName = "DC2";
    ASSERT_EQ(network.getDcName("PC1", "", &dc), 0);
    EXPECT_EQ(dc, "\\\\DC2");
    // Servers that know no domain controller: no such domain, or no such operation.
    for (std::optional<std::uint32_t> fault : {std::optional<std::uint32_t>(0x1C010002u), std::optional<std::uint32_t>()}) {
        NdrWriter w;
        w.pointer(false);
        w.u32(1355);
        pc.replace["netlogon"][netlogon::op::GetDcName] = {w.data(), fault, {}};
        EXPECT_EQ(network.getDcName("PC1", "", &dc), err::NerrDcNotFound);
    }
    // No netlogon pipe at all (1722 from the pipes).
    TestPipes bare;
    // PC9 serves only srvsvc, so the netlogon pipe is missing there; PC10 is not served at all,
    // which is a different error.
    bare.serve("PC9", "srvsvc", srvsvc::interface(), [](std::uint16_t, const Bytes&) { return test::RpcReply{}; });
    SmbNetworkManagement other(bare, nullptr, nullptr);
    EXPECT_EQ(other.getDcName("PC9", "", &dc), err::NerrDcNotFound);
    EXPECT_EQ(other.getDcName("PC10", "", &dc), err::BadNetPath);
}

TEST(SmbNetapiServerEnum, BrowseListFirstThenTheDirectory) {
    TestPipes pipes;
    std::vector<BrowseEntry> browse;
    std::vector<ServerInfo101> directory;
    std::vector<std::pair<std::string, bool>> browseAsked;
    SmbNetworkManagement network(
        pipes,
        [&](std::string_view domain, bool domains, std::vector<BrowseEntry>* out) {
            browseAsked.emplace_back(std::string(domain), domains);
            *out = browse;
            return browse.empty() ? err::NoBrowserServersFound : 0;
        },
        [&](std::string_view, std::vector<ServerInfo101>* out) {
            *out = directory;
            return 0;
        });
    std::vector<ServerInfo101> entries;
    // Both sources are still empty, so the browse error is what comes back.
    EXPECT_EQ(network.serverEnum(101, sv::All, "CALLAB", &entries), err::NoBrowserServersFound);

    directory = {{500, "PC1", 6, 1, sv::Workstation | sv::Nt, ""},
                 {500, "DC1", 6, 3, sv::Server | sv::DomainCtrl | sv::Nt, "controller"}};
    ASSERT_EQ(network.serverEnum(101, sv::All, "CALLAB", &entries), 0);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].versionMinor, 3u);
    // The type mask filters the directory entries: only DC1 carries DomainCtrl.
    ASSERT_EQ(network.serverEnum(101, sv::DomainCtrl, "CALLAB", &entries), 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "DC1");

    // The browse list wins when it has entries; servers that do not answer for themselves (none
    // is served here) come without a type.
    browse = {{"PC7", "seventh"}, {"OLD", "old one"}};
    // An empty domain is passed to the browse source as it is, with `domains` false for a server
    // listing.
    ASSERT_EQ(network.serverEnum(101, sv::All, "", &entries), 0);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "PC7");
    EXPECT_EQ(entries[0].comment, "seventh");
    EXPECT_EQ(entries[1].type, 0u);
    EXPECT_EQ(browseAsked.back(), (std::pair<std::string, bool>{"", false}));
    // Filtered down to nothing from a list that has entries: no error.
    EXPECT_EQ(network.serverEnum(101, sv::Server, "", &entries), 0);
    EXPECT_TRUE(entries.empty());

    browse = {{"CALLAB", "DC1"}, {"OTHER", ""}};
    // DomainEnum asks the browse source for domains, and every entry gets the DomainEnum type bit,
    // with the browse entry's second field as its comment.
    ASSERT_EQ(network.serverEnum(101, sv::DomainEnum, "", &entries), 0);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].type & sv::DomainEnum, sv::DomainEnum);
    EXPECT_EQ(entries[0].comment, "DC1");
    EXPECT_EQ(browseAsked.back(), (std::pair<std::string, bool>{"", true}));
    browse.clear();
    EXPECT_EQ(network.serverEnum(101, sv::DomainEnum, "", &entries), err::NoBrowserServersFound);
    EXPECT_EQ(network.serverEnum(100, sv::All, "", &entries), err::InvalidLevel);

    // With neither source given, enumeration reports no browse servers.
    SmbNetworkManagement sourceless(pipes, nullptr, nullptr);
    EXPECT_EQ(sourceless.serverEnum(101, sv::All, "", &entries), err::NoBrowserServersFound);
}

}  // namespace
}  // namespace calimor::platform::smb
