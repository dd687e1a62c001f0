#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace calimor {

// Replaces the file at `path` with `content` atomically: the bytes go to a temporary file
// beside it, which is flushed and then renamed over the old file. A failure at any point
// leaves the old file as it was. Returns false when the file could not be written.
bool writeFileAtomically(const std::string& path, std::string_view content);

// Calls `onLine` for each line of the file (without its CR LF or LF end; a last line
// without an end counts too). Lines longer than `maxLineLength` are skipped whole. Returns
// false when the file cannot be opened.
inline constexpr std::size_t kMaxLineLength = 1 << 20;
bool forEachLine(const std::string& path, const std::function<void(std::string_view)>& onLine,
                 std::size_t maxLineLength = kMaxLineLength);

// The C library's plain decimal conversion: leading blanks and a sign allowed, stops at the
// first non-digit, 0 when there is no digit. Overflow wraps instead of being undefined.
int plainDecimal(std::string_view text);

bool fileExists(const std::string& path);

}  // namespace calimor

namespace calimor {

// Texts in ";"-separated files cannot hold the separator or line ends as such. encodeField
// stores ";" as the byte 0x02, CR as 0x03 and LF as 0x04 (bytes no typed text contains, which
// are dropped from the text), and decodeField turns them back: every text written this way
// reads back unchanged, while files of the plain format read exactly as before.
std::string encodeField(std::string_view text);
std::string decodeField(std::string_view text);

// Splits `line` at each ";" in turn into at most `count` fields; the last takes the rest.
std::vector<std::string_view> splitFields(std::string_view line, int count);

}  // namespace calimor
