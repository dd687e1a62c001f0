#include "actions/text_file.h"

#include <cstdint>

namespace calimor {

bool startsWithNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

int plainDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
    if (negative) value = 0u - value;
    return static_cast<int>(value);
}

namespace {
constexpr char kStoredSemicolon = '\x02';
constexpr char kStoredCr = '\x03';
constexpr char kStoredLf = '\x04';
}  // namespace

std::string encodeField(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case ';': out += kStoredSemicolon; break;
            case '\r': out += kStoredCr; break;
            case '\n': out += kStoredLf; break;
            case kStoredSemicolon:
            case kStoredCr:
            case kStoredLf: break;
            default: out += c;
        }
    }
    return out;
}

std::string decodeField(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == kStoredSemicolon) c = ';';
        else if (c == kStoredCr) c = '\r';
        else if (c == kStoredLf) c = '\n';
    }
    return out;
}

std::vector<std::string_view> splitFields(std::string_view line, int count) {
    std::vector<std::string_view> fields;
    while (static_cast<int>(fields.size()) < count - 1) {
        std::size_t semicolon = line.find(';');
        if (semicolon == std::string_view::npos) break;
        fields.push_back(line.substr(0, semicolon));
        line.remove_prefix(semicolon + 1);
    }
    fields.push_back(line);
    return fields;
}

}  // namespace calimor
