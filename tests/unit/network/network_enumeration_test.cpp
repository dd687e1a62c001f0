// Network enumeration on a temporary lab: domains and controllers, the computers of a
// domain's folders completed from the directory or the controller's accounts, the local
// computer, connecting to a computer, the OS codes, and the logged users.

#include <gtest/gtest.h>

#include <map>

#include "network/explorer_kinds.h"
#include "network/network_enumeration.h"
#include "platform/lab/lab.h"
#include "platform/lab/lab_platform.h"
#include "platform/netapi.h"
#include "platform/error_text.h"
#include "platform/win32_types.h"
#include "test_lab.h"

namespace calimor {
namespace {

using namespace platform;
using platform::lab::ComputerRecord;
using testing::TempDir;

// Drives NetworkEnumeration against a lab with two domains and records each change to the explorer
// through RecordingFeed. The tests then check the items, kinds, folder counts and report entries.
// Each operation fills one node, id 1 unless a test seeds others, and removes that node's loading
// child, which the feed only records. Functions for OS codes, computer kinds, name marks and
// logged users are checked directly. The masks stack: a member server is the workstation mask plus
// ServerNt, and a controller also adds DomainCtrl.
constexpr std::uint32_t kWks = sv::Workstation | sv::Server | sv::Nt;
constexpr std::uint32_t kMember = kWks | sv::ServerNt;
constexpr std::uint32_t kDc = kMember | sv::DomainCtrl;

// The explorer as the operations see it: a tree of items by number, the report, and what
// was changed.
class RecordingFeed : public ExplorerFeed {
public:
    // Item mirrors the arguments of addItem; children keeps insertion order so tests can compare
    // whole sequences.
    struct Item {
        std::string text;
        int kind = 0;
        std::string tip;
        bool placeholder = false;
        std::vector<ItemId> children;
    };
    struct Entry {
        std::string title;
        bool success;
        std::string message;
    };

    ItemId addItem(ItemId parent, const std::string& text, int kind, const std::string& tip,
                   bool placeholder) override {
        // Ids start at 100, above the ids 1 to 5 that tests seed themselves, so an added item
        // never overwrites a seeded one.
        const ItemId id = next_++;
        items[id] = {text, kind, tip, placeholder, {}};
        // operator[] creates the parent's entry when no test seeded it, as happens for node 1.
        items[parent].children.push_back(id);
        return id;
    }
    // Only the node is recorded and nothing is removed, so tests read this list to see each
    // loading child went once.
    void deleteFirstChild(ItemId node) override { loadingDeleted.push_back(node); }
    void setKind(ItemId item, int kind) override { items[item].kind = kind; }
    void setFolderCount(ItemId folder, int count) override { counts[folder] = count; }
    void addComputerNodes(ItemId computer, int osCode) override { nodes[computer] = osCode; }
    void addReportEntry(const std::string& title, bool success, const std::string& message) override {
        report.push_back({title, success, message});
    }

    std::vector<std::string> texts(ItemId parent) {
        std::vector<std::string> out;
        for (ItemId child : items[parent].children) out.push_back(items[child].text);
        return out;
    }
    std::vector<int> kinds(ItemId parent) {
        std::vector<int> out;
        for (ItemId child : items[parent].children) out.push_back(items[child].kind);
        return out;
    }
    // Gives -1 when no child has exactly that text.
    ItemId child(ItemId parent, const std::string& text) {
        for (ItemId c : items[parent].children)
            if (items[c].text == text) return c;
        return -1;
    }

