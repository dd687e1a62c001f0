#pragma once

// One open named pipe of a computer's IPC$ share ("winreg", "srvsvc", ...). The RPC layer
// writes whole fragments and reads them back as the protocol frames them: the 16-byte header
// first, then exactly the rest the header announces (asking a pipe for more than is waiting
// blocks until the server gives up).

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace calimor::platform::smb {

class Pipe {
public:
    virtual ~Pipe() = default;

    // Writes all `size` bytes. Win32 error code (0 for success).
    virtual int write(const std::uint8_t* data, std::size_t size) = 0;

    // Reads exactly `size` bytes, waiting at most the call time-out. Win32 error code.
    virtual int read(std::uint8_t* data, std::size_t size) = 0;

    // Writes a whole fragment that the server answers (the last of a request, a bind). A pipe
    // may fetch the answer's first fragment together with the write; reads then take it.
    virtual int transact(const std::uint8_t* data, std::size_t size) { return write(data, size); }

    // True once a write or read failed: the pipe is closed by its owner and opened anew (and
    // bound anew) on the next use.
    virtual bool broken() const = 0;

    // Kept by the RPC layer: the pipe carries one interface, bound on first use.
    bool bound = false;
    // Set by the RPC layer when the pipe's byte stream can no longer be followed (a malformed
    // PDU): its owner drops it as it does a broken pipe.
    bool lostSync = false;
    std::uint32_t nextCallId = 1;
    std::uint16_t maxTransmitFragment = 4280;
    std::uint16_t maxReceiveFragment = 4280;
    // Answers the interface's client keeps while the pipe stays open, by operation and request
    // (dcerpc.h: keptAnswer): handles opened once for reuse, names looked up.
    // They go with the pipe, as the server's handles do.
    std::map<std::vector<std::uint8_t>, std::vector<std::uint8_t>> keptAnswers;
};

}  // namespace calimor::platform::smb
