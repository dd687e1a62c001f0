// The registry seam against real Samba servers (stand-alone, the test user an administrator),
// through the session pool's pipes; Samba's own `net rpc registry` checks what we wrote and
// writes what we read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "peer_tools.h"
#include "peer_sessions.h"
#include "peers_env.h"
#include "platform/smb/session_pool.h"
#include "platform/smb/smb_registry.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {
namespace {

// Fixture for every test here: the peer environment is loaded once per suite, while each test
// builds its own pipe provider and SmbRegistry, connects HKLM on the first peer in SetUp, and
// works below base_, a key named after the test that is removed before and after the body.
class SmbRegistryPeers : public ::testing::Test {
protected:
    // Held in a static pointer so all fixtures of the suite share one loaded environment; Google
    // Test runs this before the first fixture is constructed, which the constructor relies on when
    // it dereferences env_.
    static void SetUpTestSuite() { env_ = new peers::PeersEnv(peers::PeersEnv::load()); }
    static void TearDownTestSuite() {
        delete env_;
        env_ = nullptr;
    }

    // The constructor runs before SetUp, so registry_ already exists when SetUp connects through
    // it.
    SmbRegistryPeers() {
        pipes_ = peers::peerPipes(*env_);
        registry_ = std::make_unique<SmbRegistry>(pipes_);
    }

    void SetUp() override {
        // The address gets a leading double backslash here, while RemoteRootsAndTheirKeys passes
        // it bare, so both forms reach connectRegistry. If the ASSERT fails the body is skipped
        // and hklm_ stays HKeyNone, which TearDown checks.
        ASSERT_EQ(registry_->connectRegistry("\\\\" + peer().address, HKeyLocalMachine, &hklm_), 0);
        // Each test works below a key of its own, gone before and after.
        base_ = std::string("SOFTWARE\\CalimorPeer\\") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an aborted earlier run may have left, so create can report CreatedNewKey on
        // a first creation.
        removeTree(base_);
    }
    void TearDown() override {
        // Without an HKLM handle there is nothing to clean up through.
        if (hklm_ == HKeyNone) return;
        // Runs before hklm_ is closed, because removeTree opens and deletes every key relative to
        // hklm_.
        removeTree(base_);
        EXPECT_EQ(registry_->closeKey(hklm_), 0);
    }

    // Every test talks to the first configured peer; at() throws if the environment lists none.
    const peers::Peer& peer() const { return env_->peers.at(0); }

    // Deletes a key and everything below it, through the seam (leaves first).
    void removeTree(const std::string& path) {
        HKey key = HKeyNone;
        // A key that cannot be opened is taken as already gone, and nothing is deleted.
        if (registry_->openKey(hklm_, path, reg::KeyAllAccess, &key) != 0) return;
        // Always asks for index 0: each recursive call deletes that sub-key, so the next one moves
        // down to index 0. Any non-zero result ends the loop, whether the key has no more sub-keys
        // or the call failed.
        for (;;) {
            char name[512];
            std::uint32_t size = sizeof name;
            if (registry_->enumKey(key, 0, name, &size, nullptr) != 0) break;
            removeTree(path + "\\" + name);
        }
        // The handle is closed before deleteKey, so the key being deleted is not held open here.
        registry_->closeKey(key);
        EXPECT_EQ(registry_->deleteKey(hklm_, path), 0) << path;
    }

    // sub is appended straight to base_, so it is either empty (the test's own key) or starts with
    // a backslash. The caller owns the returned handle and closes it; on failure it stays
    // HKeyNone.
    HKey create(const std::string& sub, std::uint32_t* disposition = nullptr) {
        HKey key = HKeyNone;
        EXPECT_EQ(registry_->createKey(hklm_, base_ + sub, "", 0, reg::KeyAllAccess, &key, disposition), 0) << sub;
        return key;
    }
    // The bytes go out exactly as given, so string types must carry their own terminating nulls in
    // data.
    int set(HKey key, const std::string& name, std::uint32_t type, const std::string& data) {
        return registry_->setValue(key, name, type, reinterpret_cast<const std::uint8_t*>(data.data()),
                                   std::uint32_t(data.size()));
    }
    // Two calls in the RegQueryValueEx style: the first, with no buffer, only learns the size; the
    // second fills a buffer of that size, and the result is cut to the size it reports back.
    std::string get(HKey key, const std::string& name, std::uint32_t* type) {
        std::uint32_t size = 0;
        EXPECT_EQ(registry_->queryValue(key, name, nullptr, nullptr, &size), 0) << name;
        std::string data(size, '\0');
        EXPECT_EQ(registry_->queryValue(key, name, type, reinterpret_cast<std::uint8_t*>(data.data()), &size), 0)
            << name;
        data.resize(size);
        return data;
    }
    // `net rpc registry ARGS` against the peer.
    peers::ToolResult net(std::vector<std::string> args) {
        args.insert(args.begin(), "registry");
        return peers::netRpc(*env_, peer(), args);
    }

