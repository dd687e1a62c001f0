/*
 * Exercises the registry editor's branch files: .reg text export and import, and hive save and
 * restore of a whole key. Each fixture test fills computer PC1 through RegeditFixture, opens a
 * CDialogBdr, and queues a file name with RegFileDialogs and any message box answer with
 * RegMessages. It then fires a command and checks the registry, the file written and the boxes
 * asked. The parser parseRegText and the writer writeRegText are also called directly, without a
 * window, to check refusals, encodings and key paths.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTreeWidget>

#include "gui_harness.h"
#include "platform/win32_types.h"
#include "regedit/dialog_bdr.h"
#include "regedit/reg_messages.h"
#include "regedit/reg_text.h"
#include "regedit/rovane_strings.h"
#include "regedit_fixture.h"

namespace calimor::test {
namespace {

using namespace platform;
using regedit::CDialogBdr;
using regedit::RegFileDialogs;
using regedit::RegMessages;

// One value as stored: its name, its registry type number and its raw bytes, with any closing NULs
// written out.
struct Stored {
    std::string name;
    // A plain number rather than a named constant, so a type with no reg:: name, such as 0x20,
    // fits.
    std::uint32_t type;
    // Bytes in a std::string; each literal below gives its length because a literal alone would
    // stop at its first NUL.
    std::string data;
};

// One value of every type, and the awkward ones: a string without its final NUL, one with a
// line break, texts beyond ASCII, empty data, a type no tool names.
const std::vector<Stored>& everyType() {
    // Built once and read by both loops of the round trip: 18 values, the first with the empty
    // name of the default value; "Sz" is C, a, f, the two UTF-8 bytes of é and a NUL, 6 bytes.
    static const std::vector<Stored> values = {
        {"", reg::Sz, std::string("default \"quoted\" \\ back\0", 25)},
        {"Sz", reg::Sz, std::string("Caf\xC3\xA9\0", 6)},
        {"NoNul", reg::Sz, std::string("abc", 3)},
        {"Lines", reg::Sz, std::string("one\r\ntwo\0", 9)},
        {"Expand", reg::ExpandSz, std::string("%SystemRoot%\\x\0", 15)},
        {"Bin", reg::Binary, std::string("\x00\x01\xFE\xFF", 4)},
        {"EmptyBin", reg::Binary, std::string()},
        {"Long", reg::Binary, std::string(300, '\x5A')},
        {"Dw", reg::Dword, std::string("\x0A\x00\x00\x80", 4)},
        {"ShortDw", reg::Dword, std::string("\x01\x02", 2)},
        {"Big", reg::DwordBigEndian, std::string("\x00\x00\x00\x01", 4)},
        {"Multi", reg::MultiSz, std::string("a\0b \xC3\xA9\0\0", 9)},
        {"Link", reg::Link, std::string("\\Registry\\x", 11)},
        {"Res", reg::ResourceList, std::string("\x01\x02\x03", 3)},
        {"Q", reg::Qword, std::string("\x01\x00\x00\x00\x00\x00\x00\x80", 8)},
        {"None", reg::None, std::string("\x7F", 1)},
        {"Odd type", 0x20, std::string("zz", 2)},
        {"name \"with\" quotes\\", reg::Sz, std::string("v\0", 2)},
    };
    return values;
}

// gtest builds a new fixture object for each test, so each starts with its own RegeditFixture;
// branch is the key every test here works under.
struct BranchFilesTest : ::testing::Test {
    RegeditFixture f;
    const std::string branch = "HKEY_LOCAL_MACHINE\\SOFTWARE\\T";
    // Set by openAt or f.open; the window that commands are fired on.
    std::unique_ptr<CDialogBdr> editor;

    // A path in the fixture's folder, where dialogs are pointed and files are written.
    QString file(const char* name) const { return f.folder.filePath(QString::fromLatin1(name)); }
    // The editor's tree then starts at path, and top() gives its first top-level item.
    void openAt(const std::string& path) { editor = f.open("PC1", QString::fromStdString(path)); }
    QTreeWidgetItem* top() const { return editor->tree()->topLevelItem(0); }
};

TEST_F(BranchFilesTest, TextExportAndImportRoundTripEveryValueType) {
    // The branch holds all 18 values plus Sub\Deeper with one value and the empty key Empty, so
    // the export must carry nested and empty keys too.
    for (const auto& v : everyType()) f.set("PC1", branch, v.name, v.type, v.data);
    f.set("PC1", branch + "\\Sub\\Deeper", "x", reg::Dword, bytes({1, 0, 0, 0}));
    f.ensureKey("PC1", branch + "\\Empty");
    openAt(branch);
    // The selected item is the branch ExportText writes.
    clickItem(*editor, top());
    // The next file dialog returns this name without asking.
    RegFileDialogs::setNextFileName(file("t.reg"));
    ASSERT_TRUE(harness::triggerCommand(editor.get(), CDialogBdr::ExportText));
    // A successful export shows no box.
    EXPECT_TRUE(RegMessages::asked().isEmpty());
    QFile out(file("t.reg"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray raw = out.readAll();
    // The file opens with FF FE, the UTF-16 little-endian byte order mark.
    ASSERT_TRUE(raw.startsWith("\xFF\xFE"));
    // Skips the two mark bytes and reads the rest as UTF-16 code units, half the remaining byte
    // count.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData() + 2), (raw.size() - 2) / 2);
    EXPECT_TRUE(text.startsWith("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\r\n"));
    // The stored bytes 0A 00 00 80 are little-endian, so the number is 0x8000000a, written as
    // eight lower-case hex digits.
    EXPECT_TRUE(text.contains("\"Dw\"=dword:8000000a\r\n"));
    // The UTF-8 bytes C3 A9 come out as é, and the closing NUL is not written in the quoted text.
    EXPECT_TRUE(text.contains(QString::fromUtf8("\"Sz\"=\"Café\"\r\n")));
    EXPECT_TRUE(text.contains("\"Bin\"=hex:00,01,fe,ff\r\n"));
    // "Long" is 300 bytes of 5A, too many for one line: a comma, a backslash and CRLF break the
    // list and the next line starts with two spaces.
    EXPECT_TRUE(text.contains(",\\\r\n  5a,"));  // long data continues on the next line
    EXPECT_TRUE(text.contains("[HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\Sub\\Deeper]\r\n"));

    // The branch goes; the import brings back every byte and type.
    f.set("PC1", branch, "Extra", reg::Sz, std::string("stays\0", 6));
    // Removes each value of everyType from T directly through the registry calls, opening and
    // closing root and key each time; the subkeys and the value Extra stay.
    for (const auto& v : everyType()) {
        HKey root = HKeyNone, key = HKeyNone;
        Registry& r = f.platform->registry();
        // Registry calls return 0 on success, as every call compared here shows.
        ASSERT_EQ(r.connectRegistry("PC1", HKeyLocalMachine, &root), 0);
        ASSERT_EQ(r.openKey(root, "SOFTWARE\\T", reg::KeyAllAccess, &key), 0);
        r.deleteValue(key, v.name);
        r.closeKey(key);
        r.closeKey(root);
    }
    RegFileDialogs::setNextFileName(file("t.reg"));
    // The import ends with a box of counts, answered Ok.
    RegMessages::setNextAnswer(QMessageBox::Ok);
    ASSERT_TRUE(harness::triggerCommand(editor.get(), CDialogBdr::ImportText));
    ASSERT_EQ(RegMessages::asked().size(), 1);
    // Four keys, T, T\Sub, T\Sub\Deeper and T\Empty, and 19 values, the 18 of everyType plus x
    // under Deeper; Extra was set after the export so it is not counted.
    EXPECT_EQ(RegMessages::asked()[0].text, "4 keys and 19 values imported.");
    for (const auto& v : everyType()) {
        std::uint32_t type = 0;
        std::string data;
        // Each value comes back with its type and exact bytes, including NoNul without its NUL and
        // the empty binary.
        ASSERT_TRUE(f.read("PC1", branch, v.name, &type, &data)) << v.name;
        EXPECT_EQ(type, v.type) << v.name;
        EXPECT_EQ(data, v.data) << v.name;
    }
    std::uint32_t type = 0;
    std::string data;
    EXPECT_TRUE(f.read("PC1", branch + "\\Sub\\Deeper", "x", &type, &data));
    EXPECT_TRUE(f.keyExists("PC1", branch + "\\Empty"));
    EXPECT_TRUE(f.read("PC1", branch, "Extra", &type, &data));  // an import adds, it does not replace
}

TEST_F(BranchFilesTest, AnsiFilesDeletionsAndShortRootNames) {
    f.set("PC1", branch + "\\Gone\\Below", "v", reg::Sz, std::string("x\0", 2));
    f.set("PC1", branch, "Old", reg::Sz, std::string("x\0", 2));
    QFile in(file("a.reg"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    // A REGEDIT4 file with a comment line, a [-key] line that deletes a branch, the short root
    // HKLM, "Old"=- which deletes a value, hex(2) for an expandable string and a hex list
    // continued on the next line.
    in.write("REGEDIT4\r\n\r\n; a comment\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\Gone]\r\n\r\n[HKLM\\SOFTWARE\\T]\r\n"
             "\"Old\"=-\r\n\"Path\"=hex(2):25,53,52,25,00\r\n\"Bin\"=hex:01,\\\r\n    02\r\n");
    in.close();
    openAt(branch);
    RegFileDialogs::setNextFileName(file("a.reg"));
    RegMessages::setNextAnswer(QMessageBox::Ok);
    ASSERT_TRUE(harness::triggerCommand(editor.get(), CDialogBdr::ImportText));
    // The [-...] line takes Gone together with its subkey Below.
    EXPECT_FALSE(f.keyExists("PC1", branch + "\\Gone"));
    std::uint32_t type = 0;
    std::string data;
    EXPECT_FALSE(f.read("PC1", branch, "Old", &type, &data));
    ASSERT_TRUE(f.read("PC1", branch, "Path", &type, &data));
    EXPECT_EQ(type, reg::ExpandSz);
    // The hex(2) bytes 25 53 52 25 00 are stored as listed, five bytes.
    EXPECT_EQ(data, std::string("%SR%\0", 5));
    ASSERT_TRUE(f.read("PC1", branch, "Bin", &type, &data));
    // "01,\" and the indented "02" on the next line join into two bytes.
    EXPECT_EQ(data, bytes({1, 2}));
}

// Malformed files: each refused with the line at fault, nothing written.
TEST_F(BranchFilesTest, MalformedTextFilesAreRefusedWholeWithTheirLine) {
    using regedit::rs;
    namespace rstr = regedit::rstr;
    const std::string head = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\r\n";
    // line is the file line the error names; 0 stands for a fault of the text as a whole, empty or
    // wrongly encoded.
    struct Case {
        std::string text;
        int line;
        // An rstr code; rs turns it into its message when a check fails.
        int reason;
    } cases[] = {
        {"REGEDIT5\r\n", 1, rstr::NotATextFile},
        {"", 0, rstr::NotATextFile},
        {head + "\"a\"=\"fine\"\r\n\"b\"=\"no end\r\n", 5, rstr::UnterminatedString},
        {head + "\"a\"=dword:123456789\r\n", 4, rstr::BadDwordData},
        {head + "\"a\"=dword:xyz\r\n", 4, rstr::BadDwordData},
        {head + "\"a\"=hex:01,2g\r\n", 4, rstr::BadHexData},
        {head + "\"a\"=hex:01,,02\r\n", 4, rstr::BadHexData},
        {head + "\"a\"=hex:01,\r\n", 4, rstr::BadHexData},
        {head + "\"a\"=hex:123\r\n", 4, rstr::BadHexData},
        {head + "\"a\"=hex(7):61,00,62\r\n", 4, rstr::BadHexData},  // odd UTF-16
        {head + "\"a\"=hex(zz):00\r\n", 4, rstr::BadValueLine},
        {head + "\"a\"=\"x\" trailing\r\n", 4, rstr::BadValueLine},
        {head + "\"a\"\r\n", 4, rstr::BadValueLine},
        {head + "a=1\r\n", 4, rstr::BadValueLine},
        {head + "\"a\"=hex:01,\\\r\n", 4, rstr::EndAfterContinuation},
        {head + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\U\r\n", 4, rstr::KeyWithoutBracket},
        {head + "[HKEY_NOWHERE\\X]\r\n", 4, rstr::UnknownRoot},
        {head + "[HKEY_LOCAL_MACHINE\\A\\\\B]\r\n", 4, rstr::KeyWithoutBracket},
        {"Windows Registry Editor Version 5.00\r\n\"a\"=\"outside\"\r\n", 2, rstr::ValueOutsideKey},
        {"Windows Registry Editor Version 5.00\r\n[-HKLM\\SOFTWARE\\T]\r\n\"a\"=\"x\"\r\n", 3, rstr::ValueOutsideKey},
        {std::string("\xFF\xFE\x41", 3), 0, rstr::BadEncoding},
        {std::string("REGEDIT4\r\n\0", 11), 0, rstr::BadEncoding},
    };
    for (const auto& c : cases) {
        std::vector<regedit::RegOperation> ops;
        regedit::RegTextError error;
        EXPECT_FALSE(regedit::parseRegText(c.text, &ops, &error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_EQ(error.reason, c.reason) << c.text << " -> " << rs(error.reason).toStdString();
        // A refused text leaves ops empty, so nothing of a bad file reaches the registry.
        EXPECT_TRUE(ops.empty());
    }

    // Through the window: the box names the line, and not even the valid lines before it are
    // written.
    QFile in(file("bad.reg"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write((head + "\"first\"=\"fine\"\r\n\"second\"=hex:zz\r\n").c_str());
    in.close();
    openAt(branch);
    RegFileDialogs::setNextFileName(file("bad.reg"));
    RegMessages::setNextAnswer(QMessageBox::Ok);
    ASSERT_TRUE(harness::triggerCommand(editor.get(), CDialogBdr::ImportText));
    ASSERT_EQ(RegMessages::asked().size(), 1);
    EXPECT_EQ(RegMessages::asked()[0].text, "The file was not imported; nothing was changed:\nLine 5: bad hexadecimal data");
    std::uint32_t type = 0;
    std::string data;
    EXPECT_FALSE(f.read("PC1", branch, "first", &type, &data));
    // T did not exist before the import, so its absence shows that even the key line of the file
    // was not applied.
    EXPECT_FALSE(f.keyExists("PC1", branch));
}

TEST_F(BranchFilesTest, AnImportStoppedByTheRegistrySaysWhatWasWritten) {
    f.ensureKey("PC1", branch + "\\Locked");
    std::string error;
    // Protection on Locked makes the import's step into that key fail.
    ASSERT_TRUE(f.lab->setProtection("PC1", branch + "\\Locked", 1, &error)) << error;
    QFile in(file("p.reg"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    // Lines: 1 the header, 2 the key T, 3 the value a, 4 the key Locked, 5 and 6 its values.
    in.write("REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\r\n\"a\"=\"1\"\r\n"
             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\Locked]\r\n\"b\"=\"2\"\r\n\"c\"=\"3\"\r\n");
    in.close();
    openAt(branch);
    RegFileDialogs::setNextFileName(file("p.reg"));
    RegMessages::setNextAnswer(QMessageBox::Ok);
    ASSERT_TRUE(harness::triggerCommand(editor.get(), CDialogBdr::ImportText));
    ASSERT_EQ(RegMessages::asked().size(), 1);
    EXPECT_EQ(RegMessages::asked()[0].text,
              "Import stopped at line 4: Access is denied.\n2 operations from line 1 to line 3 were written before it.");
    std::uint32_t type = 0;
    std::string data;
    // What was written before the stop stays.
    EXPECT_TRUE(f.read("PC1", branch, "a", &type, &data));
}

TEST_F(BranchFilesTest, HiveExportTakesTheKeyAboveTheSelection) {
    f.set("PC1", branch, "Path", reg::Sz, std::string("C:\\\0", 4));
    f.set("PC1", branch + "\\Child", "v", reg::Sz, std::string("x\0", 2));
    // Opened with no start path, so the tree starts at the roots and items are found by their
    // path.
    editor = f.open("PC1");
    // A value designates its own key.
    QTreeWidgetItem* t = itemAt(*editor, {"HKEY_LOCAL_MACHINE", "SOFTWARE", "T"});
    expandItem(*editor, t);
    // The selected item is the value Path; its key T is the branch exported.
    clickItem(*editor, child(*editor, t, "Path (REG_SZ) : C:\\"));
    RegFileDialogs::setNextFileName(file("value.reg"));
    // The file written here is restored below with restoreKey, so it must be in the form
    // restoreKey reads.
    ASSERT_TRUE(harness::triggerCommand(editor.get(), CDialogBdr::ExportBranch));
    EXPECT_TRUE(RegMessages::asked().isEmpty());
    // Restored elsewhere, the file holds the branch T.
    f.ensureKey("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Copy");
    {
        Registry& r = f.platform->registry();
        HKey root = HKeyNone, key = HKeyNone;
        ASSERT_EQ(r.connectRegistry("PC1", HKeyLocalMachine, &root), 0);
        ASSERT_EQ(r.openKey(root, "SOFTWARE\\Copy", reg::KeyAllAccess, &key), 0);
        // Restoring into Copy brings T's values and subkeys under Copy.
        EXPECT_EQ(r.restoreKey(key, file("value.reg").toStdString(), 0), 0);
        r.closeKey(key);
        r.closeKey(root);
    }
    std::uint32_t type = 0;
    std::string data;
    EXPECT_TRUE(f.read("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Copy", "Path", &type, &data));
    EXPECT_TRUE(f.read("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Copy\\Child", "v", &type, &data));

    // A key directly below a root designates the whole root: refused before any dialog.
    QTreeWidgetItem* software = itemAt(*editor, {"HKEY_LOCAL_MACHINE", "SOFTWARE"});
    clickItem(*editor, software);
    RegMessages::setNextAnswer(QMessageBox::Ok);
    ASSERT_TRUE(harness::triggerCommand(editor.get(), CDialogBdr::ExportBranch));
    ASSERT_EQ(RegMessages::asked().size(), 1);
    // SOFTWARE sits directly below HKEY_LOCAL_MACHINE, so the box names the root and no file is
    // asked for.
    EXPECT_EQ(RegMessages::asked()[0].text, "Impossible to export: HKEY_LOCAL_MACHINE");
    EXPECT_EQ(RegFileDialogs::pendingFileNames(), 0);

    // A cancelled dialog changes nothing and shows nothing.
    clickItem(*editor, t);
    // A null name is how the dialog reports a cancel.
    RegFileDialogs::setNextFileName(QString());
    ASSERT_TRUE(harness::triggerCommand(editor.get(), CDialogBdr::ExportBranch));
    // asked() keeps every box of the test, so the count stays at the one refusal.
    EXPECT_EQ(RegMessages::asked().size(), 1);

    // The file exists already: the registry's own answer.
    clickItem(*editor, child(*editor, t, "Path (REG_SZ) : C:\\"));
    // value.reg exists already from the first export.
    RegFileDialogs::setNextFileName(file("value.reg"));
    RegMessages::setNextAnswer(QMessageBox::Ok);
    ASSERT_TRUE(harness::triggerCommand(editor.get(), CDialogBdr::ExportBranch));
    ASSERT_EQ(RegMessages::asked().size(), 2);
    // The error comes in a box captioned Error, its text from the registry call.
    EXPECT_EQ(RegMessages::asked()[1].caption, "Error");
}

TEST_F(BranchFilesTest, AnImportRestoresTheBranchAndRereadsTheExpandedKey) {
    f.set("PC1", branch + "\\Src", "Path", reg::Sz, std::string("from file\0", 10));
    f.ensureKey("PC1", branch + "\\Dst\\Old");
    openAt(branch);
    QTreeWidgetItem* t = top();
    {
        Registry& r = f.platform->registry();
        HKey root = HKeyNone, key = HKeyNone;
        ASSERT_EQ(r.connectRegistry("PC1", HKeyLocalMachine, &root), 0);
        ASSERT_EQ(r.openKey(root, "SOFTWARE\\T\\Src", reg::KeyRead, &key), 0);
        // saveKey writes Src to a hive file, the source of the import.
        ASSERT_EQ(r.saveKey(key, file("src.hiv").toStdString()), 0);
        r.closeKey(key);
        r.closeKey(root);
    }
    // With the key Dst\Old selected, the import goes into Dst.
    QTreeWidgetItem* dst = child(*editor, t, "Dst");
    expandItem(*editor, dst);
    // Old is a key; the import goes to its parent Dst.
    clickItem(*editor, child(*editor, dst, "Old"));
    RegFileDialogs::setNextFileName(file("src.hiv"));
    ASSERT_TRUE(harness::triggerCommand(editor.get(), CDialogBdr::ImportBranch));
    EXPECT_TRUE(RegMessages::asked().isEmpty());
    std::uint32_t type = 0;
    std::string data;
    EXPECT_TRUE(f.read("PC1", branch + "\\Dst", "Path", &type, &data));
    // Old is gone: Dst's contents are replaced by the file's, not merged.
    EXPECT_FALSE(f.keyExists("PC1", branch + "\\Dst\\Old"));
    // Dst was expanded before the import, and its children are read again afterwards: the default
    // value and Path, with no Old.
    EXPECT_EQ(childTexts(dst), (QStringList{"(default) (REG_SZ) : (undefined value)", "Path (REG_SZ) : from file"}));
}

// A REGEDIT4 file holds texts in the ANSI code page; a file of UTF-8 stays UTF-8. Either way
// its values come out as UTF-8 and its export reads back the same.
TEST(RegTextEncoding, AnsiAndUtf8FilesReadAsTheirTextsAndExportBackTheSame) {
    // Each file holds one key, an SZ "s" and a MULTI_SZ "m", so a parse gives three operations in
    // that order.
    const struct {
        std::string file;
        std::string text;      // the REG_SZ "s" read
        std::string multi;     // the REG_MULTI_SZ "m" read
    } cases[] = {
        {"REGEDIT4\r\n[HKLM\\SOFTWARE\\T]\r\n\"s\"=\"de\x80" "fault \xE9t\xE9\"\r\n\"m\"=hex(7):e9,00,00\r\n",
         "de\u20ACfault \u00E9t\u00E9", std::string("\u00E9\0\0", 4)},
        {"REGEDIT4\r\n[HKLM\\SOFTWARE\\T]\r\n\"s\"=\"d\xC3\xA9j\xC3\xA0\"\r\n\"m\"=hex(7):c3,a9,00,00\r\n",
         "d\u00E9j\u00E0", std::string("\u00E9\0\0", 4)},
    };
    for (const auto& c : cases) {
        std::vector<regedit::RegOperation> ops;
        regedit::RegTextError error;
        ASSERT_TRUE(regedit::parseRegText(c.file, &ops, &error)) << c.file << ": line " << error.line;
        ASSERT_EQ(ops.size(), 3u);
        const std::string text(ops[1].data.begin(), ops[1].data.end());
        // The SZ data gains one closing NUL; in the first file the ANSI bytes 80 and E9 come out
        // as the UTF-8 of € and é, in the second the same letters are already UTF-8.
        EXPECT_EQ(text, c.text + std::string(1, '\0'));
        // hex(7):e9,00,00 in the first file is one ANSI character and two NULs; it becomes é in
        // UTF-8 and the two NULs, four bytes.
        EXPECT_EQ(std::string(ops[2].data.begin(), ops[2].data.end()), c.multi);
        // Builds an ExportedKey from the parsed values, writes it as text and parses that again;
        // types and bytes must match the first parse.
        regedit::ExportedKey key{ops[0].keyPath, {}};
        for (std::size_t i = 1; i < ops.size(); ++i) key.values.push_back({ops[i].name, ops[i].type, ops[i].data});
        std::vector<regedit::RegOperation> again;
        ASSERT_TRUE(regedit::parseRegText(regedit::writeRegText({key}), &again, &error)) << "line " << error.line;
        ASSERT_EQ(again.size(), 3u);
        for (std::size_t i = 1; i < 3; ++i) {
            EXPECT_EQ(again[i].type, ops[i].type);
            EXPECT_EQ(again[i].data, ops[i].data);
        }
    }
}

// Blanks and backslashes closing a key path name no part of it, so a path reads the same from
// its own export.
TEST(RegTextKeyPaths, ClosingBlanksAndBackslashesNameNoPartOfTheKey) {
    // Four spellings of one path, with and without closing backslashes and blanks; each must parse
    // to the full path.
    for (const std::string inner : {"HKLM\\SOFTWARE\\T", "HKLM\\SOFTWARE\\T\\", "HKLM\\SOFTWARE\\T \\", "HKLM\\SOFTWARE\\T\\ \\"}) {
        std::vector<regedit::RegOperation> ops;
        regedit::RegTextError error;
        ASSERT_TRUE(regedit::parseRegText("REGEDIT4\r\n[" + inner + "]\r\n\"a\"=\"1\"\r\n", &ops, &error)) << inner;
        ASSERT_EQ(ops.size(), 2u);
        EXPECT_EQ(ops[0].keyPath, "HKEY_LOCAL_MACHINE\\SOFTWARE\\T") << inner;
        std::vector<regedit::RegOperation> again;
        // Writes the value under the key path it was parsed with, so that path must read back
        // unchanged.
        ASSERT_TRUE(regedit::parseRegText(regedit::writeRegText({{ops[1].keyPath, {{ops[1].name, ops[1].type, ops[1].data}}}}),
                                          &again, &error));
        ASSERT_EQ(again.size(), 2u);
        EXPECT_EQ(again[1].keyPath, ops[1].keyPath);
    }
}

}  // namespace
}  // namespace calimor::test
