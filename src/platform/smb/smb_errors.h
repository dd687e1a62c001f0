#pragma once

// Status codes from the wire as the Win32 codes the engines expect. WERROR values (winreg,
// srvsvc, wkssvc, the shutdown pipe) are Win32 codes already; NTSTATUS values (lsarpc, samr,
// SMB) are mapped by a table of the ones these services answer, any other failure reading as
// 1359 (internal error) so that it is never taken for success.

#include <cstdint>

namespace calimor::platform::smb {

int win32FromWerror(std::uint32_t werror);
int win32FromNtStatus(std::uint32_t status);

// ERROR_CANCELLED: the user declined to give credentials.
inline constexpr int kErrorCancelled = 1223;

// An errno value set by libsmbclient (or the C library), without knowing where it came from:
// ENOENT 2, ENOTDIR 3, EACCES 5, EEXIST 80, ETIMEDOUT 1460, a refused or unreachable
// connection 53, a dropped one 64, anything else 1359. The session refines what depends on the
// place (a missing share 67, a refused logon 1326, a pipe that cannot be opened 1722).
int win32FromErrno(int error);

}  // namespace calimor::platform::smb
