// The program killed (SIGKILL) at random moments of its close: every file the close writes is
// found whole, either as it was before the close or as a close that ends writes it, never torn;
// what a killed write leaves beside the files goes at the next start.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/program_values.h"
#include "temp_folder.h"

namespace calimor {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What the files of the close hold: their bytes, or nothing for a file that is not there.
using Contents = std::map<std::string, std::optional<std::string>>;

const char* const kClosedFiles[] = {
    "Ostrel/Calimor/Config/View/Sta_Act.ini", "Ostrel/Calimor/Config/View_pos.ini",
    "Ostrel/Calimor/Config/Select_Sav.ini",   "Ostrel/Calimor/Config/My_Act.csv",
    "Ostrel/Calimor/Config/conf.ini",         "Ostrel/Calimor.conf",
};

// A profile whose every file the close rewrites in another form (CR LF for LF ends, and the
// files the close makes): large enough that the close takes some time.
void writeOldProfile(const std::string& root) {
    fs::remove_all(root);
    const std::string config = root + "/Ostrel/Calimor/Config";
    fs::create_directories(config + "/View");
    fs::create_directories(config + "/Log");
    std::string personal, states, selections;
    for (int id = 8001; id <= 8300; ++id) {
        personal += std::to_string(id) + ";Action " + std::to_string(id) + ";Description;All;1;7;30;1;K;V;4;1;0;1\n";
        states += std::to_string(id) + "#64\n";
    }
    // States of actions this run does not know (it has no catalog) are kept by the close.
    for (int id = 100; id < 15000; ++id) states += std::to_string(id) + "#66\n";
    for (int tab = 0; tab < 4; ++tab) {
        selections += "<Select>\n";
        for (int i = 0; i < 50; ++i)
            selections += "13/12/2026 10:00:00;" + std::to_string(8001 + tab * 50 + i) + ";0;0;WS1,WS2;203;A:1\n";
    }
    writeBytes(config + "/My_Act.csv", personal);
    writeBytes(config + "/View/Sta_Act.ini", states);
    writeBytes(config + "/Select_Sav.ini", selections);
    writeBytes(config + "/conf.ini", "<AutoUpd>0\n<AskUpd>1\n");
    writeBytes(config + "/View_pos.ini", "<IndT> 0\n");
}

Contents contentsOf(const std::string& root) {
    Contents contents;
    for (const char* name : kClosedFiles) {
        const std::string path = root + "/" + name;
        contents[name] = fs::exists(path) ? std::optional<std::string>(readBytes(path)) : std::nullopt;
    }
    return contents;
}

// The child's run: it is killed `killAfter` after it says that the close begins, or left to
// end when there is no such delay. Returns how long the close took (until "closed").
struct ChildRun {
    bool closed = false;  // it said "closed" (was not killed before)
    Clock::duration closeTime{};
};

ChildRun runChild(const std::string& profile, const std::string& programFolder,
             std::optional<Clock::duration> killAfter) {
    int out[2];
    if (::pipe(out) != 0) return {};
    const std::string profileVariable = "CALIMOR_PROFILE=" + profile;
    std::vector<char*> environment;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("CALIMOR_PROFILE=", 0) != 0) environment.push_back(*e);
    environment.push_back(const_cast<char*>(profileVariable.c_str()));
    environment.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        char* const arguments[] = {const_cast<char*>(FRAME_CLOSE_CHILD), const_cast<char*>(programFolder.c_str()),
                                   nullptr};
        ::execve(FRAME_CLOSE_CHILD, arguments, environment.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ChildRun run;
    std::string said;
    auto readUntil = [&](const std::string& word) {
        char buffer[64];
        while (said.find(word) == std::string::npos) {
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0) return false;
            said.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    };
    if (readUntil("closing\n")) {
        const Clock::time_point closing = Clock::now();
        if (killAfter) {
            std::this_thread::sleep_until(closing + *killAfter);
            ::kill(pid, SIGKILL);
        }
        run.closed = readUntil("closed\n");
        run.closeTime = Clock::now() - closing;
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return run;
}

TEST(KilledClose, EveryFileIsOldOrNewAndLeftoversGoAtTheNextStart) {
    TempFolder profile, program;
    const std::string root = profile.path();
    writeOldProfile(root);
    const Contents before = contentsOf(root);
    const ChildRun whole = runChild(root, program.path(), std::nullopt);
    ASSERT_TRUE(whole.closed);
    const Contents after = contentsOf(root);
    for (const char* name : kClosedFiles) {
        ASSERT_TRUE(after.at(name).has_value()) << name;
        EXPECT_NE(before.at(name), after.at(name)) << name << " is not rewritten by the close";
    }

    unsigned seed = std::random_device{}();
    if (const char* forced = std::getenv("CALIMOR_KILL_SEED")) seed = static_cast<unsigned>(std::strtoul(forced, nullptr, 10));
    std::mt19937 random(seed);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(whole.closeTime) * 5 / 4;
    std::uniform_int_distribution<long long> moment(0, span.count());
    int midClose = 0;
    constexpr int kTrials = 20;
    for (int trial = 0; trial < kTrials; ++trial) {
        writeOldProfile(root);
        const auto killAfter = std::chrono::microseconds(moment(random));
        const ChildRun run = runChild(root, program.path(), killAfter);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", kill " + std::to_string(killAfter.count()) + " us into the close");
        const Contents found = contentsOf(root);
        int old = 0, fresh = 0;
        for (const char* name : kClosedFiles) {
            const bool isOld = found.at(name) == before.at(name);
            const bool isNew = found.at(name) == after.at(name);
            EXPECT_TRUE(isOld || isNew) << name << " is torn: "
                                        << (found.at(name) ? found.at(name)->size() : 0) << " bytes";
            old += isOld;
            fresh += isNew;
        }
        if (old && fresh) ++midClose;
        if (run.closed) EXPECT_EQ(fresh, static_cast<int>(std::size(kClosedFiles)));
        // Only half-written temporaries may lie beside the files, and the next start removes them.
        const std::string config = root + "/Ostrel/Calimor/Config";
        for (const auto& entry : fs::recursive_directory_iterator(config)) {
            if (!entry.is_regular_file()) continue;
            const std::string name = entry.path().filename().string();
            const bool known = name == "Sta_Act.ini" || name == "View_pos.ini" || name == "Select_Sav.ini" ||
                               name == "My_Act.csv" || name == "conf.ini";
            EXPECT_TRUE(known || name.find(".tmp-") != std::string::npos) << entry.path();
        }
        qputenv("CALIMOR_PROFILE", QByteArray::fromStdString(root));
        establishProgramValues(program.path(), "PC");
        qunsetenv("CALIMOR_PROFILE");
        for (const auto& entry : fs::recursive_directory_iterator(config))
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }
    std::printf("close of %lld ms; %d of %d kills fell between the first and the last file written (seed %u)\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(whole.closeTime).count()),
                midClose, kTrials, seed);
}

}  // namespace
}  // namespace calimor
