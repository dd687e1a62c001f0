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
        {"a\rb\n", {"a\rb"}},  // a lone CR stays inside the line
        {std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
        {std::string(100, 'z') + "\nshort\n" + std::string(100, 'w'), {"short"}},  // limit 50
        {"", {}},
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
