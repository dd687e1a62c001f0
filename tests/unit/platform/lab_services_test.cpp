// The lab's network management, security, shutdown, files, directory and error texts.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/error_text.h"
#include "test_lab.h"

using namespace calimor::platform;
using calimor::testing::TempDir;

namespace {

class LabServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The database file lives inside the TempDir member, so every test starts from a fresh lab
        // that no other test has touched.
        lab = calimor::testing::makeTestLab(dir.file("lab.db"));
        ASSERT_TRUE(lab);
        // The platform is built over the same shared lab. Changes made directly through lab
        // (logons, files, computer fields) are therefore what the platform calls later see.
        platform = lab::makeLabPlatform(lab);
        lab::AccountRecord bob{0, "TESTDOM", "bob", "", UserPrivUser, 0x200, ""};
        lab::AccountRecord guest{0, "PC1", "visitor", "", UserPrivGuest, 0x200, ""};
        // bob.sid is read back after this call, so the SID assigned by addAccount is what
        // AccountNamesBecomeSids compares its lookup result against.
        ASSERT_TRUE(lab->addAccount(bob, nullptr));
        ASSERT_TRUE(lab->addAccount(guest, nullptr));
        bobSid = bob.sid;
    }

    // dir is declared before lab and platform, so it is constructed first and destroyed last,
    // after both have let go of the database file in it.
    TempDir dir;
    std::shared_ptr<lab::Lab> lab;
    std::unique_ptr<Platform> platform;
    std::string bobSid;
};

// Each call uses a different scope. DomainEnum with no domain lists the domains, DomainCtrl with a
// domain lists that domain's controllers, and Workstation with an empty domain lists the browsed
// machines.
TEST_F(LabServicesTest, ServerEnumerationFollowsTheBrowseList) {
    auto& net = platform->network();
    std::vector<ServerInfo101> entries;
    ASSERT_EQ(net.serverEnum(101, sv::DomainEnum, "", &entries), 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "TESTDOM");

    ASSERT_EQ(net.serverEnum(101, sv::DomainCtrl, "TESTDOM", &entries), 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "DC1");
    EXPECT_EQ(entries[0].versionMajor, 5u);
    EXPECT_EQ(entries[0].versionMinor, 2u);

    // Marking PC1 as not browsed removes it from the workstation list. The expected list has no
    // PC1 but still has OFFPC, so being browsed and being reachable are separate flags.
    ASSERT_TRUE(lab->setComputerField("PC1", "browsed", "no", nullptr));
    ASSERT_EQ(net.serverEnum(101, sv::Workstation, "", &entries), 0);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"DC1", "LOCALPC", "NOREG", "OFFPC"}));
    // A domain the lab does not know gives NoBrowserServersFound. Level 100 is refused with
    // InvalidLevel; these tests only exercise level 101.
    EXPECT_EQ(net.serverEnum(101, sv::Workstation, "NODOMAIN", &entries), err::NoBrowserServersFound);
    EXPECT_EQ(net.serverEnum(100, sv::Workstation, "", &entries), err::InvalidLevel);
}

TEST_F(LabServicesTest, ServerAndWorkstationInformation) {
    auto& net = platform->network();
    ServerInfo101 info;
    // Server names carry the leading double backslash; the returned name is bare, as in PC1.
    ASSERT_EQ(net.serverGetInfo("\\\\PC1", 101, &info), 0);
    EXPECT_EQ(info.name, "PC1");
    EXPECT_EQ(info.platformId, PlatformIdNt);
    EXPECT_EQ(info.type, sv::Workstation | sv::Server | sv::Nt);
    EXPECT_EQ(net.serverGetInfo("\\\\OFFPC", 101, &info), err::BadNetPath);
    // OFFPC fails as unreachable, while NOREG still answers the server query.
    EXPECT_EQ(net.serverGetInfo("\\\\NOREG", 101, &info), 0) << "the server service still answers";
    // An empty server name means the local computer, which the lab calls LOCALPC.
    ASSERT_EQ(net.serverGetInfo("", 101, &info), 0);
    EXPECT_EQ(info.name, "LOCALPC");
    WkstaInfo102 wksta;
    ASSERT_EQ(net.wkstaGetInfo("", 102, &wksta), 0);
    EXPECT_EQ(wksta.lanGroup, "TESTDOM");
    std::string dc;
    // With an empty domain the workstation's own group TESTDOM is used, and the controller comes
    // back with its UNC prefix. An unknown domain gives NerrDcNotFound.
    ASSERT_EQ(net.getDcName("", "", &dc), 0);
    EXPECT_EQ(dc, "\\\\DC1");
    EXPECT_EQ(net.getDcName("", "OTHER", &dc), err::NerrDcNotFound);
}