    std::map<ItemId, Item> items;  // 1 is the node the operation fills
    std::vector<Entry> report;
    std::vector<ItemId> loadingDeleted;
    std::map<ItemId, int> counts;
    std::map<ItemId, int> nodes;

private:
    ItemId next_ = 100;
};

// Builds a browse-list record; platformId, browsed and isLocal keep their defaults unless a test
// sets them.
ComputerRecord computer(const char* name, const char* domain, std::uint32_t type, std::uint32_t major,
                        std::uint32_t minor, const char* comment = "") {
    ComputerRecord c;
    c.name = name;
    c.domain = domain;
    c.serverType = type;
    c.versionMajor = major;
    c.versionMinor = minor;
    c.comment = comment;
    return c;
}

// CORP: two controllers of 2003 and 2000, a server, two workstations, one computer outside
// the NT family, one computer the browse list does not show, and accounts of the directory
// alone: a laptop, a retired server and "pc2" (PC2 in another case). OLD: an NT 4
// controller, a workstation and thirty accounts (several blocks of display information).
// The local computer LOCAL (XP) is in CORP.
class EnumerationTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        lab = lab::Lab::open(dir.file("lab.db"), true, &error);
        ASSERT_TRUE(lab) << error;
        ASSERT_TRUE(lab->addDomain("CORP", &error) && lab->addDomain("OLD", &error)) << error;
        // The account comes first, so the directory keeps its own spelling of the name.
        ASSERT_TRUE(lab->addComputerAccount("CORP", "pc2", "Lower case", UfWorkstationTrustAccount, &error));
        std::vector<ComputerRecord> computers = {
            computer("DC1", "CORP", kDc, 5, 2, "First controller"),
            computer("DC2", "CORP", kDc, 5, 0),
            computer("SRV1", "CORP", kMember, 5, 0, "Files"),
            computer("PC1", "CORP", kWks, 5, 1, "Accounting"),
            computer("PC2", "CORP", kWks, 6, 0),
            computer("W98", "CORP", sv::Workstation | sv::Server, 4, 10),
            computer("HIDDEN", "CORP", kWks, 5, 1),
            computer("NTPDC", "OLD", kDc, 4, 0),
            computer("NTWS", "OLD", kWks, 4, 0),
            computer("LOCAL", "CORP", kWks, 5, 1, "Console"),
        };
        // Index 5 is W98, index 6 HIDDEN and index 9 LOCAL, so reordering the vector breaks these
        // three lines.
        computers[5].platformId = 400;
        // HIDDEN is stored but kept off the browse list.
        computers[6].browsed = false;
        computers[9].isLocal = true;
        for (auto& c : computers) ASSERT_TRUE(lab->addComputer(c, &error)) << error;
        ASSERT_TRUE(lab->addComputerAccount("CORP", "LAPTOP", "Sales laptop", UfWorkstationTrustAccount, &error));
        ASSERT_TRUE(lab->addComputerAccount("CORP", "RETIRED", "", UfServerTrustAccount, &error));
        // Thirty accounts, OLDPC10 to OLDPC39, all two-digit, so the listing has to cross several
        // blocks.
        for (int i = 0; i < 30; ++i) {
            const std::string name = "OLDPC" + std::to_string(10 + i);
            ASSERT_TRUE(lab->addComputerAccount("OLD", name, "", UfWorkstationTrustAccount, &error));
        }
        ASSERT_TRUE(lab->addComputerAccount("OLD", "OLDSRV", "", UfServerTrustAccount, &error));
        platform = lab::makeLabPlatform(lab);
    }

    TempDir dir;
    std::shared_ptr<lab::Lab> lab;
    std::unique_ptr<Platform> platform;
    RecordingFeed feed;
};

// Domains come in the lab's order, without placeholders. Each gets the last controller the browse
// list gives plus the two folders, all three with placeholders. Kind 6 is what computerKind gives
// a controller mask. The report holds the enumeration, then one controller search per domain,
// which makes three.
TEST_F(EnumerationTest, DomainsWithTheLastControllerAndTwoFolders) {
    NetworkEnumeration(*platform).enumerateDomains(feed, 1);

    EXPECT_EQ(feed.texts(1), (std::vector<std::string>{"CORP", "OLD"}));
    const auto corp = feed.child(1, "CORP");
    EXPECT_EQ(feed.items[corp].kind, explorer::Domain);
    EXPECT_EQ(feed.items[corp].tip, "Domain: CORP");
    EXPECT_FALSE(feed.items[corp].placeholder);
    // Of the two controllers only the last listed shows under the domain, ahead of the folders.
    EXPECT_EQ(feed.texts(corp), (std::vector<std::string>{"DC2", "Servers", "Workstation"}));
    EXPECT_EQ(feed.kinds(corp), (std::vector<int>{6, 2, 4}));
    for (auto child : feed.items[corp].children) EXPECT_TRUE(feed.items[child].placeholder);
    EXPECT_EQ(feed.items[feed.child(corp, "DC2")].tip,
              "Domain: CORP\r\nComputer: DC2\r\nNetBios Description: \r\nOS type: Windows 2000");

    ASSERT_EQ(feed.report.size(), 3u);
    EXPECT_EQ(feed.report[0].title, "Enumeration of Microsoft Windows Network Domains");
    EXPECT_TRUE(feed.report[0].success);
    EXPECT_EQ(feed.report[0].message, "Return message: The operation completed successfully.");
    EXPECT_EQ(feed.report[1].title, "Search the primary domain controller CORP");
    EXPECT_EQ(feed.loadingDeleted, (std::vector<int>{1}));
}

