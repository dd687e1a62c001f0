#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "actions/text_file.h"

#include "actions/action_list.h"
#include "temp_folder.h"

namespace calimor {
namespace {

ActionData personal(int id, int type, const std::string& enable, const std::string& disable) {
    ActionData d;
    d.id = id;
    d.title = "Title " + std::to_string(id);
    d.description = "Description of " + std::to_string(id);
    d.osText = "Windows XP, Windows 2000";
    d.scope = LoggedUsers;
    d.parentId = 7;
    d.image = 30;
    d.type = type;
    d.keyPath = "HKEY_CURRENT_USER\\Software\\Policies\\Test";
    d.valueName = "Value";
    d.valueType = ValueDword;
    d.enableValue = enable;
    d.disableValue = disable;
    d.display = 1;
    return d;
}

void expectSameRecord(const ActionRecord& a, const ActionRecord& b) {
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.description, b.description);
    EXPECT_EQ(a.osText, b.osText);
    EXPECT_EQ(a.scope, b.scope);
    EXPECT_EQ(a.parentId, b.parentId);
    EXPECT_EQ(a.image, b.image);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.keyPath, b.keyPath);
    EXPECT_EQ(a.valueName, b.valueName);
    EXPECT_EQ(a.valueType, b.valueType);
    EXPECT_EQ(a.enableValue, b.enableValue);
    EXPECT_EQ(a.disableValue, b.disableValue);
    EXPECT_EQ(a.display, b.display);
    EXPECT_EQ(a.personal, b.personal);
    EXPECT_EQ(a.state, b.state);
}

TEST(StateFile, WritesNonInitialStatesInListOrder) {
    TempFolder dir;
    CListeOption list;
    list.addCatalogRecord(100, NotApplied, 1100, 2100, "All versions", 1, 30, 53, 1, "K", "V", 4,
                          "1", "0");
    list.addCatalogRecord(105, NotApplied, 1105, 2105, "All versions", 1, 7, 30, 1, "K", "V", 4,
                          "1", "0");
    list.addPersonal(personal(8001, 1, "1", "0"), NotApplied);
    list.setResult(105, true);
    list.setResult(8001, false);
    list.setState(8001, FavouriteAppliedFailed);
    list.writeStates(dir.file("Sta_Act.ini"));
    EXPECT_EQ(readBytes(dir.file("Sta_Act.ini")), "105#64\r\n8001#68\r\n");
}

TEST(StateFile, ReadingRules) {
    struct Case {
        std::string content;
        std::vector<std::pair<int, int>> entries;
    };
    const Case cases[] = {
        {"105#67\r\n8001#68\r\n", {{105, 67}, {8001, 68}}},
        {"abc\r\n", {{0, 0}}},                                // matches no action
        {"\r\n\n105#64", {{105, 64}}},                        // empty lines, no final line end
        {"  105#+64#99\n", {{105, 64}}},                      // blanks, sign, a further "#"
        {"-5#66x\n", {{-5, 66}}},
        {"77\n", {{77, 77}}},                                 // no "#": the whole line twice
        {"105#64\r\n105#65\r\n", {{105, 64}, {105, 65}}},    // file order kept
        {"99999999999#64\n", {{1215752191, 64}}},            // overflow wraps, no crash
        {std::string("\0\xff\x01#\x7f\n", 6), {{0, 0}}},     // binary junk: id 0, state 0
    };
    TempFolder dir;
    for (const Case& c : cases) {
        writeBytes(dir.file("s.ini"), c.content);
        CListeOption list;
        list.readStates(dir.file("s.ini"));
        std::vector<std::pair<int, int>> got;
        for (const ActionRecord& r : list) {
            EXPECT_EQ(r.parentId, -1);
            got.emplace_back(r.id, r.state.load());
        }
        EXPECT_EQ(got, c.entries) << c.content;
    }
}

TEST(StateFile, MissingFileAndBinaryJunk) {
    TempFolder dir;
    CListeOption list;
    list.readStates(dir.file("absent.ini"));
    EXPECT_TRUE(list.empty());

    std::string junk;
    for (unsigned i = 0; i < 300000; ++i) junk += static_cast<char>((i * 7919u) % 256u);
    junk += std::string(3 << 20, 'x');  // one very long line
    junk += "\n105#64\n";
    writeBytes(dir.file("junk.ini"), junk);
    list.readStates(dir.file("junk.ini"));
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.find(105)->state, 64);
}