    static peers::PeersEnv* env_;
    std::shared_ptr<SessionPipeProvider> pipes_;
    std::unique_ptr<SmbRegistry> registry_;
    HKey hklm_ = HKeyNone;
    std::string base_;
};

// Null until SetUpTestSuite runs, and again after TearDownTestSuite.
peers::PeersEnv* SmbRegistryPeers::env_ = nullptr;

// Only HKLM and HKU can be connected; the other roots are refused.
TEST_F(SmbRegistryPeers, RemoteRootsAndTheirKeys) {
    HKey users = HKeyNone;
    ASSERT_EQ(registry_->connectRegistry(peer().address, HKeyUsers, &users), 0);
    EXPECT_EQ(registry_->closeKey(users), 0);
    for (HKey root : {HKeyClassesRoot, HKeyCurrentUser, HKeyCurrentConfig}) {
        // Preset to a value other than HKeyNone, so the check below proves that a refused
        // connection writes HKeyNone to the output.
        HKey key = 7;
        EXPECT_EQ(registry_->connectRegistry(peer().address, root, &key), err::InvalidHandle) << root;
        EXPECT_EQ(key, HKeyNone);
    }
    // HKLM lists SOFTWARE and SYSTEM, as every Windows computer.
    std::vector<std::string> names;
    char name[300];
    for (std::uint32_t i = 0;; ++i) {
        // Reset on every round, since enumKey overwrites it with the length of the name it
        // returned.
        std::uint32_t size = sizeof name;
        const int rc = registry_->enumKey(hklm_, i, name, &size, nullptr);
        if (rc == err::NoMoreItems) break;
        ASSERT_EQ(rc, 0);
        names.push_back(name);
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "SOFTWARE"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "SYSTEM"), names.end());
}

