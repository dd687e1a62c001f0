#include "actions/change_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "actions/text_file.h"

namespace calimor {
namespace {

constexpr int kLogFieldCount = 10;
constexpr std::size_t kMaxSearchLine = 511;

int lockFile(int fd) {
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

bool appendBytes(const std::string& path, const std::string& bytes) {
    // The file may be replaced or removed (a rewrite under LogFileLock) between the open and
    // the lock: the bytes go to the file that bears the name once the lock is held.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (fd < 0) return false;
        struct stat opened {}, named {};
        if (lockFile(fd) < 0 || ::fstat(fd, &opened) < 0 || ::stat(path.c_str(), &named) < 0 ||
            opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        ssize_t written;
        do {
            written = ::write(fd, bytes.data(), bytes.size());
        } while (written < 0 && errno == EINTR);
        const bool ok = written == static_cast<ssize_t>(bytes.size());
        return ::close(fd) == 0 && ok;
    }
    return false;
}

}  // namespace

std::string formatLogLine(const ActionLine& line) {
    return encodeField(line.date) + ";" + std::to_string(line.actionId) + ";" +
           std::to_string(line.titleId) + ";" + std::to_string(line.descriptionId) + ";" +
           encodeField(line.computers) + ";" + encodeField(line.users) + ";" +
           encodeField(line.oldValue) + ";" + encodeField(line.wantedValue) + ";" +
           encodeField(line.result) + ";" + (line.succeeded ? "1" : "0") + "\r\n";
}

bool appendLogLine(const std::string& path, const ActionLine& line) {
    return appendBytes(path, formatLogLine(line));
}

bool appendLogLines(const std::string& path, const std::vector<const ActionLine*>& lines) {
    std::string bytes;
    for (const ActionLine* line : lines)
        if (line) bytes += formatLogLine(*line);
    return bytes.empty() || appendBytes(path, bytes);
}

bool appendLogText(const std::string& path, const std::string& text) {
    return text.empty() || appendBytes(path, text);
}

LogFileLock::LogFileLock(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0 && lockFile(fd_) < 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

LogFileLock::~LogFileLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool writeLogFile(const std::string& path, const LineList& list) {
    std::string content;
    for (const auto& line : list) content += formatLogLine(*line);
    return writeFileAtomically(path, content);
}

void readLogFile(const std::string& path, LineList& list) {
    std::string date;
    int actionId = -1, titleId = -1, descriptionId = -1, succeeded = 0;
    forEachLine(path, [&](std::string_view text) {
        if (text.empty()) return;
        const std::vector<std::string_view> f = splitFields(text, kLogFieldCount);
        auto field = [&](std::size_t i) { return i < f.size() ? f[i] : std::string_view(); };
        auto keep = [&](std::size_t i, int& value) {
            if (!field(i).empty()) value = plainDecimal(field(i));
        };
        if (!field(0).empty()) date = decodeField(field(0));
        keep(1, actionId);
        keep(2, titleId);
        keep(3, descriptionId);
        keep(9, succeeded);
        list.append(actionId, titleId, descriptionId, decodeField(field(4)),
                    decodeField(field(5)), decodeField(field(8)), decodeField(field(6)),
                    decodeField(field(7)), date, 0, succeeded);
    });
}

std::vector<std::string> readSearchHistory(const std::string& path) {
    std::vector<std::string> expressions;
    forEachLine(
        path,
        [&](std::string_view line) {
            if (line.empty() || line.front() == ';') return;
            expressions.emplace_back(line);
        },
        kMaxSearchLine);
    return expressions;
}

bool appendSearchHistory(const std::string& path, const std::string& expression) {
    std::string line;
    for (char c : expression)
        if (c != '\r' && c != '\n') line += c;
    return appendBytes(path, line + "\r\n");
}

}  // namespace calimor