TEST(StateFile, AFileFarLongerThanAnyProfileIsReadUpToTheBound) {
    TempFolder dir;
    std::string lines;
    for (std::size_t i = 0; i < kMaxStateLines + 5000; ++i) lines += std::to_string(i + 1) + "#64\r\n";
    writeBytes(dir.file("long.ini"), lines);
    writeBytes(dir.file("full.ini"), "\r\n" + lines.substr(0, lines.find(std::to_string(kMaxStateLines + 1) + "#")));
    CListeOption list;
    list.readStates(dir.file("long.ini"));
    EXPECT_EQ(list.count(), int(kMaxStateLines));
    EXPECT_NE(list.find(int(kMaxStateLines)), nullptr);
    EXPECT_EQ(list.find(int(kMaxStateLines) + 1), nullptr);
    EXPECT_TRUE(stateFileIsLong(dir.file("long.ini")));
    EXPECT_FALSE(stateFileIsLong(dir.file("full.ini")));  // exactly the bound, and an empty line
    EXPECT_FALSE(stateFileIsLong(dir.file("absent.ini")));
}

// The lines past the bound were never read: writing the file back keeps them as they were,
// after this run's states, except those of an action whose state this run writes.
TEST(StateFile, LinesPastTheBoundAreKeptWhenWrittenBack) {
    TempFolder dir;
    std::string filler;
    for (std::size_t i = 0; i < kMaxStateLines; ++i) filler += std::to_string(100000 + i) + "#64\r\n";
    const std::string past = "50001#65\r\nnot a state\r\n105#66\r\n106#67\n";
    for (const bool keepUnlisted : {true, false}) {
        SCOPED_TRACE(keepUnlisted);
        writeBytes(dir.file("Sta_Act.ini"), filler + "\r\n" + past);
        CListeOption list;
        list.addStateEntry(105, 64, 0, 0, 0);         // applied in this run: its old line goes
        list.addStateEntry(106, NotApplied, 0, 0, 0);  // nothing written for it: its line stays
        list.writeStates(dir.file("Sta_Act.ini"), keepUnlisted);
        EXPECT_EQ(readBytes(dir.file("Sta_Act.ini")),
                  (keepUnlisted ? filler : std::string()) + "105#64\r\n50001#65\r\nnot a state\r\n106#67\r\n");
    }
    // Read again (the last file written without the others), this run's state comes first.
    CListeOption again;
    again.readStates(dir.file("Sta_Act.ini"));
    EXPECT_EQ(again.find(105)->state, 64);
    EXPECT_FALSE(stateFileIsLong(dir.file("Sta_Act.ini")));
}

TEST(StateFile, UnwritableFolderWritesNothingAndKeepsGoing) {
    CListeOption list;
    list.addStateEntry(105, 64, 0, 0, 0);
    list.writeStates("/nonexistent-folder/View/Sta_Act.ini");
    EXPECT_FALSE(std::filesystem::exists("/nonexistent-folder"));
}

TEST(PersonalFile, ExactBytesOfOneLine) {
    TempFolder dir;
    CListeOption list;
    ActionData d = personal(8001, 4, "1\x01" "2", "One\x01Two");
    d.osText = "All versions";
    list.addPersonal(d, NotApplied);
    list.writePersonal(dir.file("My_Act.csv"));
    EXPECT_EQ(readBytes(dir.file("My_Act.csv")),
              "8001;Title 8001;Description of 8001;All;2;7;30;4;"
              "HKEY_CURRENT_USER\\Software\\Policies\\Test;Value;4;1\x01" "2;One\x01Two;1\r\n");
}

TEST(PersonalFile, RoundTripWithStates) {
    TempFolder dir;
    CListeOption written;
    ActionData all = personal(8001, 1, "1", "0");
    all.osText = "All versions";
    written.addPersonal(all, AppliedOk);
    written.addPersonal(personal(8002, 3, "", ""), NotApplied);  // type 3 after type 1
    written.addPersonal(personal(8003, 4, "2\x01" "3", "Two\x01Three"), FavouriteAppliedFailed);
    ActionData tricky = personal(8004, 1, "C:\\a;C:\\b", "x");
    tricky.title = "Semicolon; and\r\nline breaks";
    tricky.description = "A;B;C;D;E;F;G;H;I;J;K;L;M;N";
    tricky.display = 0;
    written.addPersonal(tricky, NotApplied);
    written.addCatalogRecord(100, AppliedOk, 1100, 2100, "All versions", 1, 30, 53, 1, "K", "V",
                             4, "1", "0");  // built-in: not in the personal file

    written.writeStates(dir.file("Sta_Act.ini"));
    written.writePersonal(dir.file("My_Act.csv"));

    CListeOption read;
    ASSERT_TRUE(read.readPersonal(dir.file("My_Act.csv"), dir.file("Sta_Act.ini")));
    ASSERT_EQ(read.count(), 4);
    auto w = written.begin();
    for (const ActionRecord& r : read) {
        SCOPED_TRACE(r.id);
        expectSameRecord(r, *w);
        ++w;
    }
    // Written again, the file is byte for byte the same.
    read.writePersonal(dir.file("again.csv"));
    EXPECT_EQ(readBytes(dir.file("again.csv")), readBytes(dir.file("My_Act.csv")));
}

