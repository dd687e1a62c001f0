#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/lab/lab_services.h"
#include "platform/win32_types.h"

namespace calimor::platform::lab {

namespace {

constexpr std::uint32_t kKeptAttributes = fa::ReadOnly | fa::Hidden | fa::System | fa::Archive;
constexpr std::size_t kMaxFileSize = 64u << 20;

int errnoToWin32(int e) {
    switch (e) {
    case ENOENT: return err::FileNotFound;
    case ENOTDIR: return err::PathNotFound;
    case EACCES: case EPERM: case EROFS: return err::AccessDenied;
    case EEXIST: return err::FileExists;
    case EISDIR: return err::AccessDenied;
    case ENAMETOOLONG: return err::InvalidName;
    case ENOMEM: case EFBIG: return err::NotEnoughMemory;
    default: return err::InvalidData;
    }
}

bool isDrivePath(std::string_view p) {
    return p.size() >= 3 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':' &&
           p[2] == '\\';
}

}  // namespace

int LabFiles::resolve(std::string_view path, Target* target) {
    *target = Target{};
    if (path.empty()) return err::PathNotFound;
    std::string_view rest;
    char drive = 0;
    ComputerRecord computer;
    auto c = lab_->db().connection();
    if (!c) return err::InternalError;
    if (path.size() > 2 && path[0] == '\\' && path[1] == '\\') {
        auto body = path.substr(2);
        auto slash = body.find('\\');
        if (slash == std::string_view::npos || slash == 0) return err::BadNetPath;
        auto name = body.substr(0, slash);
        body.remove_prefix(slash + 1);
        auto shareEnd = body.find('\\');
        auto share = body.substr(0, shareEnd);
        if (!lab_->findComputer(*c, name, &computer)) return err::BadNetPath;
        if (!computer.isLocal)
            if (int rc = lab_->reach(computer); rc != 0) return rc;
        // Administrative shares only: one per drive, "C$".
        if (share.size() != 2 || share[1] != '$' || !isDrivePath(std::string(1, share[0]) + ":\\"))
            return err::BadNetName;
        drive = char(share[0] & ~0x20);
        rest = shareEnd == std::string_view::npos ? std::string_view() : body.substr(shareEnd + 1);
    } else if (isDrivePath(path)) {
        if (!lab_->findComputer(*c, "", &computer)) return err::PathNotFound;
        drive = char(path[0] & ~0x20);
        rest = path.substr(3);
    } else {
        target->localPath = std::string(path);
        return 0;
    }
    // A drive exists when it is C or holds a file.
    if (drive != 'C') {
        auto s = c->prepare("SELECT 1 FROM files WHERE computer_id=? AND upper(substr(path,1,1))=? LIMIT 1");
        s.bind(1, computer.id).bind(2, std::string(1, drive));
        if (!s.step()) return err::BadNetName;
    }
    if (rest.empty()) return err::PathNotFound;
    target->inLab = true;
    target->computerId = computer.id;
    target->labPath = std::string(1, drive) + ":\\" + std::string(rest);
    return 0;
}

int LabFiles::load(const Target& target, std::string* data, std::uint32_t* attributes) {
    if (target.inLab) {
        auto c = lab_->db().connection();
        if (!c) return err::InternalError;
        auto s = c->prepare("SELECT data, attributes FROM files WHERE computer_id=? AND path=? COLLATE NOCASE");
        s.bind(1, target.computerId).bind(2, target.labPath);
        if (!s.step()) return err::FileNotFound;
        if (data) *data = s.blob(0);
        if (attributes) *attributes = std::uint32_t(s.integer(1));
        return 0;
    }
    struct stat st;
    if (::stat(target.localPath.c_str(), &st) != 0) return errnoToWin32(errno);
    if (S_ISDIR(st.st_mode)) {
        if (attributes) *attributes = fa::Directory;
        return data ? err::AccessDenied : 0;
    }
    if (attributes) *attributes = fa::Archive | ((st.st_mode & S_IWUSR) ? 0 : fa::ReadOnly);
    if (!data) return 0;
    if (std::size_t(st.st_size) > kMaxFileSize) return err::NotEnoughMemory;
    FILE* f = std::fopen(target.localPath.c_str(), "rb");
    if (!f) return errnoToWin32(errno);
    data->clear();
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        data->append(buffer, n);
        if (data->size() > kMaxFileSize) {
            std::fclose(f);
            return err::NotEnoughMemory;
        }
    }
    std::fclose(f);
    return 0;
}

