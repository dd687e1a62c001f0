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

// The old-value text an application records (action type 1 is Enable/Disable): "A:0" when
// the text read equals the disable data, else "A:1" when it equals the enable data; otherwise
// "Not configured" when the read failed or gave an empty text, else the text read.
std::string oldValueText(int actionType, int readError, std::string_view text, std::string_view enableData,
                         std::string_view disableData);

// What writing a wanted value means: delete the value ("Not configured"), or write a text
// ("A:1"/"A:0" become the enable/disable data of an Enable/Disable action).
struct ValueWrite {
    bool deleteValue = false;
    std::string text;
};
ValueWrite resolveWantedValue(int actionType, std::string_view wanted, std::string_view enableData,
                              std::string_view disableData);

}  // namespace calimor::engine
