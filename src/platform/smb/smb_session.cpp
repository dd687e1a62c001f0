#include "platform/smb/smb_session.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <libsmbclient.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/smb/smb_errors.h"
#include "platform/smb/smb_pipe.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {

std::mutex& smbLibraryMutex() {
    static std::mutex mutex;
    return mutex;
}

namespace {

// libsmbclient's POSIX thread hooks are called once before the first context when the
// library exports them (some builds declare but do not ship them).
void initLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        using ThreadPosix = void (*)();
        if (auto fn = reinterpret_cast<ThreadPosix>(::dlsym(RTLD_DEFAULT, "smbc_thread_posix"))) fn();
    });
}

std::int64_t nowTicks() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

void copyBounded(char* buffer, int size, std::string_view text) {
    if (!buffer || size <= 0) return;
    const std::size_t n = std::min<std::size_t>(text.size(), std::size_t(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

}  // namespace

_SMBCCTX* newSmbContext(const SmbSettings& settings, const Logon& logon, void* userData, SmbAuthFunction auth) {
    initLibraryOnce();
    std::lock_guard lock(smbLibraryMutex());
    SMBCCTX* context = smbc_new_context();
    if (!context) return nullptr;
    smbc_setDebug(context, 0);
    smbc_setOptionUserData(context, userData);
    smbc_setFunctionAuthDataWithContext(context, auth);
    smbc_setOptionNoAutoAnonymousLogin(context, true);
    smbc_setTimeout(context, settings.callTimeoutMs);
    smbc_setPort(context, settings.port);
    smbc_setOptionUseKerberos(context, logon.kerberos);
    smbc_setOptionFallbackAfterKerberos(context, false);
    smbc_setOptionUseCCache(context, logon.kerberos);
    if (!settings.configFile.empty() && smbc_setConfiguration(context, settings.configFile.c_str()) != 0) {
        smbc_free_context(context, 1);
        return nullptr;
    }
    if (!smbc_init_context(context)) {
        smbc_free_context(context, 1);
        return nullptr;
    }
    return context;
}

void freeSmbContext(_SMBCCTX* context) {
    if (!context) return;
    std::lock_guard lock(smbLibraryMutex());
    smbc_free_context(context, 1);
}

void fillAuthBuffers(const Logon& logon, char* workgroup, int workgroupSize, char* user, int userSize,
                     char* password, int passwordSize) {
    if (logon.kerberos) {
        const std::string_view principal = logon.principal;
        const auto at = principal.rfind('@');
        copyBounded(user, userSize, principal.substr(0, at));
        copyBounded(workgroup, workgroupSize, at == std::string_view::npos ? "" : principal.substr(at + 1));
        copyBounded(password, passwordSize, "");
        return;
    }
    copyBounded(workgroup, workgroupSize, logon.credentials.domain);
    copyBounded(user, userSize, logon.credentials.user);
    copyBounded(password, passwordSize, logon.credentials.password);
}

std::string urlEncode(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~' || c == '$') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

ComputerSession::ComputerSession(std::string host, const SmbSettings& settings,
                                 std::shared_ptr<CredentialStore> credentials)
    : host_(std::move(host)), settings_(settings), credentials_(std::move(credentials)), lastUse_(nowTicks()) {}

ComputerSession::~ComputerSession() {
    std::lock_guard lock(mutex_);
    dropContext();
}

std::chrono::steady_clock::time_point ComputerSession::lastUse() const {
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastUse_.load()));
}

std::string ComputerSession::url(std::string_view encodedPath) const {
    std::string u = "smb://" + host_ + "/";
    u += encodedPath;
    return u;
}

void ComputerSession::authenticate(_SMBCCTX* context, const char*, const char*, char* workgroup,
                                   int workgroupSize, char* user, int userSize, char* password,
                                   int passwordSize) {
    auto* self = static_cast<ComputerSession*>(smbc_getOptionUserData(context));
    if (!self) return;
    // Called inside a libsmbclient call of this session: the session's lock is held.
    fillAuthBuffers(self->logon_, workgroup, workgroupSize, user, userSize, password, passwordSize);
}

void ComputerSession::dropContext() {
    if (!pipes_.empty()) {
        std::lock_guard library(smbLibraryMutex());
        pipes_.clear();  // closes the pipes while the context lives
    }
    freeSmbContext(context_);
    context_ = nullptr;
    logon_.credentials.wipe();
}

int ComputerSession::prepareContext() {
    if (context_ && !rebuild_) return 0;
    dropContext();
    rebuild_ = false;
    if (int rc = credentials_->logon(host_, &logon_); rc != 0) return rc;
    context_ = newSmbContext(settings_, logon_, this, &ComputerSession::authenticate);
    if (!context_) return err::NotEnoughMemory;
    ++contextGeneration_;
    return 0;
}

int ComputerSession::checkReachable() {
    const auto now = std::chrono::steady_clock::now();
    if (!probeFirst_ && now - lastUse() < std::chrono::seconds(settings_.reprobeAfterIdleSeconds)) return 0;
    if (probeFirst_ && now < unreachableUntil_) return err::BadNetPath;
    if (probeSmbPort(host_, settings_.port, settings_.connectTimeoutMs) > 0) {
        probeFirst_ = true;
        unreachableUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(settings_.unreachableMemoryMs);
        return err::BadNetPath;
    }
    probeFirst_ = false;
    return 0;
}

int ComputerSession::withContext(const std::function<int(_SMBCCTX*)>& call) {
    std::lock_guard lock(mutex_);
    if (std::chrono::steady_clock::now() < silentUntil_) return err::Timeout;
    int rc = checkReachable();
    // Credentials may be asked here: not under the library's lock.
    if (rc == 0) rc = prepareContext();
    if (rc == 0) {
        std::lock_guard library(smbLibraryMutex());
        rc = call(context_);
        if (rc == 0) established_ = true;
        if (rc == err::BadNetPath || rc == 64 || rc == err::Timeout) probeFirst_ = true;
        if (rc == err::Timeout && settings_.silentMemoryMs > 0)
            silentUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(settings_.silentMemoryMs);
    }
    lastUse_.store(nowTicks());
    return rc;
}

int ComputerSession::failure(int error) {
    if (error == EINVAL && !established_) return err::BadNetPath;  // the name did not resolve
    if (error != EACCES && error != EPERM) return win32FromErrno(error);
    // Refused credentials and a denied access both come as EACCES: the share list, open to any
    // logged-on user, tells them apart.
    errno = 0;
    SMBCFILE* dir = smbc_getFunctionOpendir(context_)(context_, url("").c_str());
    const int listError = dir ? 0 : errno;
    if (dir) smbc_getFunctionClosedir(context_)(context_, dir);
    if (listError != EACCES && listError != EPERM) return err::AccessDenied;
    credentials_->logonFailed(logon_);
    rebuild_ = true;
    return err::LogonFailure;
}

int ComputerSession::withPipe(std::string_view pipeName, const std::function<int(Pipe&)>& call) {
    if (pipeName.empty() || pipeName.find_first_of("/\\") != std::string_view::npos) return err::InvalidName;
    return withContext([&](SMBCCTX* context) {
        auto it = pipes_.find(pipeName);
        if (it == pipes_.end()) {
            errno = 0;
            SMBCFILE* file = smbc_getFunctionOpen(context)(
                context, url("IPC$/" + urlEncode(pipeName)).c_str(), O_RDWR, 0);
            if (!file) {
                const int rc = failure(errno);
                if (rc == err::BadNetPath || rc == err::LogonFailure || rc == err::AccessDenied ||
                    rc == err::Timeout)
                    return rc;
                return err::RpcServerUnavailable;
            }
            it = pipes_.emplace(std::string(pipeName),
                                std::make_unique<SmbPipe>(context, file, settings_.callTimeoutMs)).first;
        }
        const int rc = call(*it->second);
        if (it->second->broken() || it->second->lostSync) pipes_.erase(it);
        return rc;
    });
}

}  // namespace calimor::platform::smb
