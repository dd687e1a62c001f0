/*
 * Converts registry values between their stored bytes and the texts the program keeps. `valueText`
 * renders bytes by type, and `valueBytes` with `hexBytes` turns a text back into the bytes a write
 * would store. `exactValueText` and `parseExactValueText` give a lossless "hex(T):" form.
 * `oldValueText` renders a value read and keeps that text only when it converts back to the same
 * bytes, falling back to the exact form otherwise. `resolveWantedValue` goes the other way,
 * sorting a wanted text into a delete, an exact write or a plain text write. No state is shared
 * between calls.
 */
#include "engine/value_text.h"

#include <cstdio>

#include "actions/text_file.h"
#include "platform/win32_types.h"

namespace calimor::engine {

namespace reg = platform::reg;

namespace {

// The types whose text form is a run of hexadecimal digit pairs rather than a number or
// characters.
bool isHexType(std::uint32_t type) {
    return type == reg::Binary || type == reg::DwordBigEndian || type == reg::ResourceList ||
           type == reg::FullResourceDescriptor || type == reg::ResourceRequirementsList;
}

// Both the start that `exactValueText` writes and the start that `parseExactValueText` requires,
// so the two stay in step.
constexpr std::string_view kExactPrefix = "hex(";

// The value 0 to 15 of a hexadecimal digit in either case, or -1 for any other character; callers
// stop or refuse on -1.
int hexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// The leading hexadecimal digits of a pair as a number (0 when there are none).
std::uint8_t pairValue(std::string_view pair) {
    unsigned value = 0;
    for (char ch : pair) {
        const int d = hexDigit(ch);
        // Reading stops at the first non-digit: "7z" gives 7 and "z7" gives 0. A pair has at most
        // two characters, so the value never exceeds 0xFF.
        if (d < 0) break;
        value = value * 16 + unsigned(d);
    }
    return std::uint8_t(value);
}

}  // namespace

std::string valueText(std::uint32_t type, const std::uint8_t* data, std::size_t size) {
    std::string out;
    // A null pointer counts as no bytes: a DWORD then reads as "0" and every other type as empty
    // text.
    if (!data) size = 0;
    if (type == reg::Dword) {
        std::uint32_t v = 0;
        // Little-endian, from at most the first 4 bytes; missing bytes stay zero, so the bytes 2C
        // 01 give 0x012C, shown as "300".
        for (std::size_t i = 0; i < 4 && i < size; ++i) v |= std::uint32_t(data[i]) << (8 * i);
        out = std::to_string(v);
    } else if (isHexType(type)) {
        char pair[3];
        // Last byte first, two digits per step, stopping once 259 characters are reached. Because
        // each step adds two characters, the text can reach 260, which the cut below trims. The
        // bytes 01 02 give "0201".
        for (std::size_t i = size; i > 0 && out.size() < kMaxValueText; --i) {
            std::snprintf(pair, sizeof pair, "%02X", unsigned(data[i - 1]));
            out += pair;
        }
    } else if (type == reg::MultiSz) {
        // Collecting stops at 10000 characters; the result is still cut to `kMaxValueText` at the
        // end.
        for (std::size_t i = 0; i < size && out.size() < 10000; ++i) {
            if (data[i] != 0) {
                out += char(data[i]);
                continue;
            }
            // A null ends a string; a second null (or the end of the data) ends the list.
            if (i + 1 >= size || data[i + 1] == 0) break;
            // The bytes "a\0b\0\0" give "a\r\nb".
            out += "\r\n";
        }
    } else {
        // Each byte up to the first null, or to the end when there is none, becomes one character.
        for (std::size_t i = 0; i < size && data[i] != 0; ++i) out += char(data[i]);
    }
    // The one place the length limit is enforced for every type.
    if (out.size() > kMaxValueText) out.resize(kMaxValueText);
    return out;
}

// The prefix is removed once, then pairs are taken from the end: "0x1234" gives 34 12 00 00, and
// "0xABC" gives BC 0A 00 00. An empty text gives four zero bytes.
std::string hexBytes(std::string_view text) {
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    std::string bytes;
    while (!text.empty()) {
        const std::size_t take = text.size() >= 2 ? 2 : 1;
        bytes += char(pairValue(text.substr(text.size() - take)));
        text.remove_suffix(take);
    }
    while (bytes.size() < 4) bytes += '\0';
    return bytes;
}

// For binary data the "0x" is added so that `hexBytes` removes exactly that. Since `valueText`
// writes the last byte first and `hexBytes` reads the last pair first, the bytes 01 02 come back
// as 01 02 00 00. That is why a binary value shorter than 4 bytes fails the round trip in
// `oldValueText`.
std::string valueBytes(std::uint32_t type, std::string_view text) {
    if (type == reg::Binary) return hexBytes("0x" + std::string(text));
    if (type == reg::Dword) {
        char digits[16];
        // The number `plainDecimal` gives is written in hexadecimal, so that `hexBytes` yields it
        // little-endian: 300 becomes "0x12C", then the bytes 2C 01 00 00.
        std::snprintf(digits, sizeof digits, "0x%X", static_cast<std::uint32_t>(plainDecimal(text)));
        return hexBytes(digits);
    }
    // Any other type is stored as the text plus one terminating null, so "ab" gives 61 62 00.
    return std::string(text) + '\0';
}

// RawValue{1, "ab"} gives "hex(1):61,62", and no bytes give "hex(1):".
std::string exactValueText(const RawValue& value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    char type[16];
    std::snprintf(type, sizeof type, "%x", unsigned(value.type));
    std::string out = std::string(kExactPrefix) + type + "):";
    // Each byte takes at most three characters: two digits and a comma.
    out.reserve(out.size() + value.bytes.size() * 3);
    for (std::size_t i = 0; i < value.bytes.size(); ++i) {
        if (i > 0) out += ',';
        const auto byte = static_cast<unsigned char>(value.bytes[i]);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0x0F];
    }
    return out;
}