// A single createKey call makes three missing levels at once; the next call on the same path
// reports OpenedExistingKey instead of CreatedNewKey.
TEST_F(SmbRegistryPeers, OneCreateMakesTheWholePath) {
    std::uint32_t disposition = 0;
    const HKey deep = create("\\Eins\\Zw\xC3\xB6lf\\Drei", &disposition);
    EXPECT_EQ(disposition, reg::CreatedNewKey);
    const HKey again = create("\\Eins\\Zw\xC3\xB6lf\\Drei", &disposition);
    EXPECT_EQ(disposition, reg::OpenedExistingKey);
    HKey middle = HKeyNone;
    // Different letter case, including the non-ASCII letter, still opens the key, so the lookup
    // ignores case.
    ASSERT_EQ(registry_->openKey(hklm_, base_ + "\\eins\\ZW\xC3\x96LF", reg::KeyRead, &middle), 0);
    char name[64];
    std::uint32_t size = sizeof name;
    ASSERT_EQ(registry_->enumKey(middle, 0, name, &size, nullptr), 0);
    EXPECT_EQ(std::string(name), "Drei");
    HKey missing = HKeyNone;
    EXPECT_EQ(registry_->openKey(hklm_, base_ + "\\Eins\\Nichts", reg::KeyRead, &missing), err::FileNotFound);
    // deep and again are two separate handles on the same key, and each one is closed.
    for (HKey key : {deep, again, middle}) EXPECT_EQ(registry_->closeKey(key), 0);
    // Samba checks the same keys.
    const auto listed = net({"enumerate", "HKLM\\" + base_ + "\\Eins"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("Zw\xC3\xB6lf"), std::string::npos) << listed.out;
}

TEST_F(SmbRegistryPeers, ValuesOfEveryTypeRoundTrip) {
    const HKey key = create("");
    const std::string text = "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln \xE2\x82\xAC";
    std::string large;
    for (int i = 0; i < 1500; ++i) large += "\xC3\xA9\xE2\x82\xAC";  // 7,500 bytes here, 6,000 on the wire
    // The final null makes the large value a terminated REG_SZ, like the other string cases.
    large += '\0';
    struct Case {
        const char* name;
        std::uint32_t type;
        std::string data;
    };
    // The empty name is the key's default value, and "Leer" checks zero-length data, where get's
    // first query returns size 0.
    const std::vector<Case> cases = {
        {"Sz", reg::Sz, text + '\0'},
        {"Expand", reg::ExpandSz, std::string("%SystemRoot%\\system32\0", 22)},
        {"Multi", reg::MultiSz, std::string("eins\0zw\xC3\xB6lf\0\0", 15)},
        {"Dword", reg::Dword, std::string("\x78\x56\x34\x12", 4)},
        {"Qword", reg::Qword, std::string("\x88\x77\x66\x55\x44\x33\x22\x11", 8)},
        {"Binary", reg::Binary, std::string("\x00\xFF\x10\x00\x80", 5)},
        {"", reg::Sz, std::string("Standard\0", 9)},
        {"Gro\xC3\x9F", reg::Sz, large},
        {"Leer", reg::Binary, ""},
    };
    for (const auto& c : cases) {
        // ASSERT stops at the first refused write, so the reads after it do not fail as a
        // consequence.
        ASSERT_EQ(set(key, c.name, c.type, c.data), 0) << c.name;
        std::uint32_t type = 0;
        EXPECT_EQ(get(key, c.name, &type), c.data) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
    // The sizes are in UTF-8 bytes, with the buffer rules of RegQueryValueEx.
    std::uint32_t size = 3;
    std::uint8_t small[3];
    EXPECT_EQ(registry_->queryValue(key, "Sz", nullptr, small, &size), err::MoreData);
    EXPECT_EQ(size, text.size() + 1);

    // Samba reads what we wrote as the texts and numbers they are.
    const std::string path = "HKLM\\" + base_;
    const auto sz = net({"getvalue", path, "Sz"});
    EXPECT_NE(sz.out.find("REG_SZ"), std::string::npos) << sz.out << sz.err;
    EXPECT_NE(sz.out.find("\"" + text + "\""), std::string::npos) << sz.out;
    const auto multi = net({"getvalue", path, "Multi"});
    EXPECT_NE(multi.out.find("\"zw\xC3\xB6lf\""), std::string::npos) << multi.out << multi.err;
    const auto dword = net({"getvalue", path, "Dword"});
    EXPECT_NE(dword.out.find("305419896"), std::string::npos) << dword.out << dword.err;  // 0x12345678
}

// Here Samba writes and the seam reads: the sz value comes back with a terminating null added, and
// "4660", which is 0x1234, arrives as the little-endian bytes 0x34, 0x12, 0, 0.
TEST_F(SmbRegistryPeers, ValuesSambaWroteReadBackAsUtf8) {
    const HKey key = create("");
    const std::string path = "HKLM\\" + base_;
    const std::string text = "St\xC3\xBC" "ck \xE2\x82\xAC";
    auto written = net({"setvalue", path, "FromSamba", "sz", text});
    ASSERT_EQ(written.exitCode, 0) << written.out << written.err;
    written = net({"setvalue", path, "Count", "dword", "4660"});
    ASSERT_EQ(written.exitCode, 0) << written.out << written.err;
    std::uint32_t type = 0;
    EXPECT_EQ(get(key, "FromSamba", &type), text + '\0');
    EXPECT_EQ(type, reg::Sz);
    EXPECT_EQ(get(key, "Count", &type), std::string("\x34\x12\0\0", 4));
    EXPECT_EQ(type, reg::Dword);
}

TEST_F(SmbRegistryPeers, EnumerationAndKeyInformation) {
    const HKey key = create("");
    // Each sub-key handle is closed as soon as it is made; only the names matter here.
    for (const char* sub : {"\\Beta", "\\Alpha", "\\\xC3\x84rger"}) EXPECT_EQ(registry_->closeKey(create(sub)), 0);
    const std::string big(5000, 'b');
    ASSERT_EQ(set(key, "Erster", reg::Dword, std::string(4, '\1')), 0);
    ASSERT_EQ(set(key, "Zweiter", reg::Binary, big), 0);
    ASSERT_EQ(set(key, "Dritter", reg::Sz, std::string("\xC3\xA9t\xC3\xA9\0", 6)), 0);

    std::vector<std::string> keys;
    char name[300];
    for (std::uint32_t i = 0;; ++i) {
        std::uint32_t size = sizeof name;
        const int rc = registry_->enumKey(key, i, name, &size, nullptr);
        if (rc == err::NoMoreItems) break;
        ASSERT_EQ(rc, 0);
        // The size returned is the name's length in bytes, without its null.
        EXPECT_EQ(size, std::strlen(name));
        keys.push_back(name);
    }
    // Sorted first, because the order in which the server returns sub-keys is not assumed.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "Beta", "\xC3\x84rger"}));

    // Values in creation order, data of any size (Samba's "more data" gives no size here).
    struct Expected {
        const char* name;
        std::uint32_t type;
        std::string data;
    };
    const Expected values[] = {{"Erster", reg::Dword, std::string(4, '\1')},
                               {"Zweiter", reg::Binary, big},
                               {"Dritter", reg::Sz, std::string("\xC3\xA9t\xC3\xA9\0", 6)}};
    // 8000 bytes holds the 5000-byte value in one call, since no retry with a reported size is
    // possible.
    std::string data(8000, '\0');
    for (std::uint32_t i = 0; i < 3; ++i) {
        std::uint32_t size = sizeof name, type = 0, dataSize = std::uint32_t(data.size());
        ASSERT_EQ(registry_->enumValue(key, i, name, &size, &type, reinterpret_cast<std::uint8_t*>(data.data()),
                                       &dataSize), 0) << i;
        EXPECT_EQ(std::string(name), values[i].name);
        EXPECT_EQ(type, values[i].type);
        EXPECT_EQ(data.substr(0, dataSize), values[i].data) << i;
    }
    std::uint32_t size = sizeof name;
    // Index 3 is one past the last of the three values.
    EXPECT_EQ(registry_->enumValue(key, 3, name, &size, nullptr, nullptr, nullptr), err::NoMoreItems);
    size = 6;  // "Erster" needs 7 with its null
    EXPECT_EQ(registry_->enumValue(key, 0, name, &size, nullptr, nullptr, nullptr), err::MoreData);
    size = 5;  // "Ärger" is 6 bytes
    std::uint32_t index = 0;
    // Finds the index of the sub-key with the six-byte name, with a full-size buffer, because the
    // enumeration order is not fixed.
    while (true) {
        std::uint32_t probe = sizeof name;
        ASSERT_EQ(registry_->enumKey(key, index, name, &probe, nullptr), 0);
        if (std::string(name) == "\xC3\x84rger") break;
        ++index;
    }
    EXPECT_EQ(registry_->enumKey(key, index, name, &size, nullptr), err::MoreData);

    RegKeyInfo info;
    ASSERT_EQ(registry_->queryInfoKey(key, &info), 0);
    EXPECT_EQ(info.subKeys, 3u);
    EXPECT_EQ(info.values, 3u);
    // 5000 is the size of the largest value, the Binary one named "Zweiter".
    EXPECT_EQ(info.maxValueLength, 5000u);
    // Samba counts name lengths in bytes of UTF-16 (value names with their null), where
    // Windows counts characters: either way enough for the longest name.
    EXPECT_GE(info.maxSubKeyLength, 5u);
    EXPECT_GE(info.maxValueNameLength, 7u);
}

// Missing values and keys answer FileNotFound, and keys are deleted relative to an open handle,
// child first.
TEST_F(SmbRegistryPeers, DeletionsAndMissingThings) {
    const HKey key = create("\\Ast\\Blatt");
    const HKey base = create("");
    ASSERT_EQ(set(key, "Wert", reg::Dword, std::string(4, '\0')), 0);
    std::uint32_t size = 0;
    EXPECT_EQ(registry_->queryValue(key, "Fehlt", nullptr, nullptr, &size), err::FileNotFound);
    EXPECT_EQ(registry_->deleteValue(key, "Wert"), 0);
    EXPECT_EQ(registry_->deleteValue(key, "Wert"), err::FileNotFound);
    EXPECT_EQ(registry_->queryValue(key, "Wert", nullptr, nullptr, &size), err::FileNotFound);
    // A key with a sub-key is refused, as Windows does.
    EXPECT_EQ(registry_->deleteKey(base, "Ast"), err::AccessDenied);
    EXPECT_EQ(registry_->deleteKey(base, "Ast\\Blatt"), 0);
    EXPECT_EQ(registry_->deleteKey(base, "Ast\\Blatt"), err::FileNotFound);
    EXPECT_EQ(registry_->deleteKey(base, "Ast"), 0);
    HKey gone = HKeyNone;
    EXPECT_EQ(registry_->openKey(base, "Ast", reg::KeyRead, &gone), err::FileNotFound);
    // key was opened on Ast\Blatt, which is deleted by now, and closing that handle must still
    // succeed.
    for (HKey k : {key, base}) EXPECT_EQ(registry_->closeKey(k), 0);
}

TEST_F(SmbRegistryPeers, SaveAndRestoreAreRefusedBySamba) {
    // Samba has no hive files: both answer "bad path name" (161).
    const HKey key = create("");
    EXPECT_EQ(registry_->saveKey(key, "C:\\calimor.hiv"), 161);
    EXPECT_EQ(registry_->restoreKey(key, "C:\\calimor.hiv", 0), 161);
    // The refusals leave the key handle usable, so it still closes normally.
    EXPECT_EQ(registry_->closeKey(key), 0);
}

}  // namespace
}  // namespace calimor::platform::smb
