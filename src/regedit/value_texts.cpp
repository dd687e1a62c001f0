#include "regedit/value_texts.h"

#include <cstdio>
#include <cstdlib>

#include "platform/names.h"
#include "platform/registry_browse.h"

namespace calimor::regedit {
namespace {

using namespace platform;

constexpr std::size_t kLineLimit = 259;

std::string cut(std::string text) {
    if (text.size() > kLineLimit) text.resize(kLineLimit);
    return text;
}

// Every byte as two upper-case digits, last byte first.
std::string reversedHex(const Bytes& data) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(data.size() * 2);
    for (auto it = data.rbegin(); it != data.rend(); ++it) {
        out += digits[*it >> 4];
        out += digits[*it & 15];
    }
    return out;
}

// The little-endian number of up to eight bytes.
std::uint64_t littleEndian(const Bytes& data) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < data.size() && i < 8; ++i) v |= std::uint64_t(data[i]) << (8 * i);
    return v;
}

// A pair converted as strtol would: leading hexadecimal digits, 0 when there are none.
std::uint8_t pairValue(std::string_view pair) {
    int v = 0;
    for (char c : pair) {
        const int d = hexDigit(c);
        if (d < 0) break;
        v = v * 16 + d;
    }
    return std::uint8_t(v);
}

}  // namespace

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

const std::vector<std::string>& rootNames() {
    static const std::vector<std::string> names = platform::browsedRootNames(true);
    return names;
}

bool isRootName(std::string_view name) {
    for (const auto& root : rootNames())
        if (root == name) return true;
    return false;
}

bool splitKeyPath(std::string_view path, KeyPath* out) {
    const platform::RegistryRoot* root = platform::rootOfPath(path, &out->subKey);
    if (!root) return false;
    out->root = root->key;
    out->rootName = root->name;
    return true;
}

std::string typeName(std::uint32_t type) {
    switch (type) {
    case reg::Sz: return "REG_SZ";
    case reg::ExpandSz: return "REG_EXPAND_SZ";
    case reg::Binary: return "REG_BINARY";
    case reg::Dword: return "REG_DWORD";
    case reg::DwordBigEndian: return "REG_DWORD_BIG_ENDIAN";
    case reg::MultiSz: return "REG_MULTI_SZ";
    case reg::ResourceList: return "REG_RESOURCE_LIST";
    case reg::FullResourceDescriptor: return "REG_FULL_RESOURCE_DESCRIPTOR";
    case reg::ResourceRequirementsList: return "REG_RESOURCE_REQUIREMENTS_LIST";
    case reg::Qword: return "REG_QWORD";
    default: return "";
    }
}

bool shownInHex(std::uint32_t type) {
    switch (type) {
    case reg::Binary:
    case reg::Dword:
    case reg::DwordBigEndian:
    case reg::ResourceList:
    case reg::FullResourceDescriptor:
    case reg::ResourceRequirementsList:
    case reg::Qword: return true;
    default: return false;
    }
}

std::string textOf(const Bytes& data) {
    std::string text(data.begin(), data.end());
    if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    return text;
}

Bytes textBytes(const std::string& text) {
    Bytes out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

std::vector<std::string> multiStrings(const Bytes& data, std::size_t scanLimit) {
    std::vector<std::string> out;
    std::string current;
    const std::size_t end = std::min(data.size(), scanLimit);
    for (std::size_t i = 0; i < end; ++i) {
        if (data[i] != 0) {
            current += char(data[i]);
            continue;
        }
        if (current.empty()) return out;
        out.push_back(std::move(current));
        current.clear();
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

std::string lineDataText(std::uint32_t type, const Bytes& data) {
    if (type == reg::Dword || type == reg::Qword) {
        // The decimal is that of the unsigned number.
        return cut("0x" + reversedHex(data) + " (" + std::to_string(littleEndian(data)) + ")");
    }
    if (shownInHex(type)) return cut("0x" + reversedHex(data));
    if (type == reg::MultiSz) {
        std::string text;
        for (const auto& s : multiStrings(data)) text += s + " ";
        return cut(text);
    }
    return cut(textOf(data));
}

std::string valueLine(const std::string& name, std::uint32_t type, const Bytes& data) {
    return name + " (" + typeName(type) + ") : " + lineDataText(type, data);
}

std::string valueNameOfLine(const std::string& line) {
    const auto open = line.find("(REG_");
    if (open == std::string::npos) return line;
    const auto close = line.find(") : ", open);
    if (close == std::string::npos || open == 0 || line[open - 1] != ' ') return line;
    return line.substr(0, open - 1);
}

std::string dialogDataText(std::uint32_t type, const Bytes& data) {
    switch (type) {
    case reg::Dword:
    case reg::Qword: {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(littleEndian(data)));
        return buffer;
    }
    case reg::MultiSz: {
        // Every string, however long the list: what the dialog shows is written back when the
        // user changes it, and a list cut here would lose its end.
        std::string text;
        for (const auto& s : multiStrings(data, data.size())) text += s + "\r\n";
        return text;
    }
    case reg::Binary:
    case reg::DwordBigEndian:
    case reg::ResourceList:
    case reg::FullResourceDescriptor:
    case reg::ResourceRequirementsList: return reversedHex(data);
    default: return textOf(data);
    }
}

Bytes bytesFromHex(std::string_view text, std::size_t minimum) {
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') digits += c;
    std::string_view rest(digits);
    if (rest.starts_with("0x") || rest.starts_with("0X")) rest.remove_prefix(2);
    Bytes out;
    while (rest.size() >= 2) {
        out.push_back(pairValue(rest.substr(rest.size() - 2)));
        rest.remove_suffix(2);
    }
    if (!rest.empty()) out.push_back(pairValue(rest));
    while (out.size() < minimum) out.push_back(0);
    return out;
}

bool dwordTextAccepted(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) > 'F') return false;
    return true;
}

Bytes multiStringBytes(const std::vector<std::string>& lines) {
    Bytes out;
    for (const auto& line : lines) {
        out.insert(out.end(), line.begin(), line.end());
        out.push_back(0);
    }
    out.push_back(0);
    return out;
}

std::string decimalToHex(std::string_view text) {
    if (text.empty()) return {};
    const std::string s(text);
    const unsigned long long v = std::strtoull(s.c_str(), nullptr, 10);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%llX", v);
    return buffer;
}

std::string hexToDecimal(std::string_view text) {
    if (text.empty()) return {};
    const std::string s(text);
    const unsigned long long v = std::strtoull(s.c_str(), nullptr, 16);
    return std::to_string(v);
}

}  // namespace calimor::regedit
