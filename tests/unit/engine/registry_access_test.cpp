// Registry operations on named computers of a lab.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/registry_access.h"
#include "platform/lab/lab_registry.h"
#include "test_lab.h"

using namespace calimor::engine;
using namespace calimor::platform;
using calimor::testing::TempDir;

namespace {

TEST(SplitKeyPath, RootsAndSubKeys) {
    const struct {
        const char* path;
        std::optional<HKey> root;
        const char* subKey;
    } cases[] = {
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Policies", HKeyLocalMachine, "SOFTWARE\\Policies"},
        {"HKEY_LOCAL_MACHINE", HKeyLocalMachine, "HKEY_LOCAL_MACHINE"},  // no backslash: the whole text
        {"HKEY_CURRENT_USER\\Control Panel\\Desktop", HKeyCurrentUser, "Control Panel\\Desktop"},
        {"HKEY_USERS\\.DEFAULT", HKeyUsers, ".DEFAULT"},
        {"HKEY_CLASSES_ROOT\\.txt", HKeyClassesRoot, ".txt"},
        {"HKEY_CURRENT_CONFIG\\System", HKeyCurrentConfig, "System"},
        {"hkey_local_machine\\SOFTWARE", std::nullopt, "SOFTWARE"},  // exact case only
        {"HKLM\\SOFTWARE", std::nullopt, "SOFTWARE"},
        {"SOFTWARE\\X", std::nullopt, "X"},
        {"", std::nullopt, ""},
        {"HKEY_CURRENT_USERS\\X", HKeyCurrentUser, "X"},  // the first characters decide
        {"HKEY_LOCAL_MACHINE\\", HKeyLocalMachine, ""},
    };
    for (const auto& c : cases) {
        auto split = splitKeyPath(c.path);
        EXPECT_EQ(split.root, c.root) << c.path;
        EXPECT_EQ(split.subKey, c.subKey) << c.path;
    }
}

TEST(ReturnMessage, WrapsTheSystemText) {
    EXPECT_EQ(returnMessageText(53), "Return message: The network path was not found.");
    EXPECT_EQ(returnMessageText(1722), "Return message: The RPC server is unavailable.");
    EXPECT_EQ(returnMessageText(0), "Return message: The operation completed successfully.");
    EXPECT_EQ(unableToConnectText("PC1"), "Unable to connect to computer: PC1");
}

class RegistryAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        lab = calimor::testing::makeTestLab(dir.file("lab.db"));
        ASSERT_TRUE(lab);
        platform = lab::makeLabPlatform(lab);
        access = std::make_unique<RegistryAccess>(platform->registry(), platform->host().computerName());
        ASSERT_EQ(access->connectRoot("PC1", HKeyLocalMachine, &pc1), 0);
        ASSERT_EQ(access->createKey(pc1, "SOFTWARE\\Test"), 0);
    }
    void TearDown() override { access->closeRoot(pc1); }

    void store(const char* name, std::uint32_t type, const std::string& data) {
        ASSERT_TRUE(lab->setValue("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Test", name, type, data, nullptr));
    }
    std::string stored(const char* name, std::uint32_t* type = nullptr) {
        HKey key = 0;
        EXPECT_EQ(platform->registry().openKey(pc1, "SOFTWARE\\Test", reg::KeyRead, &key), 0);
        std::uint8_t data[4096];
        std::uint32_t size = sizeof data;
        int rc = platform->registry().queryValue(key, name, type, data, &size);
        platform->registry().closeKey(key);
        return rc == 0 ? std::string(reinterpret_cast<char*>(data), size) : "<" + std::to_string(rc) + ">";
    }

    TempDir dir;
    std::shared_ptr<lab::Lab> lab;
    std::unique_ptr<Platform> platform;
    std::unique_ptr<RegistryAccess> access;
    HKey pc1 = 0;
};

