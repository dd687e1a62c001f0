// Network enumeration over the SMB backend against the Samba peers (stand-alone servers of the
// workgroup CALLAB): connecting to a peer, to an address where nothing answers, and the users
// logged on to a peer, as the explorer receives them.
#include <gtest/gtest.h>

#include <map>

#include "network/explorer_kinds.h"
#include "network/network_enumeration.h"
#include "peers_suite.h"
#include "platform/error_text.h"
#include "platform/win32_types.h"
#include "smb_engine/engine_peers.h"

namespace calimor::peers {
namespace {

// What reached the explorer: kinds of items, nodes added, report entries.
class Feed : public ExplorerFeed {
public:
    ItemId addItem(ItemId, const std::string&, int, const std::string&, bool) override { return ++added; }
    void deleteFirstChild(ItemId node) override { loadingDeleted.push_back(node); }
    void setKind(ItemId item, int kind) override { kinds[item] = kind; }
    void setFolderCount(ItemId, int) override {}
    void addComputerNodes(ItemId computer, int osCode) override { nodes[computer] = osCode; }
    void addReportEntry(const std::string& title, bool success, const std::string& message) override {
        report.push_back({title, success ? "ok" : "failed", message});
    }
    int added = 0;
    std::vector<ItemId> loadingDeleted;
    std::map<ItemId, int> kinds;
    std::map<ItemId, int> nodes;
    std::vector<std::vector<std::string>> report;
};

class ExplorerPeers : public PeersSuite {
protected:
    void SetUp() override { platform_ = makePeersPlatform(*env_); }

    std::unique_ptr<platform::Platform> platform_;
    Feed feed;
};

TEST_F(ExplorerPeers, APeerAnswersWithASystemTheProgramDoesNotManage) {
    // Samba says version 6.1 with the NT server flag: no OS code, so the item says so.
    const Peer& peer = env_->peers.front();
    NetworkEnumeration(*platform_).connectComputer(feed, 7, peer.address, explorer::Server);
    EXPECT_TRUE(feed.nodes.empty());
    EXPECT_EQ(feed.kinds[7], explorer::UnmanagedServer);
    ASSERT_EQ(feed.report.size(), 2u);
    EXPECT_EQ(feed.report[0], (std::vector<std::string>{"Connect to " + peer.address, "ok",
                                                        "Return message: The operation completed successfully."}));
    EXPECT_EQ(feed.report[1], (std::vector<std::string>{"Connect to " + peer.address, "failed",
                                                        "The operating system of " + peer.address +
                                                            " is not managed by Calimor."}));
    EXPECT_EQ(feed.loadingDeleted, (std::vector<int>{7}));
}

TEST_F(ExplorerPeers, NothingAnswersAtTheAddress) {
    NetworkEnumeration(*platform_).connectComputer(feed, 3, "127.0.0.254 (Nobody)", explorer::Workstation);
    EXPECT_EQ(feed.kinds[3], explorer::UnreachableWorkstation);
    ASSERT_EQ(feed.report.size(), 1u);
    EXPECT_EQ(feed.report[0], (std::vector<std::string>{"Connect to 127.0.0.254 (Nobody)", "failed",
                                                        "Return message: " +
                                                            platform::systemErrorText(platform::err::BadNetPath)}));
}

TEST_F(ExplorerPeers, LoggedUsersOfAPeer) {
    // Samba lists only sessions whose client calls itself by the server's own name: none here,
    // and the node simply stays empty.
    for (const Peer& peer : env_->peers) EXPECT_TRUE(listLoggedUsers(platform_->network(), peer.address).empty());
}

}  // namespace
}  // namespace calimor::peers