TEST_F(LabServicesTest, LoggedOnUsersAndTheirPrivilege) {
    // Three logons on PC1: a domain user, a local guest and the local Administrator. The asserts
    // below expect users in the order they logged on.
    ASSERT_TRUE(lab->logon("PC1", "TESTDOM\\bob", "", nullptr));
    ASSERT_TRUE(lab->logon("PC1", "PC1\\visitor", "", nullptr));
    ASSERT_TRUE(lab->logon("PC1", "PC1\\Administrator", "", nullptr));
    auto& net = platform->network();
    std::vector<WkstaUserInfo1> users;
    ASSERT_EQ(net.wkstaUserEnum("\\\\PC1", 1, &users), 0);
    ASSERT_EQ(users.size(), 3u);
    EXPECT_EQ(users[0].userName, "bob");
    EXPECT_EQ(users[0].logonDomain, "TESTDOM");
    // The logon server is the domain controller for the domain account and PC1 itself for the
    // local visitor.
    EXPECT_EQ(users[0].logonServer, "DC1");
    EXPECT_EQ(users[1].logonServer, "PC1");
    EXPECT_EQ(net.wkstaUserEnum("\\\\OFFPC", 1, &users), err::BadNetPath);

    struct Case {
        const char* server;
        const char* user;
        int rc;
        std::uint32_t privilege;
    };
    // userGetInfo looks only in the named server's own account database. PC1 knows its local
    // Administrator, visitor and Guest; bob exists only on DC1; a domain-qualified name is not
    // accepted either.
    const Case cases[] = {
        {"\\\\PC1", "Administrator", 0, UserPrivAdmin},
        {"\\\\PC1", "visitor", 0, UserPrivGuest},
        {"\\\\PC1", "Guest", 0, UserPrivGuest},
        {"\\\\PC1", "bob", err::NerrUserNotFound, 0},  // a domain account is not the workstation's
        {"\\\\DC1", "bob", 0, UserPrivUser},          // but the controller's
        {"\\\\PC1", "TESTDOM\\bob", err::NerrUserNotFound, 0},
        {"\\\\OFFPC", "Administrator", err::BadNetPath, 0},
    };
    for (const auto& c : cases) {
        UserInfo1 info;
        EXPECT_EQ(net.userGetInfo(c.server, c.user, 1, &info), c.rc) << c.server << " " << c.user;
        // The privilege is compared only when the call is expected to succeed.
        if (c.rc == 0) {
            EXPECT_EQ(info.privilege, c.privilege) << c.server << " " << c.user;
        }
    }
}

