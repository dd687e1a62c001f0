#include "platform/smb/smb_pipe.h"

#include <libsmbclient.h>

#include <cerrno>
#include <chrono>

#include "platform/smb/smb_errors.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {

SmbPipe::SmbPipe(SMBCCTX* context, SMBCFILE* file, int callTimeoutMs)
    : context_(context), file_(file), callTimeoutMs_(callTimeoutMs) {}

SmbPipe::~SmbPipe() {
    if (file_) smbc_getFunctionClose(context_)(context_, file_);
}

int SmbPipe::fail(int error) {
    broken_ = true;
    return error;
}

int SmbPipe::write(const std::uint8_t* data, std::size_t size) {
    if (broken_) return err::RpcCallFailed;
    if (!data && size) return err::InvalidParameter;
    auto writeFn = smbc_getFunctionWrite(context_);
    std::size_t done = 0;
    while (done < size) {
        errno = 0;
        ssize_t n = writeFn(context_, file_, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int e = errno;
            return fail(e == ETIMEDOUT ? err::Timeout : err::RpcCallFailed);
        }
        done += std::size_t(n);
    }
    return 0;
}

int SmbPipe::read(std::uint8_t* data, std::size_t size) {
    if (broken_) return err::RpcCallFailed;
    if (!data && size) return err::InvalidParameter;
    auto readFn = smbc_getFunctionRead(context_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(callTimeoutMs_);
    std::size_t done = 0;
    while (done < size) {
        errno = 0;
        ssize_t n = readFn(context_, file_, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            return fail(e == ETIMEDOUT ? err::Timeout : err::RpcCallFailed);
        }
        if (n == 0) return fail(err::RpcCallFailed);  // the server closed the pipe
        if (std::size_t(n) > size - done) return fail(err::RpcCallFailed);
        done += std::size_t(n);
        if (done < size && std::chrono::steady_clock::now() > deadline) return fail(err::Timeout);
    }
    return 0;
}

}  // namespace calimor::platform::smb
