/*
 * Writes text files by replacing them through a temporary file beside the target, removes such
 * temporaries when they are left behind, and reads files line by line. A read loads the whole
 * bounded file into memory and picks the encoding from its byte order mark. UTF-16 is turned into
 * UTF-8 by Utf16Decoder, and the UTF-8 goes to LineSplitter, which hands each line to the caller
 * until one line is answered false. writeFileAtomically and removeLeftoverTemporaries both depend
 * on the one temporary-name mark.
 */
#include "platform/text_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

namespace calimor {
namespace {

// Both the writer and the cleanup use this mark, so any temporary name made here is also a name
// the cleanup recognises.
constexpr char kTemporaryMark[] = ".tmp-";

// Loops because write may take fewer bytes than asked. A write cut off by a signal (EINTR) is
// retried; any other error answers false, possibly after part of the content was written.
bool writeAll(int fd, std::string_view content) {
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// "a/b/c" gives "a/b", "/c" gives "/" and a bare name gives ".".
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a chain of symbolic links ends at (which may not exist yet); empty for a loop.
std::string followLinks(std::string path) {
    // The 40-hop bound makes a loop such as a -> b -> a end with an empty answer.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        // A path that does not exist yet fails lstat and is returned as it is, so a new file can
        // be created there.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::vector<char> target(PATH_MAX + 1);
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size() - 1);
        if (n <= 0) return {};
        std::string next(target.data(), static_cast<std::size_t>(n));
        // A relative target is taken from the link's folder: the link /etc/a holding "b" leads to
        // /etc/b.
        path = next.front() == '/' ? next : folderOf(path) + "/" + next;
    }
    return {};
}

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view content) {
    const std::string target = followLinks(path);
    if (target.empty()) return false;
    struct stat old;
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) return false;

    // The temporary lives in the target's folder, so the rename stays on one file system; mkstemp
    // turns the six X into random characters and creates the file exclusively.
    std::string tmp = target + kTemporaryMark + "XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    // Flushed before the rename, so after a crash the name holds either the old content or the
    // complete new one.
    bool ok = writeAll(fd, content) && ::fsync(fd) == 0;
    if (replacing) {
        // Same owner (when allowed) and the same permissions as the file it replaces.
        [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
        ok = ::fchmod(fd, old.st_mode & 07777) == 0 && ok;
    } else {
        // mkstemp makes the file 0600; give it the usual mode of a created file.
        mode_t mask = ::umask(0);
        ::umask(mask);
        // umask can only be read by setting it, so it is put back at once; a mask of 022 gives
        // 0644.
        ok = ::fchmod(fd, 0666 & ~mask) == 0 && ok;
    }
    // Each call sits before "&& ok" so it still runs after an earlier failure; the descriptor is
    // always closed.
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(name.data(), target.c_str()) == 0;
    if (!ok) ::unlink(name.data());
    // Flushing the folder makes the rename itself last through a crash.
    if (ok) syncFolder(folderOf(target));
    return ok;
}

int removeLeftoverTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    // sizeof counts the terminating NUL, so this is 5.
    const std::size_t markLength = sizeof kTemporaryMark - 1;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        // "hosts.tmp-a1B2c3" (16 bytes) gives 16 - 5 - 6 = 5. A shorter name, or one with no file
        // name before the mark, gives 0 and is skipped; so are "." and "..".
        const std::size_t at = name.size() >= markLength + 6 ? name.size() - markLength - 6 : 0;
        if (at == 0 || name.substr(at, markLength) != kTemporaryMark) continue;
        const std::string_view random = name.substr(at + markLength);
        if (!std::all_of(random.begin(), random.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            continue;
        const std::string path = folder + "/" + std::string(name);
        struct stat st;
        // lstat, so links, folders and other non-regular entries with a matching name stay.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

namespace {

// Cuts a stream of UTF-8 bytes into lines at CR LF, LF or a CR alone, until a line is
// answered false.
class LineSplitter {
public:
    // Only a reference to onLine is kept, so that function must outlive the splitter.
    LineSplitter(const std::function<bool(std::string_view)>& onLine, std::size_t maxLength)
        : onLine_(onLine), maxLength_(maxLength) {}

    // feed may be called several times. The partial line, tooLong_ and afterCr_ carry over, so a
    // CR ending one piece and an LF starting the next make one line end.
    void feed(std::string_view bytes) {
        while (!bytes.empty() && !stopped_) {
            if (afterCr_) {
                afterCr_ = false;
                if (bytes.front() == '\n') {
                    bytes.remove_prefix(1);
                    continue;
                }
            }
            const std::size_t end = bytes.find_first_of("\r\n");
            append(bytes.substr(0, end));
            if (end == std::string_view::npos) return;
            // For "a\r\nb", end is 1: "a" is emitted and afterCr_ set, the next pass drops the LF,
            // and "b" waits for finish.
            afterCr_ = bytes[end] == '\r';
            emit();
            bytes.remove_prefix(end + 1);
        }
    }

    // Only a non-empty remainder is a line, so "a\n" yields just "a".
    void finish() {
        if (!stopped_ && (!line_.empty() || tooLong_)) emit();
    }

private:
    void append(std::string_view piece) {
        if (tooLong_) return;
        // Written as a subtraction so kNoLineLimit cannot overflow a sum; line_ never exceeds
        // maxLength_, so it cannot go below zero.
        if (piece.size() > maxLength_ - line_.size()) {
            tooLong_ = true;
            // The line is dropped and its remaining pieces are ignored until its end, so memory
            // stays within maxLength_.
            line_.clear();
            line_.shrink_to_fit();
        } else {
            line_.append(piece);
        }
    }

    void emit() {
        // A too-long line is never handed over; after a false answer, stopped_ makes feed and
        // finish ignore the rest.
        if (!tooLong_) stopped_ = !onLine_(line_);
        line_.clear();
        tooLong_ = false;
    }

    const std::function<bool(std::string_view)>& onLine_;
    const std::size_t maxLength_;
    std::string line_;
    bool tooLong_ = false;
    bool afterCr_ = false;
    bool stopped_ = false;
};

// Turns UTF-16 bytes into UTF-8; a unit that is not valid UTF-16 becomes U+FFFD.
class Utf16Decoder {
public:
    explicit Utf16Decoder(bool bigEndian) : bigEndian_(bigEndian) {}

    // An odd byte waits in byte_, even across calls, until its partner arrives.
    void feed(std::string_view bytes, std::string& out) {
        for (char c : bytes) {
            if (!haveByte_) {
                byte_ = static_cast<unsigned char>(c);
                haveByte_ = true;
                continue;
            }
            haveByte_ = false;
            const unsigned char second = static_cast<unsigned char>(c);
            unit(bigEndian_ ? (byte_ << 8 | second) : (second << 8 | byte_), out);
        }
    }

    // A waiting high surrogate and a lone trailing byte each become U+FFFD.
    void finish(std::string& out) {
        if (high_) putCodePoint(0xFFFD, out);
        if (haveByte_) putCodePoint(0xFFFD, out);
        high_ = 0;
        haveByte_ = false;
    }

private:
    // D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. Any other unit after a high
    // surrogate emits U+FFFD and is then decoded by itself.
    void unit(std::uint32_t u, std::string& out) {
        if (high_) {
            if (u >= 0xDC00 && u <= 0xDFFF) {
                putCodePoint(0x10000 + ((high_ - 0xD800) << 10) + (u - 0xDC00), out);
                high_ = 0;
                return;
            }
            putCodePoint(0xFFFD, out);
            high_ = 0;
        }
        if (u >= 0xD800 && u <= 0xDBFF) high_ = u;
        else if (u >= 0xDC00 && u <= 0xDFFF) putCodePoint(0xFFFD, out);
        else putCodePoint(u, out);
    }

    // U+00E9 gives 0xC0 | 0xE9 >> 6 = 0xC3, then 0x80 | 0x29 = 0xA9.
    static void putCodePoint(std::uint32_t cp, std::string& out) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | cp >> 18);
            out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    const bool bigEndian_;
    bool haveByte_ = false;
    std::uint32_t byte_ = 0;
    std::uint32_t high_ = 0;
};

enum class Encoding { Utf8, Utf16Le, Utf16Be };

// The encoding that the first bytes of a file announce, and the length of that mark.
std::pair<Encoding, std::size_t> byteOrderMark(std::string_view head) {
    // A head shorter than a mark does not match it; no mark means UTF-8 with nothing skipped.
    if (head.substr(0, 3) == "\xEF\xBB\xBF") return {Encoding::Utf8, 3};
    if (head.substr(0, 2) == "\xFF\xFE") return {Encoding::Utf16Le, 2};
    if (head.substr(0, 2) == "\xFE\xFF") return {Encoding::Utf16Be, 2};
    return {Encoding::Utf8, 0};
}

}  // namespace

// Always answering true, so every line is handed over.
LinesRead readLines(const std::string& path, const std::function<void(std::string_view)>& onLine,
                    std::size_t maxLineLength, std::size_t maxFileBytes) {
    return readLinesWhile(
        path,
        [&onLine](std::string_view line) {
            onLine(line);
            return true;
        },
        maxLineLength, maxFileBytes);
}

LinesRead readLinesWhile(const std::string& path, const std::function<bool(std::string_view)>& onLine,
                         std::size_t maxLineLength, std::size_t maxFileBytes) {
    // Not blocking on a named pipe; a link to a device is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return LinesRead::Missing;
    struct stat st;
    // fstat checks the opened object itself; an oversized file is refused before any byte is read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) > maxFileBytes) {
        ::close(fd);
        return LinesRead::Refused;
    }
    // Read the whole file first (it is bounded), so that a file that grows while it is read
    // is refused instead of handed over in part.
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        if (n == 0) break;
        if (bytes.size() + static_cast<std::size_t>(n) > maxFileBytes) {
            ::close(fd);
            return LinesRead::Refused;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);

    LineSplitter lines(onLine, maxLineLength);
    const auto [encoding, markLength] = byteOrderMark(bytes);
    std::string_view body = std::string_view(bytes).substr(markLength);
    if (encoding == Encoding::Utf8) {
        lines.feed(body);
    } else {
        Utf16Decoder decoder(encoding == Encoding::Utf16Be);
        std::string text;
        text.reserve(body.size());
        decoder.feed(body, text);
        decoder.finish(text);
        // Freed before splitting, so only the decoded copy stays in memory.
        bytes.clear();
        bytes.shrink_to_fit();
        lines.feed(text);
    }
    lines.finish();
    return LinesRead::Complete;
}

bool forEachLine(const std::string& path, const std::function<void(std::string_view)>& onLine,
                 std::size_t maxLineLength) {
    // Missing and Refused both answer false.
    return readLines(path, onLine, maxLineLength) == LinesRead::Complete;
}

// stat follows links, so a link to a regular file counts.
bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace calimor
