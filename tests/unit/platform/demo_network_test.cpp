// The demo network holds what the program's windows and reports look for.

#include <gtest/gtest.h>

#include <set>

#include "platform/lab/demo_network.h"
#include "platform/lab/lab_platform.h"
#include "test_lab.h"

using namespace calimor::platform;
using calimor::testing::TempDir;

namespace {

class DemoNetworkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        std::string error;
        platform = lab::openOrCreateDemoLab(dir->file("Lab/lab.db"), "CONSOLE", &error).release();
        ASSERT_TRUE(platform) << error;
    }
    static void TearDownTestSuite() {
        delete platform;
        delete dir;
    }

    // The value's bytes, read through the registry service as the report reads them.
    static int value(const char* computer, const std::string& key, const std::string& name, std::string* data,
                     std::uint32_t* type = nullptr) {
        auto& registry = platform->registry();
        HKey root = 0, k = 0;
        int rc = registry.connectRegistry(computer, HKeyLocalMachine, &root);
        if (rc) return rc;
        rc = registry.openKey(root, key, reg::KeyRead, &k);
        registry.closeKey(root);
        if (rc) return rc;
        std::uint8_t buffer[1024];
        std::uint32_t size = sizeof buffer;
        rc = registry.queryValue(k, name, type, buffer, &size);
        registry.closeKey(k);
        if (rc == 0) data->assign(reinterpret_cast<char*>(buffer), size);
        return rc;
    }
    static std::vector<std::string> subKeys(const char* computer, HKey rootKey, const std::string& key) {
        std::vector<std::string> names;
        auto& registry = platform->registry();
        HKey root = 0, k = 0;
        if (registry.connectRegistry(computer, rootKey, &root)) return names;
        if (registry.openKey(root, key, reg::KeyRead, &k) == 0) {
            char name[256];
            for (std::uint32_t i = 0;; ++i) {
                std::uint32_t size = sizeof name;
                if (registry.enumKey(k, i, name, &size, nullptr)) break;
                names.emplace_back(name, size);
            }
            registry.closeKey(k);
        }
        registry.closeKey(root);
        return names;
    }

    static TempDir* dir;
    static Platform* platform;
};
TempDir* DemoNetworkTest::dir = nullptr;
Platform* DemoNetworkTest::platform = nullptr;

TEST_F(DemoNetworkTest, EveryOperatingSystemAndFault) {
    auto& net = platform->network();
    std::vector<ServerInfo101> entries;
    ASSERT_EQ(net.serverEnum(101, sv::All, "NORDVAL", &entries), 0);
    std::set<std::pair<unsigned, unsigned>> versions;
    std::set<std::string> names;
    int off = 0, stopped = 0;
    for (const auto& e : entries) {
        names.insert(e.name);
        if (e.type & sv::Nt) versions.insert({e.versionMajor, e.versionMinor});
        ServerInfo101 info;
        if (net.serverGetInfo("\\\\" + e.name, 101, &info) == err::BadNetPath) ++off;
        HKey root = 0;
        if (platform->registry().connectRegistry(e.name, HKeyLocalMachine, &root) == err::RpcServerUnavailable) ++stopped;
        else if (root) platform->registry().closeKey(root);
    }
    EXPECT_EQ(versions, (std::set<std::pair<unsigned, unsigned>>{{4, 0}, {5, 0}, {5, 1}, {5, 2}, {6, 0}}));
    EXPECT_EQ(off, 1);
    EXPECT_EQ(stopped, 1);
    EXPECT_TRUE(names.count("CONSOLE")) << "the local computer is in the domain";
    std::string dc;
    ASSERT_EQ(net.getDcName("", "NORDVAL", &dc), 0);
    EXPECT_EQ(dc, "\\\\DC01");

    // Directory accounts the browse list does not give.
    std::unique_ptr<DirectorySearchSession> session;
    ASSERT_EQ(platform->directory().open("LDAP://DC01", &session), 0);
    ASSERT_EQ(session->executeSearch("(&(objectClass=computer))", {"Name", "Description", "userAccountControl"}), 0);
    DirectoryRow row;
    int extra = 0;
    while (session->getNextRow(&row) == 0)
        if (!names.count(row.at(0).text)) ++extra;
    EXPECT_GE(extra, 2);
    // The old NT 4 domain lists its accounts through its controller.
    std::vector<NetDisplayMachine> accounts;
    ASSERT_EQ(net.queryDisplayInformation("\\\\NTPDC", 2, 0, 0xFFFFFFFF, 1024, &accounts), 0);
    EXPECT_GE(accounts.size(), 3u);
}

TEST_F(DemoNetworkTest, UsersOfEveryGroupAreLoggedOn) {
    auto& net = platform->network();
    std::set<std::uint32_t> privileges;
    for (const char* computer : {"DC01", "WS-XP01", "WS-XP02", "WS-XP03", "VISTA01"}) {
        std::vector<WkstaUserInfo1> users;
        ASSERT_EQ(net.wkstaUserEnum(std::string("\\\\") + computer, 1, &users), 0);
        for (const auto& u : users) {
            UserInfo1 info;
            if (net.userGetInfo(std::string("\\\\") + computer, u.userName, 1, &info) == 0) privileges.insert(info.privilege);
        }
    }
    EXPECT_EQ(privileges, (std::set<std::uint32_t>{UserPrivGuest, UserPrivUser, UserPrivAdmin}));
}

