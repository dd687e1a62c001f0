#pragma once

// Status codes from the wire as the Win32 codes the engines expect. WERROR values (winreg,
// srvsvc, wkssvc, the shutdown pipe) are Win32 codes already; NTSTATUS values (lsarpc, samr,
// SMB) are mapped by a table of the ones these services answer, any other failure reading as
// 1359 (internal error) so that it is never taken for success.

#include <cstdint>

namespace calimor::platform::smb {

int win32FromWerror(std::uint32_t werror);
int win32FromNtStatus(std::uint32_t status);

}  // namespace calimor::platform::smb
