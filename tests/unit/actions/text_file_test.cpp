#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "actions/text_file.h"
#include "temp_folder.h"

namespace calimor {
namespace {

int entriesIn(const std::string& folder) {
    int n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

TEST(AtomicWrite, ReplacesTheFileAndLeavesNoTemporary) {
    TempFolder dir;
    const std::string path = dir.file("a.ini");
    writeBytes(path, "old");
    ASSERT_TRUE(writeFileAtomically(path, "new\r\n"));
    EXPECT_EQ(readBytes(path), "new\r\n");
    EXPECT_EQ(entriesIn(dir.path()), 1);
}

TEST(AtomicWrite, FailureLeavesWhatWasThere) {
    TempFolder dir;
    // A folder where the file should go: the rename fails, even for root.
    std::filesystem::create_directory(dir.file("busy"));
    writeBytes(dir.file("busy/inside"), "kept");
    EXPECT_FALSE(writeFileAtomically(dir.file("busy"), "data"));
    EXPECT_EQ(readBytes(dir.file("busy/inside")), "kept");
    EXPECT_EQ(entriesIn(dir.path()), 1);  // no temporary file left behind

    EXPECT_FALSE(writeFileAtomically(dir.file("missing/a.ini"), "data"));
}

TEST(LineReader, LineEndsAndLimits) {
    struct Case {
        std::string content;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"\r\n\r\n", {"", ""}},
        {"a\rb\r", {"a", "b"}},                   // CR alone ends a line
        {"a\r\r\nb\n\rc", {"a", "", "b", "", "c"}},  // mixed ends
        {std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
        {std::string(100, 'z') + "\nshort\n" + std::string(100, 'w'), {"short"}},  // limit 50
        {std::string(50, 'v') + "\r\n", {std::string(50, 'v')}},  // the end is not counted
        {"", {}},
        {"\xEF\xBB\xBF" "8001;a\r\n", {"8001;a"}},                // UTF-8 mark skipped
        {"8001\xEF\xBB\xBF\n", {"8001\xEF\xBB\xBF"}},             // only at the start
        {std::string("\xFF\xFE" "8\0" "0\0\r\0\n\0\xE9\0\x3D\xD8\x00\xDE", 16),
         {"80", "\xC3\xA9\xF0\x9F\x98\x80"}},                     // UTF-16 LE, a pair
        {std::string("\xFE\xFF\0" "7\0\r\0" "9", 8), {"7", "9"}},   // UTF-16 BE, CR only
        {std::string("\xFF\xFE\x00\xDC" "A", 5),
         {"\xEF\xBF\xBD\xEF\xBF\xBD"}},  // a lone low surrogate and an odd byte
    };
    TempFolder dir;
    for (const Case& c : cases) {
        writeBytes(dir.file("f"), c.content);
        std::vector<std::string> got;
        EXPECT_TRUE(forEachLine(dir.file("f"), [&](std::string_view l) { got.emplace_back(l); }, 50));
        EXPECT_EQ(got, c.lines);
    }
    EXPECT_FALSE(forEachLine(dir.file("absent"), [](std::string_view) {}));
}

TEST(LineReader, LongLinesKeptAndHostileFilesRefused) {
    TempFolder dir;
    const std::string longLine(3 << 20, 'x');
    writeBytes(dir.file("long"), "a\r\n" + longLine + "\r\nb\r\n");
    std::vector<std::size_t> sizes;
    EXPECT_EQ(readLines(dir.file("long"), [&](std::string_view l) { sizes.push_back(l.size()); }),
              LinesRead::Complete);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1, longLine.size(), 1}));

    int calls = 0;
    auto count = [&](std::string_view) { ++calls; };
    EXPECT_EQ(readLines(dir.file("long"), count, kNoLineLimit, 1 << 20), LinesRead::Refused);
    std::filesystem::create_symlink("/dev/zero", dir.file("zero"));
    EXPECT_EQ(readLines(dir.file("zero"), count), LinesRead::Refused);
    EXPECT_EQ(readLines(dir.path(), count), LinesRead::Refused);
    EXPECT_EQ(readLines(dir.file("absent"), count), LinesRead::Missing);
    EXPECT_EQ(calls, 0);
}

TEST(AtomicWrite, KeepsPermissionsAndWritesThroughLinks) {
    TempFolder dir;
    const std::string path = dir.file("a.ini");
    writeBytes(path, "old");
    std::filesystem::permissions(path, std::filesystem::perms(0640));
    ASSERT_TRUE(writeFileAtomically(path, "new"));
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));

    std::filesystem::create_directory(dir.file("real"));
    writeBytes(dir.file("real/target.ini"), "old");
    std::filesystem::create_symlink("real/target.ini", dir.file("link.ini"));
    std::filesystem::create_symlink(dir.file("link.ini"), dir.file("link2.ini"));
    ASSERT_TRUE(writeFileAtomically(dir.file("link2.ini"), "through"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.ini")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link2.ini")));
    EXPECT_EQ(readBytes(dir.file("real/target.ini")), "through");
    EXPECT_EQ(entriesIn(dir.file("real")), 1);

    // A link to something that is not a regular file is not replaced.
    std::filesystem::create_symlink("/dev/null", dir.file("null.ini"));
    EXPECT_FALSE(writeFileAtomically(dir.file("null.ini"), "x"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("null.ini")));
    std::filesystem::create_symlink("loop.ini", dir.file("loop.ini"));
    EXPECT_FALSE(writeFileAtomically(dir.file("loop.ini"), "x"));
}

TEST(AtomicWrite, LeftoverTemporariesRemovedAtTheNextStart) {
    TempFolder dir;
    writeBytes(dir.file("My_Act.csv"), "kept");
    writeBytes(dir.file("My_Act.csv.tmp-a1B2c3"), "torn");        // left by a kill
    writeBytes(dir.file("2026-12-13.csv.tmp-Zz9yX0"), "torn");
    writeBytes(dir.file("notes.tmp-1"), "a user's file");          // not one of ours
    writeBytes(dir.file("report.tmp-abcdefg"), "a user's file");
    std::filesystem::create_directory(dir.file("d.tmp-abcdef"));
    EXPECT_EQ(removeLeftoverTemporaries(dir.path()), 2);
    EXPECT_EQ(entriesIn(dir.path()), 4);
    EXPECT_EQ(readBytes(dir.file("My_Act.csv")), "kept");
    EXPECT_EQ(removeLeftoverTemporaries(dir.file("absent")), 0);
}

TEST(PlainDecimal, BehavesLikeTheCLibrary) {
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {{"105", 105},   {"  -12x", -12}, {"+7", 7},  {"abc", 0},
                          {"", 0},        {"- 5", 0},      {"0042", 42},
                          {"4294967295", -1}, {"2147483648", -2147483647 - 1}};
    for (const Case& c : cases) EXPECT_EQ(plainDecimal(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace calimor
