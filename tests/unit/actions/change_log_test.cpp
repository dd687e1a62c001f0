#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "actions/change_log.h"
#include "actions/change_log_appender.h"
#include "temp_folder.h"

namespace calimor {
namespace {

ActionLine& logged(LineList& list, int id, const std::string& user, int ok) {
    ActionLine& l = list.append(id, id + 1000, id + 2000, "PC1", user, "", "A:0", "A:1",
                                "13/12/2026 10:00:00", 0, ok);
    l.result = ok ? "The modification was successful" : "Failed connecting to the register:x";
    return l;
}

TEST(ChangeLog, ExactLineAndRoundTrip) {
    TempFolder dir;
    const std::string path = dir.file("13-12-2026.csv");
    LineList list;
    ActionLine& first = logged(list, 105, "DOMAIN\\bob", 1);
    logged(list, 8001, "203", 0).oldValue = "Not configured";
    EXPECT_EQ(formatLogLine(first),
              "13/12/2026 10:00:00;105;1105;2105;PC1;DOMAIN\\bob;A:0;A:1;"
              "The modification was successful;1\r\n");
    for (const auto& l : list) ASSERT_TRUE(appendLogLine(path, *l));

    LineList read;
    readLogFile(path, read);
    ASSERT_EQ(read.size(), 2);
    auto a = read.begin(), b = list.begin();
    for (; a != read.end(); ++a, ++b) {
        EXPECT_EQ((*a)->actionId, (*b)->actionId);
        EXPECT_EQ((*a)->users, (*b)->users);
        EXPECT_EQ((*a)->oldValue, (*b)->oldValue);
        EXPECT_EQ((*a)->wantedValue, (*b)->wantedValue);
        EXPECT_EQ((*a)->result, (*b)->result);
        EXPECT_EQ((*a)->succeeded, (*b)->succeeded);
        EXPECT_EQ((*a)->pending, 0);
    }
    // Rewritten whole, the file is the same bytes.
    const std::string original = readBytes(path);
    ASSERT_TRUE(writeLogFile(dir.file("again.csv"), read));
    EXPECT_EQ(readBytes(dir.file("again.csv")), original);
}

TEST(ChangeLog, EmptyFieldsKeepTheLineBefore) {
    TempFolder dir;
    writeBytes(dir.file("log.csv"),
               ";;;;PC0;u;;;;\r\n"                       // before any line: -1 and empty date
               "d1;105;1105;2105;PC1;u;o;w;r;1\r\n"
               "\r\n"
               ";;;;PC2;;;;;\n"                           // keeps d1, 105..., succeeded 1
               "d3;106;1106;2106;PC3;u;o;w;r\n");         // short: succeeded kept
    LineList list;
    readLogFile(dir.file("log.csv"), list);
    ASSERT_EQ(list.size(), 4);
    std::vector<const ActionLine*> l;
    for (const auto& line : list) l.push_back(line.get());
    EXPECT_EQ(l[0]->actionId, -1);
    EXPECT_EQ(l[0]->date, "");
    EXPECT_EQ(l[0]->succeeded, 0);
    EXPECT_EQ(l[2]->date, "d1");
    EXPECT_EQ(l[2]->actionId, 105);
    EXPECT_EQ(l[2]->computers, "PC2");
    EXPECT_EQ(l[2]->users, "");
    EXPECT_EQ(l[2]->succeeded, 1);
    EXPECT_EQ(l[3]->actionId, 106);
    EXPECT_EQ(l[3]->succeeded, 1);

    LineList none;
    readLogFile(dir.file("absent.csv"), none);
    EXPECT_TRUE(none.empty());
}

TEST(ChangeLog, ConcurrentAppendsNeverMix) {
    TempFolder dir;
    const std::string path = dir.file("day.csv");
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t)
        writers.emplace_back([&, t] {
            LineList own;
            ActionLine& line = logged(own, 100 + t, std::string(300, 'a' + t), t % 2);
            for (int i = 0; i < 50; ++i) appendLogLine(path, line);
        });
    for (auto& w : writers) w.join();
    LineList read;
    readLogFile(path, read);
    ASSERT_EQ(read.size(), 400);
    for (const auto& line : read) {
        const int t = line->actionId - 100;
        ASSERT_GE(t, 0);
        ASSERT_LT(t, 8);
        EXPECT_EQ(line->users, std::string(300, 'a' + t));
    }
}

// The log written on its own thread: every text given is in the file, in the order given, once
// the writer is gone, even when it goes right after the last text; the lines counted back add
// up; a file that cannot be opened loses its lines without holding anything up.
TEST(ChangeLogAppender, EverythingGivenIsWrittenInOrderBeforeItGoes) {
    TempFolder dir;
    const std::string path = dir.file("day.csv");
    std::atomic<int> counted{0};
    std::string expected;
    {
        ChangeLogAppender appender(path, [&](int lines) { counted += lines; });
        for (int i = 0; i < 2000; ++i) {
            LineList own;
            ActionLine& line = logged(own, i, "USER" + std::to_string(i), i % 2);
            const std::string text = formatLogLine(line) + (i % 3 == 0 ? formatLogLine(line) : "");
            expected += text;
            appender.append(text, i % 3 == 0 ? 2 : 1);
            if (i == 1000) {
                appender.waitUntilWritten();
                EXPECT_EQ(readBytes(path), expected);
            }
        }
    }
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_EQ(counted.load(), 2000 + 667);

    counted = 0;
    {
        ChangeLogAppender lost(dir.file("no such folder/day.csv"), [&](int lines) { counted += lines; });
        lost.append("x;1\r\n", 1);
        lost.waitUntilWritten();
        EXPECT_EQ(counted.load(), 1);
    }
}

// A line appended while the log is held for a rewrite waits, and goes to the new file; one
// appended while the file is held for removal creates the file anew.
TEST(ChangeLog, AppendsWaitForARewriteAndGoToTheNewFile) {
    TempFolder dir;
    const std::string path = dir.file("day.csv");
    LineList list;
    ActionLine& first = logged(list, 101, "203", 1);
    ActionLine& second = logged(list, 102, "203", 1);
    ASSERT_TRUE(appendLogLine(path, first));
    {
        std::thread late;
        {
            LogFileLock hold(path);
            late = std::thread([&] { appendLogLine(path, second); });
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the append now waits, most likely
            LineList kept;
            readLogFile(path, kept);
            ASSERT_TRUE(writeLogFile(path, kept));
        }
        late.join();
    }
    EXPECT_EQ(readBytes(path), formatLogLine(first) + formatLogLine(second));
    {
        std::thread late;
        {
            LogFileLock hold(path);
            late = std::thread([&] { appendLogLine(path, first); });
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::filesystem::remove(path);
        }
        late.join();
    }
    EXPECT_EQ(readBytes(path), formatLogLine(first));
}

TEST(SearchHistory, ReadingRules) {
    TempFolder dir;
    const std::string path = dir.file("key_tmp.ini");
    writeBytes(path, "first\r\n\r\n;comment\r\n" + std::string(600, 'x') + "\r\nsecond");
    EXPECT_EQ(readSearchHistory(path), (std::vector<std::string>{"first", "second"}));
    ASSERT_TRUE(appendSearchHistory(dir.file("new.ini"), "USB\r\nstorage"));
    ASSERT_TRUE(appendSearchHistory(dir.file("new.ini"), "Explorer"));
    EXPECT_EQ(readBytes(dir.file("new.ini")), "USBstorage\r\nExplorer\r\n");
}

}  // namespace
}  // namespace calimor
