#pragma once

// A named pipe of IPC$ opened through libsmbclient, as the RPC layer's Pipe. Used only under
// its session's lock.

#include <cstddef>
#include <cstdint>

#include "platform/smb/pipe.h"

struct _SMBCCTX;
struct _SMBCFILE;

namespace calimor::platform::smb {

class SmbPipe : public Pipe {
public:
    // Takes over `file`, an open pipe of `context`.
    SmbPipe(_SMBCCTX* context, _SMBCFILE* file, int callTimeoutMs);
    ~SmbPipe() override;
    SmbPipe(const SmbPipe&) = delete;
    SmbPipe& operator=(const SmbPipe&) = delete;

    int write(const std::uint8_t* data, std::size_t size) override;
    // Asks for exactly the bytes still wanted until all came; a read that brings nothing (the
    // server closed the pipe), an error or the call time-out breaks the pipe.
    int read(std::uint8_t* data, std::size_t size) override;
    bool broken() const override { return broken_; }

private:
    int fail(int error);

    _SMBCCTX* context_;
    _SMBCFILE* file_;
    int callTimeoutMs_;
    bool broken_ = false;
};

}  // namespace calimor::platform::smb