TEST_F(DemoNetworkTest, SystemInformationKeys) {
    std::string data;
    std::uint32_t type = 0;
    const std::string cv = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    for (const char* name : {"CSDVersion", "CurrentBuildNumber", "CurrentType", "CurrentVersion", "InstallDate", "PathName",
                             "ProductId", "ProductName", "RegisteredOrganization", "RegisteredOwner", "SystemRoot"})
        EXPECT_EQ(value("WS-XP01", cv, name, &data), 0) << name;
    ASSERT_EQ(value("WS-XP01", cv, "CurrentVersion", &data), 0);
    EXPECT_EQ(data, std::string("5.1\0", 4));

    ASSERT_EQ(value("WS-XP01", "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "~MHz", &data, &type), 0);
    EXPECT_EQ(type, reg::Dword);
    ASSERT_EQ(value("DC01", "HARDWARE\\RESOURCEMAP\\System resources\\Physical Memory", ".Translated", &data, &type), 0);
    EXPECT_EQ(type, reg::ResourceList);
    ASSERT_GE(data.size(), 4u);
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= std::uint32_t(std::uint8_t(data[data.size() - 4 + std::size_t(i)])) << (8 * i);
    EXPECT_EQ((std::uint64_t(n) + 16371712u) / 1048576u, 2048u) << "the memory the report shows";
    EXPECT_FALSE(subKeys("DC01", HKeyLocalMachine, "HARDWARE\\RESOURCEMAP\\Hardware Abstraction Layer").empty());

    ASSERT_EQ(value("WS-XP01", "HARDWARE\\DEVICEMAP\\VIDEO", "\\Device\\Video0", &data), 0);
    std::string driver = data.substr(0, data.find('\0'));
    ASSERT_GT(driver.size(), 18u);
    driver = driver.substr(18);  // "\Registry\Machine\"
    ASSERT_EQ(value("WS-XP01", driver, "HardwareInformation.MemorySize", &data, &type), 0);
    EXPECT_EQ(type, reg::Binary);
    EXPECT_EQ(value("WS-XP01", driver, "HardwareInformation.ChipType", &data), 0);
    EXPECT_EQ(value("WS-XP01", driver, "InstalledDisplayDrivers", &data, &type), 0);
    EXPECT_EQ(type, reg::MultiSz);
    const std::string profile = "System\\CurrentControlSet\\Hardware Profiles\\Current\\System\\CurrentControlSet\\" +
                                driver.substr(driver.find("Services"));
    for (const char* name : {"DefaultSettings.VRefresh", "DefaultSettings.XResolution", "DefaultSettings.YResolution",
                             "DefaultSettings.BitsPerPel"})
        EXPECT_EQ(value("WS-XP01", profile, name, &data), 0) << name;

    auto classes = subKeys("WS-XP01", HKeyLocalMachine, "SYSTEM\\CurrentControlSet\\Control\\Class");
    ASSERT_GE(classes.size(), 3u);
    EXPECT_EQ(value("WS-XP01", "SYSTEM\\CurrentControlSet\\Control\\Class\\" + classes[0] + "\\0000", "DriverDesc", &data), 0);
    auto fixes = subKeys("WS-XP01", HKeyLocalMachine, cv + "\\HotFix");
    ASSERT_GE(fixes.size(), 2u);
    int withoutDescription = 0;
    for (const auto& fix : fixes)
        if (value("WS-XP01", cv + "\\HotFix\\" + fix, "Fix Description", &data) == err::FileNotFound) ++withoutDescription;
    EXPECT_GE(withoutDescription, 1);
    EXPECT_EQ(value("WS-XP01", "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", "Path", &data), 0);
}

TEST_F(DemoNetworkTest, BootFilesAndLocalRoots) {
    auto& files = platform->files();
    FileHandle h;
    ASSERT_EQ(files.openForReading("\\\\FS01\\C$\\BOOT.INI", &h), 0);
    files.close(h);
    ASSERT_EQ(files.openForReading("\\\\WS-2K01\\D$\\BOOT.INI", &h), 0);
    files.close(h);
    EXPECT_EQ(files.openForReading("\\\\WS-2K01\\C$\\BOOT.INI", &h), err::FileNotFound);
    EXPECT_NE(files.openForReading("\\\\VISTA01\\C$\\BOOT.INI", &h), 0) << "Vista boots without BOOT.INI";

    EXPECT_EQ(platform->host().computerName(), "CONSOLE");
    for (HKey root : {HKeyCurrentUser, HKeyClassesRoot, HKeyCurrentConfig})
        EXPECT_FALSE(subKeys("CONSOLE", root, "").empty()) << predefinedKeyName(root);
    HKey remote = 0;
    EXPECT_EQ(platform->registry().connectRegistry("WS-XP01", HKeyCurrentUser, &remote), err::InvalidHandle);
}

TEST_F(DemoNetworkTest, AnExistingLabIsOpenedNotRebuilt) {
    ASSERT_TRUE(platform->registry().setValue(HKeyCurrentUser, "Marker", reg::Sz,
                                              reinterpret_cast<const std::uint8_t*>("x"), 2) == 0);
    std::string error;
    auto again = lab::openOrCreateDemoLab(dir->file("Lab/lab.db"), "OTHER", &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->host().computerName(), "CONSOLE");
    std::uint32_t size = 0;
    EXPECT_EQ(again->registry().queryValue(HKeyCurrentUser, "Marker", nullptr, nullptr, &size), 0);
}

}  // namespace