TEST_F(LabServicesTest, DisplayInformationComesInBlocks) {
    // Seven extra trust accounts on top of the lab's five computers give twelve entries on DC1.
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(lab->addComputerAccount("TESTDOM", "EXTRA" + std::to_string(i), "", UfWorkstationTrustAccount, nullptr));
    auto& net = platform->network();
    std::vector<std::string> names;
    std::uint32_t index = 0;
    int rc, calls = 0;
    do {
        std::vector<NetDisplayMachine> block;
        // Level 2 asks for machine entries from index onward, with no entry-count limit
        // (0xFFFFFFFF) but a preferred length of only 100 bytes, which forces the list into
        // several blocks. MoreData means entries remain.
        rc = net.queryDisplayInformation("\\\\DC1", 2, index, 0xFFFFFFFF, 100, &block);
        ASSERT_TRUE(rc == 0 || rc == err::MoreData) << rc;
        ASSERT_FALSE(block.empty());
        for (const auto& m : block) names.push_back(m.name);
        // The next call resumes from the last entry's nextIndex rather than from a count of
        // entries seen.
        index = block.back().nextIndex;
        // The cap of 100 calls stops the loop if MoreData were returned forever.
        ++calls;
    } while (rc == err::MoreData && calls < 100);
    EXPECT_GT(calls, 1) << "a small preferred length splits the list";
    EXPECT_EQ(names.size(), 12u);  // five computers and seven more accounts
    EXPECT_EQ(names.front(), "DC1$");
    std::vector<NetDisplayMachine> none;
    // A workstation answers with success and an empty block, not with an error.
    EXPECT_EQ(net.queryDisplayInformation("\\\\PC1", 2, 0, 100, 1024, &none), 0);
    EXPECT_TRUE(none.empty()) << "a workstation keeps no computer accounts";
    EXPECT_EQ(net.queryDisplayInformation("\\\\DC1", 1, 0, 100, 1024, &none), err::InvalidLevel);
}

TEST_F(LabServicesTest, AccountNamesBecomeSids) {
    auto& security = platform->security();
    std::uint32_t sidSize = 0, domainSize = 0;
    // First call of the two-call pattern: null buffers with zero sizes report InsufficientBuffer
    // and fill in the sizes needed.
    ASSERT_EQ(security.lookupAccountName("\\\\PC1", "TESTDOM\\bob", nullptr, &sidSize, nullptr, &domainSize, nullptr),
              err::InsufficientBuffer);
    EXPECT_EQ(domainSize, 8u);  // "TESTDOM" and its null
    std::vector<std::uint8_t> sid(sidSize);
    std::string domain(domainSize, '\0');
    SidNameUse use{};
    // After success domainSize holds the length without the null, 7 here. If it were 8, substr
    // would keep the trailing null and fail to equal "TESTDOM".
    ASSERT_EQ(security.lookupAccountName("\\\\PC1", "TESTDOM\\bob", sid.data(), &sidSize, domain.data(), &domainSize, &use), 0);
    EXPECT_EQ(domain.substr(0, domainSize), "TESTDOM");
    ASSERT_TRUE(isValidSid(sid.data(), sid.size()));
    Sid parsed;
    ASSERT_TRUE(Sid::fromBytes(sid.data(), sid.size(), &parsed));
    EXPECT_EQ(parsed.text(), bobSid);
    // Bob has a domain SID: the last byte of the six-byte identifier authority is 5, the first
    // sub-authority is 21, and there are five sub-authorities in all.
    EXPECT_EQ(sidSubAuthorityCount(sid.data()), 5u);
    EXPECT_EQ(sidIdentifierAuthority(sid.data())[5], 5u);
    EXPECT_EQ(sidSubAuthority(sid.data(), 0), 21u);

    // Both sizes are reset to the full buffer capacities because the previous call rewrote them to
    // the lengths used.
    sidSize = std::uint32_t(sid.size());
    domainSize = std::uint32_t(domain.size());
    EXPECT_EQ(security.lookupAccountName("\\\\PC1", "nobody", sid.data(), &sidSize, domain.data(), &domainSize, &use),
              err::NoneMapped);
    // For an unreachable computer the security service reports RpcServerUnavailable, where the
    // network calls report BadNetPath.
    EXPECT_EQ(security.lookupAccountName("\\\\OFFPC", "bob", sid.data(), &sidSize, domain.data(), &domainSize, &use),
              err::RpcServerUnavailable);
    // A bare name is the computer's own account first.
    domainSize = std::uint32_t(domain.size());
    sidSize = std::uint32_t(sid.size());
    ASSERT_EQ(security.lookupAccountName("\\\\PC1", "Administrator", sid.data(), &sidSize, domain.data(), &domainSize, &use), 0);
    // The domain returned is PC1, showing the local Administrator was found before any domain
    // account.
    EXPECT_EQ(domain.substr(0, domainSize), "PC1");
}

