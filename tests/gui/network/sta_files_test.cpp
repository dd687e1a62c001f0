// Computer list files: the selection dialog's reader and the "Computers" tab's reader on the
// same files, their line lengths, and the writer.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/computer_list.h"
#include "network_fixture.h"

namespace calimor::test {
namespace {

std::string joined(const std::vector<std::string>& names) { return joinComputerList(names); }

// Each case writes one file and reads it with both readers, so the two results show where the
// readers part: the dialog reader trims blanks and tabs, while the tab reader keeps an unblank
// line as written.
TEST(StaReaders, TheTwoReadersOfOneFileDiffer) {
    NetworkFixture f;
    // Two blanks on each side of 255 letters: the dialog reader trims it to 255 and keeps it,
    // while the tab reader sees all 259 and keeps nothing.
    const std::string pad259 = "  " + std::string(255, 'L') + "  ";  // 259 characters
    const struct {
        const char* what;
        std::string content;
        std::string dialog;  // names joined by ","
        std::string tab;
    } cases[] = {
        {"comment, blank line and padded name", ";old list\r\n\r\n  PC1  \r\n", "PC1", "  PC1  "},
        {"duplicates are kept by both", "PC1\r\nPC2\r\nPC1\r\n", "PC1,PC2,PC1", "PC1,PC2,PC1"},
        {"a line of blanks", "PC1\r\n   \r\nPC2", "PC1,PC2", "PC1,PC2"},
        {"a semicolon after a blank: no name", " ;PC1\r\n", "", ""},
        {"names no computer can hold", "WS01,DC01\r\nPC 1\r\n\\\\PC2\r\nPC3/x\r\n..\r\n",
         "\\\\PC2", "\\\\PC2"},
        {"tabs around a name", "\tPC1\t\r\n", "PC1", "\tPC1\t"},
        {"LF line ends and no end on the last line", "PC1\nPC2\nPC3", "PC1,PC2,PC3", "PC1,PC2,PC3"},
        {"255 characters: both", std::string(255, 'N') + "\r\n", std::string(255, 'N'), std::string(255, 'N')},
        {"256 characters: the dialog only", std::string(256, 'N') + "\r\nPC1\r\n",
         std::string(256, 'N') + ",PC1", "PC1"},
        {"259 characters: the dialog only, trimmed", pad259 + "\r\n", std::string(255, 'L'), ""},
        {"260 characters: neither", std::string(260, 'N') + "\r\nPC1\r\n", "PC1", "PC1"},
        {"an empty file", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = f.file("case.sta");
        f.writeFile(path, c.content);
        // The lists start non-empty, so the expected values also prove that each reader replaces
        // its output rather than appending to it.
        std::vector<std::string> names{"before"};
        ASSERT_TRUE(readStaForDialog(path, &names));
        EXPECT_EQ(joined(names), c.dialog);
        std::string list = "before";
        ASSERT_TRUE(readStaForTab(path, &list));
        EXPECT_EQ(list, c.tab);
    }
}

// A missing file makes both readers return false and leaves their outputs as they were.
TEST(StaReaders, AFileThatCannotBeOpenedReadsNothing) {
    NetworkFixture f;
    std::vector<std::string> names{"kept"};
    std::string list = "kept";
    EXPECT_FALSE(readStaForDialog(f.file("missing.sta"), &names));
    EXPECT_FALSE(readStaForTab(f.file("missing.sta"), &list));
    EXPECT_EQ(joined(names), "kept");
    EXPECT_EQ(list, "kept");
}

// Both readers stop at the bound and say so; the default list written back keeps the lines
// past it as they were (a name written anyway is not written twice).
TEST(StaReaders, AListLongerThanTheBoundIsReadUpToItAndKeptWhole) {
    NetworkFixture f;
    // A comment, a 300-character line that neither reader takes, then exactly kMaxStaNames names,
    // so the bound is reached but not passed.
    std::string head = ";made by hand\r\n" + std::string(300, 'L') + "\r\n";
    for (std::size_t i = 0; i < kMaxStaNames; ++i) head += "WS" + std::to_string(i) + "\r\n";
    const std::string path = f.file("Sel_sta.sta");
    f.writeFile(path, head);
    bool cut = true;
    std::string list;
    ASSERT_TRUE(readStaForTab(path, &list, &cut));
    EXPECT_FALSE(cut) << "exactly the bound";

    // Past the bound come a blank line, WSX1, a comment, a padded copy of WS1 and WSX2 with no
    // line end.
    f.writeFile(path, head + "\r\nWSX1\r\n; a note\r\n  WS1  \r\nWSX2");
    ASSERT_TRUE(readStaForTab(path, &list, &cut));
    EXPECT_TRUE(cut);
    // The tab reader's comma list is split to count the names: exactly kMaxStaNames, the last
    // being WS followed by kMaxStaNames minus one.
    const std::vector<std::string> names = splitComputerList(list);
    ASSERT_EQ(names.size(), kMaxStaNames);
    EXPECT_EQ(names.back(), "WS" + std::to_string(kMaxStaNames - 1));
    std::vector<std::string> dialog;
    cut = false;
    ASSERT_TRUE(readStaForDialog(path, &dialog, &cut));
    EXPECT_TRUE(cut);
    EXPECT_EQ(dialog.size(), kMaxStaNames);

    // The names replace the head, while the lines past the bound follow them; the blank line is
    // dropped, and the padded WS1 is dropped because WS1 is already written.
    ASSERT_TRUE(writeDefaultStaFile(path, {"WS1", "NEW"}));
    EXPECT_EQ(f.readFile(path), "WS1\r\nNEW\r\nWSX1\r\n; a note\r\nWSX2\r\n");
    // A short file gives nothing more than the names.
    ASSERT_TRUE(writeDefaultStaFile(path, {"PC1"}));
    EXPECT_EQ(f.readFile(path), "PC1\r\n");
}

TEST(StaWriter, WritesOneNamePerLineAndReplacesTheFileWhole) {
    NetworkFixture f;
    const std::string path = f.file("list.sta");
    f.writeFile(path, "OLD1\r\nOLD2\r\nOLD3\r\nOLD4\r\n");
    // The empty name is dropped, the repeated PC1 is kept, and each line ends in CR LF.
    ASSERT_TRUE(writeStaFile(path, {"PC1", "", "10.0.0.1", "PC1"}));
    EXPECT_EQ(f.readFile(path), "PC1\r\n10.0.0.1\r\nPC1\r\n");
    // Nothing else is left in the folder (the temporary file was renamed).
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(f.file("")))
        files += entry.path().filename().string().rfind("list.sta", 0) == 0;
    EXPECT_EQ(files, 1);
    // A folder that does not exist: not written, and said so.
    EXPECT_FALSE(writeStaFile(f.file("no/such/folder/list.sta"), {"PC1"}));
}

// A match is case-sensitive and whole-entry: PC1 does not match PC10, and an empty name matches
// only an empty entry between two commas.
TEST(ComputerLists, MembershipIsExactBetweenCommas) {
    const struct {
        const char* list;
        const char* name;
        bool member;
    } cases[] = {
        {"PC1,PC2,PC3", "PC2", true},  {"PC1,PC2,PC3", "PC1", true}, {"PC1,PC2,PC3", "PC3", true},
        {"PC10,PC2", "PC1", false},    {"PC1,PC2", "pc1", false},    {"PC1,PC2", "PC1,PC2", true},
        {"", "PC1", false},            {"PC1", "", false},           {"PC1,,PC2", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.list << " / " << c.name);
        EXPECT_EQ(listHasComputer(c.list, c.name), c.member);
    }
}

TEST(ComputerLists, SplitJoinAndTakeEachOnce) {
    EXPECT_TRUE(splitComputerList("").empty());
    // The empty entry between two commas is kept, so splitting and joining round-trips the list.
    EXPECT_EQ(splitComputerList("PC1,,PC2").size(), 3u);
    EXPECT_EQ(joined(splitComputerList("PC1,,PC2")), "PC1,,PC2");
    // takeEachOnce keeps each name where it first appears and compares case-sensitively, so pc1
    // and PC1 both stay.
    EXPECT_EQ(joined(takeEachOnce({"PC2", "PC1", "PC2", "pc1", "PC1"})), "PC2,PC1,pc1");
}

}  // namespace
}  // namespace calimor::test
