/*
 * Unit tests for the NDR writer and reader. Each test writes values with NdrWriter, reads the
 * bytes back with an NdrReader over w.data(), and checks the exact encoding or that the reader
 * ends ok() with nothing remaining. The tests cover alignment padding of primitives, counted
 * UTF-16 strings and their null-buffer form, text refused in either direction, SIDs, policy
 * handles and pointer referents. Malformed counts must fail the reader, and that failure is
 * sticky: afterwards reads give zero and remaining() is zero.
 */
#include <gtest/gtest.h>

#include "platform/smb/ndr.h"

namespace calimor::platform::smb {
namespace {

// Builds the expected bytes from int literals, keeping only the low eight bits of each, so an
// encoding can be written as a plain list.
Bytes bytesOf(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(std::uint8_t(v));
    return out;
}

TEST(Ndr, PrimitivesKeepTheirNaturalAlignment) {
    NdrWriter w;
    w.u8(1);
    w.u32(0x11223344);
    w.u16(0x5566);
    w.u64(0x0102030405060708ull);
    // Traced: the u8 sits at 0 and three pad bytes bring the u32 to offset 4. The u16 takes 8 and
    // 9, then six pad bytes bring the u64 to 16, for 24 bytes in all, each value little-endian.
    EXPECT_EQ(w.data(), bytesOf({1, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0, 0, 0, 0, 0, 0,
                                 8, 7, 6, 5, 4, 3, 2, 1}));
    NdrReader r(w.data());
    EXPECT_EQ(r.u8(), 1);
    EXPECT_EQ(r.u32(), 0x11223344u);
    EXPECT_EQ(r.u16(), 0x5566);
    EXPECT_EQ(r.u64(), 0x0102030405060708ull);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(Ndr, UnicodeStringsRoundTripWithAndWithoutTheirNull) {
    for (bool withNull : {true, false}) {
        // The texts are plain ASCII with a backslash, non-ASCII with a character outside Latin-1
        // that the UTF-16 conversion must carry, and the empty string.
        for (std::string text : {std::string("SOFTWARE\\Policies"), std::string("Zürich ✓"), std::string()}) {
            NdrWriter w;
            ASSERT_TRUE(w.unicodeString(text, withNull));
            NdrReader r(w.data());
            // The header (lengths and referent) and the body are read in two steps, as NDR places
            // the pointed-to characters after the enclosing structure.
            const auto header = r.unicodeStringHeader();
            EXPECT_NE(header.referent, 0u);
            EXPECT_EQ(r.unicodeStringBody(header), text);
            EXPECT_TRUE(r.ok());
            EXPECT_EQ(r.remaining(), 0u) << text;
        }
    }
    // The length counts bytes, the null unit included when asked.
    NdrWriter w;
    w.unicodeString("ab", true);
    // "ab" plus its null is three UTF-16 units, 6 bytes. Offset 0 is the low byte of the length
    // and offset 2 the low byte of the maximum length, so both read 6.
    EXPECT_EQ(w.data()[0], 6);
    EXPECT_EQ(w.data()[2], 6);
}

TEST(Ndr, AnEmptyTextCanTravelAsANullBuffer) {
    NdrWriter w;
    // The third argument asks for a null buffer: length 0, maximum 0 and a zero pointer make eight
    // zero bytes, with no deferred body to read.
    w.unicodeString("", false, true);
    EXPECT_EQ(w.data(), bytesOf({0, 0, 0, 0, 0, 0, 0, 0}));
    NdrReader r(w.data());
    EXPECT_EQ(r.unicodeString(), "");
    EXPECT_TRUE(r.ok());
}

TEST(Ndr, MalformedTextIsRefusedOnBothSides) {
    NdrWriter w;
    // 0xFF 0xFE is not valid UTF-8, so the writer refuses it and returns false.
    EXPECT_FALSE(w.stringz("\xff\xfe"));
    // A lone surrogate from the wire.
    NdrWriter lone;
    // A conformant varying string written by hand: maximum count 2, offset 0, actual count 2, then
    // the unit 0xD800 followed by a null, which leaves a high surrogate with no partner.
    lone.u32(2);
    lone.u32(0);
    lone.u32(2);
    lone.u16(0xD800);
    lone.u16(0);
    NdrReader r(lone.data());
    r.stringz();
    EXPECT_FALSE(r.ok());
}

// Counts and lengths a broken or hostile server might send: each must fail the reader without
// reading beyond the data.
TEST(Ndr, CountsThatDoNotFitTheDataFailTheReader) {
    // Each case writes bytes through the writer, then runs one read over them.
    struct Case {
        const char* what;
        std::function<void(NdrWriter&)> write;
        std::function<void(NdrReader&)> read;
    };
    // Among the cases, the byte array carries 9 bytes against a limit of 8, the SID declares 16
    // sub-authorities, and the ten raw bytes fall short of a full policy handle.
    const std::vector<Case> cases = {
        {"string count beyond the data", [](NdrWriter& w) { w.u32(1000); w.u32(0); w.u32(1000); w.u16('a'); },
         [](NdrReader& r) { r.stringz(); }},
        {"actual count above the maximum", [](NdrWriter& w) { w.u32(1); w.u32(0); w.u32(2); w.u16('a'); w.u16(0); },
         [](NdrReader& r) { r.stringz(); }},
        {"non-zero offset", [](NdrWriter& w) { w.u32(2); w.u32(1); w.u32(1); w.u16('a'); },
         [](NdrReader& r) { r.stringz(); }},
        {"length above the maximum length", [](NdrWriter& w) { w.u16(8); w.u16(4); w.u32(0x20000); },
         [](NdrReader& r) { r.unicodeStringHeader(); }},
        {"odd byte length", [](NdrWriter& w) { w.u16(3); w.u16(4); w.u32(0x20000); },
         [](NdrReader& r) { r.unicodeStringHeader(); }},
        {"body disagreeing with its header",
         [](NdrWriter& w) { w.u16(4); w.u16(4); w.u32(0x20000); w.u32(2); w.u32(0); w.u32(1); w.u16('a'); },
         [](NdrReader& r) { r.unicodeString(); }},
        {"array count beyond the data", [](NdrWriter& w) { w.u32(0x40000000); w.u32(0); },
         [](NdrReader& r) { r.arrayCount(12); }},
        {"byte array above its limit", [](NdrWriter& w) { w.u32(9); w.u32(0); w.u32(9); w.raw("123456789", 9); },
         [](NdrReader& r) { r.conformantVaryingBytes(8); }},
        {"SID with too many sub-authorities", [](NdrWriter& w) { w.u32(16); for (int i = 0; i < 80; ++i) w.u8(1); },
         [](NdrReader& r) { r.sid(); }},
        {"SID count disagreeing with its conformance",
         [](NdrWriter& w) { w.u32(1); w.u8(1); w.u8(2); for (int i = 0; i < 10; ++i) w.u8(0); },
         [](NdrReader& r) { r.sid(); }},
        {"truncated policy handle", [](NdrWriter& w) { w.raw("0123456789", 10); },
         [](NdrReader& r) { r.policyHandle(); }},
    };
    for (const auto& c : cases) {
        NdrWriter w;
        c.write(w);
        NdrReader r(w.data());
        c.read(r);
        EXPECT_FALSE(r.ok()) << c.what;
        // Once failed, the reader stays failed and gives nothing more.
        EXPECT_EQ(r.u32(), 0u) << c.what;
        EXPECT_EQ(r.remaining(), 0u) << c.what;
    }
}

TEST(Ndr, SidsAndHandlesRoundTrip) {
    // Byte 1 gives the sub-authority count, 2, so the SID needs 8 + 2 * 4 = 16 bytes; that is why
    // a size of 10 is refused below.
    const Bytes sid = bytesOf({1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0});
    PolicyHandle handle;
    for (std::size_t i = 0; i < handle.bytes.size(); ++i) handle.bytes[i] = std::uint8_t(i + 1);
    NdrWriter w;
    // The leading byte puts the SID off its natural offset, so the writer must pad before the
    // SID's 32-bit count for the round trip to hold.
    w.u8(7);
    ASSERT_TRUE(w.sid(sid.data(), sid.size()));
    w.policyHandle(handle);
    EXPECT_FALSE(w.sid(sid.data(), 10));  // shorter than its count says
    NdrReader r(w.data());
    r.u8();
    EXPECT_EQ(r.sid(), sid);
    EXPECT_EQ(r.policyHandle(), handle);
    EXPECT_TRUE(r.ok());
    // A default-constructed handle has every byte zero and counts as null.
    EXPECT_TRUE(PolicyHandle{}.isNull());
    EXPECT_FALSE(handle.isNull());
}

TEST(Ndr, PointersGetDistinctReferentsAndNullIsZero) {
    NdrWriter w;
    // pointer() returns the flag it was given, writing a non-zero referent for true and zero for
    // false.
    EXPECT_TRUE(w.pointer(true));
    EXPECT_FALSE(w.pointer(false));
    EXPECT_TRUE(w.pointer(true));
    NdrReader r(w.data());
    const std::uint32_t first = r.pointer();
    EXPECT_EQ(r.pointer(), 0u);
    const std::uint32_t second = r.pointer();
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
}

}  // namespace
}  // namespace calimor::platform::smb
