#pragma once

// The main frame on a temporary profile and a small temporary lab, with the tool windows
// installed as the program installs them, and a few test actions in the action list.
//
// Lab computers: PC1 (XP), OFFPC (off), VISTA1 (Vista), LOCALPC (XP, this computer), and
// DC1, NOREG from the shared test lab.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QStandardItemModel>
#include <memory>
#include <string>
#include <vector>

#include "actions/action_list.h"
#include "actions/change_log.h"
#include "app/main_frame.h"
#include "app/program_values.h"
#include "app/tool_windows.h"
#include "engine/engine.h"
#include "engine/job_queue.h"
#include "engine/value_text.h"
#include "gui_harness.h"
#include "platform/lab/lab_platform.h"
#include "temp_folder.h"
#include "test_lab.h"
#include "workspace/application_window.h"
#include "workspace/messages.h"
#include "workspace/workspace_grid.h"

namespace calimor::applytest {

enum : int {
    kToggle = 501,      // type 1, HKLM DWORD 1 / 0, XP and 2003
    kUserToggle = 503,  // type 1, HKCU string "on" / "off", all versions
    kList = 505,        // type 4, "A", "B", "C" described "First", "Second", "Third"
    kNumber = 502,      // type 2, 0 to 10
    kClock = 8001,      // personal, type 1, HKLM, all versions: "Hide the clock"
};

inline constexpr const char* kMachineKey = "HKEY_LOCAL_MACHINE\\Software\\Policies\\Calimor Test";
inline constexpr const char* kUserKey = "HKEY_CURRENT_USER\\Software\\Calimor Test";

class ApplyFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Messages::reset();
        qputenv("CALIMOR_PROFILE", QByteArray::fromStdString(profile.path()));
        values = establishProgramValues(program.path(), "LOCALPC");
        lab = testing::makeTestLab(labDir.file("lab.db"));
        ASSERT_TRUE(lab);
        std::string error;
        auto vista = testing::testComputer("VISTA1", platform::sv::Workstation | platform::sv::Server |
                                                         platform::sv::Nt, 6, 0);
        ASSERT_TRUE(lab->addComputer(vista, &error)) << error;
        labPlatform = platform::lab::makeLabPlatform(lab);
        frame = std::make_unique<CMainFrame>(values, actions, labPlatform.get());
        addActions();
        reader = std::make_unique<engine::Engine>(*labPlatform, actions, "LOCALPC");
        ASSERT_TRUE(frame->jobs());
        tools = ToolWindows::install(*frame);
        ASSERT_EQ(&tools->queue(), frame->jobs());
        ASSERT_EQ(ToolWindows::install(*frame), tools);
    }
    void TearDown() override {
        harness::cancelWatchers();
        frame.reset();
        reader.reset();
        qunsetenv("CALIMOR_PROFILE");
    }

    void addActions() {
        actions.addCatalogRecord(kToggle, NotApplied, 1501, 2501, "Windows XP, Windows 2003", AllUsers, 7, 30,
                                 EnableDisable, kMachineKey, "Toggle", ValueDword, "1", "0");
        actions.addCatalogRecord(kNumber, NotApplied, 1502, 2502, "All versions", AllUsers, 7, 30,
                                 ControlledNumber, kMachineKey, "Number", ValueDword, "0", "10");
        actions.addCatalogRecord(kUserToggle, NotApplied, 1503, 2503, "All versions", AllAndLoggedUsers, 7, 30,
                                 EnableDisable, kUserKey, "Wallpaper", ValueString, "on", "off");
        actions.addCatalogRecord(kList, NotApplied, 1505, 2505, "All versions", AllUsers, 7, 30, ListSelection,
                                 kMachineKey, "Choice", ValueString, "A\x01" "B\x01" "C",
                                 "First\x01Second\x01Third");
        ActionData clock;
        clock.id = kClock;
        clock.parentId = 7;
        clock.image = 30;
        clock.title = "Hide the clock";
        clock.description = "Hides the clock of the task bar";
        clock.display = 1;
        clock.osText = "All versions";
        clock.scope = AllUsers;
        clock.type = EnableDisable;
        clock.keyPath = kMachineKey;
        clock.valueName = "Clock";
        clock.valueType = ValueDword;
        clock.enableValue = "1";
        clock.disableValue = "0";
        actions.addPersonal(clock, NotApplied);
    }

    // Appends an application line as the browser does (machine-wide for "203").
    ActionLine& addLine(int actionId, const std::string& computer, const std::string& user,
                        const std::string& wanted) {
        const ActionRecord* action = actions.find(actionId);
        ActionLine& line = tools->applicationLines().append(actionId, action->titleId, action->descriptionId,
                                                            computer, user, "", "", wanted, "13/12/2026 10:00:00",
                                                            1, 0);
        if (user == "203") line.machineWide = 1;
        return line;
    }

    CDialogAppliqOption* window() { return tools->applicationWindow(); }
    // Waits until every line the window started has ended and been shown.
    bool waitForLines(int timeoutMs = 60000) {
        CDialogAppliqOption* w = qobject_cast<CDialogAppliqOption*>(frame->toolWindow(ToolWindow::Application));
        return harness::waitFor([w] { return !w || w->runningCount() == 0; }, timeoutMs);
    }
    std::string logPath() const { return values.configFolder + "/Log/" + values.todayText + ".csv"; }
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        const std::string content = testing_readBytes(logPath());
        std::size_t from = 0;
        while (from < content.size()) {
            std::size_t end = content.find("\r\n", from);
            if (end == std::string::npos) end = content.size();
            lines.push_back(content.substr(from, end - from));
            from = end + 2;
        }
        return lines;
    }
    static std::string testing_readBytes(const std::string& path) { return readBytes(path); }

    // Registry value of the lab as its text form; *rc gets the error code.
    std::string labValue(const char* computer, const std::string& keyPath, const char* name, int* rc = nullptr) {
        const engine::RegistryAccess& registry = reader->registry();
        engine::HKey root;
        auto split = engine::splitKeyPath(keyPath);
        std::string text;
        int code = registry.connectRoot(computer, *split.root, &root);
        if (code == 0) code = registry.readValueText(root, split.subKey, name, &text);
        if (root != platform::HKeyNone && !platform::isPredefinedKey(root)) registry.closeRoot(root);
        if (rc) *rc = code;
        return text;
    }
    void setLabValue(const char* computer, const std::string& keyPath, const char* name, std::uint32_t type,
                     const std::string& text) {
        std::string error;
        ASSERT_TRUE(lab->setValue(computer, keyPath, name, type, engine::valueBytes(type, text), &error)) << error;
    }

    TempFolder profile;
    TempFolder program;
    testing::TempDir labDir;
    ProgramValues values;
    std::shared_ptr<platform::lab::Lab> lab;
    std::unique_ptr<platform::Platform> labPlatform;
    CListeOption actions;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<engine::Engine> reader;  // reads the lab's registry for the tests
    ToolWindows* tools = nullptr;
};

// The row of the line with this number, -1 when there is none.
inline int rowOf(WorkspaceGrid* grid, int number) { return grid->rowOfId(number); }

}  // namespace calimor::applytest
