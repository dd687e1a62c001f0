#include "engine/value_text.h"

#include <cstdio>

#include "actions/text_file.h"
#include "platform/win32_types.h"

namespace calimor::engine {

namespace reg = platform::reg;

namespace {

bool isHexType(std::uint32_t type) {
    return type == reg::Binary || type == reg::DwordBigEndian || type == reg::ResourceList ||
           type == reg::FullResourceDescriptor || type == reg::ResourceRequirementsList;
}

// The leading hexadecimal digits of a pair as a number (0 when there are none).
std::uint8_t pairValue(std::string_view pair) {
    unsigned value = 0;
    for (char ch : pair) {
        int d;
        if (ch >= '0' && ch <= '9') d = ch - '0';
        else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
        else break;
        value = value * 16 + unsigned(d);
    }
    return std::uint8_t(value);
}

}  // namespace

std::string valueText(std::uint32_t type, const std::uint8_t* data, std::size_t size) {
    std::string out;
    if (!data) size = 0;
    if (type == reg::Dword) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4 && i < size; ++i) v |= std::uint32_t(data[i]) << (8 * i);
        out = std::to_string(v);
    } else if (isHexType(type)) {
        char pair[3];
        for (std::size_t i = size; i > 0 && out.size() < kMaxValueText; --i) {
            std::snprintf(pair, sizeof pair, "%02X", unsigned(data[i - 1]));
            out += pair;
        }
    } else if (type == reg::MultiSz) {
        for (std::size_t i = 0; i < size && out.size() < 10000; ++i) {
            if (data[i] != 0) {
                out += char(data[i]);
                continue;
            }
            // A null ends a string; a second null (or the end of the data) ends the list.
            if (i + 1 >= size || data[i + 1] == 0) break;
            out += "\r\n";
        }
    } else {
        for (std::size_t i = 0; i < size && data[i] != 0; ++i) out += char(data[i]);
    }
    if (out.size() > kMaxValueText) out.resize(kMaxValueText);
    return out;
}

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

std::string valueBytes(std::uint32_t type, std::string_view text) {
    if (type == reg::Binary) return hexBytes("0x" + std::string(text));
    if (type == reg::Dword) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "0x%X", static_cast<std::uint32_t>(plainDecimal(text)));
        return hexBytes(digits);
    }
    return std::string(text) + '\0';
}

std::string oldValueText(int actionType, int readError, std::string_view text, std::string_view enableData,
                         std::string_view disableData) {
    if (actionType == 1 && readError == 0) {
        if (text == disableData) return std::string(kDisabledMarker);
        if (text == enableData) return std::string(kEnabledMarker);
    }
    if (readError != 0 || text.empty()) return std::string(kNotConfigured);
    return std::string(text);
}

ValueWrite resolveWantedValue(int actionType, std::string_view wanted, std::string_view enableData,
                              std::string_view disableData) {
    if (wanted == kNotConfigured) return {true, {}};
    if (actionType == 1 && wanted == kDisabledMarker) return {false, std::string(disableData)};
    if (actionType == 1 && wanted == kEnabledMarker) return {false, std::string(enableData)};
    return {false, std::string(wanted)};
}

}  // namespace calimor::engine
