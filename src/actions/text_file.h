#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace calimor {

// Replaces the file at `path` with `content` atomically: the bytes go to a temporary file
// beside it, which is flushed and then renamed over the old file, and the folder is flushed
// after the rename. The new file keeps the old one's permissions; when `path` is a symbolic
// link, the file it points to is replaced and the link stays. A failure at any point leaves
// the old file as it was. Returns false when the file could not be written (also when the
// old file is not a regular file).
bool writeFileAtomically(const std::string& path, std::string_view content);

// Removes the temporary files that writeFileAtomically left in `folder` when the program was
// killed while writing (names of the form "<file>.tmp-XXXXXX" for files of the folder).
// Returns how many were removed.
int removeLeftoverTemporaries(const std::string& folder);

// How a text file was read.
enum class LinesRead {
    Complete,  // every line was handed over
    Missing,   // the file could not be opened
    Refused,   // not a regular file, or larger than the bound: nothing was handed over
};

// Files larger than this are not read (a profile file of a real user is far smaller).
inline constexpr std::size_t kMaxTextFileBytes = std::size_t(64) << 20;
inline constexpr std::size_t kNoLineLimit = static_cast<std::size_t>(-1);

// Calls `onLine` for each line of the file, without its end. A line ends at CR LF, at LF or
// at a CR alone; a last line without an end counts too. A UTF-8 byte order mark is skipped,
// and a file that starts with a UTF-16 byte order mark (little- or big-endian) is decoded,
// so lines always arrive as UTF-8. Lines longer than `maxLineLength` bytes are skipped whole.
LinesRead readLines(const std::string& path, const std::function<void(std::string_view)>& onLine,
                    std::size_t maxLineLength = kNoLineLimit,
                    std::size_t maxFileBytes = kMaxTextFileBytes);

// readLines; false when the file cannot be opened or is refused.
bool forEachLine(const std::string& path, const std::function<void(std::string_view)>& onLine,
                 std::size_t maxLineLength = kNoLineLimit);

// True when `text` starts like a number for plainDecimal: blanks, an optional sign, a digit.
bool startsWithNumber(std::string_view text);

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
