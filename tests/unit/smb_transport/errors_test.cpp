// NTSTATUS, WERROR and errno values as Win32 codes.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>

#include "platform/smb/smb_errors.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {
namespace {

TEST(SmbErrors, NtStatusTable) {
    const struct {
        std::uint32_t status;
        int win32;
    } cases[] = {
        {0x00000000, err::Success},
        {0xC0000022, err::AccessDenied},
        {0xC000006D, err::LogonFailure},
        {0xC0000034, err::FileNotFound},
        {0xC000003A, err::PathNotFound},
        {0xC0000035, err::AlreadyExists},
        {0xC00000CC, err::BadNetName},
        {0xC00000BE, err::BadNetPath},
        {0xC00000B5, err::Timeout},
        {0xC0000043, err::SharingViolation},
        {0xC0020017, err::RpcServerUnavailable},
        {0xC002001B, err::RpcCallFailed},
        {0xC00000BA, err::AccessDenied},   // a folder opened as a file
        {0xC0000101, 145},                 // folder not empty
        {0xC000014B, 109},                 // broken pipe
        {0x8000001A, err::NoMoreItems},
        {0x80000005, err::MoreData},
        // FACILITY_NTWIN32 wraps a Win32 code.
        {0xC0070005, err::AccessDenied},
        {0xC00704C9, 1225},
        // Unknown: informational succeeds, warnings and errors fail without passing for success.
        {0x40000000, err::Success},
        {0x80001234, err::InternalError},
        {0xC0FFFFFF, err::InternalError},
        {0xFFFFFFFF, err::InternalError},
    };
    for (const auto& c : cases) EXPECT_EQ(win32FromNtStatus(c.status), c.win32) << std::hex << c.status;
}

TEST(SmbErrors, WerrorIsWin32) {
    const struct {
        std::uint32_t werror;
        int win32;
    } cases[] = {
        {0, 0}, {2, 2}, {5, 5}, {234, 234}, {259, 259}, {1722, 1722}, {0x80070005, 5}, {0x80004005, err::InternalError},
    };
    for (const auto& c : cases) EXPECT_EQ(win32FromWerror(c.werror), c.win32) << std::hex << c.werror;
}

TEST(SmbErrors, ErrnoTable) {
    const struct {
        int error;
        int win32;
    } cases[] = {
        {0, err::Success},
        {ENOENT, err::FileNotFound},
        {ENOTDIR, err::PathNotFound},
        {EACCES, err::AccessDenied},
        {EPERM, err::AccessDenied},
        {EISDIR, err::AccessDenied},
        {EEXIST, err::FileExists},
        {ETIMEDOUT, err::Timeout},
        {ECONNREFUSED, err::BadNetPath},
        {EHOSTUNREACH, err::BadNetPath},
        {ENETUNREACH, err::BadNetPath},
        {ECONNRESET, 64},
        {EPIPE, 64},
        {ENOMEM, err::NotEnoughMemory},
        {EBUSY, err::SharingViolation},
        {EIO, err::InternalError},
        {12345, err::InternalError},
    };
    for (const auto& c : cases) EXPECT_EQ(win32FromErrno(c.error), c.win32) << c.error;
}

}  // namespace
}  // namespace calimor::platform::smb
