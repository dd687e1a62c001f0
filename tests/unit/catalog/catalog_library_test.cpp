// The catalog library loaded by file name: its table of built-in actions, its string table,
// and how DCalmain fills and refreshes an action list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalog_test_support.h"

namespace {

using calimor::ActionRecord;
using calimor::CListeOption;
using namespace catalog_test;

constexpr int kCatalogSize = 294;
constexpr const char* kLocalMachine = "HKEY_LOCAL_MACHINE\\";
constexpr const char* kCurrentUser = "HKEY_CURRENT_USER\\";

struct ListedAction {
    int id;
    const char* title;
};

constexpr ListedAction kListedActions[] = {
#include "listed_actions.inc"
};

std::string joined(std::initializer_list<const char*> items) {
    std::string out;
    for (const char* item : items) {
        if (!out.empty()) out += calimor::kListSeparator;
        out += item;
    }
    return out;
}

bool isDecimal(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](char c) { return c >= '0' && c <= '9'; });
}

std::uint64_t decimal(const std::string& text) { return std::stoull(text); }

// Fills `list` as the program does at start-up (flag 0) or after an update (flag 1).
void fill(CListeOption& list, const char* configFolder, int flag) {
    loadedCatalog().fill(configFolder, &list, flag);
}

class CatalogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NE(loadedCatalog().handle, nullptr) << ::dlerror();
        ASSERT_NE(loadedCatalog().fill, nullptr);
        ASSERT_NE(loadedCatalog().text, nullptr);
    }
    void SetUp() override {
        ASSERT_FALSE(config_.path().empty());
        fill(list_, config_.path().c_str(), 0);
    }

    std::vector<const ActionRecord*> records() const {
        std::vector<const ActionRecord*> out;
        for (const ActionRecord& r : list_) out.push_back(&r);
        return out;
    }

    ConfigFolder config_;
    CListeOption list_;
};

// ---------------------------------------------------------------------------------------
// The table of built-in actions

TEST_F(CatalogTest, CountsPerColumn) {
    struct Expectation {
        const char* column;
        const char* value;
        std::function<bool(const ActionRecord&)> matches;
        int expected;
    };
    const Expectation expectations[] = {
        {"type", "1 Enable/Disable", [](const ActionRecord& r) { return r.type == 1; }, 272},
        {"type", "2 controlled number", [](const ActionRecord& r) { return r.type == 2; }, 12},
        {"type", "3 free data", [](const ActionRecord& r) { return r.type == 3; }, 5},
        {"type", "4 list", [](const ActionRecord& r) { return r.type == 4; }, 5},
        {"scope", "1 all users", [](const ActionRecord& r) { return r.scope == 1; }, 71},
        {"scope", "2 logged users", [](const ActionRecord& r) { return r.scope == 2; }, 87},
        {"scope", "3 both", [](const ActionRecord& r) { return r.scope == 3; }, 136},
        {"value type", "4 REG_DWORD", [](const ActionRecord& r) { return r.valueType == 4; }, 267},
        {"value type", "1 REG_SZ", [](const ActionRecord& r) { return r.valueType == 1; }, 27},
        {"OS text", "All versions",
         [](const ActionRecord& r) { return r.osText == "All versions"; }, 118},
        {"state", "63 not applied", [](const ActionRecord& r) { return r.state == 63; }, 294},
        {"personal", "0 built-in", [](const ActionRecord& r) { return r.personal == 0; }, 294},
        {"display", "1 shown", [](const ActionRecord& r) { return r.display == 1; }, 294},
    };
    EXPECT_EQ(list_.count(), kCatalogSize);
    for (const Expectation& e : expectations) {
        const auto all = records();
        const auto n = std::count_if(all.begin(), all.end(),
                                     [&](const ActionRecord* r) { return e.matches(*r); });
        EXPECT_EQ(n, e.expected) << e.column << " " << e.value;
    }
}

