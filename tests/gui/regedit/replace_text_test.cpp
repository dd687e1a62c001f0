/*
 * Unit tests for the replace pieces that need no window: text replacement, whole-word matching
 * during the walk, turning value data into text and back, and the replace journal. The journal
 * tests write records with format, read them back with parse, and compare both the records and the
 * problems reported for broken input, each problem carrying a record number and a line. The last
 * test goes through a file on disk, checking that each write replaces the earlier content and that
 * a missing folder is reported instead of being created.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/win32_types.h"
#include "regedit/registry_walk.h"
#include "regedit/replace_journal.h"
#include "regedit/replace_text.h"

namespace calimor::regedit {
namespace {

using namespace platform;

// Copies the text byte for byte; a std::string built with an explicit length keeps its embedded
// NULs.
Bytes s(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(ReplaceText, EveryOccurrenceOnceFromTheLeftKeepingTheCaseOfTheRest) {
    // An empty expected result stands for "nothing replaced", which includes an empty text to
    // find.
    struct Case {
        std::string text, find, replacement;
        bool matchCase;
        std::string result;
    } cases[] = {
        {"banana", "a", "aa", false, "baanaanaa"},  // a replacement is never searched again
        {"My path", "PATH", "Dir", false, "My Dir"},
        {"My path", "PATH", "Dir", true, ""},       // no occurrence: empty
        {"My PATH", "PATH", "Dir", true, "My Dir"},
        {"aaa", "aa", "b", false, "ba"},            // occurrences do not overlap
        {"Path;path;PATH", "path", "x", false, "x;x;x"},
        {"old", "OLD", "new", false, "new"},
        {"été", "É", "e", false, ""},               // only a to z change case
        {"abc", "", "x", false, ""},
    };
    // On failure, each case prints its text and the text to find.
    for (const auto& c : cases)
        EXPECT_EQ(replace::replaceAll(c.text, c.find, c.replacement, c.matchCase), c.result) << c.text << " " << c.find;
}

TEST(ReplaceText, WholeWordMustEqualTheCandidate) {
    // As the cases show, the third argument is match case and the fourth is whole word. With whole
    // word set, the whole text must equal the candidate, ignoring case unless match case is set.
    EXPECT_TRUE(walkTextMatches("old", "OLD", false, true));
    EXPECT_FALSE(walkTextMatches("old value", "old", false, true));
    EXPECT_TRUE(walkTextMatches("old value", "OLD", false, false));
    EXPECT_FALSE(walkTextMatches("old value", "OLD", true, false));
    EXPECT_FALSE(walkTextMatches("old", "OLD", true, true));
}

TEST(ReplaceText, DataTextsAndTheBytesWrittenBack) {
    EXPECT_TRUE(replace::isTextKind(reg::Sz));
    EXPECT_TRUE(replace::isTextKind(reg::MultiSz));
    EXPECT_TRUE(replace::isTextKind(reg::Link));
    // An unknown type such as 0x1234 counts as text, because only the listed types are treated as
    // hexadecimal.
    EXPECT_TRUE(replace::isTextKind(0x1234));
    for (std::uint32_t hex : {reg::Binary, reg::Dword, reg::DwordBigEndian, reg::ResourceList, reg::Qword})
        EXPECT_FALSE(replace::isTextKind(hex)) << hex;

    // A multi-string: strings ended by 0x01, shown with spaces, written back as a list.
    const std::string list = replace::dataText(reg::MultiSz, s(std::string("x\0y\0\0", 5)));
    // Each NUL that ends a string becomes 0x01, and the final NUL of the list leaves nothing, so
    // "x\0y\0\0" becomes "x\x01y\x01".
    EXPECT_EQ(list, "x\x01y\x01");
    const std::string replaced = replace::replaceAll(list, "x", "z", false);
    EXPECT_EQ(replace::shownText(replaced), "z y ");
    // The reverse: each 0x01 becomes a NUL again, and the NUL that closes the list is added.
    EXPECT_EQ(replace::textKindBytes(reg::MultiSz, replaced, {}), s(std::string("z\0y\0\0", 5)));
    // A multi-string longer than the tree shows is taken whole.
    std::string big;
    // 3000 strings of 5 bytes make 15000 bytes, plus the list's closing NUL. This is far past the
    // 255 characters shown, and must still come back unchanged.
    for (int i = 0; i < 3000; ++i) big += "abcd" + std::string(1, '\0');
    EXPECT_EQ(replace::textKindBytes(reg::MultiSz, replace::dataText(reg::MultiSz, s(big + '\0')), {}), s(big + '\0'));

    // Text: what follows the first NUL is kept; text without NUL gets one.
    EXPECT_EQ(replace::textKindBytes(reg::Sz, "new", s(std::string("old\0tail", 8))), s(std::string("new\0tail", 8)));
    EXPECT_EQ(replace::textKindBytes(reg::Sz, "new", s("old")), s(std::string("new\0", 4)));
    // Hexadecimal data texts have no decimal part; long texts are whole until shown.
    EXPECT_EQ(replace::dataText(reg::Dword, Bytes{0x0A, 0, 0, 0}), "0x0000000A");
    EXPECT_EQ(replace::dataText(reg::Sz, s(std::string(400, 'q'))).size(), 400u);
    // Cut only when shown: the same 400 characters shrink to 255.
    EXPECT_EQ(replace::shownText(std::string(400, 'q')).size(), 255u);
}

JournalRecord record(int n) {
    const std::string i = std::to_string(n);
    // Fields in the order they are written: new name, type, data, old name, computer, key. The
    // number n makes every record's fields differ.
    return {"new" + i, "REG_SZ", "data " + i, "old" + i, "PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\K"};
}

TEST(ReplaceJournalFile, RecordsOfSixTaggedLinesReadBackAsWritten) {
    const std::vector<JournalRecord> three = {record(0), record(1), record(2)};
    const std::string text = ReplaceJournal::format(three);
    EXPECT_TRUE(text.starts_with("<setname0>new0\r\n<settype0>REG_SZ\r\n<setvalue0>data 0\r\n<del0>old0\r\n"
                                 "<ajtordi0>PC1\r\n<ajtche0>HKEY_LOCAL_MACHINE\\SOFTWARE\\K\r\n<setname1>new1\r\n"));
    // Three records of six lines each give 18 line ends.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 18);
    const auto back = ReplaceJournal::parse(text);
    ASSERT_TRUE(back.problems.empty());
    ASSERT_EQ(back.records.size(), 3u);
    for (int n = 0; n < 3; ++n) {
        // Each record is read back with the number from its tags.
        EXPECT_EQ(back.records[std::size_t(n)].first, n);
        EXPECT_EQ(back.records[std::size_t(n)].second, record(n));
    }

    // Comments, empty lines and spaces around lines and values are passed over; a line break
    // inside a field is written as a space, so a record stays six lines.
    const auto spaced = ReplaceJournal::parse("; pending\r\n\r\n  <setname0>  a  \r\n<settype0>REG_SZ\r\n"
                                              "<setvalue0>\r\n<del0>b\r\n<ajtordi0>PC1\r\n<ajtche0>HKEY_USERS\r\n");
    // The "; pending" comment and the empty line are skipped, and the spaces around "a" are
    // trimmed.
    ASSERT_EQ(spaced.records.size(), 1u);
    EXPECT_EQ(spaced.records[0].second.newName, "a");
    EXPECT_EQ(spaced.records[0].second.dataText, "");
    JournalRecord broken = record(0);
    broken.dataText = "two\r\nlines";
    const auto oneLine = ReplaceJournal::parse(ReplaceJournal::format({broken}));
    ASSERT_EQ(oneLine.records.size(), 1u);
    EXPECT_EQ(oneLine.records[0].second, asReadBack(broken));
    // The CR and the LF each become one space, giving two spaces.
    EXPECT_EQ(oneLine.records[0].second.dataText, "two  lines");
}

TEST(ReplaceJournalFile, MalformedRecordsAreReportedAndTheOthersRead) {
    // Two good records, 0 and 1, make twelve lines. Each case below spoils part of record 0 or
    // record 1.
    const std::string good = ReplaceJournal::format({record(0), record(1)});
    struct Case {
        const char* what;
        std::string text;
        std::vector<int> records;   // read
        std::vector<int> problems;  // record numbers reported
    } cases[] = {
        {"unknown tag", "<other0>x\r\n" + good.substr(good.find("<settype0>")), {1}, {0}},
        {"line without tag", "just text\r\n" + good.substr(good.find("<settype0>")), {1}, {0}},
        {"field twice", "<setname0>a\r\n<setname0>b\r\n" + good.substr(good.find("<setvalue0>")), {1}, {0}},
        {"number of another record", [&] {
             // The tag "<del1>" is six characters long, so replacing it with "<del7>" leaves
             // record 1 one field short.
             std::string t = good;
             t.replace(t.find("<del1>"), 6, "<del7>");
             return t;
         }(), {0}, {1}},
        {"last record cut short", good.substr(0, good.find("<ajtordi1>")), {0}, {1}},
        {"nothing", "", {}, {}},
        {"binary noise", std::string("\0\xff<\x01>\n>>\r\r\n", 11), {}, {0}},
    };
    // Each case is compared as two lists: the record numbers read and the record numbers reported.
    for (const auto& c : cases) {
        const auto back = ReplaceJournal::parse(c.text);
        std::vector<int> read, problems;
        for (const auto& r : back.records) read.push_back(r.first);
        for (const auto& p : back.problems) problems.push_back(p.record);
        EXPECT_EQ(read, c.records) << c.what;
        EXPECT_EQ(problems, c.problems) << c.what;
    }
    // The line where a bad record begins is given.
    const auto back = ReplaceJournal::parse(good.substr(0, good.find("<ajtordi1>")));
    ASSERT_EQ(back.problems.size(), 1u);
    EXPECT_EQ(back.problems[0].line, 7);
}

TEST(ReplaceJournalFile, WrittenAnewForEachKeyAndNotThereWithoutItsFolder) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("replacebdr.tmp").toStdString();
    ReplaceJournal journal(path);
    // reset leaves an existing, empty file.
    ASSERT_TRUE(journal.reset());
    EXPECT_EQ(QFile(QString::fromStdString(path)).size(), 0);
    auto back = journal.writeAndReadBack({record(0), record(1), record(2)});
    EXPECT_TRUE(back.opened);
    EXPECT_EQ(back.records.size(), 3u);
    // The second write replaces the three records instead of adding to them.
    back = journal.writeAndReadBack({record(0)});
    EXPECT_EQ(back.records.size(), 1u);
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), ReplaceJournal::format({record(0)}));

    // The folder "missing" is never made, so neither call can open the file.
    ReplaceJournal nowhere(dir.filePath("missing/replacebdr.tmp").toStdString());
    EXPECT_FALSE(nowhere.reset());
    EXPECT_FALSE(nowhere.writeAndReadBack({record(0)}).opened);
}

}  // namespace
}  // namespace calimor::regedit
