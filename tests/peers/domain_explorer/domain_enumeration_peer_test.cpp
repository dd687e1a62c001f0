// Network enumeration over the SMB backend against a real Active Directory domain (Samba's
// domain controller CALDC, the member server CALSRV01, workstation accounts of which CALWS01
// is switched off): the domain, its controller, its servers and workstations from the
// directory, connecting to each, the logged-on users and the registry of what answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>

#include "domain_env.h"
#include "network/explorer_kinds.h"
#include "network/network_enumeration.h"
#include "platform/error_text.h"
#include "platform/platform.h"
#include "platform/registry.h"
#include "platform/win32_types.h"

namespace calimor::peers {
namespace {

namespace sv = platform::sv;
namespace err = platform::err;

// The explorer's items and report as the enumeration builds them.
class Feed : public ExplorerFeed {
public:
    struct Item {
        ItemId parent;
        std::string text;
        int kind;
        std::string tip;
        bool placeholder;
    };
    ItemId addItem(ItemId parent, const std::string& text, int kind, const std::string& tip,
                   bool placeholder) override {
        items[++last] = {parent, text, kind, tip, placeholder};
        return last;
    }
    void deleteFirstChild(ItemId node) override { loadingDeleted.push_back(node); }
    void setKind(ItemId item, int kind) override { items[item].kind = kind; }
    void setFolderCount(ItemId folder, int count) override { counts[folder] = count; }
    void addComputerNodes(ItemId computer, int osCode) override { nodes[computer] = osCode; }
    void addReportEntry(const std::string& title, bool success, const std::string& message) override {
        report.push_back({title, success ? "ok" : "failed", message});
    }

    // Texts and kinds of the children of `parent`, in order.
    std::vector<std::pair<std::string, int>> children(ItemId parent) const {
        std::vector<std::pair<std::string, int>> out;
        for (const auto& [id, item] : items)
            if (item.parent == parent) out.emplace_back(item.text, item.kind);
        return out;
    }
    ItemId find(ItemId parent, const std::string& text) const {
        for (const auto& [id, item] : items)
            if (item.parent == parent && item.text == text) return id;
        return 0;
    }

    ItemId last = 100;
    std::map<ItemId, Item> items;
    std::vector<ItemId> loadingDeleted;
    std::map<ItemId, int> counts;
    std::map<ItemId, int> nodes;
    std::vector<std::vector<std::string>> report;
};

using Children = std::vector<std::pair<std::string, int>>;

class DomainEnumeration : public ::testing::Test {
protected:
    void SetUp() override { platform_ = makeDomainPlatform(*env_); }
    NetworkEnumeration enumeration() { return NetworkEnumeration(*platform_); }

    const DomainEnv* env_ = &testDomain();
    std::unique_ptr<platform::Platform> platform_;
    Feed feed;
};

constexpr int kNetwork = 1, kFolder = 2;

TEST_F(DomainEnumeration, TheDomainWithItsControllerAndFolders) {
    // No browse list (the domain speaks SMB2 and later only): the domain is the program's own,
    // which its directory confirms; its controller comes from the directory's accounts.
    enumeration().enumerateDomains(feed, kNetwork);
    ASSERT_EQ(feed.children(kNetwork), (Children{{"CALAD", explorer::Domain}}));
    const auto domain = feed.find(kNetwork, "CALAD");
    EXPECT_EQ(feed.children(domain), (Children{{env_->controller, explorer::DomainController},
                                               {"Servers", explorer::ServersFolder},
                                               {"Workstation", explorer::WorkstationsFolder}}));
    const Feed::Item& controller = feed.items[feed.find(domain, env_->controller)];
    EXPECT_TRUE(controller.placeholder);
    // The directory names Samba's own release as the version: no Windows version is made of it.
    EXPECT_NE(controller.tip.find("CALAD"), std::string::npos) << controller.tip;
    EXPECT_EQ(controller.tip.find("NT 4"), std::string::npos) << controller.tip;
    EXPECT_EQ(feed.report, (std::vector<std::vector<std::string>>{
                               {"Enumeration of Microsoft Windows Network Domains", "ok",
                                "Return message: The operation completed successfully."},
                               {"Search the primary domain controller CALAD", "ok",
                                "Return message: The operation completed successfully."}}));
    EXPECT_EQ(feed.loadingDeleted, (std::vector<int>{kNetwork}));
}

TEST_F(DomainEnumeration, ServersAndWorkstationsOfTheDirectory) {
    // Servers: the controller and the member server (a Windows Server 2003 account). The
    // pre-Windows 2000 account CALWS02 names no system: it counts as a server, as an account
    // the directory says nothing more of.
    enumeration().enumerateDomainComputers(feed, kFolder, "CALAD", 1);
    EXPECT_EQ(feed.children(kFolder), (Children{{env_->controller, explorer::DomainController},
                                                {"CALSRV01 (File server)", explorer::Server},
                                                {"CALWS02", explorer::Server}}));
    EXPECT_EQ(feed.counts[kFolder], 3);
    ASSERT_FALSE(feed.report.empty());
    EXPECT_EQ(feed.report[0], (std::vector<std::string>{"Enumeration of servers CALAD", "ok",
                                                        "Return message: The operation completed successfully."}));

    Feed workstations;
    enumeration().enumerateDomainComputers(workstations, kFolder, "CALAD", 0);
    EXPECT_EQ(workstations.children(kFolder), (Children{{"CALWS01 (Accounting)", explorer::Workstation}}));
    EXPECT_EQ(workstations.counts[kFolder], 1);
    const Feed::Item& ws = workstations.items[workstations.find(kFolder, "CALWS01 (Accounting)")];
    EXPECT_NE(ws.tip.find("XP"), std::string::npos) << ws.tip;
}

TEST_F(DomainEnumeration, TheControllerIsADirectoryServerAndItsAccountsAreRead) {
    EXPECT_TRUE(enumeration().isDirectoryServer(env_->controller));
    EXPECT_TRUE(enumeration().isDirectoryServer("\\\\" + env_->controller));
    EXPECT_FALSE(enumeration().isDirectoryServer("\\\\" + env_->offAddress));

    // Every computer account of the directory not listed yet, by its trust flags: the
    // controller's own account is the only one without the workstation flag.
    NameMarks none;
    enumeration().readDirectoryComputers(feed, "\\\\" + env_->controller, none, kFolder, 1);
    EXPECT_EQ(feed.children(kFolder), (Children{{env_->controller, explorer::ServerAccount}}));
    Feed accounts;
    NameMarks listed;
    listed.list("CALSRV01");
    enumeration().readDirectoryComputers(accounts, "\\\\" + env_->controller, listed, kFolder, 0);
    Children got = accounts.children(kFolder);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (Children{{"CALWS01 (Accounting)", explorer::WorkstationAccount},
                             {"CALWS02", explorer::WorkstationAccount}}));
}

TEST_F(DomainEnumeration, TheControllersAccountsThroughItsDisplayInformation) {
    // The way for a controller that is not a directory server: samr's display information.
    NameMarks listed;
    listed.list(env_->controller);
    enumeration().readControllerAccounts(feed, "\\\\" + env_->controller, listed, kFolder, 0);
    Children got = feed.children(kFolder);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (Children{{"CALSRV01", explorer::WorkstationAccount},
                             {"CALWS01", explorer::WorkstationAccount},
                             {"CALWS02", explorer::WorkstationAccount}}));
}

