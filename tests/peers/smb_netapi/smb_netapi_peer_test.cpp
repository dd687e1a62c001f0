// The network management seam against real Samba servers (stand-alone, workgroup CALLAB).

#include <gtest/gtest.h>

#include <memory>

#include "peer_sessions.h"
#include "peers_env.h"
#include "peers_suite.h"
#include "platform/smb/session_pool.h"
#include "platform/smb/smb_network.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {
namespace {

// Fixture over the peers described by env_: the constructor builds the session pipes from that
// environment and hands them to the network manager. The two null arguments are passed as they
// stand.
class SmbNetapiPeers : public peers::PeersSuite {
protected:
    SmbNetapiPeers() {
        pipes_ = peers::peerPipes(*env_);
        // pipes_ has to be filled before this line, since the manager receives the shared pointer
        // at construction.
        network_ = std::make_unique<SmbNetworkManagement>(pipes_, nullptr, nullptr);
    }

    std::shared_ptr<SessionPipeProvider> pipes_;
    std::unique_ptr<SmbNetworkManagement> network_;
};

TEST_F(SmbNetapiPeers, ServerInfoOfEachServer) {
    for (const auto& peer : env_->peers) {
        for (const std::string& server : {peer.address, "\\\\" + peer.address}) {
            ServerInfo101 info;
            ASSERT_EQ(network_->serverGetInfo(server, 101, &info), 0) << server;
            EXPECT_EQ(info.platformId, PlatformIdNt);
            EXPECT_EQ(info.name, peer.name);
            // Only the low four bits of the major version are compared. For example, 0x16 & 0x0F
            // gives 6, so set upper bits do not fail the check.
            EXPECT_EQ(info.versionMajor & 0x0F, 6u);
            EXPECT_EQ(info.versionMinor, 1u);
            EXPECT_EQ(info.comment, "Calimor peer " + peer.name);  // its "server string"
            const std::uint32_t flags = sv::Workstation | sv::Server | sv::Nt | sv::ServerNt;
            // All four role bits must be set. Other set bits are allowed because the type is
            // masked first.
            EXPECT_EQ(info.type & flags, flags) << std::hex << info.type;
            EXPECT_EQ(info.type & (sv::DomainCtrl | sv::DomainBakCtrl), 0u) << std::hex << info.type;
        }
    }
}

TEST_F(SmbNetapiPeers, WorkstationInfo) {
    const auto& peer = env_->peers.at(0);
    WkstaInfo102 info;
    ASSERT_EQ(network_->wkstaGetInfo(peer.address, 102, &info), 0);
    EXPECT_EQ(info.platformId, PlatformIdNt);
    EXPECT_EQ(info.computerName, peer.name);
    EXPECT_EQ(info.lanGroup, env_->domain);
    EXPECT_EQ(info.versionMajor, 6u);
    EXPECT_EQ(info.versionMinor, 1u);
}

TEST_F(SmbNetapiPeers, LoggedOnUsers) {
    // Samba lists only sessions whose client calls itself by the server's own NetBIOS name; our
    // session does not, so the list is empty (and the call succeeds).
    for (const auto& peer : env_->peers) {
        // The list is seeded with a "stale" entry so that an empty result proves the call clears
        // its output rather than leaving it untouched. The front() in the failure message is only
        // evaluated when the expectation fails, which means the list is non-empty.
        std::vector<WkstaUserInfo1> users{{"stale", "", "", ""}};
        ASSERT_EQ(network_->wkstaUserEnum(peer.address, 1, &users), 0) << peer.name;
        EXPECT_TRUE(users.empty()) << peer.name << ": " << users.front().userName;
    }
}

TEST_F(SmbNetapiPeers, UserInfoOfTheTestUserAndOfNobody) {
    const auto& peer = env_->peers.at(1);
    UserInfo1 info;
    ASSERT_EQ(network_->userGetInfo(peer.address, env_->user, 1, &info), 0);
    EXPECT_EQ(info.name, env_->user);
    EXPECT_EQ(info.privilege, UserPrivAdmin);  // a member of BUILTIN\Administrators
    // The account must carry both UfNormalAccount and the 0x1 bit. Any other flag bits are ignored
    // by the mask.
    EXPECT_EQ(info.flags & (UfNormalAccount | 0x1), UfNormalAccount | 0x1u) << std::hex << info.flags;
    EXPECT_EQ(info.flags & UfAccountDisable, 0u);

    // A name that is no account, and a name with a domain (accounts of the server only).
    UserInfo1 missing;
    EXPECT_EQ(network_->userGetInfo(peer.address, "calimor-nobody", 1, &missing), err::NerrUserNotFound);
    // The same output object is reused. A domain-qualified name counts as unknown, so only the
    // server's own accounts are found.
    EXPECT_EQ(network_->userGetInfo(peer.address, env_->domain + "\\" + env_->user, 1, &missing),
              err::NerrUserNotFound);
}

TEST_F(SmbNetapiPeers, StandAloneServersHaveNoMachineAccountsNorDomainController) {
    const auto& peer = env_->peers.at(2);
    // The same stale-entry seeding as above: an empty vector after the call shows the query
    // emptied it.
    std::vector<NetDisplayMachine> machines{{"stale$", "", 0, 0, 0}};
    EXPECT_EQ(network_->queryDisplayInformation(peer.address, 2, 0, 100, MaxPreferredLength, &machines), 0);
    EXPECT_TRUE(machines.empty());
    std::string dc;
    // Both an empty domain and the environment's domain must give NerrDcNotFound on a stand-alone
    // peer.
    EXPECT_EQ(network_->getDcName(peer.address, "", &dc), err::NerrDcNotFound);
    EXPECT_EQ(network_->getDcName(peer.address, env_->domain, &dc), err::NerrDcNotFound);
}

TEST_F(SmbNetapiPeers, AnUnreachableComputer) {
    ServerInfo101 info;
    // The test expects no SMB server at this loopback address, and the call must map that failure
    // to BadNetPath.
    EXPECT_EQ(network_->serverGetInfo("127.0.0.254", 101, &info), err::BadNetPath);
}

}  // namespace
}  // namespace calimor::platform::smb
