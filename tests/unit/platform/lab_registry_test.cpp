// The lab's registry: names, order, buffers, data, faults, user hives.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "platform/lab/lab_registry.h"
#include "forwarding_registry.h"
#include "platform/registry_browse.h"
#include "test_lab.h"

using namespace calimor::platform;
using calimor::testing::TempDir;

namespace {

class LabRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        lab = calimor::testing::makeTestLab(dir.file("lab.db"));
        ASSERT_TRUE(lab);
        registry = std::make_unique<lab::LabRegistry>(lab);
    }
    void TearDown() override {
        if (registry) {
            EXPECT_EQ(registry->openHandles(), 0u) << "a handle was left open";
        }
    }

    HKey connect(const char* computer, HKey root = HKeyLocalMachine) {
        HKey h = 0;
        EXPECT_EQ(registry->connectRegistry(computer, root, &h), 0);
        return h;
    }
    HKey create(HKey parent, const std::string& path) {
        HKey h = 0;
        EXPECT_EQ(registry->createKey(parent, path, "", reg::OptionNonVolatile, reg::KeyAllAccess, &h, nullptr), 0);
        return h;
    }
    void set(HKey key, const std::string& name, std::uint32_t type, const std::string& data) {
        ASSERT_EQ(registry->setValue(key, name, type, reinterpret_cast<const std::uint8_t*>(data.data()),
                                     std::uint32_t(data.size())),
                  0);
    }
    std::vector<std::string> subKeys(HKey key) {
        std::vector<std::string> names;
        char name[256];
        for (std::uint32_t i = 0;; ++i) {
            std::uint32_t size = sizeof name;
            int rc = registry->enumKey(key, i, name, &size, nullptr);
            if (rc == err::NoMoreItems) break;
            EXPECT_EQ(rc, 0);
            if (rc) break;
            names.emplace_back(name, size);
        }
        return names;
    }
    std::vector<std::string> valueNames(HKey key) {
        std::vector<std::string> names;
        char name[256];
        for (std::uint32_t i = 0;; ++i) {
            std::uint32_t size = sizeof name;
            int rc = registry->enumValue(key, i, name, &size, nullptr, nullptr, nullptr);
            if (rc == err::NoMoreItems) break;
            EXPECT_EQ(rc, 0);
            if (rc) break;
            names.emplace_back(name, size);
        }
        return names;
    }
    std::string read(HKey key, const std::string& name, std::uint32_t* type = nullptr) {
        std::uint8_t buffer[4096];
        std::uint32_t size = sizeof buffer;
        EXPECT_EQ(registry->queryValue(key, name, type, buffer, &size), 0);
        return std::string(reinterpret_cast<char*>(buffer), size);
    }

    TempDir dir;
    std::shared_ptr<lab::Lab> lab;
    std::unique_ptr<lab::LabRegistry> registry;
};

TEST_F(LabRegistryTest, NamesAreCaseInsensitiveAndKeepTheirCase) {
    HKey root = connect("PC1");
    HKey key = create(root, "SOFTWARE\\Calimor Test\\MixedCase");
    set(key, "ValueName", reg::Sz, std::string("abc\0", 4));
    registry->closeKey(key);

    HKey again = 0;
    ASSERT_EQ(registry->openKey(root, "software\\CALIMOR TEST\\mixedcase", reg::KeyRead, &again), 0);
    EXPECT_EQ(read(again, "VALUENAME"), std::string("abc\0", 4));
    EXPECT_EQ(valueNames(again), std::vector<std::string>{"ValueName"});
    registry->closeKey(again);

    HKey parent = 0;
    ASSERT_EQ(registry->openKey(root, "Software\\Calimor Test", reg::KeyRead, &parent), 0);
    EXPECT_EQ(subKeys(parent), std::vector<std::string>{"MixedCase"});
    // Creating it again under another case opens the same key.
    std::uint32_t disposition = 0;
    HKey same = 0;
    ASSERT_EQ(registry->createKey(parent, "MIXEDCASE", "", 0, reg::KeyAllAccess, &same, &disposition), 0);
    EXPECT_EQ(disposition, reg::OpenedExistingKey);
    EXPECT_EQ(subKeys(parent), std::vector<std::string>{"MixedCase"});
    for (HKey h : {same, parent, root}) registry->closeKey(h);
}