TEST_F(CatalogTest, IdsAndTitlesFollowTheListedOrder) {
    const auto all = records();
    ASSERT_EQ(all.size(), std::size(kListedActions));
    std::set<int> seen;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const ActionRecord& r = *all[i];
        const ListedAction& listed = kListedActions[i];
        SCOPED_TRACE("position " + std::to_string(i) + ", id " + std::to_string(listed.id));
        EXPECT_EQ(r.id, listed.id);
        EXPECT_EQ(r.titleId, listed.id + 1000);
        EXPECT_EQ(r.descriptionId, listed.id + 2000);
        EXPECT_EQ(catalogText(r.titleId), listed.title);
        EXPECT_TRUE(r.title.empty() && r.description.empty());
        EXPECT_TRUE(seen.insert(r.id).second) << "id listed twice";
    }
}

TEST_F(CatalogTest, FullyGivenRowsAreExact) {
    struct Row {
        int id;
        int scope;
        int theme;
        int type;
        const char* key;
        const char* value;
        int valueType;
        std::string enable;
        std::string disable;
        const char* os;
    };
    const std::string vx32n = "Windows VISTA, Windows XP, Windows 2003, Windows 2000, Windows NT";
    const std::string updates = "Windows VISTA, Windows XP, Windows 2000";
    const std::string priorities = joined({"High priority", "Normal priority", "Less than normal"});
    const Row rows[] = {
        {100, 1, 30, 1, R"(HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\StorageDevicePolicies)",
         "WriteProtect", 4, "1", "0", "Windows XP"},
        {101, 2, 11, 1, R"(HKEY_CURRENT_USER\Control Panel\Desktop)", "ScreenSaverIsSecure", 4,
         "1", "0", "Windows XP, Windows 2003, Windows 2000, Windows NT"},
        {102, 1, 30, 1, R"(HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\USBSTOR)",
         "Start", 4, "3", "4", "Windows VISTA, Windows XP, Windows 2003"},
        {103, 3, 7, 1, R"(HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Policies\Explorer)",
         "NoViewContextMenu", 4, "1", "0", "All versions"},
        {156, 1, 11, 1, R"(HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\Winlogon)",
         "IgnoreShiftOverride", 1, "1", "0", vx32n.c_str()},
        {198, 3, 43, 1,
         R"(HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Zones\3)",
         "1803", 4, "3", "0", "All versions"},
        {266, 3, 51, 1, R"(HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\Advanced)",
         "StartMenuAdminTools", 1, "Yes", "No",
         "Windows VISTA, Windows XP, Windows 2003, Windows 2000"},
        {341, 1, 53, 1, R"(HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Ole)", "EnableRemoteConnect", 1,
         "Y", "N", "All versions"},
        {352, 1, 40, 2, R"(HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\TCPIP\Parameters)",
         "MaxUserPort", 4, "5000", "65534", "Windows XP, Windows 2003, Windows 2000"},
        {400, 1, 32, 2, R"(HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Print)",
         "ServerThreadTimeout", 4, "0", "4294967295", vx32n.c_str()},
        {353, 2, 42, 3, R"(HKEY_CURRENT_USER\Software\Microsoft\Internet Explorer)",
         "Download Directory", 1, "", "", "All versions"},
        {360, 1, 22, 3, R"(HKEY_LOCAL_MACHINE\Software\Policies\Microsoft\Windows\WindowsUpdate)",
         "WUServer", 1, "", "", updates.c_str()},
        {365, 1, 22, 4, R"(HKEY_LOCAL_MACHINE\Software\Policies\Microsoft\Windows\WindowsUpdate\AU)",
         "AUOptions", 4, joined({"2", "3", "4", "5"}),
         joined({"Notify before download", "Automatically download and notify of installation.",
                 "Automatic download and scheduled installation.",
                 "Automatic Updates is required, but end users can configure it."}),
         updates.c_str()},
        {376, 1, 22, 4, R"(HKEY_LOCAL_MACHINE\Software\Policies\Microsoft\Windows\WindowsUpdate\AU)",
         "ScheduledInstallDay", 4, joined({"0", "1", "2", "3", "4", "5", "6", "7"}),
         joined({"Every day", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                 "Saturday"}),
         updates.c_str()},
        {383, 1, 32, 4, R"(HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Print)",
         "SchedulerThreadPriority", 4, joined({"1", "0", "4294967295"}), priorities, vx32n.c_str()},
        {390, 1, 32, 4, R"(HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Print)",
         "SpoolerPriority", 4, joined({"128", "32", "64"}), priorities, vx32n.c_str()},
    };
    for (const Row& e : rows) {
        SCOPED_TRACE("action " + std::to_string(e.id));
        const ActionRecord* r = list_.find(e.id);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->scope, e.scope);
        EXPECT_EQ(r->parentId, e.theme);
        EXPECT_EQ(r->type, e.type);
        EXPECT_EQ(r->keyPath, e.key);
        EXPECT_EQ(r->valueName, e.value);
        EXPECT_EQ(r->valueType, e.valueType);
        EXPECT_EQ(r->enableValue, e.enable);
        EXPECT_EQ(r->disableValue, e.disable);
        EXPECT_EQ(r->osText, e.os);
    }
}

