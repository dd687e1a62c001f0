// What the key browsers take from the registry seam: the roots a path begins with and the roots
// shown for a computer. (Their reading of sub-key names is tested on the lab, in
// lab_registry_test.cpp.)

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/registry_browse.h"

using namespace calimor::platform;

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

}  // namespace
