#pragma once

// Anonymous FTP in the shape of the Internet functions: InternetOpen, InternetConnect (FTP
// service), InternetSetOption (time-outs), FtpFindFirstFile, InternetFindNextFile, FtpGetFile
// and InternetCloseHandle. Handles are opaque numbers; calls answer Win32 and WinINet error
// codes (0 success).

#include <cstdint>
#include <string>
#include <string_view>

namespace calimor::platform {

using InternetHandle = std::uint64_t;
inline constexpr InternetHandle InvalidInternetHandle = 0;

// Error codes of the Internet functions (WinINet's 12000 range) and the Win32 ones they share.
namespace inet {
inline constexpr int NoMoreFiles = 18;             // ERROR_NO_MORE_FILES: after the last entry
inline constexpr int Timeout = 12002;              // ERROR_INTERNET_TIMEOUT
inline constexpr int ExtendedError = 12003;        // ERROR_INTERNET_EXTENDED_ERROR: server said no
inline constexpr int InternalError = 12004;        // ERROR_INTERNET_INTERNAL_ERROR
inline constexpr int InvalidUrl = 12005;           // ERROR_INTERNET_INVALID_URL
inline constexpr int NameNotResolved = 12007;      // ERROR_INTERNET_NAME_NOT_RESOLVED
inline constexpr int IncorrectHandleType = 12018;  // ERROR_INTERNET_INCORRECT_HANDLE_TYPE
inline constexpr int LoginFailure = 12015;         // ERROR_INTERNET_LOGIN_FAILURE
inline constexpr int CannotConnect = 12029;        // ERROR_INTERNET_CANNOT_CONNECT
inline constexpr int ConnectionAborted = 12030;    // ERROR_INTERNET_CONNECTION_ABORTED
inline constexpr int FtpDropped = 12111;           // ERROR_FTP_DROPPED: transfer cut short

// Options of setTimeout (InternetSetOption's INTERNET_OPTION_*_TIMEOUT).
inline constexpr int ConnectTimeoutOption = 2;
// For FTP: how long a reply or the next bytes of a transfer may be awaited.
inline constexpr int ReceiveTimeoutOption = 6;

inline constexpr int DefaultFtpPort = 21;
}  // namespace inet

// FILE_ATTRIBUTE_* of a directory entry.
namespace ftpattr {
inline constexpr std::uint32_t Directory = 0x10;
inline constexpr std::uint32_t Normal = 0x80;
}  // namespace ftpattr

// One entry of a directory search (WIN32_FIND_DATA, the fields the program reads).
struct FtpFindData {
    std::string fileName;
    std::uint32_t fileSizeLow = 0;
    std::uint32_t fileSizeHigh = 0;
    std::uint32_t attributes = 0;
};

class InternetFtp {
public:
    virtual ~InternetFtp() = default;

    // InternetOpen with direct access and no proxy.
    virtual int open(std::string_view agent, InternetHandle* internet) = 0;

    // InternetSetOption of a time-out in milliseconds, on the Internet handle (for every
    // connection made from it afterwards) or on a connection.
    virtual int setTimeout(InternetHandle handle, int option, std::uint32_t milliseconds) = 0;

    // InternetConnect with the FTP service: reaches the server and logs on (an empty password
    // for an anonymous user). 12029 when the server cannot be reached, 12015 when the log-on
    // is refused, 12002 when the server does not answer in time.
    virtual int connect(InternetHandle internet, std::string_view server, int port,
                        std::string_view user, std::string_view password,
                        InternetHandle* connection) = 0;

    // FtpFindFirstFile of a folder path (its entries) on a connection: the first entry and a
    // search handle. 18 when the folder holds nothing; 12003 when the server refuses the folder.
    virtual int findFirstFile(InternetHandle connection, std::string_view searchPath,
                              FtpFindData* data, InternetHandle* search) = 0;
    // InternetFindNextFile: the next entry; 18 after the last.
    virtual int findNextFile(InternetHandle search, FtpFindData* data) = 0;

    // FtpGetFile, binary: the remote file into `localPath` (an existing file is replaced, unless
    // `failIfExists`: then 80). A transfer cut short answers an error and leaves what arrived.
    virtual int getFile(InternetHandle connection, std::string_view remotePath,
                        std::string_view localPath, bool failIfExists) = 0;

    // InternetCloseHandle of any handle above.
    virtual int closeHandle(InternetHandle handle) = 0;
};

}  // namespace calimor::platform
