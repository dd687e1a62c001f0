// The state check: the reading of one action for one user, the mapping of the value by
// action type, and check jobs with their entries and end message.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include "catalog/catalog_exports.h"
#include "engine/job_queue.h"
#include "engine_fixture.h"

using namespace calimor;
using namespace calimor::engine;
using calimor::testing::EngineTest;
using calimor::testing::numbers;
namespace t = calimor::testing;

namespace {

std::string joined(std::initializer_list<std::string> items) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : std::string(1, kListSeparator)) + item;
    return out;
}

}  // namespace

class CheckTest : public EngineTest {
protected:
    std::string check(int action, const char* computer, const char* user) {
        return engine->checkOne(*actions.find(action), computer, user);
    }

    // Runs a check job through the queue and gives its messages.
    std::vector<EngineMessage> runCheck(const std::string& computer, const std::string& ids,
                                        const std::string& users, JobPtr* queued = nullptr) {
        sink = std::make_shared<CollectingSink>();
        JobQueue queue([this](const JobPtr& job) { engine->runJob(job); });
        Job job;
        job.type = JobCheckActions;
        job.computer = computer;
        job.idList = ids;
        job.users = users;
        std::string titles, descriptions;
        // Title and description numbers follow the test actions' numbering.
        std::size_t start = 0;
        for (;;) {
            const auto end = ids.find(kListSeparator, start);
            const int id = std::stoi(ids.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (!titles.empty() || start) {
                titles += kListSeparator;
                descriptions += kListSeparator;
            }
            titles += std::to_string(id + 1000);
            descriptions += std::to_string(id + 2000);
            if (end == std::string::npos) break;
            start = end + 1;
        }
        job.titleIdList = titles;
        job.descriptionIdList = descriptions;
        job.window = sink;
        JobPtr j = queue.enqueue(job);
        queue.waitIdle();
        if (queued) *queued = j;
        return sink->messages();
    }
};

TEST_F(CheckTest, TypeOneReadsDisableFirstThenEnable) {
    struct Case {
        int action;
        const char* stored;  // nullptr: no value
        const char* state;
    };
    const Case cases[] = {
        {t::kMachineToggle, "0", "Disable"}, {t::kMachineToggle, "1", "Enable"},
        {t::kSameData, "1", "Disable"},      {t::kMachineToggle, "7", "7"},
        {t::kMachineToggle, nullptr, "Not configured"},
        {t::kUserToggle, "OFF", "OFF"},  // case counts for Enable/Disable actions
        {t::kUserToggle, "", "Not configured"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "nothing");
        const ActionRecord& a = *actions.find(c.action);
        const std::string path = targetKeyPath(a, "203", true);
        lab->ensureKey("PC1", path, nullptr);
        HKey root;
        ASSERT_EQ(engine->registry().connectRoot("PC1", platform::HKeyLocalMachine, &root), 0);
        engine->registry().deleteValue(root, splitKeyPath(path).subKey, a.valueName);
        engine->registry().closeRoot(root);
        if (c.stored) setValue("PC1", path, a.valueName.c_str(), std::uint32_t(a.valueType), c.stored);
        EXPECT_EQ(check(c.action, "PC1", "All users"), c.state);
    }
}

TEST_F(CheckTest, ListValuesMatchTheirItemWhateverTheCase) {
    struct Case {
        const char* stored;
        const char* state;
    };
    const Case cases[] = {{"B", "Second"}, {"c", "Third"}, {"  a ", "First"}, {"D", "D"}, {"", ""}};
    for (const auto& c : cases) {
        setValue("PC1", t::kMachineKey, "Choice", platform::reg::Sz, c.stored);
        EXPECT_EQ(check(t::kList, "PC1", "All users"), c.state) << c.stored;
    }
    HKey root;
    ASSERT_EQ(engine->registry().connectRoot("PC1", platform::HKeyLocalMachine, &root), 0);
    engine->registry().deleteValue(root, splitKeyPath(t::kMachineKey).subKey, "Choice");
    engine->registry().closeRoot(root);
    EXPECT_EQ(check(t::kList, "PC1", "All users"), "Not configured");
}

TEST_F(CheckTest, NumbersAndFreeDataReadAsTheyAre) {
    setValue("PC1", t::kMachineKey, "Number", platform::reg::Dword, "4294967295");
    EXPECT_EQ(check(t::kNumber, "PC1", "All users"), "4294967295");
    setValue("PC1", t::kMachineKey, "Free", platform::reg::Sz, "");
    EXPECT_EQ(check(t::kFreeData, "PC1", "All users"), "Not configured");
    setValue("PC1", t::kMachineKey, "Free", platform::reg::Sz, "text");
    EXPECT_EQ(check(t::kFreeData, "PC1", "All users"), "text");
}

TEST_F(CheckTest, AMissingKeyReadsNotConfiguredAndIsNotCreated) {
    EXPECT_FALSE(keyExists("PC1", t::kMachineKey));
    EXPECT_EQ(check(t::kMachineToggle, "PC1", "All users"), "Not configured");
    EXPECT_FALSE(keyExists("PC1", t::kMachineKey));
}

TEST_F(CheckTest, UsersAndComputersThatCannotBeRead) {
    logon("PC1", "PC1\\carol");
    setValue("PC1", "HKEY_USERS\\" + carolSid + "\\Software\\Calimor Test\\Desktop", "Wallpaper",
             platform::reg::Sz, "on");
    struct Case {
        int action;
        const char* computer;
        const char* user;
        std::string state;
    };
    const Case cases[] = {
        {t::kUserToggle, "PC1", "PC1\\carol", "Enable"},
        {t::kUserToggle, "\\\\PC1", "PC1\\carol", "Enable"},
        {t::kUserToggle, "PC1", "No open session", "Not searched"},
        {t::kUserToggle, "PC1", "The current session is not available", "Not searched"},
        {t::kUserToggle, "PC1", "PC1\\nobody", "Not searched"},
        {t::kUserToggle, "PC1", "PC1\\visitor",
         "Failed opening of the registry key:The system cannot find the file specified."},
        {t::kMachineToggle, "NOREG", "All users", "Failed connecting to the register:The RPC server is unavailable."},
        {t::kUserToggle, "NOREG", "NOREG\\Administrator",
         "Failed connecting to the register:The RPC server is unavailable."},
    };
    for (const auto& c : cases) EXPECT_EQ(check(c.action, c.computer, c.user), c.state) << c.computer << " " << c.user;
}

TEST_F(CheckTest, LoggedAndAllUsersGiveOneEntryEachInOrder) {
    logon("PC1", "PC1\\Administrator");
    logon("PC1", "PC1\\carol");
    setValue("PC1", "HKEY_USERS\\" + carolSid + "\\Software\\Calimor Test\\Desktop", "Wallpaper",
             platform::reg::Sz, "off");
    setValue("PC1", "HKEY_LOCAL_MACHINE\\Software\\Calimor Test\\Desktop", "Wallpaper", platform::reg::Sz, "on");
    setValue("PC1", t::kMachineKey, "Toggle", platform::reg::Dword, "1");
    JobPtr job;
    const auto m = runCheck("PC1", joined({"503", "501"}), joined({"164,230,231,203", "164,231,203"}), &job);
    EXPECT_EQ(numbers(m), (std::vector<int>{1132, 1132, 1132, 1132, 1132, 1135}));
    struct Expected {
        int actionId;
        const char* user;
        const char* state;
    };
    const Expected expected[] = {
        {503, "PC1\\Administrator", "Not configured"},
        {503, "PC1\\carol", "Disable"},
        {503, "All users", "Enable"},
        {501, "PC1\\carol", "Enable"},  // a machine key is the machine's for every user
        {501, "All users", "Enable"},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const auto& e = m[i].entry;
        EXPECT_EQ(m[i].entryIndex, int(i));
        EXPECT_EQ(m[i].job, job);
        EXPECT_EQ(e.actionId, expected[i].actionId);
        EXPECT_EQ(e.titleId, expected[i].actionId + 1000);
        EXPECT_EQ(e.descriptionId, expected[i].actionId + 2000);
        EXPECT_EQ(e.computer, "\\\\PC1");
        EXPECT_EQ(e.user, expected[i].user);
        EXPECT_EQ(e.stateText, expected[i].state);
        CheckEntry kept;
        ASSERT_TRUE(job->entry(int(i), &kept));
        EXPECT_EQ(kept.stateText, e.stateText);
    }
    EXPECT_EQ(job->entryCount(), 5);
    EXPECT_EQ(job->done.load(), 1);
    EXPECT_EQ(actions.find(503)->state.load(), NotApplied) << "a check records no result";
}

TEST_F(CheckTest, EntriesForActionsThatAreNotRead) {
    logon("PC1", "TESTDOM\\bob");  // a domain user, and no guest
    const auto m = runCheck("PC1", joined({"9999", "504", "503", "501"}), joined({"203", "203", "164,232", "PC1\\carol"}));
    ASSERT_EQ(numbers(m), (std::vector<int>{1132, 1132, 1132, 1132, 1135}));
    EXPECT_EQ(m[0].entry.user, "Action undefined");
    EXPECT_EQ(m[0].entry.stateText, "Action undefined");
    EXPECT_EQ(m[1].entry.user, "Not searched");
    EXPECT_EQ(m[1].entry.stateText, "Not searched");
    EXPECT_EQ(m[2].entry.user, "No open session");
    EXPECT_EQ(m[2].entry.stateText, "Not searched");
    EXPECT_EQ(m[3].entry.user, "PC1\\carol");
    EXPECT_EQ(m[3].entry.stateText, "Not configured");
}

TEST_F(CheckTest, AnUnreachableComputerGivesUnaccessibleForEachActionThenTheEnd) {
    JobPtr job;
    const auto m = runCheck("OFFPC", joined({"501", "503", "9999"}), joined({"203", "164,203", "203"}), &job);
    ASSERT_EQ(numbers(m), (std::vector<int>{1132, 1132, 1132, 1135}));
    const int ids[] = {501, 503, 9999};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m[std::size_t(i)].entry.actionId, ids[i]);
        EXPECT_EQ(m[std::size_t(i)].entry.user, "Unaccessible");
        EXPECT_EQ(m[std::size_t(i)].entry.stateText, "Unaccessible");
        EXPECT_EQ(m[std::size_t(i)].entry.computer, "\\\\OFFPC");
    }
    EXPECT_EQ(m.back().job, job);
    EXPECT_EQ(job->computer, "\\\\OFFPC");
}

// Action 383 of the built-in catalog: a list of "1", "0" and "4294967295" read as a double word.
TEST_F(CheckTest, CatalogAction383ReadsItsListDescriptions) {
    void* library = ::dlopen(CATALOG_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    auto fill = reinterpret_cast<DCalmainFunction>(::dlsym(library, kCatalogEntrySymbol));
    ASSERT_NE(fill, nullptr);
    CListeOption catalog;
    fill(dir.path().c_str(), &catalog, 0);
    const ActionRecord* a = catalog.find(383);
    ASSERT_NE(a, nullptr);
    Engine catalogEngine(*platform, catalog, "LOCALPC");
    const std::string key = a->keyPath;
    struct Case {
        const char* stored;
        const char* state;
    };
    const Case cases[] = {{"4294967295", "Less than normal"}, {"2", "2"}, {"1", "High priority"}, {"0", "Normal priority"}};
    for (const auto& c : cases) {
        setValue("PC1", key, a->valueName.c_str(), platform::reg::Dword, c.stored);
        EXPECT_EQ(catalogEngine.checkOne(*a, "PC1", "All users"), c.state) << c.stored;
    }
    catalog.clear();
}