int LabFiles::store(const Target& target, const std::string& data, std::uint32_t attributes) {
    attributes &= kKeptAttributes;
    if (target.inLab) {
        if (!attributes) attributes = fa::Archive;
        auto c = lab_->db().connection();
        if (!c) return err::InternalError;
        auto s = c->prepare("INSERT INTO files(computer_id, path, data, attributes, last_write) VALUES(?,?,?,?,?) "
                            "ON CONFLICT(computer_id, path COLLATE NOCASE) DO UPDATE SET data=excluded.data, "
                            "attributes=excluded.attributes, last_write=excluded.last_write");
        return s.bind(1, target.computerId).bind(2, target.labPath).bindBlob(3, data)
                       .bind(4, std::int64_t(attributes)).bind(5, fileTimeNow()).run()
                   ? 0
                   : err::InternalError;
    }
    // Written beside the target, flushed, then renamed over it.
    const std::string temp = target.localPath + ".tmp" + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return errnoToWin32(errno);
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return errnoToWin32(e);
        }
        done += std::size_t(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0 || std::rename(temp.c_str(), target.localPath.c_str()) != 0) {
        int e = errno;
        ::unlink(temp.c_str());
        return errnoToWin32(e);
    }
    if (attributes & fa::ReadOnly) ::chmod(target.localPath.c_str(), 0444);
    return 0;
}

int LabFiles::openForReading(std::string_view path, FileHandle* handle) {
    if (!handle) return err::InvalidParameter;
    *handle = InvalidFileHandle;
    auto file = std::make_shared<OpenFile>();
    if (int rc = resolve(path, &file->target); rc != 0) return rc;
    if (int rc = load(file->target, &file->data, &file->attributes); rc != 0) return rc;
    FileHandle h = next_.fetch_add(4);
    std::lock_guard lock(mutex_);
    open_.emplace(h, std::move(file));
    *handle = h;
    return 0;
}

int LabFiles::create(std::string_view path, std::uint32_t attributes, FileHandle* handle) {
    if (!handle) return err::InvalidParameter;
    *handle = InvalidFileHandle;
    auto file = std::make_shared<OpenFile>();
    if (int rc = resolve(path, &file->target); rc != 0) return rc;
    std::uint32_t old = 0;
    int rc = load(file->target, nullptr, &old);
    if (rc == 0 && (old & (fa::ReadOnly | fa::Directory))) return err::AccessDenied;
    if (rc != 0 && rc != err::FileNotFound) return rc;
    file->writing = true;
    file->attributes = attributes;
    FileHandle h = next_.fetch_add(4);
    std::lock_guard lock(mutex_);
    open_.emplace(h, std::move(file));
    *handle = h;
    return 0;
}

int LabFiles::read(FileHandle handle, char* buffer, std::uint32_t size, std::uint32_t* bytesRead) {
    if (!bytesRead || (!buffer && size)) return err::InvalidParameter;
    std::lock_guard lock(mutex_);
    auto it = open_.find(handle);
    if (it == open_.end()) return err::InvalidHandle;
    auto& f = *it->second;
    if (f.writing) return err::AccessDenied;
    std::size_t n = std::min<std::size_t>(size, f.data.size() - f.position);
    std::copy_n(f.data.data() + f.position, n, buffer);
    f.position += n;
    *bytesRead = std::uint32_t(n);
    return 0;
}

