// Text forms of values and the hexadecimal writing rule.

#include <gtest/gtest.h>

#include "engine/value_text.h"
#include "platform/win32_types.h"

using namespace calimor::engine;
namespace reg = calimor::platform::reg;

namespace {

std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list) out += char(b);
    return out;
}

std::string text(std::uint32_t type, const std::string& data) {
    return valueText(type, reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

TEST(ValueText, ReadAsText) {
    const struct {
        std::uint32_t type;
        std::string data;
        std::string expected;
    } cases[] = {
        {reg::Dword, bytes({0x88, 0x13, 0, 0}), "5000"},
        {reg::Dword, bytes({0xFF, 0xFF, 0xFF, 0xFF}), "4294967295"},
        {reg::Dword, bytes({0x01}), "1"},  // short data counts as zero-padded
        {reg::Binary, bytes({0x0A, 0x0B, 0x0C}), "0C0B0A"},
        {reg::Binary, "", ""},
        {reg::DwordBigEndian, bytes({0x12, 0x34, 0x56, 0x78}), "78563412"},
        {reg::ResourceList, bytes({0x01, 0xAB}), "AB01"},
        {reg::FullResourceDescriptor, bytes({0xFE}), "FE"},
        {reg::ResourceRequirementsList, bytes({0x00, 0x10}), "1000"},
        {reg::Sz, std::string("hello\0ignored\0", 14), "hello"},
        {reg::Sz, "no null", "no null"},
        {reg::ExpandSz, std::string("%windir%\0", 9), "%windir%"},
        {reg::Link, std::string("link\0", 5), "link"},
        {reg::Qword, std::string("q\0", 2), "q"},  // any other type reads as text
        {reg::MultiSz, std::string("a\0b\0\0", 5), "a\r\nb"},
        {reg::MultiSz, std::string("one\0", 4), "one"},
        {reg::MultiSz, std::string("a\0b\0\0c\0\0", 8), "a\r\nb"},  // the double null ends the list
        {reg::MultiSz, std::string("\0", 1), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(text(c.type, c.data), c.expected) << "type " << c.type;
}

TEST(ValueText, CutTo259Characters) {
    EXPECT_EQ(text(reg::Sz, std::string(400, 'x') + '\0'), std::string(259, 'x'));
    EXPECT_EQ(text(reg::Binary, std::string(200, '\xAB')).size(), 259u);
    EXPECT_EQ(text(reg::MultiSz, std::string(300, 'm') + std::string(2, '\0')).size(), 259u);
}

TEST(ValueText, HexadecimalWriting) {
    const struct {
        const char* text;
        std::string expected;
    } cases[] = {
        {"0C0B0A", bytes({0x0A, 0x0B, 0x0C, 0x00})},
        {"0x0C0B0A", bytes({0x0A, 0x0B, 0x0C, 0x00})},
        {"", bytes({0, 0, 0, 0})},
        {"0x", bytes({0, 0, 0, 0})},
        {"ABC", bytes({0xBC, 0x0A, 0, 0})},  // a lone first digit is a pair with a leading 0
        {"1388", bytes({0x88, 0x13, 0, 0})},
        {"0102030405", bytes({5, 4, 3, 2, 1})},
        {"ffee", bytes({0xEE, 0xFF, 0, 0})},
    };
    for (const auto& c : cases) EXPECT_EQ(hexBytes(c.text), c.expected) << c.text;
}

TEST(ValueText, WrittenFromText) {
    const struct {
        std::uint32_t type;
        const char* text;
        std::string expected;
    } cases[] = {
        {reg::Dword, "5000", bytes({0x88, 0x13, 0, 0})},
        {reg::Dword, "4294967295", bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {reg::Dword, "-1", bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {reg::Dword, "4294967296", bytes({0, 0, 0, 0})},  // wraps modulo 2^32
        {reg::Dword, "", bytes({0, 0, 0, 0})},
        {reg::Dword, "0", bytes({0, 0, 0, 0})},
        {reg::Dword, "12abc", bytes({12, 0, 0, 0})},
        {reg::Dword, "16777216", bytes({0, 0, 0, 1})},
        {reg::Binary, "0C0B0A", bytes({0x0A, 0x0B, 0x0C, 0x00})},
        {reg::Binary, "", bytes({0, 0, 0, 0})},
        {reg::Sz, "text", std::string("text\0", 5)},
        {reg::ExpandSz, "", std::string("\0", 1)},
        {reg::DwordBigEndian, "78563412", std::string("78563412\0", 9)},  // only binary is written as hexadecimal
    };
    for (const auto& c : cases) EXPECT_EQ(valueBytes(c.type, c.text), c.expected) << c.type << " " << c.text;
}

TEST(ValueText, BinaryReadThenWrittenBackKeepsItsBytes) {
    const std::string stored = bytes({0x0A, 0x0B, 0x0C});
    EXPECT_EQ(valueBytes(reg::Binary, text(reg::Binary, stored)), stored + '\0');
    const std::string six = bytes({1, 2, 3, 4, 5, 6});
    EXPECT_EQ(valueBytes(reg::Binary, text(reg::Binary, six)), six);
}

// What an application records of the value it found: the markers and the text form when they
// give back the same value, the exact form otherwise.
TEST(ValueText, OldValueIsRecordedSoThatItCanBePutBack) {
    const struct {
        int actionType;
        std::uint32_t actionValueType;
        RawValue read;
        const char* expected;
    } cases[] = {
        {1, reg::Dword, {reg::Dword, bytes({0, 0, 0, 0})}, "A:0"},
        {1, reg::Dword, {reg::Dword, bytes({1, 0, 0, 0})}, "A:1"},
        {1, reg::Dword, {reg::Dword, bytes({7, 0, 0, 0})}, "7"},
        {1, reg::Dword, {reg::Sz, std::string("1\0", 2)}, "hex(1):31,00"},     // another type than the action's
        {1, reg::Dword, {reg::Dword, bytes({1, 0})}, "hex(4):01,00"},          // a short double word
        {2, reg::Dword, {reg::Dword, bytes({0, 0, 0, 0})}, "0"},               // markers only for Enable/Disable
        {3, reg::Sz, {reg::Sz, std::string("text\0", 5)}, "text"},
        {3, reg::Sz, {reg::Sz, std::string("\0", 1)}, "hex(1):00"},            // empty, but there
        {3, reg::Sz, {reg::Sz, "no null"}, "hex(1):6e,6f,20,6e,75,6c,6c"},
        {3, reg::Sz, {reg::Sz, std::string("a;b\x02\0", 5)}, "hex(1):61,3b,62,02,00"},  // a byte the log cannot hold
        {3, reg::Sz, {reg::Sz, std::string("hex(1):00\0", 10)}, "hex(1):68,65,78,28,31,29,3a,30,30,00"},
        {3, reg::ExpandSz, {reg::ExpandSz, std::string("%windir%\0", 9)}, "%windir%"},
        {3, reg::MultiSz, {reg::MultiSz, std::string("a\0b\0\0", 5)}, "hex(7):61,00,62,00,00"},
        {3, reg::Binary, {reg::Binary, bytes({0x0A, 0x0B, 0x0C, 0x0D})}, "0D0C0B0A"},
        {3, reg::Binary, {reg::Binary, bytes({0x0A})}, "hex(3):0a"},           // would come back padded
        {3, reg::Binary, {reg::Binary, ""}, "hex(3):"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(oldValueText(c.actionType, c.actionValueType, c.read, "1", "0"), c.expected) << c.expected;
    // A long string is recorded whole, not cut to the text form's 259 characters.
    const RawValue longText{reg::Sz, std::string(300, 'x') + '\0'};
    RawValue back;
    ASSERT_TRUE(parseExactValueText(oldValueText(3, reg::Sz, longText, "", ""), &back));
    EXPECT_EQ(back.type, reg::Sz);
    EXPECT_EQ(back.bytes, longText.bytes);
}

TEST(ValueText, ExactFormReadsBackAndRefusesWhatItIsNot) {
    const RawValue values[] = {{reg::Binary, std::string(3000, '\xA5')},
                               {reg::Binary, bytes({0x01})},
                               {0x0B, bytes({1, 2, 3, 4, 5, 6, 7, 8})},
                               {0x12345678, ""},
                               {reg::Sz, std::string("\0\0", 2)}};
    for (const RawValue& v : values) {
        RawValue back;
        ASSERT_TRUE(parseExactValueText(exactValueText(v), &back)) << exactValueText(v).substr(0, 40);
        EXPECT_EQ(back.type, v.type);
        EXPECT_EQ(back.bytes, v.bytes);
    }
    for (const char* text : {"hex(3)", "hex():00", "hex(3):0", "hex(3):00,", "hex(3):00,1", "hex(3):0g",
                             "hex(3):00;01", "hex(123456789):00", "Hex(3):00", "x hex(3):00", "A:1"})
        EXPECT_FALSE(parseExactValueText(text, nullptr)) << text;
    EXPECT_EQ(readableValueText("hex(3):0a,0b"), "0B0A");
    EXPECT_EQ(readableValueText("hex(7):61,00,62,00,00"), "a\r\nb");
    EXPECT_EQ(readableValueText("Not configured"), "Not configured");
}

TEST(ValueText, WantedValues) {
    const struct {
        int actionType;
        const char* wanted;
        bool deleteValue;
        const char* text;
    } cases[] = {
        {1, "A:1", false, "enable-data"},
        {1, "A:0", false, "disable-data"},
        {1, "Not configured", true, ""},
        {1, "42", false, "42"},
        {2, "A:1", false, "A:1"},
        {2, "Not configured", true, ""},
        {3, "free text", false, "free text"},
    };
    for (const auto& c : cases) {
        auto w = resolveWantedValue(c.actionType, c.wanted, "enable-data", "disable-data");
        EXPECT_EQ(w.deleteValue, c.deleteValue) << c.wanted;
        EXPECT_EQ(w.text, c.text) << c.wanted;
        EXPECT_FALSE(w.exact) << c.wanted;
    }
    const ValueWrite exact = resolveWantedValue(1, "hex(3):0a", "enable-data", "disable-data");
    EXPECT_TRUE(exact.exact);
    EXPECT_FALSE(exact.deleteValue);
    EXPECT_EQ(exact.value.type, reg::Binary);
    EXPECT_EQ(exact.value.bytes, bytes({0x0A}));
}

}  // namespace
