// What the key browsers read through the registry seam: the roots a path begins with, the roots
// shown for a computer, and a key's sub-key names on this computer and on another one.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/lab/lab_registry.h"
#include "platform/registry_browse.h"
#include "test_lab.h"

using namespace calimor::platform;
using calimor::testing::TempDir;

namespace {

using Names = std::vector<std::string>;

TEST(RegistryBrowse, PathsFindTheirRootAndSubKey) {
    const struct {
        const char* path;
        std::optional<HKey> root;
        const char* subKey;
    } cases[] = {
        {"HKEY_LOCAL_MACHINE", HKeyLocalMachine, ""},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Policies", HKeyLocalMachine, "SOFTWARE\\Policies"},
        {"HKEY_USERS\\S-1-5-21-1\\Software", HKeyUsers, "S-1-5-21-1\\Software"},
        {"HKEY_CURRENT_CONFIG\\System", HKeyCurrentConfig, "System"},
        {"HKEY_CURRENT_USER\\", HKeyCurrentUser, ""},
        {"HKEY_CLASSES_ROOT\\.txt", HKeyClassesRoot, ".txt"},
        {"HKLM\\SOFTWARE", std::nullopt, ""},
        {"hkey_local_machine\\SOFTWARE", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string subKey = "untouched";
        const RegistryRoot* root = rootOfPath(c.path, &subKey);
        ASSERT_EQ(root != nullptr, c.root.has_value());
        if (!root) {
            EXPECT_EQ(subKey, "untouched");
            continue;
        }
        EXPECT_EQ(root->key, *c.root);
        EXPECT_STREQ(root->name, predefinedKeyName(*c.root));
        EXPECT_EQ(subKey, c.subKey);
    }
}

TEST(RegistryBrowse, ThisComputerShowsFiveRootsAnotherOnlyTheTwoItServes) {
    EXPECT_EQ(browsedRootNames(true), (Names{"HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_USER",
                                             "HKEY_LOCAL_MACHINE", "HKEY_USERS"}));
    EXPECT_EQ(browsedRootNames(false), (Names{"HKEY_LOCAL_MACHINE", "HKEY_USERS"}));
    ASSERT_EQ(registryRoots().size(), 5u);
    for (std::size_t i = 0; i < registryRoots().size(); ++i)
        EXPECT_EQ(registryRoots()[i].name, browsedRootNames(true)[i]);
}

class RegistryBrowseLab : public ::testing::Test {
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
    void makeKeys(HKey root, const std::string& parent, const Names& names) {
        for (const std::string& name : names) {
            HKey key = HKeyNone;
            ASSERT_EQ(registry->createKey(root, parent + "\\" + name, "", reg::OptionNonVolatile, reg::KeyAllAccess,
                                          &key, nullptr),
                      0);
            registry->closeKey(key);
        }
    }

    TempDir dir;
    std::shared_ptr<lab::Lab> lab;
    std::unique_ptr<lab::LabRegistry> registry;
};

TEST_F(RegistryBrowseLab, SubKeyNamesOfAnotherComputerInTheRegistrysOrder) {
    HKey remote = HKeyNone;
    ASSERT_EQ(registry->connectRegistry("PC1", HKeyLocalMachine, &remote), 0);
    makeKeys(remote, "SOFTWARE\\Browse", {"b", "A", "c\\deeper"});
    registry->closeKey(remote);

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

TEST_F(RegistryBrowseLab, AnEmptyComputerIsThisOneThroughItsPredefinedRoots) {
    makeKeys(HKeyLocalMachine, "SOFTWARE\\HereOnly", {"Local"});
    EXPECT_EQ(readSubKeyNames(*registry, "", "HKEY_LOCAL_MACHINE\\SOFTWARE\\HereOnly"), Names{"Local"});
    EXPECT_TRUE(readSubKeyNames(*registry, "\\\\PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\HereOnly").empty());
}

}  // namespace
