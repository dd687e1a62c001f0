/*
 * Runs inside the worker process and turns each framed request into libsmbclient calls on one
 * context. handle() dispatches by operation. Logon builds a fresh context, and dropContext first
 * closes every pipe and file and wipes the old credentials. Every other operation is refused with
 * InvalidHandle until a context exists. Pipes and files opened through the context are kept in two
 * maps, with ids taken from one counter shared by both. Each operation returns a Result pairing a
 * Win32 code with the errno it saw, and handle() writes those two ahead of the operation's fields.
 */
#include "platform/smb/worker/worker_session.h"

#include <fcntl.h>
#include <libsmbclient.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/smb/smb_errors.h"
#include "platform/smb/smb_url.h"
#include "platform/win32_types.h"
#include "platform/wipe.h"

namespace calimor::platform::smb::worker {

namespace {

// A browse list holds a few thousand names at most; more is a broken or hostile answer.
constexpr std::size_t kMaxEntries = 65536;
// Caps each browse name and comment at 1024 bytes, even when the entry's own length field says
// more.
constexpr std::size_t kMaxText = 1024;
// Size of a DCE/RPC fragment header; readPipePdu reads this much first to learn how long the whole
// fragment is.
constexpr std::size_t kPduHeader = 16;

// Fills a buffer the library owns, truncating to size - 1 bytes and always ending with a NUL. For
// example, size 4 and "admin" give "adm". A null buffer or a size of zero or less is left
// untouched.
void copyBounded(char* buffer, int size, std::string_view text) {
    if (!buffer || size <= 0) return;
    const std::size_t n = std::min<std::size_t>(text.size(), std::size_t(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

// Stops at the first NUL or at `limit`, whichever comes first, so a name that lacks a terminator
// is never read past `limit`.
std::string boundedText(const char* text, std::size_t limit) {
    if (!text) return {};
    std::size_t n = 0;
    while (n < limit && text[n]) ++n;
    return std::string(text, n);
}

}  // namespace

WorkerSession::WorkerSession() = default;

// Closes every handle, frees the context and wipes the stored credentials.
WorkerSession::~WorkerSession() { dropContext(); }

// Called by libsmbclient; it finds the session through the user data that logon set. With
// Kerberos, the principal is split at its last '@': "user@REALM" gives user "user", workgroup
// "REALM" and an empty password. A principal without '@' becomes the whole user name with an empty
// workgroup. Otherwise the domain, user and password go as they were given.
void WorkerSession::authenticate(SMBCCTX* context, const char*, const char*, char* workgroup, int workgroupSize,
                                 char* user, int userSize, char* password, int passwordSize) {
    auto* self = static_cast<WorkerSession*>(smbc_getOptionUserData(context));
    // Without user data the buffers are left as the library passed them.
    if (!self) return;
    if (self->kerberos_) {
        const std::string_view principal = self->principal_;
        const auto at = principal.rfind('@');
        copyBounded(user, userSize, principal.substr(0, at));
        copyBounded(workgroup, workgroupSize, at == std::string_view::npos ? "" : principal.substr(at + 1));
        copyBounded(password, passwordSize, "");
        return;
    }
    copyBounded(workgroup, workgroupSize, self->domain_);
    copyBounded(user, userSize, self->user_);
    copyBounded(password, passwordSize, self->password_);
}

void WorkerSession::closeAll() {
    if (!context_) return;
    // Uses the close function of the current context, so this must run before the context is
    // freed.
    for (auto& [id, file] : pipes_) smbc_getFunctionClose(context_)(context_, file);
    for (auto& [id, file] : files_) smbc_getFunctionClose(context_)(context_, file);
    pipes_.clear();
    files_.clear();
}

// Handles are closed before the context is freed, because their close function comes from that
// context. The second argument of smbc_free_context makes it shut down even if connections are
// still busy. Resetting established_ lets failure() read the next EINVAL as an unresolved name
// again.
void WorkerSession::dropContext() {
    closeAll();
    if (context_) smbc_free_context(context_, 1);
    context_ = nullptr;
    established_ = false;
    wipeString(principal_);
    wipeString(domain_);
    wipeString(user_);
    wipeString(password_);
}

// The old context is dropped before any field is checked, so a malformed Logon still leaves the
// session logged off.
WorkerSession::Result WorkerSession::logon(FrameReader& in) {
    dropContext();
    kerberos_ = in.u8() != 0;
    principal_ = in.text();
    domain_ = in.text();
    user_ = in.text();
    password_ = in.text();
    host_ = in.text();
    const std::string configFile = in.text();
    // Clamped to 3600000 ms; readExactly also uses this value as its deadline.
    callTimeoutMs_ = int(std::min<std::uint32_t>(in.u32(), 3600000));
    const std::uint16_t port = in.u16();
    if (!in.ok()) return {err::InvalidParameter, 0};
    SMBCCTX* context = smbc_new_context();
    if (!context) return {err::NotEnoughMemory, 0};
    smbc_setDebug(context, 0);
    // Lets authenticate find this session from inside the library.
    smbc_setOptionUserData(context, this);
    smbc_setFunctionAuthDataWithContext(context, &WorkerSession::authenticate);
    // A refused logon must not silently retry as anonymous.
    smbc_setOptionNoAutoAnonymousLogin(context, true);
    smbc_setTimeout(context, callTimeoutMs_);
    smbc_setPort(context, port);
    smbc_setOptionUseKerberos(context, kerberos_);
    // With Kerberos chosen, no other authentication is tried after it.
    smbc_setOptionFallbackAfterKerberos(context, false);
    smbc_setOptionUseCCache(context, kerberos_);
    // The configuration file is applied only when one is named. Either failure frees the new
    // context and leaves context_ null, so every later request except Logon gets InvalidHandle.
    if ((!configFile.empty() && smbc_setConfiguration(context, configFile.c_str()) != 0) ||
        !smbc_init_context(context)) {
        smbc_free_context(context, 1);
        return {err::NotEnoughMemory, 0};
    }
    context_ = context;
    return {};
}

// Maps an errno to a Win32 code. EINVAL before any call has succeeded on this context is taken as
// a host that did not resolve. After that, EINVAL goes through win32FromErrno like any other
// value.
WorkerSession::Result WorkerSession::failure(int error) {
    if (error == EINVAL && !established_) return {err::BadNetPath, error};  // the name did not resolve
    if (error != EACCES && error != EPERM) return {win32FromErrno(error), error};
    // Refused credentials and a denied access both come as EACCES: the share list, open to any
    // logged-on user, tells them apart.
    errno = 0;
    // errno is cleared before this call so that a null result without errno gives 0, which leads
    // to AccessDenied.
    SMBCFILE* dir = smbc_getFunctionOpendir(context_)(context_, ("smb://" + host_ + "/").c_str());
    const int listError = dir ? 0 : errno;
    if (dir) smbc_getFunctionClosedir(context_)(context_, dir);
    // Only when the share list is also refused does the error count as bad credentials. Any other
    // outcome means the logon held and the object itself was denied. The original errno is kept in
    // the result either way.
    if (listError != EACCES && listError != EPERM) return {err::AccessDenied, error};
    return {err::LogonFailure, error};
}

SMBCFILE* WorkerSession::find(std::map<std::uint32_t, SMBCFILE*>& in, std::uint32_t id) {
    auto it = in.find(id);
    return it == in.end() ? nullptr : it->second;
}

// An unknown id is ignored, and the result of the close is not checked.
void WorkerSession::closeOne(std::map<std::uint32_t, SMBCFILE*>& in, std::uint32_t id) {
    auto it = in.find(id);
    if (it == in.end()) return;
    smbc_getFunctionClose(context_)(context_, it->second);
    in.erase(it);
}

WorkerSession::Result WorkerSession::pipeOpen(FrameReader& in, FrameWriter& out) {
    const std::string name = in.text();
    // A slash or backslash in the name is refused, so the name stays one encoded path element
    // under IPC$.
    if (!in.ok() || name.empty() || name.find_first_of("/\\") != std::string::npos) return {err::InvalidName, 0};
    errno = 0;
    SMBCFILE* file =
        smbc_getFunctionOpen(context_)(context_, ("smb://" + host_ + "/IPC$/" + urlEncode(name)).c_str(), O_RDWR, 0);
    if (!file) {
        Result r = failure(errno);
        // Any error other than these four is reported as RpcServerUnavailable.
        if (r.win32 != err::BadNetPath && r.win32 != err::LogonFailure && r.win32 != err::AccessDenied &&
            r.win32 != err::Timeout)
            r.win32 = err::RpcServerUnavailable;
        return r;
    }
    // The first success marks the host as reached, so failure() stops turning EINVAL into
    // BadNetPath.
    established_ = true;
    const std::uint32_t id = nextId_++;
    pipes_.emplace(id, file);
    out.u32(id);
    return {};
}

WorkerSession::Result WorkerSession::pipeWrite(FrameReader& in) {
    const std::uint32_t id = in.u32();
    const std::string_view data = in.view();
    if (!in.ok()) return {err::InvalidHandle, 0};
    return writePipe(id, data);
}

WorkerSession::Result WorkerSession::pipeTransact(FrameReader& in, FrameWriter& out) {
    const std::uint32_t id = in.u32();
    const std::string_view data = in.view();
    if (!in.ok()) return {err::InvalidHandle, 0};
    // When the write fails, writePipe has already closed the pipe, so nothing is read.
    if (Result r = writePipe(id, data); r.win32 != 0) return r;
    return readPipePdu(id, out);
}

// Loops over short writes and retries on EINTR. A write that returns zero or fails closes the
// pipe, so its id is no longer valid afterwards. ETIMEDOUT maps to Timeout; anything else maps to
// RpcCallFailed.
WorkerSession::Result WorkerSession::writePipe(std::uint32_t id, std::string_view data) {
    SMBCFILE* file = find(pipes_, id);
    if (!file) return {err::InvalidHandle, 0};
    auto writeFn = smbc_getFunctionWrite(context_);
    std::size_t done = 0;
    while (done < data.size()) {
        errno = 0;
        const ssize_t n = writeFn(context_, file, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int e = errno;
            closeOne(pipes_, id);
            return {e == ETIMEDOUT ? err::Timeout : err::RpcCallFailed, e};
        }
        done += std::size_t(n);
    }
    return {};
}

// Asks for exactly the bytes still wanted until all came (asking a pipe for more than is
// waiting blocks until the server gives up): 0, or an errno value (EPIPE when the server closed
// the pipe).
int WorkerSession::readExactly(SMBCFILE* file, std::uint8_t* data, std::size_t size) {
    auto readFn = smbc_getFunctionRead(context_);
    // The deadline is checked only between reads, so one read can still block for as long as the
    // library's own time-out allows.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(callTimeoutMs_);
    std::size_t done = 0;
    while (done < size) {
        errno = 0;
        const ssize_t n = readFn(context_, file, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // A failure that left no errno is reported as EIO.
        if (n < 0) return errno ? errno : EIO;
        // A read of zero bytes, or of more than was asked for, is treated as a closed pipe.
        if (n == 0 || std::size_t(n) > size - done) return EPIPE;
        done += std::size_t(n);
        // A time-out is reported only while bytes are still missing; a read that completes the
        // count succeeds even if it came late.
        if (done < size && std::chrono::steady_clock::now() > deadline) return ETIMEDOUT;
    }
    return 0;
}

WorkerSession::Result WorkerSession::pipeReadPdu(FrameReader& in, FrameWriter& out) {
    const std::uint32_t id = in.u32();
    if (!in.ok()) return {err::InvalidHandle, 0};
    return readPipePdu(id, out);
}

// Reads the 16-byte header, then the fragment length minus 16. For example, a length of 72 grows
// the buffer to 72 bytes and reads 56 more. A length of 16 or less returns the header alone. Any
// failure closes the pipe.
WorkerSession::Result WorkerSession::readPipePdu(std::uint32_t id, FrameWriter& out) {
    SMBCFILE* file = find(pipes_, id);
    if (!file) return {err::InvalidHandle, 0};
    std::vector<std::uint8_t> pdu(kPduHeader);
    int e = readExactly(file, pdu.data(), kPduHeader);
    if (e == 0) {
        // The fragment length (bytes 8 and 9, little-endian on the wire as every client sends
        // it; a big-endian peer's header is passed on as it is and refused by the RPC layer).
        const std::size_t length = std::size_t(pdu[8]) | std::size_t(pdu[9]) << 8;
        if (length > kPduHeader) {
            // resize keeps the header bytes already read at the front.
            pdu.resize(length);
            e = readExactly(file, pdu.data() + kPduHeader, length - kPduHeader);
        }
    }
    if (e != 0) {
        closeOne(pipes_, id);
        return {e == ETIMEDOUT ? err::Timeout : err::RpcCallFailed, e};
    }
    // The whole fragment, header included, goes out as one byte string.
    out.bytes(pdu.data(), pdu.size());
    return {};
}

WorkerSession::Result WorkerSession::fileOpen(FrameReader& in, FrameWriter& out) {
    const std::string url = in.text();
    const int flags = in.i32();
    const std::uint32_t createMode = in.u32();
    if (!in.ok()) return {err::InvalidParameter, 0};
    errno = 0;
    // Flags and mode are passed to the library exactly as the request gave them.
    SMBCFILE* file = smbc_getFunctionOpen(context_)(context_, url.c_str(), flags, mode_t(createMode));
    // Nothing is stored on failure, so no id is spent.
    if (!file) return failure(errno);
    established_ = true;
    // The library cannot stat every file it opens (not one just created for writing).
    struct stat st {};
    const std::uint32_t mode =
        smbc_getFunctionFstat(context_)(context_, file, &st) == 0 ? std::uint32_t(st.st_mode) : kUnknownMode;
    const std::uint32_t id = nextId_++;
    files_.emplace(id, file);
    out.u32(id);
    out.u32(mode);
    return {};
}

WorkerSession::Result WorkerSession::fileRead(FrameReader& in, FrameWriter& out) {
    const std::uint32_t id = in.u32();
    // If the reader has failed, size is 0 and the file is null, so the request ends as
    // InvalidHandle.
    const std::uint32_t size = std::min(in.u32(), kMaxFileChunk);
    SMBCFILE* file = in.ok() ? find(files_, id) : nullptr;
    if (!file) return {err::InvalidHandle, 0};
    std::vector<std::uint8_t> buffer(size);
    errno = 0;
    // A single read, which may return less than asked; at end of file it returns 0 and the answer
    // is an empty byte string.
    const ssize_t n = smbc_getFunctionRead(context_)(context_, file, buffer.data(), size);
    if (n < 0) return failure(errno);
    // Keeps a count the library reported above `size` from reaching past the buffer.
    out.bytes(buffer.data(), std::min<std::size_t>(std::size_t(n), size));
    return {};
}

WorkerSession::Result WorkerSession::fileWrite(FrameReader& in, FrameWriter& out) {
    const std::uint32_t id = in.u32();
    const std::string_view data = in.view();
    SMBCFILE* file = in.ok() ? find(files_, id) : nullptr;
    if (!file) return {err::InvalidHandle, 0};
    std::size_t done = 0;
    Result r;
    while (done < data.size()) {
        errno = 0;
        // A write that returns zero is mapped to EIO, so the loop cannot spin forever.
        const ssize_t n = smbc_getFunctionWrite(context_)(context_, file, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            r = failure(n < 0 ? errno : EIO);
            break;
        }
        done += std::size_t(n);
    }
    // The count is sent even alongside an error, so the caller learns how much got through before
    // the failure.
    out.u32(std::uint32_t(done));
    return r;
}

// The url is read first; each case then reads its own extra fields before checking the reader.
WorkerSession::Result WorkerSession::pathCall(Op op, FrameReader& in, FrameWriter& out) {
    const std::string url = in.text();
    errno = 0;
    int rc = 0;
    switch (op) {
    case Op::Stat: {
        if (!in.ok()) return {err::InvalidParameter, 0};
        struct stat st {};
        rc = smbc_getFunctionStat(context_)(context_, url.c_str(), &st);
        // st_mode is written only when the stat succeeds.
        if (rc == 0) out.u32(std::uint32_t(st.st_mode));
        break;
    }
    case Op::Unlink:
        if (!in.ok()) return {err::InvalidParameter, 0};
        rc = smbc_getFunctionUnlink(context_)(context_, url.c_str());
        break;
    case Op::Rename: {
        const std::string to = in.text();
        if (!in.ok()) return {err::InvalidParameter, 0};
        rc = smbc_getFunctionRename(context_)(context_, url.c_str(), context_, to.c_str());
        break;
    }
    case Op::Chmod: {
        const std::uint32_t mode = in.u32();
        if (!in.ok()) return {err::InvalidParameter, 0};
        rc = smbc_getFunctionChmod(context_)(context_, url.c_str(), mode_t(mode));
        break;
    }
    case Op::SetXattr: {
        const std::string name = in.text();
        const std::string value = in.text();
        if (!in.ok()) return {err::InvalidParameter, 0};
        // The value is passed with its explicit size and flags 0.
        rc = smbc_getFunctionSetxattr(context_)(context_, url.c_str(), name.c_str(), value.data(), value.size(), 0);
        break;
    }
    default:
        return {err::InvalidParameter, 0};
    }
    if (rc != 0) return failure(errno);
    // Like an open, a successful path call marks the host as reached.
    established_ = true;
    return {};
}

// `kind` picks the one entry type that is kept. `timeoutMs` bounds the whole listing and is
// separate from the call time-out.
WorkerSession::Result WorkerSession::browse(FrameReader& in, FrameWriter& out) {
    const std::string url = in.text();
    const std::uint32_t kind = in.u32();
    const std::uint32_t timeoutMs = in.u32();
    if (!in.ok() || (kind != kBrowseWorkgroups && kind != kBrowseServers)) return {err::InvalidParameter, 0};
    const unsigned type = kind == kBrowseWorkgroups ? SMBC_WORKGROUP : SMBC_SERVER;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    errno = 0;
    SMBCFILE* dir = smbc_getFunctionOpendir(context_)(context_, url.c_str());
    // The Win32 code stays 0 here; only the errno (EIO when none was set) goes back.
    if (!dir) return {0, errno ? errno : EIO};  // the caller tells what a missing list means
    std::vector<std::pair<std::string, std::string>> entries;
    int e = 0;
    auto readdir = smbc_getFunctionReaddir(context_);
    while (smbc_dirent* entry = readdir(context_, dir)) {
        if (entry->smbc_type == type) {
            // The name's length is bounded by both namelen and kMaxText; entries with empty names
            // are skipped.
            std::string name = boundedText(entry->name, std::min<std::size_t>(entry->namelen, kMaxText));
            if (!name.empty())
                entries.emplace_back(std::move(name),
                                     boundedText(entry->comment, std::min<std::size_t>(entry->commentlen, kMaxText)));
        }
        if (entries.size() >= kMaxEntries) break;
        // The clock is checked after each entry. On a time-out the entries gathered so far are
        // dropped, and 0 is sent with ETIMEDOUT.
        if (std::chrono::steady_clock::now() > deadline) {
            e = ETIMEDOUT;
            break;
        }
    }
    smbc_getFunctionClosedir(context_)(context_, dir);
    if (e != 0) return {0, e};
    // The count comes first, then one name and comment pair per entry.
    out.u32(std::uint32_t(entries.size()));
    for (const auto& [name, comment] : entries) {
        out.text(name);
        out.text(comment);
    }
    return {};
}

void WorkerSession::handle(Op op, FrameReader& in, FrameWriter& answer) {
    // Fields are gathered apart from the answer so that the code and errno can be written in front
    // of them.
    FrameWriter fields;
    Result r;
    if (op == Op::Logon) {
        r = logon(in);
    } else if (!context_) {
        r = {err::InvalidHandle, 0};
    } else {
        switch (op) {
        case Op::PipeOpen: r = pipeOpen(in, fields); break;
        case Op::PipeWrite: r = pipeWrite(in); break;
        case Op::PipeReadPdu: r = pipeReadPdu(in, fields); break;
        case Op::PipeTransact: r = pipeTransact(in, fields); break;
        // Always answers code 0, even for an unknown id or a frame too short to hold one.
        case Op::PipeClose: closeOne(pipes_, in.u32()); break;
        case Op::FileOpen: r = fileOpen(in, fields); break;
        case Op::FileRead: r = fileRead(in, fields); break;
        case Op::FileWrite: r = fileWrite(in, fields); break;
        case Op::FileClose: {
            const std::uint32_t id = in.u32();
            SMBCFILE* file = in.ok() ? find(files_, id) : nullptr;
            if (!file) {
                r = {err::InvalidHandle, 0};
                break;
            }
            // The id is removed before the close, so it is gone even if the close fails.
            files_.erase(id);
            errno = 0;
            if (smbc_getFunctionClose(context_)(context_, file) != 0) r = failure(errno ? errno : EIO);
            break;
        }
        case Op::Browse: r = browse(in, fields); break;
        case Op::Stat: case Op::Unlink: case Op::Rename: case Op::Chmod: case Op::SetXattr:
            r = pathCall(op, in, fields);
            break;
        default: r = {err::InvalidParameter, 0}; break;
        }
    }
    answer.i32(r.win32);
    answer.i32(r.error);
    auto& body = fields.data();
    // Fields are appended even when the code is not 0, as fileWrite relies on for its written
    // count.
    answer.data().insert(answer.data().end(), body.begin(), body.end());
}

}  // namespace calimor::platform::smb::worker
