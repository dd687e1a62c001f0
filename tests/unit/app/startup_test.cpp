#include <gtest/gtest.h>

#include <QDate>
#include <filesystem>

#include "actions/action_list.h"
#include "actions/tag_file.h"
#include "app/action_store.h"
#include "app/catalog_binding.h"
#include "app/network_choice.h"
#include "platform/lab/demo_network.h"
#include "platform/lab/lab.h"
#include "platform/platform.h"
#include "platform/win32_types.h"
#include "app/program_values.h"
#include "temp_folder.h"

namespace calimor {
namespace {

namespace fs = std::filesystem;

// A profile root and a program folder of their own for each test.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("CALIMOR_PROFILE", QByteArray::fromStdString(profile_.path()));
        fs::create_directory(programFolder());
    }
    void TearDown() override { qunsetenv("CALIMOR_PROFILE"); }
    std::string programFolder() const { return program_.path() + "/bin"; }
    void installCatalog(const char* library) {
        fs::copy_file(library, programFolder() + "/Tomeq_EN.so",
                      fs::copy_options::overwrite_existing);
    }

    TempFolder profile_;
    TempFolder program_;
};

TEST_F(StartupTest, FoldersAndValues) {
    ProgramValues v = establishProgramValues(programFolder() + "/", "PC-ADMIN");
    EXPECT_EQ(v.productName, "Calimor");
    EXPECT_EQ(v.catalogFileName, "Tomeq_EN.so");
    EXPECT_EQ(v.programFolder, programFolder());  // case kept, no trailing slash
    EXPECT_EQ(v.appDataFolder, profile_.path() + "/Ostrel/Calimor");
    EXPECT_EQ(v.configFolder, profile_.path() + "/Ostrel/Calimor/Config");
    EXPECT_EQ(v.localComputerName, "PC-ADMIN");
    for (const char* sub : {"", "/View", "/Log"})
        EXPECT_TRUE(fs::is_directory(v.configFolder + sub)) << sub;
    EXPECT_EQ(v.todayText, QDate::currentDate().toString("dd-MM-yyyy").toStdString());
    EXPECT_EQ(v.todayText.size(), 10u);
}

TEST_F(StartupTest, FilesHalfWrittenByAKilledRunAreRemoved) {
    const std::string config = profile_.path() + "/Ostrel/Calimor/Config";
    fs::create_directories(config + "/View");
    fs::create_directories(config + "/Log");
    for (const char* leftover : {"/My_Act.csv.tmp-Ab12Cd", "/View/Sta_Act.ini.tmp-x9Y8z7",
                                 "/Log/13-12-2026.csv.tmp-000000"})
        writeBytes(config + leftover, "torn");
    writeBytes(config + "/My_Act.csv", "8001;Mine;D;All;1;7;30;1;K;V;4;1;0;1\r\n");
    establishProgramValues(programFolder(), "PC");
    int entries = 0;
    for (const auto& e : fs::recursive_directory_iterator(config)) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
    EXPECT_TRUE(fs::exists(config + "/My_Act.csv"));
}

TEST_F(StartupTest, UnusableProfileLeavesFoldersEmpty) {
    writeBytes(profile_.file("blocker"), "a file where a folder should be");
    qputenv("CALIMOR_PROFILE", QByteArray::fromStdString(profile_.file("blocker")));
    ProgramValues v = establishProgramValues(programFolder(), "PC");
    EXPECT_TRUE(v.configFolder.empty());
    EXPECT_TRUE(v.appDataFolder.empty());
    CatalogBinding catalog;
    CListeOption list;
    fillActionList(v, catalog, list);  // nothing to read, nothing reported
    EXPECT_TRUE(list.empty());
}

TEST_F(StartupTest, CatalogIsCopiedOnceAndNeverOverwritten) {
    installCatalog(FAKE_CATALOG);
    ProgramValues v = establishProgramValues(programFolder(), "PC");
    EXPECT_TRUE(copyCatalogIntoConfig(v));
    const std::string copied = readBytes(v.catalogPath());
    EXPECT_EQ(copied, readBytes(FAKE_CATALOG));

    // A newer file in the program folder does not replace the copy.
    writeBytes(programFolder() + "/Tomeq_EN.so", "newer");
    EXPECT_FALSE(copyCatalogIntoConfig(v));
    EXPECT_EQ(readBytes(v.catalogPath()), copied);
}

TEST_F(StartupTest, FillsCatalogThenPersonalWithStoredStates) {
    installCatalog(FAKE_CATALOG);
    ProgramValues v = establishProgramValues(programFolder(), "PC");
    copyCatalogIntoConfig(v);
    writeBytes(v.stateFilePath(), "105#67\r\n8001#65\r\n");
    writeBytes(v.personalFilePath(), "8001;Mine;Mine too;All;1;7;30;1;K;V;4;1;0;1\r\n");

    CatalogBinding catalog;
    CListeOption list;
    fillActionList(v, catalog, list);
    ASSERT_TRUE(catalog.loaded());
    EXPECT_NE(fListAct, nullptr);
    std::vector<std::pair<int, int>> got;
    for (const ActionRecord& r : list) got.emplace_back(r.id, r.state.load());
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{100, 63}, {105, 67}, {8001, 65}}));
    EXPECT_EQ(catalog.string(1100), "First action");
    EXPECT_EQ(catalog.string(9), "");

    // A refresh binds nothing new and adds nothing twice.
    EXPECT_TRUE(catalog.load(v.catalogPath(), v.configFolder, list, 1));
    EXPECT_EQ(list.count(), 3);

    catalog.unload();
    EXPECT_FALSE(catalog.loaded());
    EXPECT_EQ(fListAct, nullptr);
    EXPECT_EQ(catalog.string(1100), "");
}

