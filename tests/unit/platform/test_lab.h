#pragma once

// A small lab in a temporary folder for tests: domain TESTDOM with a controller (DC1), a
// workstation (PC1), a computer that is off (OFFPC), one whose remote registry is stopped
// (NOREG), and the local computer (LOCALPC). No latency.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/lab/lab.h"
#include "platform/lab/lab_platform.h"
#include "platform/win32_types.h"

namespace calimor::testing {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "calimor-test-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        path_ = made ? made : pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline platform::lab::ComputerRecord testComputer(const char* name, std::uint32_t type, std::uint32_t major,
                                                  std::uint32_t minor) {
    platform::lab::ComputerRecord c;
    c.name = name;
    c.domain = "TESTDOM";
    c.serverType = type;
    c.versionMajor = major;
    c.versionMinor = minor;
    return c;
}

inline std::shared_ptr<platform::lab::Lab> makeTestLab(const std::string& path) {
    namespace sv = platform::sv;
    std::string error;
    auto lab = platform::lab::Lab::open(path, true, &error);
    EXPECT_TRUE(lab) << error;
    if (!lab) return nullptr;
    EXPECT_TRUE(lab->addDomain("TESTDOM", &error)) << error;
    const std::uint32_t wks = sv::Workstation | sv::Server | sv::Nt;
    auto dc = testComputer("DC1", wks | sv::ServerNt | sv::DomainCtrl, 5, 2);
    auto pc = testComputer("PC1", wks, 5, 1);
    pc.address = "10.0.0.21";
    auto off = testComputer("OFFPC", wks, 5, 1);
    off.reachable = false;
    auto noreg = testComputer("NOREG", wks, 6, 0);
    noreg.remoteRegistry = false;
    auto local = testComputer("LOCALPC", wks, 5, 1);
    local.isLocal = true;
    for (auto* c : {&dc, &pc, &off, &noreg, &local}) EXPECT_TRUE(lab->addComputer(*c, &error)) << error;
    return lab;
}

}  // namespace calimor::testing
