#include "platform/security.h"

#include <charconv>
#include <cstdio>

namespace calimor::platform {

namespace {

bool parseNumber(std::string_view text, std::uint64_t* value) {
    if (text.empty()) return false;
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value, base);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool Sid::parse(std::string_view text, Sid* sid) {
    if (text.size() < 4 || (text.substr(0, 2) != "S-" && text.substr(0, 2) != "s-")) return false;
    text.remove_prefix(2);
    std::vector<std::string_view> parts;
    while (true) {
        auto dash = text.find('-');
        parts.push_back(text.substr(0, dash));
        if (dash == std::string_view::npos) break;
        text.remove_prefix(dash + 1);
    }
    if (parts.size() < 2 || parts.size() - 2 > SidMaxSubAuthorities) return false;
    std::uint64_t revision = 0, authority = 0;
    if (!parseNumber(parts[0], &revision) || revision != SidRevision) return false;
    if (!parseNumber(parts[1], &authority) || authority > 0xFFFFFFFFFFFFull) return false;
    Sid result;
    for (int i = 0; i < 6; ++i)
        result.authority[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(authority >> (8 * (5 - i)));
    for (std::size_t i = 2; i < parts.size(); ++i) {
        std::uint64_t sub = 0;
        if (!parseNumber(parts[i], &sub) || sub > 0xFFFFFFFFull) return false;
        result.subAuthorities.push_back(static_cast<std::uint32_t>(sub));
    }
    *sid = std::move(result);
    return true;
}

std::string Sid::text() const {
    std::string out = "S-";
    out += std::to_string(revision);
    out += '-';
    if (authority[0] == 0 && authority[1] == 0) {
        std::uint32_t value = 0;
        for (int i = 2; i < 6; ++i) value = (value << 8) | authority[static_cast<std::size_t>(i)];
        out += std::to_string(value);
    } else {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "0x%02x%02x%02x%02x%02x%02x", authority[0],
                      authority[1], authority[2], authority[3], authority[4], authority[5]);
        out += buffer;
    }
    for (auto sub : subAuthorities) {
        out += '-';
        out += std::to_string(sub);
    }
    return out;
}

std::vector<std::uint8_t> Sid::bytes() const {
    std::vector<std::uint8_t> out;
    out.reserve(8 + 4 * subAuthorities.size());
    out.push_back(revision);
    out.push_back(static_cast<std::uint8_t>(subAuthorities.size()));
    for (auto byte : authority) out.push_back(byte);
    for (auto sub : subAuthorities)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(sub >> (8 * i)));
    return out;
}

bool Sid::fromBytes(const std::uint8_t* data, std::size_t size, Sid* sid) {
    if (!isValidSid(data, size)) return false;
    Sid result;
    result.revision = data[0];
    result.authority = sidIdentifierAuthority(data);
    for (std::uint32_t i = 0; i < data[1]; ++i) result.subAuthorities.push_back(sidSubAuthority(data, i));
    *sid = std::move(result);
    return true;
}

bool isValidSid(const std::uint8_t* sid, std::size_t size) {
    return sid && size >= 8 && sid[0] == SidRevision && sid[1] <= SidMaxSubAuthorities &&
           size >= 8u + 4u * sid[1];
}

std::array<std::uint8_t, 6> sidIdentifierAuthority(const std::uint8_t* sid) {
    std::array<std::uint8_t, 6> out{};
    for (std::size_t i = 0; i < 6; ++i) out[i] = sid[2 + i];
    return out;
}

std::uint8_t sidSubAuthorityCount(const std::uint8_t* sid) { return sid[1]; }

std::uint32_t sidSubAuthority(const std::uint8_t* sid, std::uint32_t index) {
    const std::uint8_t* p = sid + 8 + 4 * index;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

}  // namespace calimor::platform