TEST_F(LabRegistryTest, SubKeysInNameOrderValuesInCreationOrder) {
    HKey root = connect("PC1");
    HKey key = create(root, "SOFTWARE\\Order");
    for (const char* name : {"beta", "Alpha", "_under", "gamma", "Delta", "alpha2"}) registry->closeKey(create(key, name));
    // Upper-case comparison, as Windows sorts: letters before "_".
    EXPECT_EQ(subKeys(key), (std::vector<std::string>{"Alpha", "alpha2", "beta", "Delta", "gamma", "_under"}));

    for (const char* name : {"zeta", "Alpha", "mu"}) set(key, name, reg::Dword, std::string(4, '\1'));
    set(key, "ALPHA", reg::Sz, std::string("x\0", 2));  // overwriting keeps the place and the first spelling
    EXPECT_EQ(valueNames(key), (std::vector<std::string>{"zeta", "Alpha", "mu"}));
    std::uint32_t type = 0;
    EXPECT_EQ(read(key, "alpha", &type), std::string("x\0", 2));
    EXPECT_EQ(type, reg::Sz);
    registry->closeKey(key);
    registry->closeKey(root);
}

TEST_F(LabRegistryTest, EveryTypeRoundTripsByteForByte) {
    HKey root = connect("PC1");
    HKey key = create(root, "SOFTWARE\\Types");
    const struct {
        const char* name;
        std::uint32_t type;
        std::string data;
    } cases[] = {
        {"sz", reg::Sz, std::string("text\0", 5)},
        {"sz-no-null", reg::Sz, "unterminated"},
        {"expand", reg::ExpandSz, std::string("%SystemRoot%\\x\0", 15)},
        {"binary", reg::Binary, std::string("\x00\x0A\xFF\x00\x7F", 5)},
        {"dword", reg::Dword, std::string("\x88\x13\x00\x00", 4)},
        {"big-endian", reg::DwordBigEndian, std::string("\x12\x34\x56\x78", 4)},
        {"multi", reg::MultiSz, std::string("one\0\0two\0three\0\0", 16)},
        {"resource", reg::ResourceList, std::string("\x01\x00\x00\x00\x03", 5)},
        {"qword", reg::Qword, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
        {"none", reg::None, std::string("\0\0\xEE", 3)},
        {"empty", reg::Binary, ""},
        {"odd-type", 0x1234, "xyz"},
        {"", reg::Sz, std::string("default\0", 8)},
    };
    for (const auto& c : cases) set(key, c.name, c.type, c.data);
    for (const auto& c : cases) {
        std::uint32_t type = 0;
        EXPECT_EQ(read(key, c.name, &type), c.data) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
    registry->closeKey(key);
    registry->closeKey(root);
}

TEST_F(LabRegistryTest, BufferRules) {
    HKey root = connect("PC1");
    HKey key = create(root, "SOFTWARE\\Buffers");
    set(key, "long", reg::Binary, std::string(300, 'x'));
    std::uint8_t small[10];
    std::uint32_t size = sizeof small, type = 0;
    EXPECT_EQ(registry->queryValue(key, "long", &type, small, &size), err::MoreData);
    EXPECT_EQ(size, 300u);
    size = 0;
    EXPECT_EQ(registry->queryValue(key, "long", &type, nullptr, &size), 0);  // size only
    EXPECT_EQ(size, 300u);
    EXPECT_EQ(registry->queryValue(key, "missing", &type, small, &size), err::FileNotFound);

    registry->closeKey(create(key, "SubKeyName"));
    char name[32];
    std::uint32_t nameSize = 10;  // room for 9 characters and the null
    EXPECT_EQ(registry->enumKey(key, 0, name, &nameSize, nullptr), err::MoreData);
    nameSize = 11;
    EXPECT_EQ(registry->enumKey(key, 0, name, &nameSize, nullptr), 0);
    EXPECT_EQ(nameSize, 10u);
    nameSize = 11;
    EXPECT_EQ(registry->enumKey(key, 1, name, &nameSize, nullptr), err::NoMoreItems);
    nameSize = 4;
    EXPECT_EQ(registry->enumValue(key, 0, name, &nameSize, nullptr, nullptr, nullptr), err::MoreData);
    nameSize = 5;
    std::uint32_t dataSize = 10;
    EXPECT_EQ(registry->enumValue(key, 0, name, &nameSize, &type, small, &dataSize), err::MoreData);
    EXPECT_EQ(dataSize, 300u);
    nameSize = 5;
    EXPECT_EQ(registry->enumValue(key, 1, name, &nameSize, nullptr, nullptr, nullptr), err::NoMoreItems);
    registry->closeKey(key);
    registry->closeKey(root);
}

TEST_F(LabRegistryTest, KeysAreDeletedOnlyWithoutSubKeys) {
    HKey root = connect("PC1");
    HKey key = create(root, "SOFTWARE\\Tree\\Leaf");
    registry->closeKey(key);
    HKey tree = 0;
    ASSERT_EQ(registry->openKey(root, "SOFTWARE", reg::KeyAllAccess, &tree), 0);
    EXPECT_EQ(registry->deleteKey(tree, "Tree"), err::AccessDenied);
    EXPECT_EQ(registry->deleteKey(tree, "Tree\\Missing"), err::FileNotFound);
    EXPECT_EQ(registry->deleteKey(tree, "tree\\leaf"), 0);
    EXPECT_EQ(registry->deleteKey(tree, "Tree"), 0);
    HKey gone = 0;
    EXPECT_EQ(registry->openKey(root, "SOFTWARE\\Tree", reg::KeyRead, &gone), err::FileNotFound);
    EXPECT_EQ(registry->deleteKey(root, ""), err::AccessDenied);  // a root stays
    registry->closeKey(tree);
    registry->closeKey(root);
}

TEST_F(LabRegistryTest, HandleOfADeletedKeyAnswersKeyDeleted) {
    HKey root = connect("PC1");
    HKey key = create(root, "SOFTWARE\\Doomed");
    ASSERT_EQ(registry->deleteKey(root, "SOFTWARE\\Doomed"), 0);
    std::string data("x\0", 2);
    EXPECT_EQ(registry->setValue(key, "v", reg::Sz, reinterpret_cast<const std::uint8_t*>(data.data()), 2),
              err::KeyDeleted);
    registry->closeKey(key);
    EXPECT_EQ(registry->closeKey(key), err::InvalidHandle);
    registry->closeKey(root);
}

TEST_F(LabRegistryTest, FaultsOfComputersAndKeys) {
    ASSERT_TRUE(lab->setProtection("PC1", "HKEY_LOCAL_MACHINE\\SAM\\SAM", lab::kProtectDenied, nullptr));
    ASSERT_TRUE(lab->setProtection("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Policies", lab::kProtectReadOnly, nullptr));
    struct Case {
        const char* computer;
        HKey root;
        const char* subKey;
        std::uint32_t access;
        int expected;
    };
    const Case cases[] = {
        {"OFFPC", HKeyLocalMachine, "", reg::KeyRead, err::BadNetPath},
        {"\\\\OFFPC", HKeyUsers, "", reg::KeyRead, err::BadNetPath},
        {"NOSUCHPC", HKeyLocalMachine, "", reg::KeyRead, err::BadNetPath},
        {"NOREG", HKeyLocalMachine, "", reg::KeyRead, err::RpcServerUnavailable},
        {"PC1", HKeyCurrentUser, "", reg::KeyRead, err::InvalidHandle},   // not offered remotely
        {"PC1", HKeyClassesRoot, "", reg::KeyRead, err::InvalidHandle},
        {"PC1", HKeyLocalMachine, "SAM\\SAM", reg::KeyRead, err::AccessDenied},
        {"PC1", HKeyLocalMachine, "SAM\\SAM\\Domains", reg::KeyRead, err::FileNotFound},
        {"PC1", HKeyLocalMachine, "SOFTWARE\\Policies", reg::KeyRead, 0},
        {"PC1", HKeyLocalMachine, "SOFTWARE\\Policies", reg::KeyAllAccess, err::AccessDenied},
        {"PC1", HKeyLocalMachine, "SOFTWARE\\Policies", reg::KeySetValue, err::AccessDenied},
        {"10.0.0.21", HKeyLocalMachine, "SOFTWARE\\Policies", reg::KeyRead, 0},  // by address
        {"LOCALPC", HKeyCurrentUser, "", reg::KeyRead, 0},
        {"", HKeyClassesRoot, "", reg::KeyRead, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.computer) + " " + predefinedKeyName(c.root) + "\\" + c.subKey);
        HKey root = 0, key = 0;
        int rc = registry->connectRegistry(c.computer, c.root, &root);
        if (rc == 0) {
            rc = registry->openKey(root, c.subKey, c.access, &key);
            if (rc == 0) registry->closeKey(key);
            registry->closeKey(root);
        }
        EXPECT_EQ(rc, c.expected);
    }
}

TEST_F(LabRegistryTest, OpenHandlesFeelFaultsSwitchedLater) {
    HKey root = connect("PC1");
    HKey key = create(root, "SOFTWARE\\Live");
    ASSERT_TRUE(lab->setComputerField("PC1", "reachable", "no", nullptr));
    std::uint32_t size = 0;
    EXPECT_EQ(registry->queryValue(key, "", nullptr, nullptr, &size), err::RpcServerUnavailable);
    ASSERT_TRUE(lab->setComputerField("PC1", "reachable", "yes", nullptr));
    ASSERT_TRUE(lab->setComputerField("PC1", "remote_registry", "stopped", nullptr));
    HKey sub = 0;
    EXPECT_EQ(registry->openKey(root, "SOFTWARE", reg::KeyRead, &sub), err::RpcServerUnavailable);
    ASSERT_TRUE(lab->setComputerField("PC1", "remote_registry", "running", nullptr));
    EXPECT_EQ(registry->queryValue(key, "", nullptr, nullptr, &size), err::FileNotFound);
    EXPECT_EQ(registry->closeKey(key), 0) << "closing always works";
    registry->closeKey(root);
}

TEST_F(LabRegistryTest, ReadOnlyKeyRefusesChangesUnlessBackupRestore) {
    ASSERT_TRUE(lab->setProtection("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Policies", lab::kProtectReadOnly, nullptr));
    HKey root = connect("PC1");
    HKey key = 0;
    EXPECT_EQ(registry->createKey(root, "SOFTWARE\\Policies\\New", "", 0, reg::KeyAllAccess, &key, nullptr),
              err::AccessDenied);
    HKey read = 0;
    ASSERT_EQ(registry->openKey(root, "SOFTWARE\\Policies", reg::MaximumAllowed, &read), 0);
    std::string data(4, '\0');
    EXPECT_EQ(registry->setValue(read, "x", reg::Dword, reinterpret_cast<const std::uint8_t*>(data.data()), 4),
              err::AccessDenied);
    registry->closeKey(read);
    ASSERT_EQ(registry->createKey(root, "SOFTWARE\\Policies\\New", "", reg::OptionBackupRestore, reg::KeyAllAccess,
                                  &key, nullptr),
              0);
    registry->closeKey(key);
    registry->closeKey(root);
}

TEST_F(LabRegistryTest, SlowerThanTheTimeOutIsUnreachable) {
    ASSERT_TRUE(lab->setMeta("timeout_ms", "20", nullptr));
    ASSERT_TRUE(lab->setComputerField("PC1", "latency", "60", nullptr));
    std::string error;
    auto reopened = lab::Lab::open(dir.file("lab.db"), false, &error);
    ASSERT_TRUE(reopened) << error;
    lab::LabRegistry slow(reopened);
    HKey h = 0;
    EXPECT_EQ(slow.connectRegistry("PC1", HKeyLocalMachine, &h), err::BadNetPath);
    EXPECT_EQ(slow.connectRegistry("DC1", HKeyLocalMachine, &h), 0);
    slow.closeKey(h);
}

TEST_F(LabRegistryTest, UsersHaveAHiveOnlyWhileLoggedOn) {
    lab::AccountRecord account;
    account.domain = "TESTDOM";
    account.name = "alice";
    ASSERT_TRUE(lab->addAccount(account, nullptr));
    HKey users = connect("PC1", HKeyUsers);
    EXPECT_EQ(subKeys(users), std::vector<std::string>{".DEFAULT"});

    ASSERT_TRUE(lab->logon("PC1", "TESTDOM\\alice", "", nullptr));
    ASSERT_TRUE(lab->logon("PC1", "TESTDOM\\alice", "", nullptr));  // a second session
    EXPECT_EQ(subKeys(users), (std::vector<std::string>{".DEFAULT", account.sid}));
    HKey desktop = 0;
    ASSERT_EQ(registry->openKey(users, account.sid + "\\Control Panel\\Desktop", reg::KeyAllAccess, &desktop), 0);
    set(desktop, "Wallpaper", reg::Sz, std::string("kept.bmp\0", 9));
    registry->closeKey(desktop);

    ASSERT_TRUE(lab->logoff("PC1", "TESTDOM\\alice", nullptr));
    EXPECT_EQ(subKeys(users).size(), 2u) << "one session is left";
    ASSERT_TRUE(lab->logoff("PC1", "TESTDOM\\alice", nullptr));
    EXPECT_EQ(subKeys(users), std::vector<std::string>{".DEFAULT"});
    EXPECT_FALSE(lab->logoff("PC1", "TESTDOM\\alice", nullptr));

    ASSERT_TRUE(lab->logon("PC1", "TESTDOM\\alice", "", nullptr));
    ASSERT_EQ(registry->openKey(users, account.sid + "\\Control Panel\\Desktop", reg::KeyRead, &desktop), 0);
    EXPECT_EQ(read(desktop, "Wallpaper"), std::string("kept.bmp\0", 9)) << "the profile outlives the session";
    registry->closeKey(desktop);
    registry->closeKey(users);
}

TEST_F(LabRegistryTest, PredefinedRootsAreTheLocalComputers) {
    HKey key = create(HKeyCurrentUser, "Software\\Local");
    registry->closeKey(key);
    HKey viaName = connect("LOCALPC", HKeyCurrentUser);
    HKey opened = 0;
    EXPECT_EQ(registry->openKey(viaName, "Software\\Local", reg::KeyRead, &opened), 0);
    registry->closeKey(opened);
    registry->closeKey(viaName);
    EXPECT_EQ(registry->closeKey(HKeyLocalMachine), 0);
    // Another computer's key of the same path is another key.
    HKey pc1 = connect("PC1", HKeyLocalMachine);
    HKey local = create(HKeyLocalMachine, "SOFTWARE\\OnlyLocal");
    HKey other = 0;
    EXPECT_EQ(registry->openKey(pc1, "SOFTWARE\\OnlyLocal", reg::KeyRead, &other), err::FileNotFound);
    registry->closeKey(local);
    registry->closeKey(pc1);
}

TEST_F(LabRegistryTest, KeyInfoCountsAndLastWriteTime) {
    HKey root = connect("PC1");
    HKey key = create(root, "SOFTWARE\\Info");
    RegKeyInfo before;
    ASSERT_EQ(registry->queryInfoKey(key, &before), 0);
    registry->closeKey(create(key, "LongerSubKeyName"));
    set(key, "NameOfValue", reg::Binary, std::string(77, 'b'));
    RegKeyInfo after;
    ASSERT_EQ(registry->queryInfoKey(key, &after), 0);
    EXPECT_EQ(after.subKeys, 1u);
    EXPECT_EQ(after.maxSubKeyLength, 16u);
    EXPECT_EQ(after.values, 1u);
    EXPECT_EQ(after.maxValueNameLength, 11u);
    EXPECT_EQ(after.maxValueLength, 77u);
    EXPECT_GE(after.lastWriteTime, before.lastWriteTime);
    EXPECT_GT(after.lastWriteTime, 116444736000000000LL) << "a FILETIME after 1970";
    registry->closeKey(key);
    registry->closeKey(root);
}

// The key browsers' reading of sub-key names (platform/registry_browse.h) on the lab.
TEST_F(LabRegistryTest, BrowsedSubKeyNamesOfAnotherComputerInTheRegistrysOrder) {
    HKey remote = connect("PC1");
    for (const char* key : {"SOFTWARE\\Browse\\b", "SOFTWARE\\Browse\\A", "SOFTWARE\\Browse\\c\\deeper"})
        registry->closeKey(create(remote, key));
    registry->closeKey(remote);

    using Names = std::vector<std::string>;
    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Browse";
    EXPECT_EQ(readSubKeyNames(*registry, "\\\\PC1", key), (Names{"A", "b", "c"}));
    EXPECT_EQ(readSubKeyNames(*registry, "\\\\PC1", key, 2), (Names{"A", "b"}));
    EXPECT_EQ(readSubKeyNames(*registry, "\\\\PC1", key + "\\c"), Names{"deeper"});
    const Names machine = readSubKeyNames(*registry, "\\\\PC1", "HKEY_LOCAL_MACHINE");
    EXPECT_NE(std::find(machine.begin(), machine.end(), "SOFTWARE"), machine.end());
    // Nothing to show, whatever failed: no such key, no root name, a computer that does not
    // answer, one whose remote registry is stopped.
    EXPECT_TRUE(readSubKeyNames(*registry, "\\\\PC1", key + "\\missing").empty());
    EXPECT_TRUE(readSubKeyNames(*registry, "\\\\PC1", "HKLM\\SOFTWARE\\Browse").empty());
    EXPECT_TRUE(readSubKeyNames(*registry, "\\\\OFFPC", "HKEY_LOCAL_MACHINE").empty());
    EXPECT_TRUE(readSubKeyNames(*registry, "\\\\NOREG", "HKEY_LOCAL_MACHINE").empty());
}

// A listing that stops before the key's last sub-key says it was cut: at the caller's limit
// with more to come, or when the registry answers 234 at a bound of its own (as a server
// does). The names read are kept either way.
TEST_F(LabRegistryTest, BrowsedSubKeyNamesSayWhenTheListingWasCut) {
    HKey remote = connect("PC1");
    for (const char* key : {"SOFTWARE\\Browse\\b", "SOFTWARE\\Browse\\A", "SOFTWARE\\Browse\\c"})
        registry->closeKey(create(remote, key));
    registry->closeKey(remote);
    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Browse";
    using Names = std::vector<std::string>;
    constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();
    const struct {
        const char* name;
        std::uint32_t serverBound;  // enumKey answers 234 for the names from this index on
        std::size_t limit;
        std::string path;
        Names names;
        bool cut;
    } cases[] = {
        {"whole listing", 100, kAll, key, {"A", "b", "c"}, false},
        {"limit at the last name", 100, 3, key, {"A", "b", "c"}, false},
        {"limit before the last name", 100, 2, key, {"A", "b"}, true},
        {"limit of nothing", 100, 0, key, {}, true},
        {"server bound", 2, kAll, key, {"A", "b"}, true},
        {"server bound at the last name", 3, kAll, key, {"A", "b", "c"}, false},
        {"limit before the server bound", 2, 1, key, {"A"}, true},
        {"server bound past the end", 4, kAll, key, {"A", "b", "c"}, false},
        {"no such key", 2, kAll, key + "\\missing", {}, false},
        {"no sub-keys", 100, kAll, key + "\\c", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calimor::testing::CuttingRegistry server(*registry, c.serverBound);
        bool cut = !c.cut;
        EXPECT_EQ(readSubKeyNames(server, "\\\\PC1", c.path, c.limit, &cut), c.names);
        EXPECT_EQ(cut, c.cut);
    }
}

TEST_F(LabRegistryTest, BrowsingAnEmptyComputerIsThisOneThroughItsPredefinedRoots) {
    registry->closeKey(create(HKeyLocalMachine, "SOFTWARE\\HereOnly\\Local"));
    EXPECT_EQ(readSubKeyNames(*registry, "", "HKEY_LOCAL_MACHINE\\SOFTWARE\\HereOnly"),
              std::vector<std::string>{"Local"});
    EXPECT_TRUE(readSubKeyNames(*registry, "\\\\PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\HereOnly").empty());
}

}  // namespace

namespace {

TEST_F(LabRegistryTest, LocalRootsAreViewsAsOnWindows) {
    // HKEY_CURRENT_USER is a tree of its own while nobody is logged on.
    HKey own = create(HKeyCurrentUser, "Software\\Before");
    registry->closeKey(own);

    lab::AccountRecord carol{0, "TESTDOM", "carol", "", UserPrivUser, 0x200, ""};
    ASSERT_TRUE(lab->addAccount(carol, nullptr));
    ASSERT_TRUE(lab->logon("LOCALPC", "TESTDOM\\carol", "", nullptr));
    HKey desk = create(HKeyCurrentUser, "Control Panel\\Desktop");
    set(desk, "Seen", reg::Sz, std::string("both\0", 5));
    registry->closeKey(desk);
    HKey viaUsers = 0;
    ASSERT_EQ(registry->openKey(HKeyUsers, carol.sid + "\\Control Panel\\Desktop", reg::KeyRead, &viaUsers), 0);
    EXPECT_EQ(read(viaUsers, "Seen"), std::string("both\0", 5)) << "HKCU is the user's hive below HKEY_USERS";
    registry->closeKey(viaUsers);

    HKey cls = create(HKeyClassesRoot, ".calimor");
    registry->closeKey(cls);
    HKey viaMachine = 0;
    EXPECT_EQ(registry->openKey(HKeyLocalMachine, "SOFTWARE\\Classes\\.calimor", reg::KeyRead, &viaMachine), 0);
    registry->closeKey(viaMachine);
    HKey profile = 0;
    EXPECT_EQ(registry->openKey(HKeyLocalMachine, "SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current",
                                reg::KeyRead, &profile), 0);
    registry->closeKey(profile);

    for (HKey root : {HKeyClassesRoot, HKeyCurrentUser, HKeyCurrentConfig, HKeyLocalMachine})
        EXPECT_EQ(registry->deleteKey(root, ""), err::AccessDenied) << predefinedKeyName(root);

    ASSERT_TRUE(lab->logoff("LOCALPC", "TESTDOM\\carol", nullptr));
    HKey before = 0;
    EXPECT_EQ(registry->openKey(HKeyCurrentUser, "Software\\Before", reg::KeyRead, &before), 0);
    registry->closeKey(before);
}

}  // namespace