bool parseExactValueText(std::string_view text, RawValue* value) {
    if (text.substr(0, kExactPrefix.size()) != kExactPrefix) return false;
    text.remove_prefix(kExactPrefix.size());
    const auto close = text.find("):");
    // The type must have 1 to 8 digits, so "hex():" is refused and the type always fits in 32
    // bits.
    if (close == std::string_view::npos || close == 0 || close > 8) return false;
    std::uint32_t type = 0;
    for (char c : text.substr(0, close)) {
        const int d = hexDigit(c);
        if (d < 0) return false;
        type = type * 16 + std::uint32_t(d);
    }
    text.remove_prefix(close + 2);
    std::string bytes;
    bytes.reserve((text.size() + 1) / 3);
    // Each byte takes three characters, "hh,", except the last, which is "hh". With no bytes after
    // "):" the loop never runs and an empty value is read.
    for (std::size_t i = 0; i < text.size(); i += 3) {
        // Refuses a lone digit at the end.
        if (i + 2 > text.size()) return false;
        const int high = hexDigit(text[i]), low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        if (i + 2 < text.size() && text[i + 2] != ',') return false;
        // For "61,", the comma is the last character, so the text is refused. For "61,62" the
        // second pair ends exactly at the size and is accepted.
        if (i + 2 == text.size() - 1) return false;  // a trailing comma
        bytes += char(high * 16 + low);
    }
    // `value` may be null when the caller only tests whether the text is in the exact form, as
    // `oldValueText` does.
    if (value) *value = RawValue{type, std::move(bytes)};
    return true;
}

std::string readableValueText(std::string_view text) {
    RawValue value;
    // Any text not in the exact form comes back unchanged.
    if (!parseExactValueText(text, &value)) return std::string(text);
    return valueText(value.type, reinterpret_cast<const std::uint8_t*>(value.bytes.data()), value.bytes.size());
}

std::string oldValueText(int actionType, std::uint32_t valueType, const RawValue& read, std::string_view enableData,
                         std::string_view disableData) {
    const std::string text =
        valueText(read.type, reinterpret_cast<const std::uint8_t*>(read.bytes.data()), read.bytes.size());
    // The text form stands for the value only when writing it back gives the same value, and
    // when it survives a line of the change log (which cannot carry the bytes 1 to 4) without
    // being taken for the exact form.
    bool plain = read.type == valueType && valueType != reg::MultiSz && !text.empty() &&
                 valueBytes(valueType, text) == read.bytes && !parseExactValueText(text, nullptr);
    // Only the characters 1 to 4 make the text unusable; null bytes never reach the text, since
    // `valueText` stops at them.
    for (char c : text) plain = plain && (c < 1 || c > 4);
    if (!plain) return exactValueText(read);
    // The disable data is compared first, so when both data texts are equal the value is recorded
    // as "A:0".
    if (actionType == 1) {
        if (text == disableData) return std::string(kDisabledMarker);
        if (text == enableData) return std::string(kEnabledMarker);
    }
    return text;
}

// Checked in order: "Not configured", then the exact form, then the markers, then plain text. For
// any action type other than 1, "A:1" is written as those three characters.
ValueWrite resolveWantedValue(int actionType, std::string_view wanted, std::string_view enableData,
                              std::string_view disableData) {
    ValueWrite write;
    if (wanted == kNotConfigured) {
        write.deleteValue = true;
    } else if (parseExactValueText(wanted, &write.value)) {
        write.exact = true;
    } else if (actionType == 1 && wanted == kDisabledMarker) {
        write.text = disableData;
    } else if (actionType == 1 && wanted == kEnabledMarker) {
        write.text = enableData;
    } else {
        write.text = wanted;
    }
    return write;
}

}  // namespace calimor::engine