int LabFiles::write(FileHandle handle, const char* data, std::uint32_t size, std::uint32_t* bytesWritten) {
    if (!bytesWritten || (!data && size)) return err::InvalidParameter;
    std::lock_guard lock(mutex_);
    auto it = open_.find(handle);
    if (it == open_.end()) return err::InvalidHandle;
    auto& f = *it->second;
    if (!f.writing) return err::AccessDenied;
    if (f.data.size() + size > kMaxFileSize) return err::NotEnoughMemory;
    f.data.append(data, size);
    *bytesWritten = size;
    return 0;
}

int LabFiles::close(FileHandle handle) {
    std::shared_ptr<OpenFile> file;
    {
        std::lock_guard lock(mutex_);
        auto it = open_.find(handle);
        if (it == open_.end()) return err::InvalidHandle;
        file = std::move(it->second);
        open_.erase(it);
    }
    return file->writing ? store(file->target, file->data, file->attributes) : 0;
}

int LabFiles::copy(std::string_view from, std::string_view to, bool failIfExists) {
    Target source, target;
    if (int rc = resolve(from, &source); rc != 0) return rc;
    if (int rc = resolve(to, &target); rc != 0) return rc;
    std::string data;
    std::uint32_t attributes = 0, old = 0;
    if (int rc = load(source, &data, &attributes); rc != 0) return rc;
    int rc = load(target, nullptr, &old);
    if (rc == 0 && failIfExists) return err::FileExists;
    if (rc == 0 && (old & (fa::ReadOnly | fa::Directory))) return err::AccessDenied;
    if (rc != 0 && rc != err::FileNotFound) return rc;
    return store(target, data, attributes | fa::Archive);
}

int LabFiles::remove(std::string_view path) {
    Target target;
    if (int rc = resolve(path, &target); rc != 0) return rc;
    std::uint32_t attributes = 0;
    if (int rc = load(target, nullptr, &attributes); rc != 0) return rc;
    if (attributes & (fa::ReadOnly | fa::Directory)) return err::AccessDenied;
    if (!target.inLab) return ::unlink(target.localPath.c_str()) == 0 ? 0 : errnoToWin32(errno);
    auto c = lab_->db().connection();
    if (!c) return err::InternalError;
    auto s = c->prepare("DELETE FROM files WHERE computer_id=? AND path=? COLLATE NOCASE");
    if (!s.bind(1, target.computerId).bind(2, target.labPath).run()) return err::InternalError;
    return c->changes() ? 0 : err::FileNotFound;
}

int LabFiles::getAttributes(std::string_view path, std::uint32_t* attributes) {
    if (!attributes) return err::InvalidParameter;
    *attributes = fa::Invalid;
    Target target;
    if (int rc = resolve(path, &target); rc != 0) return rc;
    return load(target, nullptr, attributes);
}

int LabFiles::setAttributes(std::string_view path, std::uint32_t attributes) {
    Target target;
    if (int rc = resolve(path, &target); rc != 0) return rc;
    std::uint32_t old = 0;
    if (int rc = load(target, nullptr, &old); rc != 0) return rc;
    if (!target.inLab) {
        struct stat st;
        if (::stat(target.localPath.c_str(), &st) != 0) return errnoToWin32(errno);
        mode_t mode = (attributes & fa::ReadOnly) ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | S_IWUSR);
        return ::chmod(target.localPath.c_str(), mode) == 0 ? 0 : errnoToWin32(errno);
    }
    auto c = lab_->db().connection();
    if (!c) return err::InternalError;
    auto s = c->prepare("UPDATE files SET attributes=? WHERE computer_id=? AND path=? COLLATE NOCASE");
    return s.bind(1, std::int64_t(attributes & kKeptAttributes)).bind(2, target.computerId).bind(3, target.labPath).run()
               ? 0
               : err::InternalError;
}

}  // namespace calimor::platform::lab
