#pragma once

// The framed protocol between the program and its SMB workers (calimor-smbworker): one
// request, then its answer, over a stream socket pair. libsmbclient lives only in the workers;
// the program keeps the RPC encoding and decoding, the workers move bytes.
//
//   request:  u32 size of what follows, u16 operation, the operation's fields
//   answer:   u32 size of what follows, i32 Win32 code, i32 errno seen (0 when none), fields
//
// Fields are little-endian: u8, u16, u32, i32, and texts and byte strings as a u32 size and
// their bytes. A frame larger than kMaxFrame is a protocol error: the other side is ended.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace calimor::platform::smb::worker {

inline constexpr std::size_t kMaxFrame = 2u << 20;
// File reads and writes carry at most this much per request.
inline constexpr std::uint32_t kMaxFileChunk = 1u << 20;
// The worker's end of the socket pair.
inline constexpr int kSocketFd = 3;

enum class Op : std::uint16_t {
    // kerberos u8, principal, domain, user, password, host, config file, call time-out ms u32,
    // port u16. Makes the worker's context anew (closing every pipe and file of the old one).
    Logon = 1,
    PipeOpen = 2,     // name -> pipe id u32
    PipeWrite = 3,    // pipe id, bytes
    PipeReadPdu = 4,  // pipe id -> one DCE/RPC fragment (its 16-byte header, then the rest)
    PipeClose = 5,    // pipe id
    FileOpen = 6,     // url, flags i32, mode u32 -> file id u32, st_mode u32 (or kUnknownMode)
    FileRead = 7,     // file id, size u32 -> bytes
    FileWrite = 8,    // file id, bytes -> written u32
    FileClose = 9,    // file id
    Stat = 10,        // url -> st_mode u32
    Unlink = 11,      // url
    Rename = 12,      // url, new url
    Chmod = 13,       // url, mode u32
    SetXattr = 14,    // url, name, value
    Browse = 15,      // url, entry kind u32, time-out ms u32 -> count u32, (name, comment)...
    PipeTransact = 16,  // pipe id, bytes -> one DCE/RPC fragment: a write and the answer's first read
};

// The mode of an open file the library could not stat.
inline constexpr std::uint32_t kUnknownMode = 0xFFFFFFFFu;

// What a browse listing keeps.
inline constexpr std::uint32_t kBrowseWorkgroups = 1;
inline constexpr std::uint32_t kBrowseServers = 2;

// Appends fields.
class FrameWriter {
public:
    void u8(std::uint8_t v) { bytes_.push_back(v); }
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void i32(std::int32_t v) { u32(std::uint32_t(v)); }
    void text(std::string_view v);
    void bytes(const std::uint8_t* data, std::size_t size);
    std::vector<std::uint8_t>& data() { return bytes_; }
    const std::vector<std::uint8_t>& data() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Reads fields; the first field that does not fit fails the reader for good (ok() false,
// zeros and empty texts after).
class FrameReader {
public:
    FrameReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::int32_t i32() { return std::int32_t(u32()); }
    std::string text();
    // A byte string without copying: pointer into the frame.
    std::string_view view();
    bool ok() const { return ok_; }
    bool atEnd() const { return ok_ && at_ == size_; }

private:
    bool take(std::size_t n);
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// Sends one frame (its size, then `body`) on `fd`: 0, or an errno value. Never raises SIGPIPE.
int sendFrame(int fd, const std::vector<std::uint8_t>& body);

// Receives one frame into `body` waiting at most until `deadlineMs` from now (-1: no limit).
// 0, ETIMEDOUT, EPROTO for a frame over kMaxFrame, ECONNRESET when the other side closed, or
// another errno value.
int receiveFrame(int fd, std::vector<std::uint8_t>* body, int deadlineMs);

// Overwrites a buffer that held a secret.
void wipeBytes(std::vector<std::uint8_t>& bytes);

}  // namespace calimor::platform::smb::worker