TEST(PersonalFile, ReadingRules) {
    TempFolder dir;
    writeBytes(dir.file("Sta_Act.ini"), "8001#64\r\n8003#7\r\n");
    writeBytes(dir.file("My_Act.csv"),
               "8001;A;B;All;1;7;30;1;K;V;4;1;0;1\r\n"
               "\r\n"
               "8002;Short;line\r\n"                        // fewer than 14 fields
               "8003;T;D;Windows XP;2;8;31;1;K;V;4;1;0;1;extra;fields\n"  // rest in field 14
               "8004;T;D;All versions;3;9;32;3;K;V;1;;;0");  // no final line end
    CListeOption list;
    ASSERT_TRUE(list.readPersonal(dir.file("My_Act.csv"), dir.file("Sta_Act.ini")));
    ASSERT_EQ(list.count(), 4);

    const ActionRecord* a = list.find(8001);
    EXPECT_EQ(a->osText, "All versions");
    EXPECT_EQ(a->state, AppliedOk);

    const ActionRecord* shortLine = list.find(8002);
    EXPECT_EQ(shortLine->title, "Short");
    EXPECT_EQ(shortLine->description, "line");
    EXPECT_EQ(shortLine->osText, "");
    EXPECT_EQ(shortLine->scope, -1);
    EXPECT_EQ(shortLine->valueType, -1);
    EXPECT_EQ(shortLine->display, 0);
    EXPECT_EQ(shortLine->state, NotApplied);  // no state line, although the line before had one
    EXPECT_EQ(shortLine->personal, 1);

    EXPECT_EQ(list.find(8003)->display, 1);
    EXPECT_EQ(list.find(8003)->state, NotApplied);  // a state that is none reads as 63
    EXPECT_EQ(list.find(8004)->osText, "All versions");
    EXPECT_EQ(list.find(8004)->enableValue, "");
}

// Encodes ASCII `text` as UTF-16 with a byte order mark.
std::string utf16(const std::string& text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : text) {
        out += bigEndian ? '\0' : c;
        out += bigEndian ? c : '\0';
    }
    return out;
}

