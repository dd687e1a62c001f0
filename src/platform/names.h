#pragma once

// Name comparison as Windows does it for computer, key and value names: ASCII letters match
// whatever their case.

#include <string_view>

namespace calimor::platform {

inline bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

// Whether `name` holds only what a computer's name (NetBIOS or DNS) or a dotted address can
// hold, as every place where names enter the program checks it: not empty, not only dots, no
// control character, blank or any of  \ / : * ? " < > | , ; = + [ ] @ % # ~ ! ^ & ' ( ) { } $ `.
// Such a character would let one name stand for another (a "," splits a computer list, a "\"
// or "/" changes a path). Leading backslashes are not part of the name. Lengths are for the
// callers (a connection takes at most 255 characters).
inline bool isComputerName(std::string_view name) {
    if (name.empty() || name.find_first_not_of('.') == std::string_view::npos) return false;
    constexpr std::string_view refused = "\\/:*?\"<>|,;=+[]@%#~!^&'(){}$`";
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= ' ' || u == 0x7F || refused.find(c) != std::string_view::npos) return false;
    }
    return true;
}

}  // namespace calimor::platform
