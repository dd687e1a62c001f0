// The browse list's servers described by their own server information, asked a few at a time.

#include <gtest/gtest.h>

#include <deque>
#include <mutex>

#include "netapi_servers.h"
#include "platform/smb/smb_network.h"
#include "platform/smb/srvsvc.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {
namespace {

using test::FakeComputer;
using test::TestPipes;

// The in-memory pipes are not made for several threads: one call at a time through them.
class LockedPipes : public PipeProvider {
public:
    explicit LockedPipes(TestPipes& pipes) : pipes_(pipes) {}
    int withPipe(std::string_view computer, std::string_view pipeName,
                 const std::function<int(Pipe&)>& call) override {
        std::lock_guard lock(mutex_);
        return pipes_.withPipe(computer, pipeName, call);
    }
    std::shared_ptr<void> keepOpen(std::string_view computer, int* error) override {
        std::lock_guard lock(mutex_);
        return pipes_.keepOpen(computer, error);
    }

private:
    TestPipes& pipes_;
    std::mutex mutex_;
};

const std::string GetInfoCalls = "srvsvc:" + std::to_string(srvsvc::op::ServerGetInfo);

class SmbNetapiBrowse : public ::testing::Test {
protected:
    SmbNetapiBrowse()
        : network(locked,
                  [this](std::string_view, bool, std::vector<BrowseEntry>* out) {
                      *out = browse;
                      return browse.empty() ? err::NoBrowserServersFound : 0;
                  },
                  [this](std::string_view, std::vector<ServerInfo101>* out) {
                      ++directoryAsked;
                      out->clear();
                      return 0;
                  }) {}

    FakeComputer& add(const std::string& name, ServerInfo101 server) {
        FakeComputer& c = computers.emplace_back();
        c.name = name;
        c.server = std::move(server);
        test::serveComputer(pipes, c);
        return c;
    }

    std::vector<std::string> names(const std::vector<ServerInfo101>& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.name);
        return out;
    }

    TestPipes pipes;
    LockedPipes locked{pipes};
    std::deque<FakeComputer> computers;  // stable addresses for the served handlers
    std::vector<BrowseEntry> browse;
    int directoryAsked = 0;
    SmbNetworkManagement network;
};

