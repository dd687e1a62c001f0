#include "platform/smb/smb_errors.h"

#include <cerrno>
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
        {0x00000107, 1301},                    // STATUS_SOME_NOT_MAPPED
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
        {0x80000006, 18},                      // STATUS_NO_MORE_FILES
        {0xC0000002, 1},                       // STATUS_NOT_IMPLEMENTED: invalid function
        {0xC0000010, 1},                       // STATUS_INVALID_DEVICE_REQUEST: invalid function
        {0xC0000039, 161},                     // STATUS_OBJECT_PATH_INVALID: bad path name
        {0xC0000054, 33},                      // STATUS_FILE_LOCK_CONFLICT: lock violation
        {0xC0000056, err::AccessDenied},       // STATUS_DELETE_PENDING
        {0xC0000060, 1313},                    // STATUS_NO_SUCH_PRIVILEGE
        {0xC000006F, 1328},                    // STATUS_INVALID_LOGON_HOURS
        {0xC0000070, 1329},                    // STATUS_INVALID_WORKSTATION
        {0xC000007F, 112},                     // STATUS_DISK_FULL
        {0xC000009A, 1450},                    // STATUS_INSUFFICIENT_RESOURCES
        {0xC00000AB, 231},                     // STATUS_INSTANCE_NOT_AVAILABLE: pipe busy
        {0xC00000AD, 231},                     // STATUS_INVALID_PIPE_STATE: pipe busy
        {0xC00000B1, 232},                     // STATUS_PIPE_CLOSING: no data
        {0xC00000BA, err::AccessDenied},       // STATUS_FILE_IS_A_DIRECTORY
        {0xC0000101, 145},                     // STATUS_DIRECTORY_NOT_EMPTY
        {0xC0000103, 267},                     // STATUS_NOT_A_DIRECTORY: the directory name is invalid
        {0xC0000120, 995},                     // STATUS_CANCELLED: operation aborted
        {0xC0000121, err::AccessDenied},       // STATUS_CANNOT_DELETE
        {0xC0000148, err::InvalidLevel},       // STATUS_INVALID_LEVEL
        {0xC000014B, 109},                     // STATUS_PIPE_BROKEN
        {0xC000020C, 64},                      // STATUS_CONNECTION_DISCONNECTED: net name deleted
        {0xC000020D, 64},                      // STATUS_CONNECTION_RESET: net name deleted
        {0xC0000225, err::NotFound},           // STATUS_NOT_FOUND
        {0xC0000241, 1236},                    // STATUS_CONNECTION_ABORTED
        {0xC0020012, 1717},                    // RPC_NT_UNKNOWN_IF
        {0xC002001B, err::RpcCallFailed},      // RPC_NT_CALL_FAILED
        {0xC002001C, err::RpcCallFailedDne},   // RPC_NT_CALL_FAILED_DNE
        {0xC002001D, 1728},                    // RPC_NT_PROTOCOL_ERROR
    };
    for (const auto& [nt, win32] : table)
        if (nt == status) return win32;
    // FACILITY_NTWIN32 carries a Win32 code.
    if ((status & 0xFFFF0000u) == 0xC0070000u) return int(status & 0xFFFF);
    // Informational codes succeed; unknown warnings and errors fail.
    return status < 0x80000000u ? err::Success : err::InternalError;
}

int win32FromErrno(int error) {
    switch (error) {
    case 0: return err::Success;
    case ENOENT: return err::FileNotFound;
    case ENOTDIR: return err::PathNotFound;
    case EACCES: case EPERM: case EROFS: case EISDIR: return err::AccessDenied;
    case EEXIST: return err::FileExists;
    case ENAMETOOLONG: return err::InvalidName;
    case ENOMEM: case EFBIG: return err::NotEnoughMemory;
    case EINVAL: return err::InvalidParameter;
    case EBADF: return err::InvalidHandle;
    case EBUSY: case ETXTBSY: return err::SharingViolation;
    case ENOSPC: return 112;                 // ERROR_DISK_FULL
    case ENOTEMPTY: return 145;              // ERROR_DIR_NOT_EMPTY
    case ENOSYS: case ENOTSUP: return 50;    // ERROR_NOT_SUPPORTED
    case ETIMEDOUT: return err::Timeout;
    case ECONNREFUSED: case EHOSTUNREACH: case ENETUNREACH: case EHOSTDOWN: case ENETDOWN:
    case EADDRNOTAVAIL: return err::BadNetPath;
    case ECONNRESET: case ECONNABORTED: case EPIPE: case ENOTCONN: return 64;  // ERROR_NETNAME_DELETED
    case ECANCELED: return 995;              // ERROR_OPERATION_ABORTED
    default: return err::InternalError;
    }
}

}  // namespace calimor::platform::smb
