// NTSTATUS, WERROR and errno values as Win32 codes.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <set>

#include "platform/error_text.h"
#include "platform/smb/dcerpc.h"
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

// Whatever the backend turns a status into, the user reads a real message: every Win32 code
// that the status tables, the errno mapping, RPC faults and the program's own codes give has
// its text.
TEST(SmbErrors, EveryCodeTheBackendGivesHasItsText) {
    std::set<int> codes = {kErrorCancelled, rpc::ProtocolError, rpc::UnknownInterface, rpc::ProcedureOutOfRange,
                           rpc::CallFailed};
    const std::pair<std::uint32_t, std::uint32_t> ntRanges[] = {
        {0x00000000, 0x00000200}, {0x80000000, 0x80000040}, {0xC0000000, 0xC0000400}, {0xC0020000, 0xC0020080}};
    for (const auto& [from, to] : ntRanges)
        for (std::uint32_t status = from; status < to; ++status) codes.insert(win32FromNtStatus(status));
    for (int error = 0; error < 256; ++error) codes.insert(win32FromErrno(error));
    for (std::uint32_t fault : {0x00000005u, 0x1C010002u, 0x1C010003u, 0x000006F7u, 0x1C00001Au, 0x1C01000Bu,
                                0x1C000001u})
        codes.insert(rpc::win32FromFaultStatus(fault));
    for (int code : codes) EXPECT_TRUE(hasSystemErrorText(code)) << code;
}

}  // namespace
}  // namespace calimor::platform::smb