// Each valid text must parse, write back in its normal form, and survive a round trip through the
// binary form unchanged.
TEST(SidText, ParsesAndWritesTheUsualForm) {
    struct Case {
        const char* text;
        bool valid;
        const char* written;
    };
    // The invalid rows cover a revision other than 1, a trailing dash, a sub-authority of 2^32
    // (one above the 32-bit maximum), a wrong prefix and sixteen sub-authorities. An authority
    // written in hex comes back as twelve hex digits, one pair for each of its six bytes.
    const Case cases[] = {
        {"S-1-5-18", true, "S-1-5-18"},
        {"S-1-5-21-1004336348-1177238915-682003330-512", true, "S-1-5-21-1004336348-1177238915-682003330-512"},
        {"S-1-0x1000000000-7", true, "S-1-0x001000000000-7"},  // an authority above 32 bits is hexadecimal
        {"S-1-1-0", true, "S-1-1-0"},
        {"S-2-5-18", false, ""},
        {"S-1-5-", false, ""},
        {"S-1-5-4294967296", false, ""},
        {"X-1-5-18", false, ""},
        {"S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16", false, ""},
    };
    for (const auto& c : cases) {
        Sid sid;
        EXPECT_EQ(Sid::parse(c.text, &sid), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(sid.text(), c.written);
            auto bytes = sid.bytes();
            Sid back;
            ASSERT_TRUE(Sid::fromBytes(bytes.data(), bytes.size(), &back));
            EXPECT_EQ(back.text(), c.written);
        }
    }
    const std::uint8_t truncated[] = {1, 2, 0, 0, 0, 0, 0, 5, 21, 0, 0, 0};
    EXPECT_FALSE(isValidSid(truncated, sizeof truncated));
}

TEST_F(LabServicesTest, ShutdownRequestsAreRecordedAndAborted) {
    auto& shutdown = platform->shutdown();
    // Each computer holds at most one pending shutdown. Aborting with none pending fails, and a
    // second request while one is pending fails with ShutdownInProgress.
    EXPECT_EQ(shutdown.abortSystemShutdown("\\\\PC1"), err::NoShutdownInProgress);
    ASSERT_EQ(shutdown.initiateSystemShutdown("\\\\PC1", "Maintenance", 300, true, false), 0);
    EXPECT_EQ(shutdown.initiateSystemShutdown("\\\\PC1", "Again", 300, false, true), err::ShutdownInProgress);
    EXPECT_EQ(shutdown.abortSystemShutdown("\\\\PC1"), 0);
    EXPECT_EQ(shutdown.abortSystemShutdown("\\\\PC1"), err::NoShutdownInProgress);
    // A delay of 0 takes effect at once, so nothing is left pending to abort.
    EXPECT_EQ(shutdown.initiateSystemShutdown("\\\\PC1", "Now", 0, false, true), 0);
    EXPECT_EQ(shutdown.abortSystemShutdown("\\\\PC1"), err::NoShutdownInProgress) << "a delay of 0 leaves nothing to abort";
    EXPECT_EQ(shutdown.initiateSystemShutdown("\\\\OFFPC", "x", 30, false, false), err::BadNetPath);
    auto requests = lab->shutdowns();
    // Only accepted requests are recorded, giving two: Maintenance and Now. The refused "Again"
    // and the OFFPC request leave no record.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].computer, "PC1");
    EXPECT_EQ(requests[0].message, "Maintenance");
    EXPECT_EQ(requests[0].delaySeconds, 300u);
    EXPECT_TRUE(requests[0].force);
    EXPECT_FALSE(requests[0].reboot);
    // A non-zero abortedAt marks the Maintenance request as the one that was aborted.
    EXPECT_NE(requests[0].abortedAt, 0);
    EXPECT_TRUE(requests[1].reboot);
}

