#include "reg_text.h"

#include <cstdio>

#include "platform/win32_types.h"

namespace calimor::labtool {

namespace reg = platform::reg;

namespace {

constexpr struct {
    std::uint32_t type;
    const char* name;
} kTypes[] = {
    {reg::None, "REG_NONE"},
    {reg::Sz, "REG_SZ"},
    {reg::ExpandSz, "REG_EXPAND_SZ"},
    {reg::Binary, "REG_BINARY"},
    {reg::Dword, "REG_DWORD"},
    {reg::DwordBigEndian, "REG_DWORD_BIG_ENDIAN"},
    {reg::Link, "REG_LINK"},
    {reg::MultiSz, "REG_MULTI_SZ"},
    {reg::ResourceList, "REG_RESOURCE_LIST"},
    {reg::FullResourceDescriptor, "REG_FULL_RESOURCE_DESCRIPTOR"},
    {reg::ResourceRequirementsList, "REG_RESOURCE_REQUIREMENTS_LIST"},
    {reg::Qword, "REG_QWORD"},
};

bool parseNumber(std::string_view text, std::uint64_t limit, std::uint64_t* out) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return false;
    std::uint64_t v = 0;
    for (char ch : text) {
        int d;
        if (ch >= '0' && ch <= '9') d = ch - '0';
        else if (base == 16 && ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
        else if (base == 16 && ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
        else return false;
        if (v > (limit - std::uint64_t(d)) / std::uint64_t(base)) return false;
        v = v * std::uint64_t(base) + std::uint64_t(d);
    }
    *out = v;
    return true;
}

int hexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

}  // namespace

std::string typeName(std::uint32_t type) {
    for (const auto& t : kTypes)
        if (t.type == type) return t.name;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "REG_0x%X", type);
    return buffer;
}

bool parseTypeName(std::string_view name, std::uint32_t* type) {
    std::string u(name);
    for (auto& ch : u)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 32);
    for (const auto& t : kTypes)
        if (u == t.name) {
            *type = t.type;
            return true;
        }
    std::uint64_t v;
    if (u.rfind("REG_0X", 0) == 0 && parseNumber("0x" + u.substr(6), 0xFFFFFFFFull, &v)) {
        *type = std::uint32_t(v);
        return true;
    }
    return false;
}

bool encodeData(std::uint32_t type, std::string_view text, std::string* data, std::string* error) {
    data->clear();
    std::uint64_t v = 0;
    switch (type) {
    case reg::Sz:
    case reg::ExpandSz:
    case reg::Link:
        *data = std::string(text) + '\0';
        return true;
    case reg::MultiSz:
        while (!text.empty()) {
            auto sep = text.find("\\0");
            *data += std::string(text.substr(0, sep)) + '\0';
            if (sep == std::string_view::npos) break;
            text.remove_prefix(sep + 2);
        }
        *data += '\0';
        return true;
    case reg::Dword:
    case reg::DwordBigEndian:
        if (!parseNumber(text, 0xFFFFFFFFull, &v)) {
            *error = "a REG_DWORD is a number from 0 to 4294967295 (or 0x0 to 0xFFFFFFFF)";
            return false;
        }
        for (int i = 0; i < 4; ++i) {
            int shift = type == reg::Dword ? 8 * i : 8 * (3 - i);
            *data += char(v >> shift);
        }
        return true;
    case reg::Qword:
        if (!parseNumber(text, ~0ull, &v)) {
            *error = "a REG_QWORD is a 64-bit number";
            return false;
        }
        for (int i = 0; i < 8; ++i) *data += char(v >> (8 * i));
        return true;
    default:
        if (text.size() % 2 != 0) {
            *error = "binary data is an even number of hexadecimal digits, first byte first";
            return false;
        }
        for (std::size_t i = 0; i < text.size(); i += 2) {
            int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
            if (hi < 0 || lo < 0) {
                *error = "binary data is hexadecimal digits only";
                return false;
            }
            *data += char(hi * 16 + lo);
        }
        return true;
    }
}

std::string formatData(std::uint32_t type, std::string_view data) {
    auto u8 = [&](std::size_t i) { return std::uint64_t(static_cast<unsigned char>(data[i])); };
    char buffer[32];
    switch (type) {
    case reg::Sz:
    case reg::ExpandSz:
    case reg::Link:
        return std::string(data.substr(0, data.find('\0')));
    case reg::MultiSz: {
        std::string out;
        std::size_t start = 0;
        while (start < data.size()) {
            auto end = data.find('\0', start);
            if (end == std::string_view::npos) end = data.size();
            if (end == start) break;
            if (!out.empty()) out += "\\0";
            out += data.substr(start, end - start);
            start = end + 1;
        }
        return out;
    }
    case reg::Dword:
    case reg::DwordBigEndian:
        if (data.size() == 4) {
            std::uint64_t v = 0;
            for (int i = 0; i < 4; ++i)
                v |= u8(std::size_t(i)) << (type == reg::Dword ? 8 * i : 8 * (3 - i));
            std::snprintf(buffer, sizeof buffer, "0x%x", unsigned(v));
            return buffer;
        }
        break;
    case reg::Qword:
        if (data.size() == 8) {
            std::uint64_t v = 0;
            for (int i = 0; i < 8; ++i) v |= u8(std::size_t(i)) << (8 * i);
            std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(v));
            return buffer;
        }
        break;
    default:
        break;
    }
    std::string out;
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%02X", unsigned(u8(i)));
        out += buffer;
    }
    return out;
}

}  // namespace calimor::labtool