TEST_F(CatalogTest, ListedTypesAreWhereTheyBelong) {
    const std::map<int, std::set<int>> idsByType = {
        {2, {352, 367, 370, 372, 374, 377, 385, 386, 387, 388, 400, 401}},
        {3, {353, 360, 361, 363, 391}},
        {4, {365, 376, 383, 389, 390}},
    };
    for (const ActionRecord& r : list_) {
        int expected = 1;
        for (const auto& [type, ids] : idsByType)
            if (ids.count(r.id)) expected = type;
        EXPECT_EQ(r.type, expected) << "action " << r.id;
    }
}

TEST_F(CatalogTest, NumberRangesHaveTheirMinimumBelowTheirMaximum) {
    int ranges = 0;
    for (const ActionRecord& r : list_) {
        if (r.type != 2) continue;
        ++ranges;
        SCOPED_TRACE("action " + std::to_string(r.id));
        ASSERT_TRUE(isDecimal(r.enableValue) && isDecimal(r.disableValue))
            << r.enableValue << " .. " << r.disableValue;
        EXPECT_LT(decimal(r.enableValue), decimal(r.disableValue));
        EXPECT_LE(decimal(r.disableValue), 4294967295u) << "beyond a double word";
        EXPECT_EQ(r.valueType, 4);
    }
    EXPECT_EQ(ranges, 12);
}

TEST_F(CatalogTest, ListsPairEveryDataItemWithADescription) {
    int lists = 0;
    for (const ActionRecord& r : list_) {
        if (r.type != 4) continue;
        ++lists;
        SCOPED_TRACE("action " + std::to_string(r.id));
        const auto data = listItems(r.enableValue);
        const auto descriptions = listItems(r.disableValue);
        EXPECT_GE(data.size(), 2u);
        EXPECT_EQ(data.size(), descriptions.size());
        for (const std::string& item : data) EXPECT_TRUE(isDecimal(item)) << item;
        for (const std::string& item : descriptions) EXPECT_FALSE(item.empty());
        EXPECT_EQ(r.enableValue.find('#'), std::string::npos);
        EXPECT_EQ(r.disableValue.find('#'), std::string::npos);
    }
    EXPECT_EQ(lists, 5);
}

TEST_F(CatalogTest, PictureIsThePictureOfTheTheme) {
    for (const ActionRecord& r : list_) {
        const calimor::ThemeRow* theme = calimor::findTheme(r.parentId);
        ASSERT_NE(theme, nullptr) << "action " << r.id << " hangs under unknown theme "
                                  << r.parentId;
        EXPECT_EQ(r.image, theme->picture) << "action " << r.id;
    }
}

