/*
 * Win32-style file operations over two kinds of path: names starting with two backslashes are
 * parsed into computer, share and components and served by a ComputerSession from the pool through
 * requests to its worker, while other names go to the local file system and drive-letter names are
 * refused. Open files live in `open_`, keyed by handle under `mutex_`; find leaves an entry in
 * place, take removes it so that finish runs once per file. Writes never touch the target
 * directly: create writes a uniquely named temporary file beside it, and finish renames it over
 * the target and sets its attributes, or deletes it when the data is discarded or a step fails.
 * Each remote file records the session generation it was opened under, so a handle outlives a
 * restarted worker only as InvalidHandle.
 */
#include "platform/smb/smb_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

#include "platform/smb/smb_errors.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {

namespace {

// The only attributes this code stores; anything else is masked off in setRemoteAttributes and in
// what copy passes to create.
constexpr std::uint32_t kKeptAttributes = fa::ReadOnly | fa::Hidden | fa::System | fa::Archive;
// 65536 bytes per read and write round in copy; a remote read may return less, since each worker
// request is capped at kMaxFileChunk.
constexpr std::size_t kCopyBlock = 64 * 1024;

// Only an ASCII letter followed by ':' counts, so "C:" and "c:\x" match while a local name such as
// "a:b" taken on its own does too.
bool isDrivePath(std::string_view p) {
    return p.size() >= 2 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':';
}

// libsmbclient reports DOS attributes in the mode bits: read-only files lack the owner's
// write bit, archive is the owner's execute bit, system the group's, hidden the others'.
std::uint32_t attributesFromMode(mode_t mode) {
    std::uint32_t a = 0;
    if (S_ISDIR(mode)) a |= fa::Directory;
    if (!(mode & S_IWUSR)) a |= fa::ReadOnly;
    // Directories never report Archive. Example: a regular file with mode 0744 has the owner's
    // write bit and execute bit but no group or other execute bit, so it reads as Archive only.
    if (!S_ISDIR(mode) && (mode & S_IXUSR)) a |= fa::Archive;
    if (mode & S_IXGRP) a |= fa::System;
    if (mode & S_IXOTH) a |= fa::Hidden;
    return a;
}

// A name no caller uses, for the file written before it replaces its target.
std::string temporaryName() {
    static std::mutex mutex;
    static std::mt19937_64 random{std::random_device{}()};
    std::uint64_t n;
    {
        std::lock_guard lock(mutex);
        // The generator is shared by all callers, so drawing from it happens under the lock; it is
        // seeded once from random_device.
        n = random();
    }
    char text[40];
    // ".calimor-" plus 16 hex digits plus ".tmp" is 29 characters, well inside the 40-byte buffer.
    std::snprintf(text, sizeof text, ".calimor-%016llx.tmp", static_cast<unsigned long long>(n));
    return text;
}

// Local files report only Directory, or Archive with ReadOnly when the owner lacks write
// permission; Hidden and System never appear.
std::uint32_t localAttributes(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return fa::Directory;
    return fa::Archive | ((st.st_mode & S_IWUSR) ? 0 : fa::ReadOnly);
}

// Every worker frame begins with the operation as a 16-bit value; the caller appends the operands.
worker::FrameWriter request(worker::Op op) {
    worker::FrameWriter w;
    w.u16(std::uint16_t(op));
    return w;
}

// A request naming one path of the share: its Win32 code, the errno seen in `*error`.
int askPath(ComputerSession& session, worker::Op op, const std::string& url, int* error,
            std::uint32_t* mode = nullptr) {
    auto r = request(op);
    r.text(url);
    WorkerAnswer answer;
    // The errno is handed back even when the call succeeded; the mode is read only on success and
    // only when the caller asked for it.
    const int rc = session.ask(r, &answer);
    *error = answer.error;
    if (rc == 0 && mode) {
        auto in = answer.reader();
        *mode = in.u32();
        if (!in.ok()) return err::RpcCallFailed;
    }
    return rc;
}

// Why a path of a share was not found: 67 without the share, 3 without the folder, else 2.
int classifyMissing(ComputerSession& session, const UncPath& path) {
    int error = 0;
    std::uint32_t mode = 0;
    // The share root is checked first, with a trailing "/"; ENOENT or ENODEV there means the share
    // is missing, and any other failure is returned unchanged.
    if (int rc = askPath(session, worker::Op::Stat, session.url(path.encodedShare() + "/"), &error, &mode); rc != 0)
        return error == ENOENT || error == ENODEV ? err::BadNetName : rc;
    // Only paths with a folder above the file check the parent. Example: for \\pc\docs\a\b.txt the
    // parent is "docs/a"; if it is missing or is a plain file the answer is PathNotFound.
    if (path.components.size() > 1) {
        if (int rc = askPath(session, worker::Op::Stat, session.url(path.encodedParent()), &error, &mode); rc != 0)
            return error == ENOENT || error == ENOTDIR ? err::PathNotFound : rc;
        if (!S_ISDIR(mode)) return err::PathNotFound;
    }
    // Share and folder both exist, so only the last component is missing.
    return err::FileNotFound;
}

// `rc` as it stands, or why the path was not there when the worker saw ENOENT or ENOTDIR.
int missingOr(ComputerSession& session, const UncPath& path, int error, int rc) {
    // The extra stat round trips are made only for ENOENT or ENOTDIR; other failures keep their
    // code.
    if (rc != 0 && (error == ENOENT || error == ENOTDIR)) return classifyMissing(session, path);
    return rc;
}

// The attributes of a path of a share (0), or its error.
int remoteStat(ComputerSession& session, const UncPath& path, std::uint32_t* attributes) {
    int error = 0;
    std::uint32_t mode = 0;
    if (int rc = askPath(session, worker::Op::Stat, session.url(path.encodedPath()), &error, &mode); rc != 0)
        return missingOr(session, path, error, rc);
    *attributes = attributesFromMode(mode);
    return 0;
}

int setRemoteAttributes(ComputerSession& session, const std::string& url, std::uint32_t attributes) {
    // Directory passes the mask so the caller can carry it, but it never reaches the worker on its
    // own: it alone still takes the chmod branch.
    attributes &= kKeptAttributes | fa::Directory;
    WorkerAnswer answer;
    if (!(attributes & kKeptAttributes)) {
        // The xattr takes 0 and FILE_ATTRIBUTE_NORMAL as "unchanged"; libsmbclient's chmod sets
        // the attributes from the mode bits (see attributesFromMode), here all of them off.
        auto r = request(worker::Op::Chmod);
        r.text(url);
        // Under the mapping in attributesFromMode, 0644 reads as a writable file without Archive,
        // System or Hidden.
        r.u32(0644);
        return session.ask(r, &answer);
    }
    char value[16];
    // The attributes go as hex text with a "0x" prefix; 16 bytes hold "0x", eight hex digits and
    // the terminator.
    std::snprintf(value, sizeof value, "0x%x", attributes);
    auto r = request(worker::Op::SetXattr);
    r.text(url);
    r.text("system.dos_attr.mode");
    r.text(value);
    return session.ask(r, &answer);
}

int closeRemote(ComputerSession& session, std::uint32_t id, int* error) {
    auto r = request(worker::Op::FileClose);
    r.u32(id);
    WorkerAnswer answer;
    // The close result and the worker's errno come back separately, so callers can ignore the
    // close outcome while still seeing why it failed.
    const int rc = session.ask(r, &answer);
    *error = answer.error;
    return rc;
}

// Opens `url` with `flags` on the session's worker: the file's number and mode.
int openRemote(ComputerSession& session, const UncPath& path, const std::string& url, int flags,
               std::uint32_t* id, std::uint32_t* mode) {
    auto r = request(worker::Op::FileOpen);
    r.text(url);
    r.i32(flags);
    // The file is opened with the open flags and a creation mode of 0644, which only matters when
    // the flags create it.
    r.u32(0644);
    WorkerAnswer answer;
    // The failure is classified against `path`, not `url`, so in create a failed open of the
    // temporary file reports the target's missing share or folder.
    if (int rc = session.ask(r, &answer); rc != 0) return missingOr(session, path, answer.error, rc);
    auto in = answer.reader();
    *id = in.u32();
    *mode = in.u32();
    // A short answer that lacks the number or the mode reads as RpcCallFailed, never as a file
    // number of 0.
    return in.ok() ? 0 : int(err::RpcCallFailed);
}

}  // namespace