// Folder code 1 asks for servers. The browse list's controllers and servers come first and are
// counted. Then come directory server accounts not yet listed, with no placeholder and no count. A
// description is added in parentheses.
TEST_F(EnumerationTest, ServersFolderWithDirectoryAccounts) {
    NetworkEnumeration(*platform).enumerateDomainComputers(feed, 1, "CORP", 1);

    // Both controllers and the server; the workstations and W98 are kept out, and so are their
    // accounts; only the directory's server account is added, with its description when set.
    EXPECT_EQ(feed.texts(1), (std::vector<std::string>{"DC1 (First controller)", "DC2", "SRV1 (Files)", "RETIRED"}));
    EXPECT_EQ(feed.kinds(1), (std::vector<int>{6, 6, 7, 13}));
    EXPECT_TRUE(feed.items[feed.child(1, "SRV1 (Files)")].placeholder);
    EXPECT_FALSE(feed.items[feed.child(1, "RETIRED")].placeholder);
    EXPECT_EQ(feed.counts[1], 3) << "accounts are not counted";
    ASSERT_EQ(feed.report.size(), 1u);
    EXPECT_EQ(feed.report[0].title, "Enumeration of servers CORP");
    EXPECT_EQ(feed.loadingDeleted, (std::vector<int>{1}));
}

// Code 0 asks for workstations; W98 and the servers stay out. Account names are compared with
// listed names case-sensitively, so pc2 is added next to PC2.
TEST_F(EnumerationTest, WorkstationsFolderWithDirectoryAccounts) {
    NetworkEnumeration(*platform).enumerateDomainComputers(feed, 1, "CORP", 0);

    // The browse list's workstations, then the directory's workstation accounts not listed:
    // "pc2" differs from PC2 only in case and comes a second time; HIDDEN is only an account.
    EXPECT_EQ(feed.texts(1), (std::vector<std::string>{"LOCAL (Console)", "PC1 (Accounting)", "PC2", "HIDDEN",
                                                       "LAPTOP (Sales laptop)", "pc2 (Lower case)"}));
    EXPECT_EQ(feed.kinds(1), (std::vector<int>{10, 10, 10, 11, 11, 11}));
    EXPECT_EQ(feed.counts[1], 3);
    EXPECT_EQ(feed.report[0].title, "Enumeration of worksatations CORP");
}

// An NT 4 controller gives its accounts with the trailing dollar removed. 31 names means the
// listing read past the first block; the accounts follow the browse list in the order they were
// added.
TEST_F(EnumerationTest, NtFourControllerGivesItsAccountsWithoutDollar) {
    NetworkEnumeration enumeration(*platform);
    enumeration.enumerateDomainComputers(feed, 1, "OLD", 0);
    const auto names = feed.texts(1);
    ASSERT_EQ(names.size(), 31u) << "NTWS and the thirty accounts, over several blocks";
    EXPECT_EQ(names.front(), "NTWS");
    EXPECT_EQ(names[1], "OLDPC10");
    EXPECT_EQ(names.back(), "OLDPC39");
    EXPECT_EQ(feed.items[feed.child(1, "OLDPC10")].kind, explorer::WorkstationAccount);

    RecordingFeed servers;
    // A new feed keeps the server results apart from the workstation ones.
    enumeration.enumerateDomainComputers(servers, 1, "OLD", 1);
    EXPECT_EQ(servers.texts(1), (std::vector<std::string>{"NTPDC", "OLDSRV"}));
    EXPECT_EQ(servers.kinds(1), (std::vector<int>{6, 13}));
}

// True only for the controllers of major version 5, and leading backslashes are optional. An
// unknown computer gives false rather than an error.
TEST_F(EnumerationTest, DirectoryServerByMajorVersion) {
    NetworkEnumeration enumeration(*platform);
    EXPECT_TRUE(enumeration.isDirectoryServer("\\\\DC1"));
    EXPECT_TRUE(enumeration.isDirectoryServer("DC2"));
    EXPECT_FALSE(enumeration.isDirectoryServer("\\\\NTPDC"));
    EXPECT_FALSE(enumeration.isDirectoryServer("\\\\NOSUCH"));
}

// A failed lookup still removes the loading child but adds no items and sets no count, so the
// folder keeps its text. The message uses the system error text.
TEST_F(EnumerationTest, UnknownDomainIsReportedAndTheFolderKeepsItsText) {
    NetworkEnumeration(*platform).enumerateDomainComputers(feed, 1, "NOWHERE", 1);
    EXPECT_TRUE(feed.items[1].children.empty());
    EXPECT_TRUE(feed.counts.empty());
    ASSERT_EQ(feed.report.size(), 1u);
    EXPECT_FALSE(feed.report[0].success);
    EXPECT_EQ(feed.report[0].message, "Return message: " + systemErrorText(err::NoBrowserServersFound));
    EXPECT_EQ(feed.loadingDeleted, (std::vector<int>{1}));
}

