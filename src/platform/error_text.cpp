#include "platform/error_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <utility>

namespace calimor::platform {

namespace {

// The texts Windows (XP and Server 2003, English) gives for the codes the program meets.
constexpr std::pair<int, const char*> kTexts[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough storage is available to process this command."},
    {13, "The data is invalid."},
    {18, "There are no more files."},
    {29, "The system cannot write to the specified device."},
    {31, "A device attached to the system is not functioning."},
    {32, "The process cannot access the file because it is being used by another process."},
    {33, "The process cannot access the file because another process has locked a portion of the file."},
    {50, "The request is not supported."},
    {53, "The network path was not found."},
    {64, "The specified network name is no longer available."},
    {67, "The network name cannot be found."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {109, "The pipe has been ended."},
    {112, "There is not enough space on the disk."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {124, "The system call level is not correct."},
    {145, "The directory is not empty."},
    {161, "The specified path is invalid."},
    {183, "Cannot create a file when that file already exists."},
    {231, "All pipe instances are busy."},
    {232, "The pipe is being closed."},
    {233, "No process is on the other end of the pipe."},
    {234, "More data is available."},
    {259, "No more data is available."},
    {267, "The directory name is invalid."},
    {995, "The I/O operation has been aborted because of either a thread exit or an application request."},
    {997, "Overlapped I/O operation is in progress."},
    {1009, "The configuration registry database is corrupt."},
    {1010, "The configuration registry key is invalid."},
    {1011, "The configuration registry key could not be opened."},
    {1012, "The configuration registry key could not be read."},
    {1013, "The configuration registry key could not be written."},
    {1016, "An I/O operation initiated by the registry failed unrecoverably. The registry could "
           "not read in, or write out, or flush, one of the files that contain the system's "
           "image of the registry."},
    {1017, "The system has attempted to load or restore a file into the registry, but the "
           "specified file is not in a registry file format."},
    {1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {1021, "Cannot create a stable subkey under a volatile parent key."},
    {1115, "A system shutdown is in progress."},
    {1116, "Unable to abort the system shutdown because no shutdown was in progress."},
    {1168, "Element not found."},
    {1219, "Multiple connections to a server or shared resource by the same user, using more "
           "than one user name, are not allowed. Disconnect all previous connections to the "
           "server or shared resource and try again."},
    {1223, "The operation was canceled by the user."},
    {1225, "The remote computer refused the network connection."},
    {1231, "The network location cannot be reached. For information about network troubleshooting, see Windows Help."},
    {1232, "The network location cannot be reached. For information about network troubleshooting, see Windows Help."},
    {1236, "The network connection was aborted by the local system."},
    {1301, "Some mapping between account names and security IDs was not done."},
    {1313, "A specified privilege does not exist."},
    {1314, "A required privilege is not held by the client."},
    {1326, "Logon failure: unknown user name or bad password."},
    {1327, "Logon failure: user account restriction."},
    {1328, "Logon failure: account logon time restriction violation."},
    {1329, "Logon failure: user not allowed to log on to this computer."},
    {1330, "Logon failure: the specified account password has expired."},
    {1331, "Logon failure: account currently disabled."},
    {1332, "No mapping between account names and security IDs was done."},
    {1355, "The specified domain either does not exist or could not be contacted."},
    {1359, "An internal error occurred."},
    {1385, "Logon failure: the user has not been granted the requested logon type at this computer."},
    {1450, "Insufficient system resources exist to complete the requested service."},
    {1460, "This operation returned because the timeout period expired."},
    {1717, "The interface is unknown."},
    {1722, "The RPC server is unavailable."},
    {1726, "The remote procedure call failed."},
    {1727, "The remote procedure call failed and did not execute."},
    {1728, "A remote procedure call (RPC) protocol error occurred."},
    {1745, "The procedure number is out of range."},
    {1783, "The stub received bad data."},
    {1793, "Logon failure: the user's account has expired."},
    {1907, "The user's password must be changed before logging on the first time."},
    {1909, "The referenced account is currently locked out and may not be logged on to."},
    {2221, "The user name could not be found."},
    {2250, "This network connection does not exist."},
    {2453, "Could not find domain controller for this domain."},
    {6118, "The list of servers for this workgroup is not currently available"},
    {8227, "The size limit for this request was exceeded."},
    {8240, "There is no such object on the server."},
    {8250, "The server is not operational."},
    // The Internet functions (FTP).
    {12002, "The operation timed out"},
    {12003, "An extended error was returned from the server."},
    {12004, "An internal error has occurred."},
    {12005, "The URL is invalid."},
    {12007, "The server name or address could not be resolved"},
    {12015, "The login request was denied"},
    {12018, "The type of handle supplied is incorrect for this operation."},
    {12029, "A connection with the server could not be established"},
    {12030, "The connection with the server was terminated abnormally"},
    {12111, "The FTP operation was not completed because the session was aborted."},
};

const char* knownText(int code) {
    const auto* end = std::end(kTexts);
    const auto* at = std::lower_bound(std::begin(kTexts), end, code,
                                      [](const std::pair<int, const char*>& entry, int c) { return entry.first < c; });
    return at != end && at->first == code ? at->second : nullptr;
}

}  // namespace

bool hasSystemErrorText(int code) { return knownText(code) != nullptr; }

std::string systemErrorText(int code) {
    if (const char* text = knownText(code)) return text;
    char fallback[64];
    std::snprintf(fallback, sizeof fallback, "Unknown error %d (0x%08X).", code, static_cast<unsigned>(code));
    return fallback;
}

}  // namespace calimor::platform