TEST_F(SmbNetapiBrowse, EachServerGivesItsOwnTypesAndTheFilterUsesThem) {
    add("DC1", {500, "DC1", 10, 0, sv::Server | sv::DomainCtrl | sv::Nt | sv::ServerNt, "controller"});
    add("PC2", {500, "PC2", 6, 1, sv::Workstation | sv::Server | sv::Nt, ""});
    FakeComputer& refusing = add("PC3", {500, "PC3", 6, 1, sv::Workstation | sv::Nt, "never seen"});
    refusing.replace["srvsvc"][srvsvc::op::ServerGetInfo] = {{}, 5, {}};  // access denied fault
    FakeComputer& garbled = add("PC4", {500, "PC4", 6, 1, sv::Workstation | sv::Nt, "never seen"});
    garbled.replace["srvsvc"][srvsvc::op::ServerGetInfo] = {{0x65, 0, 0, 0, 1}, {}, {}};  // cut short
    add("BDC", {500, "BDC", 6, 3, sv::Server | sv::DomainBakCtrl | sv::Nt, "backup"});
    browse = {{"DC1", "from the list"}, {"PC2", "second"},   {"GONE", "switched off"},
              {"PC3", "third"},         {"PC4", "fourth"},   {"BDC", ""},
              // Names no computer can hold are not taken: "," would make two targets of one.
              {"WS01,DC01", "hostile"}, {"PC 5", ""}, {"\\\\PC6\\C$", ""}};

    std::vector<ServerInfo101> all;
    ASSERT_EQ(network.serverEnum(101, sv::All, "CALLAB", &all), 0);
    ASSERT_EQ(names(all), (std::vector<std::string>{"DC1", "PC2", "GONE", "PC3", "PC4", "BDC"}));
    struct Expected {
        std::uint32_t platformId, versionMajor, versionMinor, type;
        const char* comment;
    } expected[] = {
        {500, 10, 0, sv::Server | sv::DomainCtrl | sv::Nt | sv::ServerNt, "controller"},  // the server's comment wins
        {500, 6, 1, sv::Workstation | sv::Server | sv::Nt, "second"},  // none from the server: the list's
        {0, 0, 0, 0, "switched off"},                                   // unreachable
        {0, 0, 0, 0, "third"},                                          // refuses
        {0, 0, 0, 0, "fourth"},                                         // answers what cannot be read
        {500, 6, 3, sv::Server | sv::DomainBakCtrl | sv::Nt, "backup"},
    };
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].name);
        EXPECT_EQ(all[i].platformId, expected[i].platformId);
        EXPECT_EQ(all[i].versionMajor, expected[i].versionMajor);
        EXPECT_EQ(all[i].versionMinor, expected[i].versionMinor);
        EXPECT_EQ(all[i].type, expected[i].type);
        EXPECT_EQ(all[i].comment, expected[i].comment);
    }
    for (const auto& c : computers) {
        if (c.replace.empty()) {
            EXPECT_EQ(c.serverNames, std::vector<std::string>{"\\\\" + c.name}) << c.name;
        }
        EXPECT_EQ(c.calls.at(GetInfoCalls), 1) << c.name;
    }

    struct Filter {
        std::uint32_t serverType;
        std::vector<std::string> names;
    } filters[] = {
        {sv::DomainCtrl, {"DC1"}},
        {sv::DomainCtrl | sv::DomainBakCtrl, {"DC1", "BDC"}},
        {sv::Nt, {"DC1", "PC2", "BDC"}},  // those that did not answer are left out
        {sv::Workstation, {"PC2"}},
        {sv::SqlServer, {}},  // nothing of that kind: an empty answer, no error
    };
    for (const Filter& f : filters) {
        std::vector<ServerInfo101> entries{{1, "stale", 0, 0, 0, ""}};
        ASSERT_EQ(network.serverEnum(101, f.serverType, "CALLAB", &entries), 0) << std::hex << f.serverType;
        EXPECT_EQ(names(entries), f.names) << std::hex << f.serverType;
    }
    EXPECT_EQ(directoryAsked, 0);
}

TEST_F(SmbNetapiBrowse, ALongListKeepsItsOrderAndAsksEachServerOnce) {
    // More servers than workers, some of them away, names repeated as a browse list may have them.
    for (int i = 0; i < 40; ++i) {
        const std::string name = "PC" + std::to_string(i);
        if (i % 7 != 3) add(name, {500, name, 6, std::uint32_t(i), sv::Workstation | sv::Nt, ""});
        browse.push_back({name, "comment " + std::to_string(i)});
    }
    browse.push_back({"PC5", "again"});
    std::vector<ServerInfo101> entries;
    ASSERT_EQ(network.serverEnum(101, sv::All, "", &entries), 0);
    ASSERT_EQ(entries.size(), browse.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(browse[i].name);
        EXPECT_EQ(entries[i].name, browse[i].name);
        EXPECT_EQ(entries[i].comment, browse[i].comment);
        const bool away = i < 40 && i % 7 == 3;
        EXPECT_EQ(entries[i].type, away ? 0u : sv::Workstation | sv::Nt);
        EXPECT_EQ(entries[i].versionMinor, away ? 0u : (i < 40 ? std::uint32_t(i) : 5u));
    }
    for (const auto& c : computers) EXPECT_EQ(c.calls.at(GetInfoCalls), c.name == "PC5" ? 2 : 1) << c.name;

    // A list of one server, and a list with only servers that are away.
    for (std::vector<BrowseEntry> list : {std::vector<BrowseEntry>{{"PC1", "one"}},
                                          std::vector<BrowseEntry>{{"PC3", "x"}, {"PC10", "y"}}}) {
        browse = list;
        ASSERT_EQ(network.serverEnum(101, sv::All, "", &entries), 0);
        ASSERT_EQ(entries.size(), list.size());
        for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(entries[i].name, list[i].name);
        ASSERT_EQ(network.serverEnum(101, sv::Nt, "", &entries), 0);
        EXPECT_EQ(entries.size(), list[0].name == "PC1" ? 1u : 0u);
    }
}

}  // namespace
}  // namespace calimor::platform::smb
