// The domain reached with the Kerberos ticket of the run instead of a password: the
// directory binds with GSSAPI and SMB sessions use the ticket, and no account is asked for.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>

#include "domain_env.h"
#include "network/explorer_kinds.h"
#include "network/network_enumeration.h"
#include "platform/platform.h"
#include "platform/win32_types.h"

namespace calimor::peers {
namespace {

// Items added below one folder: text and kind.
class Folder : public ExplorerFeed {
public:
    // Records text and kind in the order of the calls and returns the count plus 100 as the item
    // id, so each added item gets a distinct id: the first is 101, the second 102.
    ItemId addItem(ItemId, const std::string& text, int kind, const std::string&, bool) override {
        items.emplace_back(text, kind);
        return int(items.size()) + 100;
    }
    void deleteFirstChild(ItemId) override {}
    // Only the kinds are kept, in order, so a test sees what a node was changed to and how often.
    void setKind(ItemId, int kind) override { kinds.push_back(kind); }
    void setFolderCount(ItemId, int) override {}
    void addComputerNodes(ItemId, int) override {}
    // Each entry is flattened to "title: ok: message" or "title: failed: message", the form the
    // test compares whole strings against.
    void addReportEntry(const std::string& title, bool success, const std::string& message) override {
        report.push_back(title + (success ? ": ok: " : ": failed: ") + message);
    }
    std::vector<std::pair<std::string, int>> items;
    std::vector<int> kinds;
    std::vector<std::string> report;
};

class DomainKerberos : public ::testing::Test {
protected:
    void SetUp() override {
        // The test user's ticket-granting ticket, in a cache of this test's own.
        ::setenv("KRB5_CONFIG", env_->krb5Config.c_str(), 1);
        ::setenv("KRB5CCNAME", ("FILE:" + cache_).c_str(), 1);
        // kinit takes the password on its standard input, here the write end of the pipe; its
        // output is discarded, so only the exit status tells whether a ticket was obtained.
        FILE* kinit = ::popen(("kinit " + env_->peers.user + "@" + upper(env_->realm) + " >/dev/null").c_str(), "w");
        ASSERT_TRUE(kinit);
        std::fputs((env_->peers.password() + "\n").c_str(), kinit);
        // pclose gives kinit's exit status: anything but 0 means no ticket in cache_, and the test
        // stops before the platform is built.
        ASSERT_EQ(::pclose(kinit), 0) << "kinit failed";
        // The account callback counts each request and declines it by returning false, so a
        // session can only succeed on the ticket; the test then expects the count to be 0.
        platform_ = makeDomainPlatform(*env_, cache_, [this](const std::string&, platform::smb::Credentials*) {
            ++asked_;
            return false;
        });
    }
    void TearDown() override {
        // The platform built over cache_ is destroyed before the ticket cache file is removed.
        platform_.reset();
        std::filesystem::remove(cache_);
    }
    // The realm is upper-cased for the principal user@REALM; each char goes through unsigned char
    // because std::toupper is undefined for negative values other than EOF.
    static std::string upper(std::string s) {
        for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }

    const DomainEnv* env_ = &testDomain();
    // Members initialize in declaration order, so env_ is set before this line reads it; the
    // process id keeps parallel test processes off each other's cache.
    const std::string cache_ = env_->peers.dir + "/krb5cc-test-" + std::to_string(::getpid());
    std::unique_ptr<platform::Platform> platform_;
    std::atomic<int> asked_{0};
};

TEST_F(DomainKerberos, TheDirectoryAndTheControllerWithTheTicket) {
    NetworkEnumeration enumeration(*platform_);
    Folder servers;
    // Expected: the controller as DomainController, then two servers, one of them with its comment
    // in parentheses after the name.
    enumeration.enumerateDomainComputers(servers, 2, "CALAD", 1);
    EXPECT_EQ(servers.items, (std::vector<std::pair<std::string, int>>{{env_->controller, explorer::DomainController},
                                                                     {"CALSRV01 (File server)", explorer::Server},
                                                                     {"CALWS02", explorer::Server}}));
    Folder accounts;
    enumeration.readDirectoryComputers(accounts, "\\\\" + env_->controller, NameMarks(), 2, 1);
    EXPECT_EQ(accounts.items, (std::vector<std::pair<std::string, int>>{{env_->controller, explorer::ServerAccount}}));

    Folder connect;
    enumeration.connectComputer(connect, 3, env_->controller, explorer::DomainController);
    // Connecting changes the controller's kind exactly once, to UnmanagedController, and the first
    // report entry must be a success.
    EXPECT_EQ(connect.kinds, (std::vector<int>{explorer::UnmanagedController}));
    ASSERT_FALSE(connect.report.empty());
    EXPECT_EQ(connect.report[0], "Connect to " + env_->controller +
                                     ": ok: Return message: The operation completed successfully.");
    EXPECT_EQ(asked_, 0) << "an account was asked for although the ticket serves";
}

}  // namespace
}  // namespace calimor::peers