// readAll reads in 7-byte chunks until a read fails or returns zero bytes. rc keeps the last
// status, so it is 0 after a clean end. The 27-byte boot text takes reads of 7, 7, 7, 6 and a
// final 0. On an open failure it returns an empty string with the open code in rc.
std::string readAll(Files& files, const std::string& path, int* rc) {
    FileHandle h;
    *rc = files.openForReading(path, &h);
    if (*rc) return {};
    std::string out;
    char buffer[7];  // small, so reading takes several calls
    std::uint32_t n = 0;
    while ((*rc = files.read(h, buffer, sizeof buffer, &n)) == 0 && n > 0) out.append(buffer, n);
    // The handle is closed even when a read failed; the close status is not reported.
    files.close(h);
    return out;
}

// writeAll creates the file, does one write and closes it. A write failure still closes the handle
// but returns the write's code; otherwise the close status is returned. The create replaces an
// existing file, as LocalFilesAreReplacedWhole shows.
int writeAll(Files& files, const std::string& path, const std::string& data, std::uint32_t attributes) {
    FileHandle h;
    if (int rc = files.create(path, attributes, &h)) return rc;
    std::uint32_t written = 0;
    if (int rc = files.write(h, data.data(), std::uint32_t(data.size()), &written)) {
        files.close(h);
        return rc;
    }
    return files.close(h);
}

TEST_F(LabServicesTest, BootFileOnAnAdministrativeShare) {
    const std::string boot = "[boot loader]\r\ntimeout=30\r\n";
    ASSERT_TRUE(lab->putFile("PC1", "C:\\BOOT.INI", boot, fa::ReadOnly | fa::System | fa::Hidden, nullptr));
    auto& files = platform->files();
    int rc = 0;
    // The lowercase boot.ini finds the file stored as BOOT.INI, and C$ reaches drive C of PC1.
    EXPECT_EQ(readAll(files, "\\\\PC1\\C$\\boot.ini", &rc), boot);
    EXPECT_EQ(rc, 0);
    const struct {
        const char* path;
        int rc;
    } failures[] = {
        {"\\\\PC1\\D$\\BOOT.INI", err::BadNetName},  // no drive D
        {"\\\\PC1\\C$\\MISSING.INI", err::FileNotFound},
        {"\\\\PC1\\SHARED\\BOOT.INI", err::BadNetName},
        {"\\\\OFFPC\\C$\\BOOT.INI", err::BadNetPath},
        {"\\\\NOSUCH\\C$\\BOOT.INI", err::BadNetPath},
    };
    // A missing drive share or an unknown share name gives BadNetName. An offline or unknown
    // computer gives BadNetPath before any share is looked at.
    for (const auto& f : failures) {
        readAll(files, f.path, &rc);
        EXPECT_EQ(rc, f.rc) << f.path;
    }

    // Rewriting it the way the boot menu is saved.
    const std::string file = "\\\\PC1\\C$\\BOOT.INI", backup = "\\\\PC1\\C$\\BOOT..OLD";
    // The read-only attribute blocks both overwriting and removal. The sequence below clears it,
    // backs up the file, replaces it and then restores the attributes.
    EXPECT_EQ(writeAll(files, file, "x", fa::Archive), err::AccessDenied) << "read-only";
    EXPECT_EQ(files.remove(file), err::AccessDenied);
    std::uint32_t attributes = 0;
    ASSERT_EQ(files.getAttributes(file, &attributes), 0);
    ASSERT_EQ(files.setAttributes(file, attributes & ~fa::ReadOnly), 0);
    ASSERT_EQ(files.copy(file, backup, false), 0);
    // The third argument refuses an existing target: false overwrote the backup, true fails with
    // FileExists.
    EXPECT_EQ(files.copy(file, backup, true), err::FileExists);
    ASSERT_EQ(files.remove(file), 0);
    ASSERT_EQ(writeAll(files, file, "[boot loader]\r\ntimeout=5\r\n", fa::Archive | fa::System), 0);
    // ReadOnly is put back only after the new content has been written and the handle closed.
    ASSERT_EQ(files.setAttributes(file, fa::Archive | fa::System | fa::ReadOnly), 0);
    EXPECT_EQ(readAll(files, file, &rc), "[boot loader]\r\ntimeout=5\r\n");
    EXPECT_EQ(readAll(files, backup, &rc), boot);
    ASSERT_EQ(files.getAttributes(file, &attributes), 0);
    EXPECT_EQ(attributes, fa::Archive | fa::System | fa::ReadOnly);
    // The local computer's drives by their letter.
    ASSERT_TRUE(lab->putFile("LOCALPC", "C:\\BOOT.INI", "local", fa::Archive, nullptr));
    // A path with a drive letter and no UNC prefix goes to the local computer's drive, LOCALPC
    // here.
    EXPECT_EQ(readAll(files, "C:\\BOOT.INI", &rc), "local");
}

