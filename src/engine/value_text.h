#pragma once

// How registry values travel through the program as text: the text form of a value read,
// the bytes written from a text, and the markers that stand for a value before a change.

#include <cstdint>
#include <string>
#include <string_view>

namespace calimor::engine {

// Texts that stand in place of a value read before a change.
inline constexpr std::string_view kEnabledMarker = "A:1";
inline constexpr std::string_view kDisabledMarker = "A:0";
inline constexpr std::string_view kNotConfigured = "Not configured";

// Longest text form of a value.
inline constexpr std::size_t kMaxValueText = 259;
// The buffer a value is read into; larger values cannot be read.
inline constexpr std::uint32_t kValueBufferSize = 2048;

// The text form of `size` bytes of a value of `type`: strings up to their first null, double
// words in unsigned decimal, the hexadecimal types as two upper-case digits per byte from the
// last byte to the first, multi-strings joined by "\r\n"; at most 259 characters.
std::string valueText(std::uint32_t type, const std::uint8_t* data, std::size_t size);

// Hexadecimal writing: "0x" removed, digits taken two by two from the end (a lone first digit
// counts as a pair with a leading 0), the last pair first; at least 4 bytes, zero-padded.
std::string hexBytes(std::string_view text);

// The bytes `writeValueText` stores for `text` as a value of `type` (not used for
// REG_MULTI_SZ, which is never written from text).
std::string valueBytes(std::uint32_t type, std::string_view text);

// A value as the registry holds it: its type and its bytes.
struct RawValue {
    std::uint32_t type = 0;
    std::string bytes;
};

// The largest value an application records before it changes it; its exact form (below)
// stays well inside one line of the change log.
inline constexpr std::size_t kMaxRecordedValue = 256 * 1024;

// The exact form of a value: "hex(T):b0,b1,..." with T the type and the bytes in stored order,
// both in lower-case hexadecimal, as registry text files write them ("hex(1):" alone for no
// bytes). It stands where the text form would not give back the same type and bytes: a long
// or multi-line string, a binary value of fewer than 4 bytes, a value of another type than the
// action writes, an empty value that exists.
std::string exactValueText(const RawValue& value);
// Reads the exact form; false for any other text.
bool parseExactValueText(std::string_view text, RawValue* value);
// What a value given as a text form or an exact form reads as: the exact form is shown as the
// text form of its type and bytes, any other text as it stands.
std::string readableValueText(std::string_view text);

// The old-value text an application records for a value it could read (action type 1 is
// Enable/Disable, `valueType` the type the action writes). When writing the value's text form
// back as `valueType` gives the same bytes: "A:0" for the disable data and "A:1" for the
// enable data of an Enable/Disable action, otherwise the text form. Any other value (and an
// empty one, which is not the same as no value) is recorded in its exact form.
std::string oldValueText(int actionType, std::uint32_t valueType, const RawValue& read, std::string_view enableData,
                         std::string_view disableData);

// What writing a wanted value means: delete the value ("Not configured"), write a text
// ("A:1"/"A:0" become the enable/disable data of an Enable/Disable action), or put back the
// exact type and bytes of a value recorded in its exact form.
struct ValueWrite {
    bool deleteValue = false;
    std::string text;
    bool exact = false;
    RawValue value;  // when exact
};
ValueWrite resolveWantedValue(int actionType, std::string_view wanted, std::string_view enableData,
                              std::string_view disableData);

}  // namespace calimor::engine