// Only two leading backslashes mark a share path; "//pc/share" is treated as a local name.
bool isUncPath(std::string_view text) { return text.size() >= 2 && text[0] == '\\' && text[1] == '\\'; }

std::string UncPath::encodedShare() const { return urlEncode(share); }

std::string UncPath::encodedParent() const {
    std::string out = urlEncode(share);
    // All components but the last, each encoded on its own. Example: share "docs" with components
    // {"a", "b"} gives "docs/a", and encodedPath then gives "docs/a/b".
    for (std::size_t i = 0; i + 1 < components.size(); ++i) out += "/" + urlEncode(components[i]);
    return out;
}

std::string UncPath::encodedPath() const {
    std::string out = encodedParent();
    if (!components.empty()) out += "/" + urlEncode(components.back());
    return out;
}

int parseUncPath(std::string_view text, UncPath* path) {
    *path = UncPath{};
    if (!isUncPath(text)) return err::BadNetPath;
    std::string_view body = text.substr(2);
    const auto slash = body.find('\\');
    // The computer name ends only at a backslash; "\\pc" alone or "\\\share" with an empty
    // computer name is BadNetPath.
    if (slash == std::string_view::npos || slash == 0) return err::BadNetPath;
    path->computer.assign(body.substr(0, slash));
    body.remove_prefix(slash + 1);
    const auto shareEnd = body.find_first_of("\\/");
    const std::string_view share = body.substr(0, shareEnd);
    // The share ends at either kind of slash and must be a real name without wildcard, colon or
    // quote characters.
    if (share.empty() || share == "." || share == ".." ||
        share.find_first_of(":*?\"<>|") != std::string_view::npos)
        return err::BadNetName;
    for (unsigned char c : share)
        if (c < 0x20) return err::BadNetName;
    path->share.assign(share);
    // A path must name something below the share: "\\pc\docs" and "\\pc\docs\" both give
    // PathNotFound.
    if (shareEnd == std::string_view::npos || shareEnd + 1 == body.size()) return err::PathNotFound;
    std::string_view rest = body.substr(shareEnd + 1);
    for (;;) {
        const auto end = rest.find_first_of("\\/");
        const std::string_view part = rest.substr(0, end);
        // An empty part comes from doubled or trailing separators, as in "\\pc\docs\a\\b" or
        // "\\pc\docs\a\", and gives InvalidName, as do "." and "..".
        if (part.empty() || part == "." || part == "..") return err::InvalidName;
        for (unsigned char c : part)
            if (c < 0x20 || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|' || c == ':')
                return err::InvalidName;
        path->components.emplace_back(part);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return 0;
}

// Either `session` is set for a file of a share or `fd` for a local one; read, write and finish
// pick the branch by `session` alone.
struct SmbFiles::OpenFile {
    bool writing = false;
    std::uint32_t attributes = 0;
    // A file of a share.
    std::shared_ptr<ComputerSession> session;
    std::uint32_t id = 0;  // the worker's number of the open file
    // The session generation at open time; a different current generation means the worker no
    // longer holds `id`.
    std::uint64_t generation = 0;
    std::string url;
    std::string temporaryUrl;
    // A file of this machine.
    int fd = -1;
    std::string localPath;
    std::string localTemporary;
};

SmbFiles::SmbFiles(std::shared_ptr<SessionPool> pool) : pool_(std::move(pool)) {}

SmbFiles::~SmbFiles() {
    // The map is moved out under the lock and each file is finished outside it without storing, so
    // unclosed writes are discarded and their temporary files deleted.
    std::map<FileHandle, std::shared_ptr<OpenFile>> open;
    {
        std::lock_guard lock(mutex_);
        open.swap(open_);
    }
    for (auto& [handle, file] : open) finish(*file, false);
}

FileHandle SmbFiles::add(std::shared_ptr<OpenFile> file) {
    // The counter is atomic, so handles are unique without the lock, and consecutive handles
    // differ by 4; only the map insert needs `mutex_`.
    const FileHandle h = next_.fetch_add(4);
    std::lock_guard lock(mutex_);
    open_.emplace(h, std::move(file));
    return h;
}

std::shared_ptr<SmbFiles::OpenFile> SmbFiles::find(FileHandle handle) {
    std::lock_guard lock(mutex_);
    auto it = open_.find(handle);
    // The shared pointer keeps the file alive for the caller even if another thread closes the
    // handle meanwhile.
    return it == open_.end() ? nullptr : it->second;
}

std::shared_ptr<SmbFiles::OpenFile> SmbFiles::take(FileHandle handle) {
    std::lock_guard lock(mutex_);
    auto it = open_.find(handle);
    if (it == open_.end()) return nullptr;
    // Removing the entry makes a second close or a later read of the same handle answer
    // InvalidHandle.
    auto file = std::move(it->second);
    open_.erase(it);
    return file;
}

int SmbFiles::reach(std::string_view path, UncPath* unc, std::shared_ptr<ComputerSession>* session) {
    int rc = parseUncPath(path, unc);
    if (rc != 0) return rc;
    *session = pool_->session(unc->computer, &rc);
    return rc;
}

int SmbFiles::openForReading(std::string_view path, FileHandle* handle) {
    if (!handle) return err::InvalidParameter;
    *handle = InvalidFileHandle;
    auto file = std::make_shared<OpenFile>();
    if (!isUncPath(path)) {
        if (isDrivePath(path)) return err::PathNotFound;
        file->localPath.assign(path);
        file->fd = ::open(file->localPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (file->fd < 0) return win32FromErrno(errno);
        struct stat st;
        // A directory opens but cannot be read as a file, so it is closed and reported as
        // AccessDenied, as is a failed fstat.
        if (::fstat(file->fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            ::close(file->fd);
            return err::AccessDenied;
        }
        *handle = add(std::move(file));
        return 0;
    }
    UncPath unc;
    std::shared_ptr<ComputerSession> session;
    int rc = reach(path, &unc, &session);
    if (rc != 0) return rc;
    file->session = session;
    file->url = session->url(unc.encodedPath());
    // Opening the remote file and taking the generation happen inside one withWorker call.
    rc = session->withWorker([&] {
        std::uint32_t id = 0, mode = 0;
        if (int rc = openRemote(*session, unc, file->url, O_RDONLY, &id, &mode); rc != 0) return rc;
        // A mode the worker could not determine is refused like a directory, and the file it
        // opened is closed first.
        if (mode == worker::kUnknownMode || S_ISDIR(mode)) {
            int ignored = 0;
            closeRemote(*session, id, &ignored);
            return int(err::AccessDenied);
        }
        file->id = id;
        file->generation = session->generation();
        return 0;
    });
    if (rc != 0) return rc;
    *handle = add(std::move(file));
    return 0;
}

int SmbFiles::create(std::string_view path, std::uint32_t attributes, FileHandle* handle) {
    if (!handle) return err::InvalidParameter;
    *handle = InvalidFileHandle;
    auto file = std::make_shared<OpenFile>();
    file->writing = true;
    file->attributes = attributes;
    if (!isUncPath(path)) {
        if (isDrivePath(path)) return err::PathNotFound;
        file->localPath.assign(path);
        struct stat st;
        if (::stat(file->localPath.c_str(), &st) == 0) {
            // An existing read-only file or directory is refused before anything is written; a
            // missing target is fine, and any other stat failure is mapped from errno.
            if (localAttributes(st) & (fa::ReadOnly | fa::Directory)) return err::AccessDenied;
        } else if (errno != ENOENT) {
            return win32FromErrno(errno);
        }
        // Beside the target, so that the rename stays on one file system.
        const auto slash = file->localPath.rfind('/');
        file->localTemporary = (slash == std::string::npos ? std::string() : file->localPath.substr(0, slash + 1)) +
                               temporaryName();
        // O_EXCL makes a name collision fail instead of overwriting another file; the target stays
        // as it was until finish.
        file->fd = ::open(file->localTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (file->fd < 0) return win32FromErrno(errno);
        *handle = add(std::move(file));
        return 0;
    }
    UncPath unc;
    std::shared_ptr<ComputerSession> session;
    int rc = reach(path, &unc, &session);
    if (rc != 0) return rc;
    file->session = session;
    file->url = session->url(unc.encodedPath());
    // The temporary file sits in the target's folder on the same share, so the final rename stays
    // within that share.
    file->temporaryUrl = session->url(unc.encodedParent() + "/" + urlEncode(temporaryName()));
    rc = session->withWorker([&] {
        std::uint32_t old = 0;
        int existing = remoteStat(*session, unc, &old);
        // Same rules as the local case: an existing read-only file or directory is refused, and
        // only FileNotFound counts as an absent target.
        if (existing == 0 && (old & (fa::ReadOnly | fa::Directory))) return int(err::AccessDenied);
        if (existing != 0 && existing != err::FileNotFound) return existing;
        std::uint32_t id = 0, mode = 0;
        if (int rc = openRemote(*session, unc, file->temporaryUrl, O_WRONLY | O_CREAT | O_EXCL, &id, &mode); rc != 0)
            return rc;
        file->id = id;
        file->generation = session->generation();
        return 0;
    });
    if (rc != 0) return rc;
    *handle = add(std::move(file));
    return 0;
}

int SmbFiles::read(FileHandle handle, char* buffer, std::uint32_t size, std::uint32_t* bytesRead) {
    if (!bytesRead || (!buffer && size)) return err::InvalidParameter;
    *bytesRead = 0;
    auto file = find(handle);
    if (!file) return err::InvalidHandle;
    if (file->writing) return err::AccessDenied;
    if (!file->session) {
        ssize_t n;
        // Interrupted reads are retried; a result of 0 at end of file returns success with
        // `*bytesRead` at 0.
        do n = ::read(file->fd, buffer, size);
        while (n < 0 && errno == EINTR);
        if (n < 0) return win32FromErrno(errno);
        *bytesRead = std::uint32_t(n);
        return 0;
    }
    auto& session = *file->session;
    return session.withWorker([&] {
        if (file->generation != session.generation()) return int(err::InvalidHandle);
        auto r = request(worker::Op::FileRead);
        r.u32(file->id);
        // One request per call, capped at kMaxFileChunk, so a remote read may return fewer bytes
        // than asked for even before end of file.
        r.u32(std::min(size, worker::kMaxFileChunk));
        WorkerAnswer answer;
        if (int rc = session.ask(r, &answer); rc != 0) return rc;
        auto in = answer.reader();
        const std::string_view got = in.view();
        // More bytes than the buffer holds would overflow it, so such an answer is rejected as a
        // failed call.
        if (!in.ok() || got.size() > size) return int(err::RpcCallFailed);
        if (!got.empty()) std::memcpy(buffer, got.data(), got.size());
        *bytesRead = std::uint32_t(got.size());
        return 0;
    });
}

int SmbFiles::write(FileHandle handle, const char* data, std::uint32_t size, std::uint32_t* bytesWritten) {
    if (!bytesWritten || (!data && size)) return err::InvalidParameter;
    *bytesWritten = 0;
    auto file = find(handle);
    if (!file) return err::InvalidHandle;
    if (!file->writing) return err::AccessDenied;
    std::uint32_t done = 0;
    int rc = 0;
    if (!file->session) {
        while (done < size) {
            ssize_t n = ::write(file->fd, data + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            // A write that returns 0 bytes is reported as EIO so that the loop cannot spin.
            if (n <= 0) {
                rc = win32FromErrno(n < 0 ? errno : EIO);
                break;
            }
            done += std::uint32_t(n);
        }
    } else {
        auto& session = *file->session;
        rc = session.withWorker([&] {
            if (file->generation != session.generation()) return int(err::InvalidHandle);
            while (done < size) {
                // Example: with `size` three chunks plus one byte, four requests are sent, the
                // last carrying one byte.
                const std::uint32_t chunk = std::min(size - done, worker::kMaxFileChunk);
                auto r = request(worker::Op::FileWrite);
                r.u32(file->id);
                r.bytes(reinterpret_cast<const std::uint8_t*>(data + done), chunk);
                WorkerAnswer answer;
                const int rc = session.ask(r, &answer);
                auto in = answer.reader();
                const std::uint32_t written = in.u32();
                // Progress is counted before the error check, so `*bytesWritten` reports what
                // reached the file even when a later chunk fails.
                if (in.ok()) done += std::min(written, chunk);
                if (rc != 0) return rc;
                // A chunk acknowledged with 0 bytes ends the loop as a failed call instead of
                // repeating forever.
                if (!in.ok() || written == 0) return int(err::RpcCallFailed);
            }
            return 0;
        });
    }
    *bytesWritten = done;
    return rc;
}

int SmbFiles::finish(OpenFile& file, bool store) {
    if (!file.session) {
        int rc = 0;
        // Only stored writes are flushed; reading files and discarded writes skip fsync.
        if (file.writing && store && ::fsync(file.fd) != 0) rc = win32FromErrno(errno);
        if (::close(file.fd) != 0 && rc == 0) rc = win32FromErrno(errno);
        file.fd = -1;
        if (!file.writing) return rc;
        // The rename replaces the target in one step, and it is attempted only when flush and
        // close succeeded.
        if (rc == 0 && store && std::rename(file.localTemporary.c_str(), file.localPath.c_str()) != 0)
            rc = win32FromErrno(errno);
        // On any failure or on discard the temporary file is deleted, so the target is left either
        // as it was or fully replaced.
        if (rc != 0 || !store) {
            ::unlink(file.localTemporary.c_str());
            return rc;
        }
        // ReadOnly is the only attribute applied locally, as mode 0444 set after the rename.
        if (file.attributes & fa::ReadOnly) ::chmod(file.localPath.c_str(), 0444);
        return 0;
    }
    auto& session = *file.session;
    return session.withWorker([&] {
        // A worker started or logged on anew closed the file with the old one.
        if (file.generation != session.generation()) return int(err::InvalidHandle);
        int error = 0;
        const int closed = closeRemote(session, file.id, &error);
        file.id = 0;
        // For a reading file the outcome of the close is not reported.
        if (!file.writing) return 0;
        // A failed close or a discard deletes the temporary file; the close error is returned only
        // when the data was meant to be stored.
        if (closed != 0 || !store) {
            askPath(session, worker::Op::Unlink, file.temporaryUrl, &error);
            return store ? closed : 0;
        }
        auto r = request(worker::Op::Rename);
        r.text(file.temporaryUrl);
        r.text(file.url);
        WorkerAnswer answer;
        // If the rename fails the temporary file is deleted and the target is left as it was.
        if (int rc = session.ask(r, &answer); rc != 0) {
            askPath(session, worker::Op::Unlink, file.temporaryUrl, &error);
            return rc;
        }
        // A file stored with none of the kept bits gets Archive. Example: create with attributes 0
        // stores Archive, while ReadOnly alone stores just ReadOnly.
        return setRemoteAttributes(session, file.url, (file.attributes & kKeptAttributes) ?
                                                          file.attributes : fa::Archive);
    });
}

int SmbFiles::close(FileHandle handle) {
    // The handle is removed before finishing, so it is gone even when storing fails.
    auto file = take(handle);
    if (!file) return err::InvalidHandle;
    return finish(*file, true);
}

int SmbFiles::copy(std::string_view from, std::string_view to, bool failIfExists) {
    std::uint32_t sourceAttributes = 0, old = 0;
    // The checks run before any file is opened: a directory source is refused, an existing target
    // fails with FileExists when `failIfExists` is set, and otherwise a read-only or directory
    // target is refused.
    if (int rc = getAttributes(from, &sourceAttributes); rc != 0) return rc;
    if (sourceAttributes & fa::Directory) return err::AccessDenied;
    int rc = getAttributes(to, &old);
    if (rc == 0 && failIfExists) return err::FileExists;
    if (rc == 0 && (old & (fa::ReadOnly | fa::Directory))) return err::AccessDenied;
    if (rc != 0 && rc != err::FileNotFound) return rc;
    FileHandle in = InvalidFileHandle, out = InvalidFileHandle;
    if ((rc = openForReading(from, &in)) != 0) return rc;
    // The copy takes the source's kept attributes plus Archive.
    if ((rc = create(to, (sourceAttributes & kKeptAttributes) | fa::Archive, &out)) != 0) {
        close(in);
        return rc;
    }
    std::vector<char> block(kCopyBlock);
    for (;;) {
        std::uint32_t got = 0, put = 0;
        // The loop ends with rc 0 when a read returns no bytes, or with the first read or write
        // error.
        if ((rc = read(in, block.data(), std::uint32_t(block.size()), &got)) != 0 || got == 0) break;
        if ((rc = write(out, block.data(), got, &put)) != 0) break;
    }
    close(in);
    if (rc != 0) {
        // On failure the destination is taken and finished without storing, so no partial target
        // is left behind.
        if (auto file = take(out)) finish(*file, false);
        return rc;
    }
    // Closing the destination stores it, and its result is the result of the copy.
    return close(out);
}

int SmbFiles::remove(std::string_view path) {
    if (!isUncPath(path)) {
        if (isDrivePath(path)) return err::PathNotFound;
        const std::string local(path);
        struct stat st;
        if (::stat(local.c_str(), &st) != 0) return win32FromErrno(errno);
        // Read-only files and directories are refused on both the local and the remote path before
        // anything is deleted.
        if (localAttributes(st) & (fa::ReadOnly | fa::Directory)) return err::AccessDenied;
        return ::unlink(local.c_str()) == 0 ? 0 : win32FromErrno(errno);
    }
    UncPath unc;
    std::shared_ptr<ComputerSession> session;
    int rc = reach(path, &unc, &session);
    if (rc != 0) return rc;
    return session->withWorker([&] {
        std::uint32_t attributes = 0;
        if (int rc = remoteStat(*session, unc, &attributes); rc != 0) return rc;
        if (attributes & (fa::ReadOnly | fa::Directory)) return int(err::AccessDenied);
        int error = 0;
        const int rc = askPath(*session, worker::Op::Unlink, session->url(unc.encodedPath()), &error);
        // A target that vanished between the stat and the unlink is still classified as a missing
        // file, folder or share.
        return missingOr(*session, unc, error, rc);
    });
}

int SmbFiles::getAttributes(std::string_view path, std::uint32_t* attributes) {
    if (!attributes) return err::InvalidParameter;
    *attributes = fa::Invalid;
    if (!isUncPath(path)) {
        if (isDrivePath(path)) return err::PathNotFound;
        struct stat st;
        if (::stat(std::string(path).c_str(), &st) != 0) return win32FromErrno(errno);
        *attributes = localAttributes(st);
        return 0;
    }
    UncPath unc;
    std::shared_ptr<ComputerSession> session;
    int rc = reach(path, &unc, &session);
    if (rc != 0) return rc;
    return session->withWorker([&] { return remoteStat(*session, unc, attributes); });
}

int SmbFiles::setAttributes(std::string_view path, std::uint32_t attributes) {
    if (!isUncPath(path)) {
        if (isDrivePath(path)) return err::PathNotFound;
        const std::string local(path);
        struct stat st;
        if (::stat(local.c_str(), &st) != 0) return win32FromErrno(errno);
        // ReadOnly clears every write bit, while clearing it sets only the owner's. Example: 0664
        // with ReadOnly becomes 0444, and clearing it again gives 0644.
        mode_t mode = (attributes & fa::ReadOnly) ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | S_IWUSR);
        return ::chmod(local.c_str(), mode) == 0 ? 0 : win32FromErrno(errno);
    }
    UncPath unc;
    std::shared_ptr<ComputerSession> session;
    int rc = reach(path, &unc, &session);
    if (rc != 0) return rc;
    return session->withWorker([&] {
        std::uint32_t old = 0;
        if (int rc = remoteStat(*session, unc, &old); rc != 0) return rc;
        // Only the kept bits from the caller are used, and Directory is carried over from the
        // current attributes.
        return setRemoteAttributes(*session, session->url(unc.encodedPath()),
                                   (attributes & kKeptAttributes) | (old & fa::Directory));
    });
}

}  // namespace calimor::platform::smb