TEST_F(RegistryAccessTest, EdgeCasesOfReadingAndWriting) {
    std::string text;
    // A REG_DWORD holding 5000 reads as "5000"; writing "5000" stores 88 13 00 00.
    store("d", reg::Dword, std::string("\x88\x13\x00\x00", 4));
    ASSERT_EQ(access->readValueText(pc1, "SOFTWARE\\Test", "d", &text), 0);
    EXPECT_EQ(text, "5000");
    ASSERT_EQ(access->writeValueText(pc1, "SOFTWARE\\Test", "d2", reg::Dword, "5000"), 0);
    EXPECT_EQ(stored("d2"), std::string("\x88\x13\x00\x00", 4));
    // "4294967295" stores all bits and reads back the same.
    ASSERT_EQ(access->writeValueText(pc1, "SOFTWARE\\Test", "all", reg::Dword, "4294967295"), 0);
    EXPECT_EQ(stored("all"), std::string(4, '\xFF'));
    ASSERT_EQ(access->readValueText(pc1, "SOFTWARE\\Test", "all", &text), 0);
    EXPECT_EQ(text, "4294967295");
    // A binary 0A 0B 0C reads as 0C0B0A, written back as 0A 0B 0C 00.
    store("b", reg::Binary, "\x0A\x0B\x0C");
    ASSERT_EQ(access->readValueText(pc1, "SOFTWARE\\Test", "b", &text), 0);
    EXPECT_EQ(text, "0C0B0A");
    ASSERT_EQ(access->writeValueText(pc1, "SOFTWARE\\Test", "b", reg::Binary, text), 0);
    EXPECT_EQ(stored("b"), std::string("\x0A\x0B\x0C\x00", 4));
    // An empty text to a REG_DWORD stores 0.
    ASSERT_EQ(access->writeValueText(pc1, "SOFTWARE\\Test", "zero", reg::Dword, ""), 0);
    EXPECT_EQ(stored("zero"), std::string(4, '\0'));
    // Any text to a REG_MULTI_SZ leaves it unchanged and succeeds.
    const std::string multi("a\0b\0\0", 5);
    store("m", reg::MultiSz, multi);
    EXPECT_EQ(access->writeValueText(pc1, "SOFTWARE\\Test", "m", reg::MultiSz, "replaced"), 0);
    std::uint32_t type = 0;
    EXPECT_EQ(stored("m", &type), multi);
    EXPECT_EQ(type, reg::MultiSz);
    ASSERT_EQ(access->readValueText(pc1, "SOFTWARE\\Test", "m", &text), 0);
    EXPECT_EQ(text, "a\r\nb");
    EXPECT_EQ(access->writeValueText(pc1, "SOFTWARE\\Test", "new-multi", reg::MultiSz, "x"), 0);
    EXPECT_EQ(stored("new-multi"), "<2>") << "nothing is created";
    // Strings keep their null.
    ASSERT_EQ(access->writeValueText(pc1, "SOFTWARE\\Test", "s", reg::Sz, "Not configured"), 0);
    EXPECT_EQ(stored("s"), std::string("Not configured\0", 15));
}

TEST_F(RegistryAccessTest, FailuresAreWin32Codes) {
    std::string text = "stale";
    EXPECT_EQ(access->readValueText(pc1, "SOFTWARE\\Test", "missing", &text), err::FileNotFound);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(access->readValueText(pc1, "SOFTWARE\\Missing", "v", &text), err::FileNotFound);
    store("huge", reg::Binary, std::string(2049, 'h'));
    EXPECT_EQ(access->readValueText(pc1, "SOFTWARE\\Test", "huge", &text), err::MoreData) << "larger than the buffer";
    store("fits", reg::Binary, std::string(2048, 'h'));
    EXPECT_EQ(access->readValueText(pc1, "SOFTWARE\\Test", "fits", &text), 0);
    EXPECT_EQ(access->writeValueText(pc1, "SOFTWARE\\NotThere", "v", reg::Sz, "x"), err::FileNotFound);
    EXPECT_EQ(access->keyExists(pc1, "SOFTWARE\\NotThere"), err::FileNotFound) << "writing does not create keys";
    EXPECT_EQ(access->deleteValue(pc1, "SOFTWARE\\Test", "missing"), err::FileNotFound);
    EXPECT_EQ(access->keyExists(pc1, "SOFTWARE\\Test"), 0);
    // The whole root name as a sub-key path does not exist below the root.
    EXPECT_EQ(access->keyExists(pc1, splitKeyPath("HKEY_LOCAL_MACHINE").subKey), err::FileNotFound);

    ASSERT_TRUE(lab->setProtection("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Test", lab::kProtectReadOnly, nullptr));
    EXPECT_EQ(access->keyExists(pc1, "SOFTWARE\\Test"), 0);
    EXPECT_EQ(access->writeValueText(pc1, "SOFTWARE\\Test", "d", reg::Dword, "1"), err::AccessDenied);
    EXPECT_EQ(access->deleteValue(pc1, "SOFTWARE\\Test", "fits"), err::AccessDenied);
    EXPECT_EQ(access->createKey(pc1, "SOFTWARE\\Test\\Sub"), err::AccessDenied);
    EXPECT_EQ(access->readValueText(pc1, "SOFTWARE\\Test", "fits", &text), 0) << "reading stays allowed";
}