// The local computer is the record marked isLocal; it gets the same tip format as the domain
// items.
TEST_F(EnumerationTest, LocalComputer) {
    NetworkEnumeration(*platform).describeLocalComputer(feed, 1);
    ASSERT_EQ(feed.texts(1), (std::vector<std::string>{"LOCAL (Console)"}));
    const auto& item = feed.items[feed.child(1, "LOCAL (Console)")];
    EXPECT_EQ(item.kind, explorer::Workstation);
    EXPECT_TRUE(item.placeholder);
    EXPECT_EQ(item.tip, "Domain: CORP\r\nComputer: LOCAL\r\nNetBios Description: Console\r\nOS type: Windows XP");
    EXPECT_EQ(feed.report[0].title, "Connection to the local machine: LOCAL");
    EXPECT_TRUE(feed.report[0].success);
}

// Items 2 to 5 are seeded as if shown in a folder, and connectComputer cuts the description off to
// get the name. Reachable computers get nodes keyed by the OsCode table: XP 4, 2003 3, the 2000
// server 2. PC2 gets no nodes, its kind turns unreachable and its report fails with BadNetPath.
// Each item's loading child is removed either way, and each connection adds one report entry.
TEST_F(EnumerationTest, ConnectingByKind) {
    std::string error;
    ASSERT_TRUE(lab->setComputerField("PC2", "reachable", "no", &error)) << error;
    NetworkEnumeration enumeration(*platform);
    feed.items[2] = {"PC1 (Accounting)", explorer::Workstation, "", true, {}};
    feed.items[3] = {"DC1 (First controller)", explorer::DomainController, "", true, {}};
    feed.items[4] = {"PC2", explorer::Workstation, "", true, {}};
    feed.items[5] = {"SRV1 (Files)", explorer::Server, "", true, {}};
    for (int id = 2; id <= 5; ++id) enumeration.connectComputer(feed, id, feed.items[id].text, feed.items[id].kind);

    EXPECT_EQ(feed.nodes, (std::map<int, int>{{2, 4}, {3, 3}, {5, 2}}));
    EXPECT_EQ(feed.items[4].kind, explorer::UnreachableWorkstation);
    EXPECT_EQ(feed.loadingDeleted, (std::vector<int>{2, 3, 4, 5}));
    // The title names the whole text; the computer asked is the name alone.
    EXPECT_EQ(feed.report[0].title, "Connect to PC1 (Accounting)");
    EXPECT_TRUE(feed.report[0].success);
    EXPECT_EQ(feed.report[2].title, "Connect to PC2");
    EXPECT_FALSE(feed.report[2].success);
    EXPECT_EQ(feed.report[2].message, "Return message: " + systemErrorText(err::BadNetPath));
}

// XPSRV is a member server on 5.1, which osCode maps to -1. The connection succeeds, then a
// second, failed entry says the system is not managed; the kind changes and no nodes are added.
TEST_F(EnumerationTest, UnmanagedSystemIsReportedTwice) {
    std::string error;
    auto xpServer = computer("XPSRV", "CORP", kMember, 5, 1);
    ASSERT_TRUE(lab->addComputer(xpServer, &error)) << error;
    feed.items[2] = {"XPSRV", explorer::Server, "", true, {}};
    NetworkEnumeration(*platform).connectComputer(feed, 2, "XPSRV", explorer::Server);
    EXPECT_EQ(feed.items[2].kind, explorer::UnmanagedServer);
    EXPECT_TRUE(feed.nodes.empty());
    ASSERT_EQ(feed.report.size(), 2u);
    EXPECT_TRUE(feed.report[0].success);
    EXPECT_FALSE(feed.report[1].success);
    EXPECT_EQ(feed.report[1].message, "The operating system of XPSRV is not managed by Calimor.");
}