TEST_F(CatalogTest, DescriptionsSayWhenTheChangeTakesEffect) {
    const std::string markers[] = {"(Immediate)", "(Need to log out)", "(Need to restart)",
                                   "(Need to restart or log out)",
                                   "(Need to restart Internet Explorer)"};
    const std::string prefix = "Description: ";
    for (const ActionRecord& r : list_) {
        const std::string text = catalogText(r.descriptionId);
        SCOPED_TRACE("action " + std::to_string(r.id) + ": " + text);
        EXPECT_EQ(text.rfind(prefix, 0), 0u);
        const auto marked = std::count_if(std::begin(markers), std::end(markers),
                                          [&](const std::string& m) {
                                              return text.size() > prefix.size() + m.size() + 1 &&
                                                     text.ends_with(" " + m);
                                          });
        EXPECT_EQ(marked, 1);
    }
    EXPECT_EQ(catalogText(2100),
              "Description: Disables USB storage device write (make them read-only). (Immediate)");
}

TEST_F(CatalogTest, KeysAndDataFitScopeAndValueType) {
    for (const ActionRecord& r : list_) {
        SCOPED_TRACE("action " + std::to_string(r.id) + " " + r.keyPath + " " + r.valueName);
        const bool machineKey = r.keyPath.rfind(kLocalMachine, 0) == 0;
        const bool userKey = r.keyPath.rfind(kCurrentUser, 0) == 0;
        EXPECT_EQ(machineKey, r.scope == 1);
        EXPECT_EQ(userKey, r.scope == 2 || r.scope == 3);
        EXPECT_FALSE(r.valueName.empty());
        EXPECT_TRUE(r.valueType == 1 || r.valueType == 4);
        if (r.type == 3) {
            EXPECT_TRUE(r.enableValue.empty() && r.disableValue.empty());
            EXPECT_EQ(r.valueType, 1);
        }
        if (r.type == 1) {
            EXPECT_NE(r.enableValue, r.disableValue);
            if (r.valueType == 4) {
                EXPECT_TRUE(isDecimal(r.enableValue)) << r.enableValue;
                EXPECT_TRUE(isDecimal(r.disableValue)) << r.disableValue;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// The string table

TEST_F(CatalogTest, StringTableHoldsTheListsAndTheThemes) {
    const std::pair<int, const char*> given[] = {
        {52, "Enable#Disable"},
        {53, "Enable#Disable#Automatic"},
        {54, "Notify before download#Automatically download and notify of installation.#"
             "Automatic download and scheduled installation.#Automatic Updates is required, but "
             "end users can configure it."},
        {55, "Every day#Sunday#Monday#Tuesday#Wednesday#Thursday#Friday#Saturday"},
        {56, "High priority#Normal priority#Less than normal"},
        {221, "All versions"},
        {1001, "Windows"}, {1002, "Hardware"}, {1003, "Network"}, {1005, "Windows Components"},
        {1007, "Desktop"}, {1008, "Control panel"}, {1009, "Start menu et Taskbar"},
        {1010, "Appearance"}, {1011, "Authentification and Locking"}, {1012, "System"},
        {1013, "Shared folders"}, {1014, "Offline Files"}, {1022, "Windows update"},
        {1017, "Command processor"}, {1018, "Registry editor"}, {1019, "Notepad"},
        {1020, "Windows Explorer"}, {1021, "Task scheduler"}, {1026, "Disk drives"},
        {1027, "Keyboard"}, {1028, "Mice"}, {1029, "Network devices"}, {1030, "USB"},
        {1031, "Processor et Motherboard"}, {1032, "Printers"},
        {1033, "Video and Audio devices"}, {1034, "Clients"}, {1035, "Servers"},
        {1036, "Network protocols"}, {1037, "Network device"},
        {1038, "Network and Internet Connection"}, {1039, "Terminal server"},
        {1023, "Internet Explorer"}, {1024, "Windows Media Player"},
        {1025, "Windows Messenger"}, {1040, "TCP/IP"}, {1041, "WINS"}, {1042, "Customize IE"},
        {1043, "Restrictions IE"}, {1044, "Restrictions on the Internet Options menu"},
        {1045, "Appearance Control Panel"}, {1046, "Display"}, {1047, "Add or Remove Programs"},
        {1048, "Start menu"}, {1049, "Taskbar"}, {1050, "Startup and shutdown Windows"},
        {2001, "Optimize windows operating system"},
        {2004, "Secure System"},
    };
    for (const auto& [number, text] : given) EXPECT_EQ(catalogText(number), text) << number;
    for (const calimor::ThemeRow& theme : calimor::kThemeTable)
        EXPECT_FALSE(catalogText(theme.titleNumber + 1000).empty())
            << "no description for theme " << theme.id;
}

TEST_F(CatalogTest, NumbersWithoutATextGiveAnEmptyText) {
    for (int number : {0, -1, 1, 51, 222, 1099, 1114, 2114, 1402, 2402, 99999, INT32_MIN})
        EXPECT_EQ(catalogText(number), "") << number;
}

// ---------------------------------------------------------------------------------------
// Start-up: states from the state file

TEST_F(CatalogTest, EveryListedAllBecomesAllVersions) {
    for (int id : {103, 198, 341, 353}) EXPECT_EQ(list_.find(id)->osText, "All versions") << id;
    for (const ActionRecord& r : list_) EXPECT_NE(r.osText, "All") << "action " << r.id;
}

TEST_F(CatalogTest, StateFileGivesTheStoredStates) {
    struct Case {
        const char* name;
        std::string content;
        int id;
        int expected;
    };
    const Case cases[] = {
        {"one line", "105#67\r\n", 105, 67},
        {"last line without end", "105#67", 105, 67},
        {"LF ends and a leading blank", " 105#65\n", 105, 65},
        {"line of no number before", "abc\r\n105#64\r\n", 105, 64},
        {"first entry of an id wins", "105#66\r\n105#64\r\n", 105, 66},
        {"further field ignored", "105#64#99\r\n", 105, 64},
        {"binary bytes before", std::string("\0\xff#\x01\r\n105#68\r\n", 14), 105, 68},
        {"not a state", "105#99\r\n", 105, 63},
        {"negative state", "105#-64\r\n", 105, 63},
        {"state missing", "105#\r\n", 105, 63},
        {"no separator", "105\r\n", 105, 63},
        {"overlong line skipped", std::string(2 << 20, '7') + "\r\n388#67\r\n", 388, 67},
        {"id of no built-in action", "8001#64\r\n", 105, 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigFolder config;
        config.writeStateFile(c.content);
        CListeOption list;
        fill(list, config.path().c_str(), 0);
        ASSERT_EQ(list.count(), kCatalogSize);
        for (const ActionRecord& r : list)
            EXPECT_EQ(r.state, r.id == c.id ? c.expected : 63) << "action " << r.id;
    }
}

TEST_F(CatalogTest, WithoutAReadableStateFileEveryActionIsNotApplied) {
    struct Case {
        const char* name;
        std::function<std::string(const ConfigFolder&)> prepare;  // the folder handed over
    };
    const Case cases[] = {
        {"no View folder", [](const ConfigFolder& c) { return c.path(); }},
        {"state file is a folder",
         [](const ConfigFolder& c) {
             std::filesystem::create_directories(c.stateFile());
             return c.path();
         }},
        {"configuration folder missing",
         [](const ConfigFolder& c) { return c.path() + "/missing"; }},
        {"empty configuration folder text", [](const ConfigFolder&) { return std::string(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigFolder config;
        const std::string folder = c.prepare(config);
        CListeOption list;
        fill(list, folder.c_str(), 0);
        ASSERT_EQ(list.count(), kCatalogSize);
        for (const ActionRecord& r : list) EXPECT_EQ(r.state, 63) << "action " << r.id;
    }
}

TEST_F(CatalogTest, MissingArgumentsAreIgnored) {
    CListeOption list;
    fill(list, nullptr, 0);
    EXPECT_EQ(list.count(), kCatalogSize);
    for (int flag : {0, 1}) {
        loadedCatalog().fill(config_.path().c_str(), nullptr, flag);
        loadedCatalog().fill(nullptr, nullptr, flag);
    }
}

// ---------------------------------------------------------------------------------------
// Refresh after an update

TEST_F(CatalogTest, RefreshKeepsStatesAndTakesTheLibrarysDefinitions) {
    CListeOption list;
    list.addCatalogRecord(105, 64, 7, 8, "Windows NT", 2, 9, 1, 3, "HKEY_CURRENT_USER\\Old",
                          "OldValue", 1, "old", "older");
    calimor::ActionData personal;
    personal.id = 8001;
    personal.title = "Own action";
    personal.keyPath = "HKEY_CURRENT_USER\\Mine";
    personal.valueName = "Mine";
    list.addPersonal(personal, 66);

    fill(list, config_.path().c_str(), 1);

    const ActionRecord* refreshed = list.find(105);
    const ActionRecord* fresh = list_.find(105);
    ASSERT_NE(refreshed, nullptr);
    EXPECT_EQ(refreshed->state, 64);
    EXPECT_EQ(refreshed->titleId, 7);
    EXPECT_EQ(refreshed->descriptionId, 8);
    EXPECT_EQ(refreshed->osText, fresh->osText);
    EXPECT_EQ(refreshed->scope, fresh->scope);
    EXPECT_EQ(refreshed->parentId, fresh->parentId);
    EXPECT_EQ(refreshed->image, fresh->image);
    EXPECT_EQ(refreshed->type, fresh->type);
    EXPECT_EQ(refreshed->keyPath, fresh->keyPath);
    EXPECT_EQ(refreshed->valueName, fresh->valueName);
    EXPECT_EQ(refreshed->valueType, fresh->valueType);
    EXPECT_EQ(refreshed->enableValue, fresh->enableValue);
    EXPECT_EQ(refreshed->disableValue, fresh->disableValue);
    EXPECT_NE(refreshed->keyPath, "HKEY_CURRENT_USER\\Old");

    // The records already there keep their places; the missing ones follow in table order.
    std::vector<int> ids;
    for (const ActionRecord& r : list) ids.push_back(r.id);
    std::vector<int> expected = {105, 8001};
    for (const ActionRecord& r : list_)
        if (r.id != 105) expected.push_back(r.id);
    EXPECT_EQ(ids, expected);
    for (const ActionRecord& r : list) {
        if (r.id != 105 && r.id != 8001) {
            EXPECT_EQ(r.state, 63) << "action " << r.id;
        }
    }

    const ActionRecord* own = list.find(8001);
    EXPECT_EQ(own->state, 66);
    EXPECT_EQ(own->keyPath, "HKEY_CURRENT_USER\\Mine");
}

TEST_F(CatalogTest, RefreshOfAFilledListAddsNothing) {
    config_.writeStateFile("105#67\r\n400#65\r\n");
    CListeOption list;
    fill(list, config_.path().c_str(), 0);
    list.setState(101, 68);
    fill(list, config_.path().c_str(), 1);
    EXPECT_EQ(list.count(), kCatalogSize);
    const std::map<int, int> states = {{105, 67}, {400, 65}, {101, 68}};
    for (const ActionRecord& r : list) {
        const auto it = states.find(r.id);
        EXPECT_EQ(r.state, it == states.end() ? 63 : it->second) << "action " << r.id;
    }
}

// ---------------------------------------------------------------------------------------
// Unloading

// The program frees its action list after it has unloaded the library; the records the
// library made must stay usable. Runs in a fresh process, where nothing else holds the
// library, so dlclose really drops it.
TEST(CatalogUnloadDeathTest, ListOutlivesTheUnloadedLibrary) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            void* handle = ::dlopen(CATALOG_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
            if (!handle) std::_Exit(2);
            auto entry = reinterpret_cast<DCalmainFunction>(::dlsym(handle, kCatalogEntrySymbol));
            auto* list = new CListeOption;
            entry(nullptr, list, 0);
            ::dlclose(handle);
            const int count = list->count();
            delete list;
            std::_Exit(count == kCatalogSize ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