TEST_F(RegistryAccessTest, ConnectingToComputers) {
    const struct {
        const char* computer;
        HKey root;
        int expected;
    } cases[] = {
        {"PC1", HKeyLocalMachine, 0},
        {"PC1", HKeyUsers, 0},
        {"OFFPC", HKeyLocalMachine, err::BadNetPath},
        {"NOREG", HKeyLocalMachine, err::RpcServerUnavailable},
        {"PC1", HKeyCurrentUser, err::InvalidHandle},  // never the local computer's instead
        {"PC1", HKeyClassesRoot, err::InvalidHandle},
        {"UNKNOWN", HKeyLocalMachine, err::BadNetPath},
    };
    for (const auto& c : cases) {
        HKey h = 0;
        EXPECT_EQ(access->connectRoot(c.computer, c.root, &h), c.expected) << c.computer;
        if (c.expected == 0) access->closeRoot(h);
    }
    EXPECT_TRUE(access->isLocalComputer("LOCALPC"));
    EXPECT_FALSE(access->isLocalComputer("localpc")) << "equality, as the name is given";
    HKey local = 0;
    ASSERT_EQ(access->connectRoot("LOCALPC", HKeyCurrentUser, &local), 0);
    EXPECT_EQ(local, HKeyCurrentUser) << "the local computer uses its predefined root";
    EXPECT_EQ(access->createKey(local, "Software\\Mine"), 0);
    EXPECT_EQ(access->keyExists(HKeyCurrentUser, "Software\\Mine"), 0);
    EXPECT_EQ(access->closeRoot(local), 0);
}

TEST_F(RegistryAccessTest, ListingSubKeys) {
    for (const char* name : {"b", "A", "c"}) ASSERT_EQ(access->createKey(pc1, std::string("SOFTWARE\\Test\\") + name), 0);
    std::vector<std::string> messages;
    std::vector<int> codes;
    auto onFailure = [&](const std::string& message, int code) {
        messages.push_back(message);
        codes.push_back(code);
    };
    EXPECT_EQ(access->listSubKeys("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Test", onFailure),
              (std::vector<std::string>{"A", "b", "c"}));
    // A root alone lists the root's own sub-keys.
    auto top = access->listSubKeys("PC1", "HKEY_LOCAL_MACHINE", onFailure);
    EXPECT_NE(std::find(top.begin(), top.end(), "SOFTWARE"), top.end());
    EXPECT_TRUE(access->listSubKeys("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Nothing", onFailure).empty());
    EXPECT_TRUE(access->listSubKeys("PC1", "NOROOT\\SOFTWARE", onFailure).empty());
    EXPECT_TRUE(messages.empty());

    EXPECT_TRUE(access->listSubKeys("OFFPC", "HKEY_LOCAL_MACHINE\\SOFTWARE", onFailure).empty());
    EXPECT_TRUE(access->listSubKeys("NOREG", "HKEY_LOCAL_MACHINE\\SOFTWARE", onFailure).empty());
    EXPECT_EQ(messages, (std::vector<std::string>{"Unable to connect to computer: OFFPC",
                                                  "Unable to connect to computer: NOREG"}));
    EXPECT_EQ(codes, (std::vector<int>{err::BadNetPath, err::RpcServerUnavailable}));

    // The local computer, named in any case, is read without connecting.
    ASSERT_TRUE(lab->ensureKey("LOCALPC", "HKEY_CURRENT_USER\\Software\\Listed", nullptr));
    EXPECT_EQ(access->listSubKeys("localpc", "HKEY_CURRENT_USER\\Software", onFailure),
              std::vector<std::string>{"Listed"});
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(RegistryAccessTest, DeletingValues) {
    store("gone", reg::Sz, std::string("x\0", 2));
    EXPECT_EQ(access->deleteValue(pc1, "SOFTWARE\\Test", "GONE"), 0);
    EXPECT_EQ(stored("gone"), "<2>");
}

}  // namespace

namespace {

// Worker threads apply and check on many computers at once, the local one through its
// predefined root: every write is read back intact.
TEST(RegistryAccessThreads, FiftyWorkersOnLocalAndRemoteRoots) {
    TempDir dir;
    auto lab = calimor::testing::makeTestLab(dir.file("lab.db"));
    ASSERT_TRUE(lab);
    auto platform = lab::makeLabPlatform(lab);
    const RegistryAccess access(platform->registry(), "LOCALPC");
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 50; ++t) {
        workers.emplace_back([&, t] {
            const char* computer = t % 2 ? "LOCALPC" : "PC1";
            HKey root = 0;
            if (access.connectRoot(computer, HKeyLocalMachine, &root) != 0) { ++failures; return; }
            const std::string key = "SOFTWARE\\Worker" + std::to_string(t);
            if (access.keyExists(root, key) == 0 || access.createKey(root, key) != 0) ++failures;
            for (int i = 0; i < 20; ++i) {
                const std::string wanted = std::to_string(t * 100000 + i);
                std::string back;
                if (access.writeValueText(root, key, "N" + std::to_string(i), reg::Dword, wanted) != 0 ||
                    access.readValueText(root, key, "N" + std::to_string(i), &back) != 0 || back != wanted)
                    ++failures;
            }
            if (access.deleteValue(root, key, "N0") != 0) ++failures;
            access.closeRoot(root);
        });
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(failures.load(), 0);
    std::string text;
    EXPECT_EQ(access.readValueText(HKeyLocalMachine, "SOFTWARE\\Worker1", "N19", &text), 0);
    EXPECT_EQ(text, "100019");
    EXPECT_EQ(access.readValueText(HKeyLocalMachine, "SOFTWARE\\Worker1", "N0", &text), err::FileNotFound);
}

}  // namespace
