#pragma once

// How the editor names roots and shows registry data: key paths, the tree's value lines, the
// value dialog's data texts and the bytes written from typed text. Plain C++.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32_types.h"

namespace calimor::regedit {

using Bytes = std::vector<std::uint8_t>;

// A key path split into its root and sub-key path.
struct KeyPath {
    platform::HKey root = platform::HKeyNone;
    std::string rootName;
    std::string subKey;  // empty for the root itself
    std::string full() const { return subKey.empty() ? rootName : rootName + "\\" + subKey; }
};

// The root is the first of HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE, HKEY_CURRENT_CONFIG,
// HKEY_CURRENT_USER, HKEY_USERS that the path begins with; the sub-key path is what follows the
// first backslash. False when the path begins with no root name.
bool splitKeyPath(std::string_view path, KeyPath* out);
// The five root names, in the order a local editor shows them.
const std::vector<std::string>& rootNames();
bool isRootName(std::string_view name);

// Type name of the tree's value line ("REG_SZ" ...; empty for the types it does not name).
std::string typeName(std::uint32_t type);
// Whether the tree shows the type's data in hexadecimal (picture 2) or as text (picture 1).
bool shownInHex(std::uint32_t type);
// The data text of the tree's value line (at most 259 characters).
std::string lineDataText(std::uint32_t type, const Bytes& data);
// "%s (%s) : %s": name, type name, data text.
std::string valueLine(const std::string& name, std::uint32_t type, const Bytes& data);
// The value name of a line, cut before " (REG_..." ; the whole text when it has no type part.
std::string valueNameOfLine(const std::string& line);

// The value dialog's data text (the form typed back to change the value).
std::string dialogDataText(std::uint32_t type, const Bytes& data);
// Bytes from hexadecimal text: "0x" dropped, pairs read from the end (the last pair is the
// first byte), a lone leading digit a byte of its own, white space ignored; completed with zero
// bytes to `minimum` bytes.
Bytes bytesFromHex(std::string_view text, std::size_t minimum = 4);
// Whether every character is "F" or lower in code order (the REG_DWORD entry rule).
bool dwordTextAccepted(std::string_view text);
// Multi-string data of the lines: each line and a NUL, then the final NUL.
Bytes multiStringBytes(const std::vector<std::string>& lines);
// The strings of multi-string data, up to the first empty one.
std::vector<std::string> multiStrings(const Bytes& data, std::size_t scanLimit = 10000);
// Text data: the bytes up to the first NUL.
std::string textOf(const Bytes& data);
// Text and a terminating NUL.
Bytes textBytes(const std::string& text);
// The value of a hexadecimal digit, -1 for any other character.
int hexDigit(char c);
// Number text conversions of the base buttons; empty stays empty.
std::string decimalToHex(std::string_view text);
std::string hexToDecimal(std::string_view text);

}  // namespace calimor::regedit