TEST_F(StartupTest, WithoutUsableCatalogOnlyPersonalActions) {
    struct Case {
        const char* name;
        const char* library;  // null: no library at all
    };
    const Case cases[] = {{"missing", nullptr},
                          {"not a library", nullptr},
                          {"no entry point", NO_ENTRY_CATALOG}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramValues v = establishProgramValues(programFolder(), "PC");
        fs::remove(v.catalogPath());
        if (c.library) fs::copy_file(c.library, v.catalogPath());
        if (std::string(c.name) == "not a library") writeBytes(v.catalogPath(), "MZ junk");
        writeBytes(v.personalFilePath(), "8001;Mine;D;All;1;7;30;1;K;V;4;1;0;1\r\n");
        CatalogBinding catalog;
        CListeOption list;
        fillActionList(v, catalog, list);
        EXPECT_FALSE(catalog.loaded());
        ASSERT_EQ(list.count(), 1);
        EXPECT_EQ(list.first()->id, 8001);
    }
}

}  // namespace
}  // namespace calimor

namespace calimor {
namespace {

TEST_F(StartupTest, NetworkChoice) {
    ProgramValues v = establishProgramValues(programFolder(), "PC");
    const std::string custom = profile_.file("custom.db");
    {
        // A lab named in the settings that does not exist.
        writeBytes(v.configFolder + "/network.ini", "<Lab> " + custom + "\r\n");
        NetworkChoice missing = openNetwork(v);
        ASSERT_NE(missing.platform, nullptr);  // falls back to the default lab
        EXPECT_NE(missing.error.find(custom), std::string::npos);
        EXPECT_NE(missing.platform->description().find(defaultLabPath(v)), std::string::npos);
    }
    {
        std::string error;
        auto lab = platform::lab::Lab::open(custom, true, &error);
        ASSERT_TRUE(lab) << error;
        ASSERT_TRUE(platform::lab::seedDemoNetwork(*lab, "PC", &error)) << error;
    }
    struct Case {
        const char* name;
        std::string settings;  // empty: no network.ini
        std::string usedLab;
        bool error;
    };
    const Case cases[] = {
        {"no settings: the default lab", "", defaultLabPath(v), false},
        {"a lab of one's own", "<Backend> lab\r\n<Lab> " + custom + "\r\n", custom, false},
        {"unknown backend", "<Backend> carrier-pigeon\r\n", defaultLabPath(v), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(v.configFolder + "/network.ini");
        if (!c.settings.empty()) writeBytes(v.configFolder + "/network.ini", c.settings);
        NetworkChoice choice = openNetwork(v);
        ASSERT_NE(choice.platform, nullptr);
        EXPECT_EQ(!choice.error.empty(), c.error) << choice.error;
        EXPECT_NE(choice.platform->description().find(c.usedLab), std::string::npos)
            << choice.platform->description();
        // The demo network answers: its domain lists servers.
        std::vector<platform::ServerInfo101> servers;
        choice.platform->network().serverEnum(101, 0xFFFFFFFFu, "", &servers);
        EXPECT_FALSE(servers.empty());
    }
}

TEST_F(StartupTest, SessionsAndStallTimeOfRealComputersComeFromTheSettings) {
    ProgramValues v = establishProgramValues(programFolder(), "PC");
    const std::string path = v.configFolder + "/network.ini";
    struct Case {
        const char* settings;
        std::size_t sessions;
        int stallMs;
    } cases[] = {
        {"<Backend> smb\r\n", 4, 5000},  // the defaults
        {"<SessionsPerComputer> 1\r\n<StallTime> 0\r\n", 1, 0},
        {"<SessionsPerComputer> 32\r\n<StallTime> 600\r\n", 32, 600000},
        {"<SessionsPerComputer> 0\r\n<StallTime> -1\r\n", 4, 5000},  // out of range: the defaults
        {"<SessionsPerComputer> 33\r\n<StallTime> 601\r\n", 4, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        writeBytes(path, c.settings);
        const auto smb = smbNetworkSettings(TagValues::read(path));
        EXPECT_EQ(smb.smb.sessionsPerComputer, c.sessions);
        EXPECT_EQ(smb.smb.stallMs, c.stallMs);
    }
}

TEST_F(StartupTest, NetworkChoiceOfRealComputers) {
    ProgramValues v = establishProgramValues(programFolder(), "PC");
    writeBytes(v.configFolder + "/network.ini",
               "<Backend> smb\r\n<Domain> CALLAB \r\n<ConnectTimeout> 2\r\n<SmbPort> 445\r\n");
    int questions = 0;
    NetworkChoice choice = openNetwork(v, [&](const std::string&, platform::smb::Credentials*) {
        ++questions;
        return false;
    });
    ASSERT_NE(choice.platform, nullptr);
    EXPECT_TRUE(choice.error.empty()) << choice.error;
    EXPECT_EQ(choice.platform->backend(), "smb");
    EXPECT_EQ(choice.platform->description(), "SMB network: CALLAB");
    // A computer nothing answers for is unreachable, without asking for an account.
    platform::ServerInfo101 info;
    EXPECT_EQ(choice.platform->network().serverGetInfo("\\\\127.0.0.9", 101, &info), platform::err::BadNetPath);
    EXPECT_EQ(questions, 0);
}

}  // namespace
}  // namespace calimor
