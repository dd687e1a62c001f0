#include "actions/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace calimor {
namespace {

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

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view content) {
    std::string tmp = path + ".XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    bool ok = writeAll(fd, content) && ::fsync(fd) == 0;
    // mkstemp makes the file 0600; give it the usual mode of a created file.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ok = ::fchmod(fd, 0666 & ~mask) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(name.data(), path.c_str()) == 0;
    if (!ok) ::unlink(name.data());
    return ok;
}

bool forEachLine(const std::string& path, const std::function<void(std::string_view)>& onLine,
                 std::size_t maxLineLength) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::string line;
    bool tooLong = false;
    char buffer[64 * 1024];
    auto finish = [&] {
        if (!tooLong) {
            std::string_view v(line);
            if (!v.empty() && v.back() == '\r') v.remove_suffix(1);
            onLine(v);
        }
        line.clear();
        tooLong = false;
    };
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        std::string_view chunk(buffer, n);
        while (!chunk.empty()) {
            std::size_t lf = chunk.find('\n');
            std::string_view piece = chunk.substr(0, lf);
            if (!tooLong) {
                if (line.size() + piece.size() > maxLineLength) {
                    tooLong = true;
                    line.clear();
                } else {
                    line.append(piece);
                }
            }
            if (lf == std::string_view::npos) break;
            finish();
            chunk.remove_prefix(lf + 1);
        }
    }
    if (!line.empty() || tooLong) finish();
    std::fclose(f);
    return true;
}

int plainDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
    if (negative) value = 0u - value;
    return static_cast<int>(value);
}

bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace calimor

namespace calimor {
namespace {
constexpr char kStoredSemicolon = '\x02';
constexpr char kStoredCr = '\x03';
constexpr char kStoredLf = '\x04';
}  // namespace

std::string encodeField(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case ';': out += kStoredSemicolon; break;
            case '\r': out += kStoredCr; break;
            case '\n': out += kStoredLf; break;
            case kStoredSemicolon:
            case kStoredCr:
            case kStoredLf: break;
            default: out += c;
        }
    }
    return out;
}

std::string decodeField(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == kStoredSemicolon) c = ';';
        else if (c == kStoredCr) c = '\r';
        else if (c == kStoredLf) c = '\n';
    }
    return out;
}

std::vector<std::string_view> splitFields(std::string_view line, int count) {
    std::vector<std::string_view> fields;
    while (static_cast<int>(fields.size()) < count - 1) {
        std::size_t semicolon = line.find(';');
        if (semicolon == std::string_view::npos) break;
        fields.push_back(line.substr(0, semicolon));
        line.remove_prefix(semicolon + 1);
    }
    fields.push_back(line);
    return fields;
}

}  // namespace calimor
