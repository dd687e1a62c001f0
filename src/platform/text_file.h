#pragma once

// Plain text files as the program and the registry editor library keep them: replaced
// atomically when written, read line by line whatever their line ends and encoding.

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

// readLines, but `onLine` answers whether to go on: the lines after one answered false are
// not split nor handed over (the file is still read whole, within the same bounds).
LinesRead readLinesWhile(const std::string& path, const std::function<bool(std::string_view)>& onLine,
                         std::size_t maxLineLength = kNoLineLimit,
                         std::size_t maxFileBytes = kMaxTextFileBytes);

// readLines; false when the file cannot be opened or is refused.
bool forEachLine(const std::string& path, const std::function<void(std::string_view)>& onLine,
                 std::size_t maxLineLength = kNoLineLimit);

bool fileExists(const std::string& path);

}  // namespace calimor