TEST(ProfileFiles, OtherEncodingsAndLineEndsReadAsWhatTheyAre) {
    const std::string personalLines[] = {"8001;A;B;All;1;7;30;1;K;V;4;1;0;1",
                                         "8002;C;D;All;2;7;30;3;K;W;1;;;0"};
    const std::string stateLines[] = {"8001#67", "8002#64"};
    struct Case {
        const char* name;
        std::function<std::string(const std::string (&)[2])> encode;
    };
    const Case cases[] = {
        {"UTF-16 LE", [](auto& l) { return utf16(l[0] + "\r\n" + l[1] + "\r\n", false); }},
        {"UTF-16 BE", [](auto& l) { return utf16(l[0] + "\r\n" + l[1], true); }},
        {"UTF-8 mark", [](auto& l) { return "\xEF\xBB\xBF" + l[0] + "\r\n" + l[1] + "\r\n"; }},
        {"CR only", [](auto& l) { return l[0] + "\r" + l[1] + "\r"; }},
        {"mixed", [](auto& l) { return l[0] + "\n" + l[1] + "\r\n"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        writeBytes(dir.file("My_Act.csv"), c.encode(personalLines));
        writeBytes(dir.file("Sta_Act.ini"), c.encode(stateLines));
        CListeOption list;
        ASSERT_TRUE(list.readPersonal(dir.file("My_Act.csv"), dir.file("Sta_Act.ini")));
        ASSERT_EQ(list.count(), 2);
        EXPECT_EQ(list.find(8001)->state, FavouriteAppliedOk);
        EXPECT_EQ(list.find(8002)->state, AppliedOk);
        EXPECT_EQ(list.find(8002)->valueName, "W");
        EXPECT_EQ(list.find(8002)->display, 0);

        // Written back in the program's own form, nothing lost.
        list.writeStates(dir.file("Sta_Act.ini"));
        list.writePersonal(dir.file("My_Act.csv"));
        EXPECT_EQ(readBytes(dir.file("Sta_Act.ini")), "8001#67\r\n8002#64\r\n");
        EXPECT_EQ(readBytes(dir.file("My_Act.csv")),
                  personalLines[0] + "\r\n" + personalLines[1] + "\r\n");
    }
}

TEST(ProfileFiles, LinesThatCannotBeReadAreWrittenBackAsTheyWere) {
    TempFolder dir;
    const std::string longTitle(2 << 20, 't');
    writeBytes(dir.file("Sta_Act.ini"), "8001#64\r\nabc\r\n\r\n9999#66\r\n");
    writeBytes(dir.file("My_Act.csv"),
               "8001;A;B;All;1;7;30;1;K;V;4;1;0;1\r\n"
               "garbled;line\r\n"
               "8002;" + longTitle + ";D;All;1;7;30;1;K;V;4;1;0;1\r\n"
               "\xC3\xA9t\xC3\xA9\r\n");
    CListeOption list;
    ASSERT_TRUE(list.readPersonal(dir.file("My_Act.csv"), dir.file("Sta_Act.ini")));
    ASSERT_EQ(list.count(), 2);  // no action 0 made of the garbled line
    EXPECT_EQ(list.find(8002)->title, longTitle);
    EXPECT_EQ(list.unreadPersonalLines(dir.file("My_Act.csv")),
              (std::vector<std::string>{"garbled;line", "\xC3\xA9t\xC3\xA9"}));

    list.setResult(8002, true);
    list.writeStates(dir.file("Sta_Act.ini"));
    list.writePersonal(dir.file("My_Act.csv"));
    // The unread state line stays; the state of an action that no longer exists goes, as
    // before.
    EXPECT_EQ(readBytes(dir.file("Sta_Act.ini")), "abc\r\n8001#64\r\n8002#64\r\n");
    EXPECT_EQ(readBytes(dir.file("My_Act.csv")),
              "8001;A;B;All;1;7;30;1;K;V;4;1;0;1\r\n"
              "8002;" + longTitle + ";D;All;1;7;30;1;K;V;4;1;0;1\r\n"
              "garbled;line\r\n\xC3\xA9t\xC3\xA9\r\n");

    // Another file gets only the actions.
    list.writePersonal(dir.file("export.csv"));
    EXPECT_EQ(readBytes(dir.file("export.csv")).find("garbled"), std::string::npos);
}

TEST(ProfileFiles, FilesTooLargeOrNotRegularAreLeftUntouched) {
    TempFolder dir;
    std::filesystem::create_symlink("/dev/zero", dir.file("My_Act.csv"));
    std::filesystem::create_symlink("/dev/zero", dir.file("Sta_Act.ini"));
    CListeOption list;
    EXPECT_FALSE(list.readPersonal(dir.file("My_Act.csv"), dir.file("Sta_Act.ini")));
    EXPECT_TRUE(list.personalFileRefused(dir.file("My_Act.csv")));
    list.addPersonal(personal(8001, 1, "1", "0"), AppliedOk);
    list.writeStates(dir.file("Sta_Act.ini"));
    list.writePersonal(dir.file("My_Act.csv"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("My_Act.csv")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("Sta_Act.ini")));
    EXPECT_EQ(std::filesystem::read_symlink(dir.file("My_Act.csv")), "/dev/zero");

    const std::string big = "8001;A;B;All;1;7;30;1;K;V;4;1;0;1\r\n" +
                            std::string(kMaxTextFileBytes, 'x');
    writeBytes(dir.file("Big.csv"), big);
    CListeOption other;
    EXPECT_FALSE(other.readPersonal(dir.file("Big.csv"), dir.file("absent.ini")));
    EXPECT_TRUE(other.empty());
    other.addPersonal(personal(8005, 1, "1", "0"), NotApplied);
    other.writePersonal(dir.file("Big.csv"));
    EXPECT_EQ(std::filesystem::file_size(dir.file("Big.csv")), big.size());
}

TEST(PersonalFile, MissingFileReadsNothing) {
    TempFolder dir;
    CListeOption list;
    EXPECT_FALSE(list.readPersonal(dir.file("absent.csv"), dir.file("absent.ini")));
    EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace calimor
