#pragma once

// A temporary lab (see test_lab.h) with a few accounts, an action list of test actions and
// an engine over them. Messages go to a collecting sink.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actions/action_list.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/value_text.h"
#include "platform/lab/lab_platform.h"
#include "test_lab.h"

namespace calimor::testing {

// Test actions.
enum : int {
    kMachineToggle = 501,  // type 1, HKLM, DWORD 1 / 0, XP and 2003
    kNumber = 502,         // type 2, 0 to 4294967295
    kUserToggle = 503,     // type 1, HKCU string "on" / "off", all versions, scope 3
    kVistaOnly = 504,      // type 1, Vista only
    kList = 505,           // type 4, "A", "B", "C" described "First", "Second", "Third"
    kSameData = 506,       // type 1 whose enable and disable data are both "1"
    kSmallNumber = 507,    // type 2, 10 to 20
    kFreeData = 508,       // type 3, string
    kClassesKey = 509,     // type 1 below HKEY_CLASSES_ROOT
};

inline constexpr const char* kMachineKey = "HKEY_LOCAL_MACHINE\\Software\\Policies\\Calimor Test";
inline constexpr const char* kUserKey = "HKEY_CURRENT_USER\\Software\\Calimor Test\\Desktop";

inline void addTestActions(CListeOption& list) {
    list.addCatalogRecord(kMachineToggle, NotApplied, 1501, 2501, "Windows XP, Windows 2003", AllUsers, 7, 30,
                          EnableDisable, kMachineKey, "Toggle", ValueDword, "1", "0");
    list.addCatalogRecord(kNumber, NotApplied, 1502, 2502, "All versions", AllUsers, 7, 30, ControlledNumber,
                          kMachineKey, "Number", ValueDword, "0", "4294967295");
    list.addCatalogRecord(kUserToggle, NotApplied, 1503, 2503, "All versions", AllAndLoggedUsers, 7, 30,
                          EnableDisable, kUserKey, "Wallpaper", ValueString, "on", "off");
    list.addCatalogRecord(kVistaOnly, NotApplied, 1504, 2504, "Windows VISTA", AllUsers, 7, 30, EnableDisable,
                          kMachineKey, "Vista", ValueDword, "1", "0");
    list.addCatalogRecord(kList, NotApplied, 1505, 2505, "All versions", AllUsers, 7, 30, ListSelection,
                          kMachineKey, "Choice", ValueString, "A\x01" "B\x01" "C", "First\x01Second\x01Third");
    list.addCatalogRecord(kSameData, NotApplied, 1506, 2506, "All versions", AllUsers, 7, 30, EnableDisable,
                          kMachineKey, "Same", ValueDword, "1", "1");
    list.addCatalogRecord(kSmallNumber, NotApplied, 1507, 2507, "All versions", AllUsers, 7, 30,
                          ControlledNumber, kMachineKey, "Small", ValueDword, "10", "20");
    list.addCatalogRecord(kFreeData, NotApplied, 1508, 2508, "All versions", AllUsers, 7, 30, FreeData,
                          kMachineKey, "Free", ValueString, "", "");
    list.addCatalogRecord(kClassesKey, NotApplied, 1509, 2509, "All versions", AllUsers, 7, 30, EnableDisable,
                          "HKEY_CLASSES_ROOT\\CalimorTest", "Flag", ValueDword, "1", "0");
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        lab = makeTestLab(dir.file("lab.db"));
        ASSERT_TRUE(lab);
        platform = platform::lab::makeLabPlatform(lab);
        // Local accounts of PC1 in each group, one domain account.
        std::string error;
        platform::lab::AccountRecord carol{0, "PC1", "carol", "", platform::UserPrivUser, 0x200, ""};
        platform::lab::AccountRecord visitor{0, "PC1", "visitor", "", platform::UserPrivGuest, 0x200, ""};
        platform::lab::AccountRecord bob{0, "TESTDOM", "bob", "", platform::UserPrivUser, 0x200, ""};
        ASSERT_TRUE(lab->addAccount(carol, &error)) << error;
        ASSERT_TRUE(lab->addAccount(visitor, &error)) << error;
        ASSERT_TRUE(lab->addAccount(bob, &error)) << error;
        carolSid = carol.sid;
        addTestActions(actions);
        engine = std::make_unique<engine::Engine>(*platform, actions, "LOCALPC");
    }

    void logon(const char* computer, const char* account) {
        std::string error;
        ASSERT_TRUE(lab->logon(computer, account, "", &error)) << error;
    }

    // Registry content by path.
    std::string valueText(const char* computer, const std::string& keyPath, const char* name, int* rc = nullptr) {
        engine::HKey root;
        auto split = engine::splitKeyPath(keyPath);
        std::string text;
        int code = engine->registry().connectRoot(computer, *split.root, &root);
        if (code == 0) code = engine->registry().readValueText(root, split.subKey, name, &text);
        if (root != platform::HKeyNone && !platform::isPredefinedKey(root)) engine->registry().closeRoot(root);
        if (rc) *rc = code;
        return text;
    }
    bool keyExists(const char* computer, const std::string& keyPath) {
        engine::HKey root;
        auto split = engine::splitKeyPath(keyPath);
        if (engine->registry().connectRoot(computer, *split.root, &root) != 0) return false;
        const bool exists = engine->registry().keyExists(root, split.subKey) == 0;
        if (!platform::isPredefinedKey(root)) engine->registry().closeRoot(root);
        return exists;
    }
    // Stores `text` in its text form of `type`.
    void setValue(const char* computer, const std::string& keyPath, const char* name, std::uint32_t type,
                  const std::string& text) {
        std::string error;
        ASSERT_TRUE(lab->setValue(computer, keyPath, name, type, engine::valueBytes(type, text), &error)) << error;
    }

    // A new application line (not in any list).
    std::shared_ptr<ActionLine> line(int actionId, const char* computer, const char* users, const char* wanted,
                                     int number = 0) {
        auto l = std::make_shared<ActionLine>();
        l->number = number;
        l->actionId = actionId;
        l->computers = computer;
        l->users = users;
        l->wantedValue = wanted;
        l->running = 1;
        return l;
    }

    TempDir dir;
    std::shared_ptr<platform::lab::Lab> lab;
    std::unique_ptr<platform::Platform> platform;
    CListeOption actions;
    std::unique_ptr<engine::Engine> engine;
    std::shared_ptr<engine::CollectingSink> sink = std::make_shared<engine::CollectingSink>();
    std::string carolSid;
};

// The numbers of the messages received, in order.
inline std::vector<int> numbers(const std::vector<engine::EngineMessage>& messages) {
    std::vector<int> out;
    for (const auto& m : messages) out.push_back(m.number);
    return out;
}

}  // namespace calimor::testing
