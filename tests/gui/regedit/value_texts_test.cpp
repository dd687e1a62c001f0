/*
 * Checks the registry editor's pure text helpers against fixed inputs. It covers tree lines and
 * dialog texts for each value type, hex text read back into little-endian bytes, and key paths
 * split on their root. It also checks that the string table answers in every language, with French
 * as the fallback. Each table loop streams its case key into the failure message so the failing
 * row can be found.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>

#include "platform/win32_types.h"
#include "regedit/rovane_strings.h"
#include "regedit/value_texts.h"

namespace calimor::regedit {
namespace {

using namespace platform;

// Each int is narrowed to std::uint8_t, so only 0..255 keeps its value; every call here stays in
// that range.
Bytes b(std::initializer_list<int> v) {
    Bytes out;
    for (int x : v) out.push_back(std::uint8_t(x));
    return out;
}

// Embedded null characters are copied too, which is why multi-string data is built with the
// explicit-length std::string constructor: a plain literal would stop at its first null.
Bytes s(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(ValueTexts, TreeLinesOfEveryForm) {
    struct Case {
        std::uint32_t type;
        Bytes data;
        std::string line;
    } cases[] = {
        {reg::Dword, b({0x0A, 0, 0, 0}), "v (REG_DWORD) : 0x0000000A (10)"},
        {reg::Dword, b({0xFF, 0xFF, 0xFF, 0xFF}), "v (REG_DWORD) : 0xFFFFFFFF (4294967295)"},
        {reg::Binary, b({0x01, 0x02}), "v (REG_BINARY) : 0x0201"},
        {reg::Binary, {}, "v (REG_BINARY) : 0x"},
        {reg::MultiSz, s(std::string("a\0b\0\0", 5)), "v (REG_MULTI_SZ) : a b "},
        {reg::MultiSz, s(std::string("a\0\0c\0\0", 6)), "v (REG_MULTI_SZ) : a "},
        {reg::Sz, s(std::string("text\0junk", 9)), "v (REG_SZ) : text"},
        {reg::DwordBigEndian, b({0, 0, 0, 1}), "v (REG_DWORD_BIG_ENDIAN) : 0x01000000"},
        {reg::Qword, b({1, 0, 0, 0, 0, 0, 0, 0}), "v (REG_QWORD) : 0x0000000000000001 (1)"},
        {reg::Link, s("\\Registry"), "v () : \\Registry"},
        {99, s("odd"), "v () : odd"},
    };
    // The DWORD bytes 0A 00 00 00 are read little-endian, giving 0x0000000A and decimal 10. Binary
    // prints its bytes last first, so 01 02 gives 0x0201. A multi-string stops at its first empty
    // string, and the link type and unknown type 99 get empty brackets.
    for (const auto& c : cases) EXPECT_EQ(valueLine("v", c.type, c.data), c.line) << c.type;
    // Long texts are cut to 259 characters.
    EXPECT_EQ(lineDataText(reg::Sz, s(std::string(400, 'x'))).size(), 259u);
}

TEST(ValueTexts, BytesFromHexText) {
    struct Case {
        std::string text;
        std::size_t minimum;
        Bytes bytes;
    } cases[] = {
        {"0x1A2B", 4, b({0x2B, 0x1A, 0, 0})},
        {"1A", 4, b({0x1A, 0, 0, 0})},
        {"ABC", 4, b({0xBC, 0x0A, 0, 0})},
        {"0xA", 4, b({0x0A, 0, 0, 0})},
        {"", 4, b({0, 0, 0, 0})},
        {"0102030405", 4, b({5, 4, 3, 2, 1})},
        {"01 02\n03", 0, b({3, 2, 1})},
        {"1", 8, b({1, 0, 0, 0, 0, 0, 0, 0})},
    };
    // Hex is read from the right into little-endian bytes and zero-padded to the minimum, so
    // "0x1A2B" with 4 gives 2B 1A 00 00. An odd digit count leaves a lone high digit, so "ABC"
    // gives BC 0A. Longer text keeps every byte, whitespace is skipped, and empty text gives only
    // the padding.
    for (const auto& c : cases) EXPECT_EQ(bytesFromHex(c.text, c.minimum), c.bytes) << c.text;
}

TEST(ValueTexts, DialogTextsTypeBackToTheSameBytes) {
    const Bytes binary = b({0x01, 0x02, 0xAB, 0x00});
    // Binary dialog text prints the most significant byte first, so reading "00AB0201" back with
    // minimum 4 yields the original four bytes.
    EXPECT_EQ(dialogDataText(reg::Binary, binary), "00AB0201");
    EXPECT_EQ(bytesFromHex(dialogDataText(reg::Binary, binary), 4), binary);
    EXPECT_EQ(dialogDataText(reg::Dword, b({0x0A, 0, 0, 0})), "A");
    EXPECT_EQ(dialogDataText(reg::Dword, b({0, 0, 0, 0})), "0");
    // Each string ends with CR LF in the dialog, while multiStringBytes adds the closing extra
    // null.
    EXPECT_EQ(dialogDataText(reg::MultiSz, s(std::string("a\0b\0\0", 5))), "a\r\nb\r\n");
    EXPECT_EQ(multiStringBytes({"a", "b"}), s(std::string("a\0b\0\0", 5)));
    EXPECT_EQ(decimalToHex("10"), "A");
    EXPECT_EQ(hexToDecimal("FFFFFFFF"), "4294967295");
    EXPECT_EQ(decimalToHex(""), "");
    EXPECT_TRUE(dwordTextAccepted("0123456789ABCDEF "));
    EXPECT_FALSE(dwordTextAccepted("1G"));
    EXPECT_FALSE(dwordTextAccepted("a"));  // lower case is above "F"
}

TEST(ValueTexts, KeyPathsSplitOnTheirRoot) {
    KeyPath p;
    ASSERT_TRUE(splitKeyPath("HKEY_LOCAL_MACHINE\\SOFTWARE\\X", &p));
    EXPECT_EQ(p.root, HKeyLocalMachine);
    EXPECT_EQ(p.subKey, "SOFTWARE\\X");
    ASSERT_TRUE(splitKeyPath("HKEY_USERS", &p));
    EXPECT_EQ(p.root, HKeyUsers);
    EXPECT_EQ(p.subKey, "");
    EXPECT_FALSE(splitKeyPath("SOFTWARE\\X", &p));
    EXPECT_EQ(valueNameOfLine("Path (REG_SZ) : C:\\x"), "Path");
    // Brackets inside the name survive; only the bracketed type before the colon is cut, and a
    // line without that pattern comes back whole.
    EXPECT_EQ(valueNameOfLine("my (odd) name (REG_DWORD) : 0x1 (1)"), "my (odd) name");
    EXPECT_EQ(valueNameOfLine("plain"), "plain");
}

TEST(RovaneStrings, EveryLanguageHasEveryTextAndFrenchIsTheFallback) {
    for (int n : {1, 2, 3, 5, 14, 31, 100, 119, 146, 32861, 32868, 32879, 32894}) {
        for (auto l : {Language::French, Language::English, Language::German, Language::Spanish, Language::Italian})
            EXPECT_FALSE(rs(n, l).isEmpty()) << n << " " << int(l);
    }
    EXPECT_EQ(rs(32879, Language::French), QStringLiteral("Ajout"));
    EXPECT_EQ(rs(32868, Language::English), QStringLiteral("Success"));
    // The default locale is process-wide, so it is saved here and restored below for later tests.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Japanese));
    // Japanese yields the French text and German the German one.
    EXPECT_EQ(rs(32868), QStringLiteral("Réussi"));
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(rs(2), QStringLiteral("(Standard)"));
    QLocale::setDefault(saved);
    // The single argument is expected at the end, inside square brackets.
    EXPECT_EQ(rformat(1, {QStringLiteral("PC1")}).right(5), QStringLiteral("[PC1]"));
}

}  // namespace
}  // namespace calimor::regedit
