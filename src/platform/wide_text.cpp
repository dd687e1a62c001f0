/*
 * Converts between UTF-8 and UTF-16LE held in byte strings, checking every sequence strictly, and
 * tells which registry value types hold text. Each converter builds its result in a local string
 * and moves it into out only on success, so a false answer leaves out as it was.
 */
#include "platform/wide_text.h"

#include <cstdint>

#include "platform/win32_types.h"

namespace calimor::platform {

bool utf8ToUtf16le(std::string_view in, std::string* out) {
    std::string r;
    // The lead byte sets the length (110xxxxx two bytes, 1110xxxx three, 11110xxx four); each
    // following byte must be 10xxxxxx and adds six bits.
    for (std::size_t i = 0; i < in.size();) {
        unsigned char b = static_cast<unsigned char>(in[i]);
        std::uint32_t cp;
        std::size_t n;
        if (b < 0x80) { cp = b; n = 1; }
        else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; n = 2; }
        else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; n = 3; }
        else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; n = 4; }
        else return false;
        if (i + n > in.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            unsigned char cb = static_cast<unsigned char>(in[i + k]);
            if ((cb & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cb & 0x3F);
        }
        // Overlong forms, values past U+10FFFF and surrogate values are refused, so each code
        // point has one accepted encoding.
        if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        auto unit = [&](std::uint32_t u) { r.push_back(char(u & 0xFF)); r.push_back(char(u >> 8)); };
        // U+1F600 minus 0x10000 is 0xF600, giving units D83D and DE00, each written low byte
        // first.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
        i += n;
    }
    *out = std::move(r);
    return true;
}

bool utf16leToUtf8(std::string_view in, std::string* out) {
    if (in.size() % 2 != 0) return false;
    std::string r;
    for (std::size_t i = 0; i < in.size(); i += 2) {
        std::uint32_t u = std::uint8_t(in[i]) | std::uint32_t(std::uint8_t(in[i + 1])) << 8;
        if (u >= 0xD800 && u <= 0xDBFF) {
            // A high surrogate needs its low partner in the next two bytes.
            if (i + 3 >= in.size()) return false;
            std::uint32_t l = std::uint8_t(in[i + 2]) | std::uint32_t(std::uint8_t(in[i + 3])) << 8;
            if (l < 0xDC00 || l > 0xDFFF) return false;
            u = 0x10000 + ((u - 0xD800) << 10) + (l - 0xDC00);
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        }
        if (u < 0x80) r.push_back(char(u));
        else if (u < 0x800) { r.push_back(char(0xC0 | (u >> 6))); r.push_back(char(0x80 | (u & 0x3F))); }
        else if (u < 0x10000) {
            r.push_back(char(0xE0 | (u >> 12)));
            r.push_back(char(0x80 | ((u >> 6) & 0x3F)));
            r.push_back(char(0x80 | (u & 0x3F)));
        } else {
            r.push_back(char(0xF0 | (u >> 18)));
            r.push_back(char(0x80 | ((u >> 12) & 0x3F)));
            r.push_back(char(0x80 | ((u >> 6) & 0x3F)));
            r.push_back(char(0x80 | (u & 0x3F)));
        }
    }
    *out = std::move(r);
    return true;
}

bool isRegistryStringType(std::uint32_t type) {
    return type == reg::Sz || type == reg::ExpandSz || type == reg::MultiSz;
}

}  // namespace calimor::platform
