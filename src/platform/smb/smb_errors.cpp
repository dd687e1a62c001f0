#include "platform/smb/smb_errors.h"

#include <utility>

#include "platform/win32_types.h"

namespace calimor::platform::smb {

int win32FromWerror(std::uint32_t werror) {
    if (werror < 0x10000) return int(werror);
    // An HRESULT wrapping a Win32 code.
    if ((werror & 0xFFFF0000u) == 0x80070000u) return int(werror & 0xFFFF);
    return err::InternalError;
}

int win32FromNtStatus(std::uint32_t status) {
    // Success and informational codes.
    if (status == 0) return err::Success;
    static constexpr std::pair<std::uint32_t, int> table[] = {
        {0x00000103, 997},                     // STATUS_PENDING
        {0x00000105, err::MoreData},           // STATUS_MORE_ENTRIES
        {0x00000107, 299},                     // STATUS_SOME_NOT_MAPPED: partial copy
        {0x80000005, err::MoreData},           // STATUS_BUFFER_OVERFLOW
        {0x8000001A, err::NoMoreItems},        // STATUS_NO_MORE_ENTRIES
        {0xC0000001, 31},                      // STATUS_UNSUCCESSFUL: general failure
        {0xC0000008, err::InvalidHandle},      // STATUS_INVALID_HANDLE
        {0xC000000D, err::InvalidParameter},   // STATUS_INVALID_PARAMETER
        {0xC000000F, err::FileNotFound},       // STATUS_NO_SUCH_FILE
        {0xC0000017, err::NotEnoughMemory},    // STATUS_NO_MEMORY
        {0xC0000022, err::AccessDenied},       // STATUS_ACCESS_DENIED
        {0xC0000023, err::InsufficientBuffer}, // STATUS_BUFFER_TOO_SMALL
        {0xC0000033, err::InvalidName},        // STATUS_OBJECT_NAME_INVALID
        {0xC0000034, err::FileNotFound},       // STATUS_OBJECT_NAME_NOT_FOUND
        {0xC0000035, err::AlreadyExists},      // STATUS_OBJECT_NAME_COLLISION
        {0xC000003A, err::PathNotFound},       // STATUS_OBJECT_PATH_NOT_FOUND
        {0xC0000043, err::SharingViolation},   // STATUS_SHARING_VIOLATION
        {0xC0000061, err::PrivilegeNotHeld},   // STATUS_PRIVILEGE_NOT_HELD
        {0xC0000064, err::LogonFailure},       // STATUS_NO_SUCH_USER
        {0xC000006A, err::LogonFailure},       // STATUS_WRONG_PASSWORD
        {0xC000006D, err::LogonFailure},       // STATUS_LOGON_FAILURE
        {0xC000006E, 1327},                    // STATUS_ACCOUNT_RESTRICTION
        {0xC0000071, 1330},                    // STATUS_PASSWORD_EXPIRED
        {0xC0000072, 1331},                    // STATUS_ACCOUNT_DISABLED
        {0xC0000073, err::NoneMapped},         // STATUS_NONE_MAPPED
        {0xC00000AC, 231},                     // STATUS_PIPE_NOT_AVAILABLE: all pipe instances busy
        {0xC00000B0, 233},                     // STATUS_PIPE_DISCONNECTED
        {0xC00000B5, err::Timeout},            // STATUS_IO_TIMEOUT
        {0xC00000BB, 50},                      // STATUS_NOT_SUPPORTED
        {0xC00000BE, err::BadNetPath},         // STATUS_BAD_NETWORK_PATH
        {0xC00000C9, err::BadNetName},         // STATUS_NETWORK_NAME_DELETED
        {0xC00000CC, err::BadNetName},         // STATUS_BAD_NETWORK_NAME
        {0xC00000DF, err::NoSuchDomain},       // STATUS_NO_SUCH_DOMAIN
        {0xC000015B, 1385},                    // STATUS_LOGON_TYPE_NOT_GRANTED
        {0xC0000193, 1793},                    // STATUS_ACCOUNT_EXPIRED
        {0xC0000224, 1907},                    // STATUS_PASSWORD_MUST_CHANGE
        {0xC0000234, 1909},                    // STATUS_ACCOUNT_LOCKED_OUT
        {0xC0000236, 1225},                    // STATUS_CONNECTION_REFUSED
        {0xC000023C, 1231},                    // STATUS_NETWORK_UNREACHABLE
        {0xC000023D, 1232},                    // STATUS_HOST_UNREACHABLE
        {0xC0000203, 2250},                    // STATUS_USER_SESSION_DELETED: not connected
        {0xC0020017, err::RpcServerUnavailable},  // RPC_NT_SERVER_UNAVAILABLE
    };
    for (const auto& [nt, win32] : table)
        if (nt == status) return win32;
    // Informational codes succeed; unknown warnings and errors fail.
    return status < 0x80000000u ? err::Success : err::InternalError;
}

}  // namespace calimor::platform::smb
