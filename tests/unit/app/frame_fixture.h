#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "actions/action_list.h"
#include "app/main_frame.h"
#include "app/program_values.h"
#include "temp_folder.h"

namespace calimor::test {

// A profile and a program folder of their own, and main windows started on them as the
// program starts its own (shown, at the size of the screen they open on).
class FrameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("CALIMOR_PROFILE", QByteArray::fromStdString(profile_.path()));
        values_ = establishProgramValues(program_.path(), "PC");
    }
    void TearDown() override { qunsetenv("CALIMOR_PROFILE"); }

    std::unique_ptr<CMainFrame> start() {
        actions_.clear();
        auto frame = std::make_unique<CMainFrame>(values_, actions_);
        frame->show();
        return frame;
    }
    std::string config(const std::string& name) const { return values_.configFolder + "/" + name; }

    TempFolder profile_;
    TempFolder program_;
    ProgramValues values_;
    CListeOption actions_;
};

}  // namespace calimor::test