TEST_F(LabServicesTest, LocalFilesAreReplacedWhole) {
    auto& files = platform->files();
    // A path inside the temp directory, not a lab UNC path, exercises plain local files.
    const std::string path = dir.file("settings.ini");
    ASSERT_EQ(writeAll(files, path, "first\r\n", fa::Archive), 0);
    // The second write replaces the file rather than appending, so only "second" is read back.
    ASSERT_EQ(writeAll(files, path, "second\r\n", fa::Archive), 0);
    int rc = 0;
    EXPECT_EQ(readAll(files, path, &rc), "second\r\n");
    ASSERT_EQ(files.copy(path, dir.file("copy.ini"), true), 0);
    EXPECT_EQ(files.copy(path, dir.file("copy.ini"), true), err::FileExists);
    ASSERT_EQ(files.remove(path), 0);
    readAll(files, path, &rc);
    EXPECT_EQ(rc, err::FileNotFound);
}

TEST_F(LabServicesTest, DirectoryListsComputerAccountsInPages) {
    // These two accounts plus the lab's five computers make the seven rows expected below.
    ASSERT_TRUE(lab->addComputerAccount("TESTDOM", "LAPTOP1", "Sales laptop", UfWorkstationTrustAccount, nullptr));
    ASSERT_TRUE(lab->addComputerAccount("TESTDOM", "OLDSRV", "", UfServerTrustAccount, nullptr));
    std::unique_ptr<DirectorySearchSession> session;
    ASSERT_EQ(platform->directory().open("LDAP://DC1", &session), 0);
    // A page size of 2 makes the seven rows arrive over several pages. getNextRow hides the paging
    // and ends with NoMoreItems.
    ASSERT_EQ(session->setSearchPreference(SearchScope::Subtree, 2), 0);
    // Only a computer-class filter is accepted; a user filter is refused with InvalidParameter.
    EXPECT_EQ(session->executeSearch("(&(objectClass=user))", {"Name"}), err::InvalidParameter);
    ASSERT_EQ(session->executeSearch("(&(objectClass=computer))", {"Name", "Description", "userAccountControl"}), 0);
    std::map<std::string, DirectoryRow> rows;
    DirectoryRow row;
    int rc;
    while ((rc = session->getNextRow(&row)) == 0) {
        ASSERT_FALSE(row.empty());
        ASSERT_EQ(row[0].name, "Name");
        // Rows are keyed by their Name column, which comes first in every row.
        rows[row[0].text] = row;
    }
    EXPECT_EQ(rc, err::NoMoreItems);
    EXPECT_EQ(rows.size(), 7u);
    ASSERT_EQ(rows["LAPTOP1"].size(), 3u);
    EXPECT_EQ(rows["LAPTOP1"][1].text, "Sales laptop");
    EXPECT_EQ(rows["LAPTOP1"][2].kind, DirectoryColumn::Kind::Integer);
    EXPECT_EQ(rows["LAPTOP1"][2].integer, UfWorkstationTrustAccount);
    // The empty description is left out of the row, so userAccountControl moves up to index 1.
    ASSERT_EQ(rows["OLDSRV"].size(), 2u) << "an empty description is not returned";
    EXPECT_EQ(rows["OLDSRV"][1].integer, UfServerTrustAccount);

    // A workstation has no directory service. An unknown computer is a bad path, and a controller
    // whose version is set to 4.0 is treated as having no directory.
    EXPECT_EQ(platform->directory().open("LDAP://PC1", &session), err::DsServerDown);
    EXPECT_EQ(platform->directory().open("LDAP://NOSUCH", &session), err::BadNetPath);
    ASSERT_TRUE(lab->setComputerField("DC1", "version", "4.0", nullptr));
    EXPECT_EQ(platform->directory().open("LDAP://DC1", &session), err::DsServerDown) << "NT 4 has no directory";
}