TEST(OsCode, Table) {
    struct Case {
        std::uint32_t type, major, minor;
        int code;
    } cases[] = {
        {kDc, 5, 2, 3},     {kMember, 5, 2, 3},  {kDc, 5, 0, 2},     {kWks, 5, 0, 2},
        {kMember, 4, 0, 1}, {kDc, 3, 51, 1},     {kWks, 4, 0, -1},   {kDc, 6, 0, -1},
        {kDc, 5, 1, -1},    {kWks, 5, 1, 4},     {kMember, 5, 1, -1}, {kWks | sv::DomainBakCtrl, 5, 1, -1},
        {kWks, 6, 0, 5},    {kMember, 6, 0, -1}, {kWks, 6, 1, -1},   {kWks, 10, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(osCode(c.type, c.major, c.minor), c.code) << std::hex << c.type << " " << c.major << "." << c.minor;
}

// computerKind picks one of four base kinds from the flags; a controller mask without Server and
// Nt still gets its own kind. unreachableKind and unmanagedKind each map a base kind to its own
// kind, so the three arrays must stay in the same order.
TEST(ComputerKinds, ByFlagsAndAfterConnecting) {
    EXPECT_EQ(computerKind(kDc), 6);
    EXPECT_EQ(computerKind(kWks | sv::DomainBakCtrl), 7);
    EXPECT_EQ(computerKind(kMember), 7);
    EXPECT_EQ(computerKind(kWks), 10);
    EXPECT_EQ(computerKind(sv::Workstation | sv::DomainCtrl), 12);
    const int kinds[] = {6, 7, 10, 12};
    const int unreachable[] = {17, 18, 16, 19};
    const int unmanaged[] = {21, 22, 20, 23};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(unreachableKind(kinds[i]), unreachable[i]);
        EXPECT_EQ(unmanagedKind(kinds[i]), unmanaged[i]);
    }
}

// list and exclude both mark a name, and marked compares whole names, case included, so neither a
// prefix nor a suffix counts. computerOfItemText cuts at the first " (", so nested parentheses in
// a description do not matter.
TEST(NameMarksTest, ExactNamesBetweenSeparators) {
    NameMarks marks;
    marks.list("PC1");
    marks.exclude("PC3");
    EXPECT_TRUE(marks.marked("PC1"));
    EXPECT_TRUE(marks.marked("PC3"));
    EXPECT_FALSE(marks.marked("pc1"));
    EXPECT_FALSE(marks.marked("PC"));
    EXPECT_FALSE(marks.marked("C1"));
    EXPECT_EQ(computerOfItemText("PC1 (Accounting (2nd floor))"), "PC1");
    EXPECT_EQ(computerOfItemText("PC1"), "PC1");
}

// One entry per user and logon server: zoe's two sessions through DC1 become one, while bob's
// sessions through two servers stay two. The result comes ordered by name, and OFF, made
// unreachable here, gives an empty list.
TEST(LoggedUsers, EachUserAndLogonServerOnce) {
    TempDir dir;
    std::string error;
    auto lab = lab::Lab::open(dir.file("lab.db"), true, &error);
    ASSERT_TRUE(lab) << error;
    ASSERT_TRUE(lab->addDomain("CORP", &error));
    for (const char* name : {"PC1", "OFF"}) {
        auto record = computer(name, "CORP", kWks, 5, 1);
        ASSERT_TRUE(lab->addComputer(record, &error)) << error;
    }
    ASSERT_TRUE(lab->setComputerField("OFF", "reachable", "no", &error));
    for (const char* name : {"zoe", "adam", "bob"}) {
        lab::AccountRecord a;
        a.domain = "CORP";
        a.name = name;
        ASSERT_TRUE(lab->addAccount(a, &error)) << error;
    }
    ASSERT_TRUE(lab->logon("PC1", "CORP\\zoe", "\\\\DC1", &error)) << error;
    ASSERT_TRUE(lab->logon("PC1", "CORP\\zoe", "\\\\DC1", &error));
    ASSERT_TRUE(lab->logon("PC1", "CORP\\bob", "\\\\DC1", &error));
    ASSERT_TRUE(lab->logon("PC1", "CORP\\bob", "\\\\DC2", &error));
    ASSERT_TRUE(lab->logon("PC1", "CORP\\adam", "", &error));
    auto platform = lab::makeLabPlatform(lab);

    const auto users = listLoggedUsers(platform->network(), "\\\\PC1");
    std::vector<std::string> names;
    for (const auto& user : users) names.push_back(user.name);
    EXPECT_EQ(names, (std::vector<std::string>{"adam", "bob", "bob", "zoe"}));
    // The lab names a local logon's server after the computer itself.
    EXPECT_EQ(users[0].details, (std::vector<std::string>{"Logon_domain: CORP", "Logon_server: PC1"}));
    // The logon server is shown without its leading backslashes.
    EXPECT_EQ(users[1].details, (std::vector<std::string>{"Logon_domain: CORP", "Logon_server: DC1"}));
    EXPECT_EQ(users[2].details.back(), "Logon_server: DC2");
    EXPECT_TRUE(listLoggedUsers(platform->network(), "OFF").empty());
}

}  // namespace
}  // namespace calimor
