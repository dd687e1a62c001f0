/*
 * Tests KeyReplacer on one key of PC1. A recording host and a registry wrapper stand in for the
 * window and let chosen value deletions fail. Each run opens a fresh RegistrySession, reads the
 * key's values and hands them to process together with a journal file under Files. The host keeps
 * every question, error code, result row and log line, and its queue decides each confirmation.
 * The registry keeps its state across runs in one test while the host is reset, so later runs see
 * the earlier replacements.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <deque>
#include <set>

#include "platform/registry.h"
#include "platform/win32_types.h"
#include "regedit/key_replacer.h"
#include "regedit/replace_journal.h"
#include "regedit/rovane_strings.h"
#include "regedit_fixture.h"

namespace calimor::test {
namespace {

using namespace platform;
using regedit::CLogBdr;
using regedit::KeyReplacer;
using regedit::ReplaceOptions;
using regedit::ReplaceRow;

// Answers the replacer's questions from a queue (Yes when empty) and keeps whatever it was
// given.
struct RecordingHost : regedit::ReplaceHost {
    // Confirmation answers, consumed front first.
    std::deque<bool> answers;
    QStringList questions;
    std::vector<int> errors;
    std::vector<int> problems;
    // One entry per addRow call, fields joined by '|'.
    QStringList rows;   // "key|value|data"
    // One entry per log call, with access and result translated to English through rs so the tests
    // compare fixed text.
    QStringList lines;  // "value|content|access|old value|old content|result"
    bool stop = false;

    bool confirm(const QString& text) override {
        questions << text;
        // An empty queue answers Yes, so tests without answers replace everything that matches.
        if (answers.empty()) return true;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    void systemError(int code) override { errors.push_back(code); }
    void journalProblem(const QString&, int record, int) override { problems.push_back(record); }
    void addRow(const ReplaceRow& row) override {
        // The check runs inside the callback, so a row for any other computer fails the test where
        // it is added.
        EXPECT_EQ(row.computer, "PC1");
        rows << QStringList{row.key, row.value, row.data}.join('|');
    }
    void log(const CLogBdr::Line& l) override {
        EXPECT_EQ(l.computer, "PC1");
        lines << QStringList{l.value, l.content, regedit::rs(l.access, regedit::Language::English), l.oldValue,
                             l.oldContent, regedit::rs(l.result, regedit::Language::English)}
                     .join('|');
    }
    // Read by the replacer. When true, the tests expect no value to be changed.
    bool stopping() const override { return stop; }
};

// The lab's registry, with value deletions that fail for chosen names.
struct DeleteRefusingRegistry : Registry {
    explicit DeleteRefusingRegistry(Registry& inner) : inner(inner) {}
    // Held by reference, so the wrapped registry must outlive this wrapper. The fixture builds it
    // from f, which is declared first.
    Registry& inner;
    std::set<std::string> refused;
    int connectRegistry(std::string_view m, HKey r, HKey* out) override { return inner.connectRegistry(m, r, out); }
    int openKey(HKey k, std::string_view s, std::uint32_t a, HKey* out) override { return inner.openKey(k, s, a, out); }
    int createKey(HKey k, std::string_view s, std::string_view c, std::uint32_t o, std::uint32_t a, HKey* out,
                  std::uint32_t* d) override {
        return inner.createKey(k, s, c, o, a, out, d);
    }
    int queryValue(HKey k, std::string_view n, std::uint32_t* t, std::uint8_t* d, std::uint32_t* s) override {
        return inner.queryValue(k, n, t, d, s);
    }
    int setValue(HKey k, std::string_view n, std::uint32_t t, const std::uint8_t* d, std::uint32_t s) override {
        return inner.setValue(k, n, t, d, s);
    }
    int deleteValue(HKey k, std::string_view n) override {
        return refused.count(std::string(n)) ? err::AccessDenied : inner.deleteValue(k, n);
    }
    int deleteKey(HKey k, std::string_view s) override { return inner.deleteKey(k, s); }
    int enumKey(HKey k, std::uint32_t i, char* n, std::uint32_t* ns, std::int64_t* t) override {
        return inner.enumKey(k, i, n, ns, t);
    }
    int enumValue(HKey k, std::uint32_t i, char* n, std::uint32_t* ns, std::uint32_t* t, std::uint8_t* d,
                  std::uint32_t* ds) override {
        return inner.enumValue(k, i, n, ns, t, d, ds);
    }
    int queryInfoKey(HKey k, RegKeyInfo* info) override { return inner.queryInfoKey(k, info); }
    int saveKey(HKey k, std::string_view f) override { return inner.saveKey(k, f); }
    int restoreKey(HKey k, std::string_view f, std::uint32_t fl) override { return inner.restoreKey(k, f, fl); }
    int closeKey(HKey k) override { return inner.closeKey(k); }
};

// Member order matters: registry and journal are built from f, so f must be declared before them.
struct KeyReplacerTest : ::testing::Test {
    RegeditFixture f;
    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\R";
    RecordingHost host;
    DeleteRefusingRegistry registry{f.platform->registry()};
    regedit::ReplaceJournal journal{(f.appFolder() + "/Files/replacebdr.tmp").toStdString()};

    // A fresh session per call makes each run see the registry as left by earlier runs. The ASSERT
    // only returns from run, and the test goes on.
    void run(ReplaceOptions options) {
        regedit::RegistrySession session(registry, "PC1", false);
        const regedit::KeyContents contents = session.readKey(key);
        ASSERT_EQ(contents.openError, 0);
        KeyReplacer(std::move(options), journal, host).process(session, "PC1", key, contents.values);
    }
    ReplaceOptions opts(const std::string& find, const std::string& by) {
        ReplaceOptions o;
        o.find = find;
        o.replacement = by;
        return o;
    }
    std::string value(const std::string& name, std::uint32_t* type = nullptr) {
        // Gives "<missing>" for a name the key does not hold, as the tests compare against it.
        return f.dataOf("PC1", key, name, type);
    }
    std::string journalText() const {
        QFile file(QString::fromStdString(journal.path()));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<none>";
    }
};

// Appends the terminating NUL that REG_SZ data carries.
std::string sz(const std::string& text) { return text + '\0'; }

TEST_F(KeyReplacerTest, DataOfTextKindsReplacedAndLogged) {
    std::uint32_t type = 0;
    f.set("PC1", key, "fruit", reg::Sz, sz("banana"));
    f.set("PC1", key, "", reg::Sz, sz("plain a"));
    f.set("PC1", key, "end", reg::Sz, std::string("a\0rest", 6));
    run(opts("a", "aa"));
    // Matching is case-insensitive by default. "banana" with each "a" doubled becomes "baanaanaa".
    EXPECT_EQ(value("fruit"), sz("baanaanaa"));
    EXPECT_EQ(value(""), sz("plaain aa"));  // the default value keeps its empty name
    // Only the text before the first embedded NUL is matched and replaced. The bytes after it,
    // "rest", are kept.
    EXPECT_EQ(value("end"), std::string("aa\0rest", 7));
    EXPECT_EQ(value("(default)"), "<missing>");
    EXPECT_TRUE(host.questions.isEmpty());
    // Rows show data only up to the first NUL, so "end" shows "aa".
    EXPECT_EQ(host.rows, (QStringList{key.c_str() + QString("|fruit|baanaanaa"),
                                      key.c_str() + QString("|(default)|plaain aa"), key.c_str() + QString("|end|aa")}));
    EXPECT_EQ(host.lines[0], "fruit|baanaanaa|Modification||banana|Success");
    EXPECT_EQ(host.lines[1], "(default)|plaain aa|Modification||plain a|Success");

    // Resets only the host. "fruit" and "plain" now hold text without "PATH", so they are not
    // touched again.
    host = {};
    f.set("PC1", key, "where", reg::ExpandSz, sz("My path"));
    f.set("PC1", key, "list", reg::MultiSz, std::string("x\0y\0\0", 5));
    run(opts("PATH", "Dir"));
    // "PATH" matches "path" case-insensitively, and the value keeps its REG_EXPAND_SZ type.
    EXPECT_EQ(value("where", &type), sz("My Dir"));
    EXPECT_EQ(type, reg::ExpandSz);
    EXPECT_EQ(host.lines, QStringList{"where|My Dir|Modification||My path|Success"});

    host = {};
    ReplaceOptions o = opts("x", "z");
    run(o);
    // Only the first string of the list matched. The list keeps its NUL separators and double NUL
    // end.
    EXPECT_EQ(value("list"), std::string("z\0y\0\0", 5));
    EXPECT_EQ(host.rows, QStringList{key.c_str() + QString("|list|z y ")});
    EXPECT_EQ(host.lines, QStringList{"list|z y |Modification||x y |Success"});
}

TEST_F(KeyReplacerTest, WholeWordMatchCaseAndConfirm) {
    f.set("PC1", key, "a", reg::Sz, sz("old"));
    f.set("PC1", key, "b", reg::Sz, sz("old value"));
    f.set("PC1", key, "c", reg::Sz, sz("Old"));
    ReplaceOptions o = opts("old", "new");
    o.wholeWord = true;
    o.matchCase = true;
    run(o);
    EXPECT_EQ(value("a"), sz("new"));
    // With wholeWord set, a match must cover the whole text, so "old value" is left although it
    // starts with the word.
    EXPECT_EQ(value("b"), sz("old value"));
    EXPECT_EQ(value("c"), sz("Old"));

    // With Confirm, a No writes and logs nothing; the question shows the compared text.
    host = {};
    o = opts("OLD", "was");
    o.confirm = true;
    // values=false leaves names out, so only data is asked about. The questions come in the key's
    // order, b then c.
    o.values = false;
    host.answers = {false, true};
    run(o);
    // The question shows the data in upper case, whatever its case in the registry.
    EXPECT_EQ(host.questions, (QStringList{"OLD VALUE", "OLD"}));
    EXPECT_EQ(value("b"), sz("old value"));
    EXPECT_EQ(value("c"), sz("was"));
    EXPECT_EQ(host.lines, QStringList{"c|was|Modification||Old|Success"});
}

// With data and names on, a value whose data matches has its data replaced first and is then
// renamed. The rename writes the new name with the exact bytes and type and deletes the old one.
// Log lines for renames put the new name first and the old name in the old-value field. Content is
// shown only for DWORD and binary kinds.
TEST_F(KeyReplacerTest, NamesMovedThroughTheJournalWithTheirExactDataAndType) {
    const std::string longText(600, 'q');
    f.set("PC1", key, "oldNumber", reg::Dword, std::string("\x0A\0\0\0", 4));
    f.set("PC1", key, "oldBytes", reg::Binary, std::string("\x01\x02", 2));
    f.set("PC1", key, "oldText", reg::Sz, sz(longText));
    f.set("PC1", key, "keep", reg::Dword, std::string("\x01\0\0\0", 4));
    f.set("PC1", key, "oldBig", reg::DwordBigEndian, std::string("\0\0\0\x07", 4));
    f.set("PC1", key, "oldOdd", 0x1234, std::string("\x01\0\x02\0", 4));
    f.set("PC1", key, "oldList", reg::MultiSz, std::string("old\0two\0\0", 9));
    ReplaceOptions o = opts("old", "new");
    o.data = true;
    run(o);
    std::uint32_t type = 0;
    EXPECT_EQ(value("newNumber", &type), std::string("\x0A\0\0\0", 4));  // data never replaced in hex kinds
    EXPECT_EQ(type, reg::Dword);
    EXPECT_EQ(value("newBytes", &type), std::string("\x01\x02", 2));
    EXPECT_EQ(type, reg::Binary);
    EXPECT_EQ(value("newText", &type), sz(longText));  // longer than a data text holds
    EXPECT_EQ(value("newBig", &type), std::string("\0\0\0\x07", 4));
    EXPECT_EQ(type, reg::DwordBigEndian);
    EXPECT_EQ(value("newOdd", &type), std::string("\x01\0\x02\0", 4));  // a type without a name
    EXPECT_EQ(type, 0x1234u);
    EXPECT_EQ(value("newList", &type), std::string("new\0two\0\0", 9));  // data replaced, then moved
    EXPECT_EQ(type, reg::MultiSz);
    for (const char* gone : {"oldNumber", "oldBytes", "oldText", "oldBig", "oldOdd", "oldList"})
        EXPECT_EQ(value(gone), "<missing>") << gone;
    EXPECT_EQ(value("keep"), std::string("\x01\0\0\0", 4));
    EXPECT_EQ(host.lines, (QStringList{
                              "oldList|new two |Modification||old two |Success",
                              "newNumber|0x0000000A|Modification|oldNumber||Success",
                              "newBytes|0x0201|Modification|oldBytes||Success",
                              "newText||Modification|oldText||Success",
                              "newBig||Modification|oldBig||Success",
                              "newOdd||Modification|oldOdd||Success",
                              "newList|new two |Modification|oldList||Success",
                          }));
    // The journal holds the key's six records, numbered from 0, until the next key.
    const std::string journalAfter = journalText();
    // One rename record spans six lines: new name, type, data, deleted name, computer and key. All
    // six carry the record number.
    EXPECT_NE(journalAfter.find("<setname0>newNumber\r\n<settype0>REG_DWORD\r\n<setvalue0>0x0000000A\r\n<del0>oldNumber"
                                "\r\n<ajtordi0>PC1\r\n<ajtche0>" + key + "\r\n"),
              std::string::npos);
    // The unnamed type leaves the type line empty.
    EXPECT_NE(journalAfter.find("<setname4>newOdd\r\n<settype4>\r\n"), std::string::npos);
    // In the journal, a list's NUL separators are written as \x01.
    EXPECT_NE(journalAfter.find(std::string("<setvalue5>new\x01two\x01\r\n")), std::string::npos);
    EXPECT_EQ(journalAfter.find("<setname6>"), std::string::npos);
}

// Names match "A" case-insensitively, so a1..a3 become b1..b3 as records 0, 1 and 2. Three records
// times six lines each gives the 18 lines.
TEST_F(KeyReplacerTest, ThreeRenamesInOneKeyAreRecordsZeroOneTwo) {
    f.set("PC1", key, "a1", reg::Sz, sz("1"));
    f.set("PC1", key, "a2", reg::Sz, sz("2"));
    f.set("PC1", key, "a3", reg::Sz, sz("3"));
    ReplaceOptions o = opts("A", "b");
    o.data = false;
    run(o);
    const std::string text = journalText();
    for (int n = 0; n < 3; ++n)
        EXPECT_NE(text.find("<setname" + std::to_string(n) + ">b" + std::to_string(n + 1) + "\r\n"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 18);
    EXPECT_EQ(value("b1"), sz("1"));
    EXPECT_EQ(value("b3"), sz("3"));
    EXPECT_EQ(host.rows.size(), 3);
    // A rename row carries an empty data field.
    EXPECT_EQ(host.rows[2], key.c_str() + QString("|b3|"));
    // A name that only changes case keeps its value.
    host = {};
    o = opts("b2", "B2");
    run(o);
    EXPECT_EQ(value("B2"), sz("2"));
    EXPECT_EQ(host.lines, QStringList{"B2||Modification|b2||Success"});
    // The names are read back because only the listed name shows whether the change of case was
    // stored and the value survived the deletion of the old name.
    regedit::RegistrySession session(registry, "PC1", false);
    QStringList names;
    for (const auto& v : session.readKey(key).values) names << QString::fromStdString(v.name);
    EXPECT_TRUE(names.contains("B2")) << names.join(',').toStdString();
}

TEST_F(KeyReplacerTest, FailuresAreShownAndLoggedAndLoseNothing) {
    f.set("PC1", key, "oldText", reg::Sz, sz("old"));
    f.set("PC1", key, "oldNumber", reg::Dword, std::string("\x05\0\0\0", 4));
    // The old names cannot be deleted: the new ones are taken away again.
    registry.refused = {"oldText", "oldNumber"};
    run(opts("old", "new"));
    // The data change of oldText went through before its rename failed.
    EXPECT_EQ(value("oldText"), sz("new"));
    EXPECT_EQ(value("oldNumber"), std::string("\x05\0\0\0", 4));
    EXPECT_EQ(value("newText"), "<missing>");
    EXPECT_EQ(value("newNumber"), "<missing>");
    // One system error per failed rename.
    EXPECT_EQ(host.errors, (std::vector<int>{5, 5}));
    EXPECT_EQ(host.lines, (QStringList{"oldText|new|Modification||old|Success",
                                       "oldText||Modification|||Failure",
                                       "newNumber|0x00000005|Delete|oldNumber||Failure"}));

    // A key that cannot be written: the data and names stay, each failure is logged.
    host = {};
    registry.refused.clear();
    std::string error;
    // The key is now read-only, so every write fails. oldText already holds "new" and only its
    // name still matches.
    ASSERT_TRUE(f.lab->setProtection("PC1", key, lab::kProtectReadOnly, &error)) << error;
    f.set("PC1", key, "oldList", reg::MultiSz, std::string("old\0\0", 5));
    run(opts("old", "new"));
    // Four failures: the list's data, then the renames of oldText, oldNumber and oldList.
    EXPECT_EQ(host.errors, (std::vector<int>(4, 5)));
    EXPECT_EQ(host.lines, (QStringList{"oldList|new |Modification||old |Failure",
                                       "newText||Modification|oldText||Failure",
                                       "newNumber|0x00000005|Delete|oldNumber||Failure",
                                       "newList|old |Delete|oldList||Failure"}));
    // Rows are only added for changes that succeeded.
    EXPECT_TRUE(host.rows.isEmpty());
    EXPECT_EQ(value("oldList"), std::string("old\0\0", 5));
}

TEST_F(KeyReplacerTest, StoppingEndsTheValuesAndAJournalThatCannotBeWrittenChangesNoName) {
    f.set("PC1", key, "old1", reg::Sz, sz("old"));
    // With stop set before the run, nothing is changed or logged.
    host.stop = true;
    run(opts("old", "new"));
    EXPECT_EQ(value("old1"), sz("old"));
    EXPECT_TRUE(host.lines.isEmpty());

    host = {};
    regedit::ReplaceJournal nowhere((f.appFolder() + "/Nowhere/replacebdr.tmp").toStdString());
    regedit::RegistrySession session(registry, "PC1", false);
    // The replacer is built by hand to pass a journal in a folder that does not exist.
    KeyReplacer(opts("old", "new"), nowhere, host).process(session, "PC1", key, session.readKey(key).values);
    EXPECT_EQ(value("old1"), sz("new"));  // the data, not the name
    EXPECT_EQ(value("new1"), "<missing>");
    EXPECT_TRUE(host.errors.empty());
    // Neither the host's error report nor its journal-problem report is called in this case.
    EXPECT_TRUE(host.problems.empty());
}

}  // namespace
}  // namespace calimor::test