TEST_F(DomainEnumeration, ConnectingToEachComputer) {
    // Samba says Windows 7 / 2008 R2 (6.1) of itself, a system the program does not manage;
    // its controller even leaves the controller flag out of what srvsvc gives.
    struct Case {
        std::string text;
        int kind;
        int becomes;
        bool answers;
    } cases[] = {
        {env_->controller, explorer::DomainController, explorer::UnmanagedController, true},
        {"CALSRV01 (File server)", explorer::Server, explorer::UnmanagedServer, true},
        {"CALWS01 (Accounting)", explorer::Workstation, explorer::UnreachableWorkstation, false},
    };
    ExplorerFeed::ItemId id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Feed one;
        one.items[id] = {kFolder, c.text, c.kind, {}, true};
        enumeration().connectComputer(one, id, c.text, c.kind);
        EXPECT_EQ(one.items[id].kind, c.becomes);
        EXPECT_TRUE(one.nodes.empty());
        const std::string title = "Connect to " + c.text;
        if (c.answers) {
            ASSERT_EQ(one.report.size(), 2u);
            EXPECT_EQ(one.report[0], (std::vector<std::string>{title, "ok",
                                                              "Return message: The operation completed successfully."}));
            EXPECT_EQ(one.report[1], (std::vector<std::string>{
                                         title, "failed",
                                         "The operating system of " + c.text + " is not managed by Calimor."}));
        } else {
            ASSERT_EQ(one.report.size(), 1u);
            EXPECT_EQ(one.report[0], (std::vector<std::string>{
                                         title, "failed",
                                         "Return message: " + platform::systemErrorText(err::BadNetPath)}));
        }
        EXPECT_EQ(one.loadingDeleted, (std::vector<int>{id}));
        ++id;
    }
}

TEST_F(DomainEnumeration, LoggedOnUsers) {
    // The member server lists the session its own name opened, logged on by the domain's
    // controller.
    const std::vector<LoggedUserItem> users = listLoggedUsers(platform_->network(), "CALSRV01");
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].name, env_->loggedOnUser);
    EXPECT_EQ(users[0].details, (std::vector<std::string>{"Logon_domain: CALAD", "Logon_server: CALDC"}));

    // The controller's workstation service does not list sessions: the node stays empty, and
    // the backend says why.
    std::vector<platform::WkstaUserInfo1> sessions;
    const int rc = platform_->network().wkstaUserEnum("\\\\" + env_->controller, 1, &sessions);
    EXPECT_NE(rc, 0) << "the controller now lists its sessions: test them";
    std::cout << "NetWkstaUserEnum on the controller: " << rc << " " << platform::systemErrorText(rc) << "\n";
    EXPECT_TRUE(listLoggedUsers(platform_->network(), env_->controller).empty());
}

TEST_F(DomainEnumeration, RegistryOfTheControllerAndTheMember) {
    // The Registry node lists the roots' keys: both Samba servers serve winreg to a domain
    // administrator.
    for (const std::string& computer : {"\\\\" + env_->controller, std::string("\\\\CALSRV01")}) {
        SCOPED_TRACE(computer);
        platform::HKey root = 0;
        ASSERT_EQ(platform_->registry().connectRegistry(computer, platform::HKeyLocalMachine, &root), 0);
        platform::HKey software = 0;
        ASSERT_EQ(platform_->registry().openKey(root, "SOFTWARE", platform::reg::KeyRead, &software), 0);
        bool microsoft = false;
        char name[256];
        std::uint32_t size = sizeof name;
        for (std::uint32_t i = 0; platform_->registry().enumKey(software, i, name, &size, nullptr) == 0;
             ++i, size = sizeof name)
            microsoft = microsoft || std::string(name) == "Microsoft";
        EXPECT_TRUE(microsoft);
        platform_->registry().closeKey(software);
        platform_->registry().closeKey(root);
    }
}

}  // namespace
}  // namespace calimor::peers