// Unknown codes are written with the decimal value and eight hex digits of its 32-bit form: -1
// becomes 0xFFFFFFFF and 99999 becomes 0x0001869F.
TEST(SystemErrorText, WindowsTextsOfTheCodesUsed) {
    const std::pair<int, const char*> cases[] = {
        {0, "The operation completed successfully."},
        {2, "The system cannot find the file specified."},
        {3, "The system cannot find the path specified."},
        {5, "Access is denied."},
        {6, "The handle is invalid."},
        {53, "The network path was not found."},
        {87, "The parameter is incorrect."},
        {234, "More data is available."},
        {259, "No more data is available."},
        {1326, "Logon failure: unknown user name or bad password."},
        {1722, "The RPC server is unavailable."},
        {1727, "The remote procedure call failed and did not execute."},
        {1355, "The specified domain either does not exist or could not be contacted."},
        {1223, "The operation was canceled by the user."},
        {-1, "Unknown error -1 (0xFFFFFFFF)."},
        {99999, "Unknown error 99999 (0x0001869F)."},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(systemErrorText(code), text) << code;
    // For 1219 only the form of the text is checked: it ends with a period and stays on one line.
    EXPECT_EQ(systemErrorText(1219).back(), '.');
    EXPECT_EQ(systemErrorText(1219).find('\n'), std::string::npos);
}

// Every code the lab answers has its own text.
TEST(SystemErrorText, EveryCodeOfTheLabHasItsText) {
    namespace err = calimor::platform::err;
    // The loop checks that each of these lab error constants has a text of its own.
    for (int code : {err::Success, err::FileNotFound, err::PathNotFound, err::AccessDenied, err::InvalidHandle,
                     err::NotEnoughMemory, err::InvalidData, err::SharingViolation, err::BadNetPath, err::BadNetName,
                     err::FileExists, err::InvalidParameter, err::InsufficientBuffer, err::InvalidName,
                     err::InvalidLevel, err::AlreadyExists, err::MoreData, err::NoMoreItems, err::BadDbConfig,
                     err::BadKey, err::CantOpenKey, err::CantRead, err::CantWrite, err::RegistryIoFailed,
                     err::NotRegistryFile, err::KeyDeleted, err::ChildMustBeVolatile, err::ShutdownInProgress,
                     err::NoShutdownInProgress, err::NotFound, err::InternalError, err::SessionCredentialConflict,
                     err::PrivilegeNotHeld, err::LogonFailure, err::NoneMapped, err::NoSuchDomain, err::Timeout,
                     err::RpcServerUnavailable, err::RpcCallFailed, err::RpcCallFailedDne, err::NerrUserNotFound,
                     err::NerrDcNotFound, err::NoBrowserServersFound, err::DsServerDown})
        EXPECT_TRUE(hasSystemErrorText(code)) << code;
}

}  // namespace
