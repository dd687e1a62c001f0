#pragma once

// How the RPC services reach a computer's named pipes: the SMB session pool in the program, an
// in-memory server in tests.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/smb/dcerpc.h"
#include "platform/smb/pipe.h"

namespace calimor::platform::smb {

class PipeProvider {
public:
    virtual ~PipeProvider() = default;

    // Runs `call` with `computer`'s pipe `pipeName` ("winreg", "srvsvc", ...) open; one call at a
    // time per pipe. The answer is the Win32 code of reaching the computer or pipe (53, 1326,
    // 1722 ...) or else what `call` answers. `computer` comes with or without its leading
    // backslashes.
    virtual int withPipe(std::string_view computer, std::string_view pipeName,
                         const std::function<int(Pipe&)>& call) = 0;

    // Keeps the computer's session and pipes open while the token is held (server-side handles
    // such as open registry keys live as long as their pipe). Null when the computer cannot be
    // reached; the reason is then in `*error`.
    virtual std::shared_ptr<void> keepOpen(std::string_view computer, int* error) = 0;

    // As keepOpen, for a series of calls that will all be made with withPipeOf and this token:
    // the token may stand for any session of the computer (one that is free), so that the
    // calls of several threads on one computer can run side by side.
    virtual std::shared_ptr<void> keepOpenForCalls(std::string_view computer, int* error) {
        return keepOpen(computer, error);
    }
    // As withPipe, on the session of a token of keepOpenForCalls (none: as withPipe).
    virtual int withPipeOf(const std::shared_ptr<void>& kept, std::string_view computer, std::string_view pipeName,
                           const std::function<int(Pipe&)>& call) {
        return withPipe(computer, pipeName, call);
    }
};

// One RPC call through a provider: sends `request` as `opnum` of `iface` on the computer's pipe
// and hands the response to `decode`, whose answer (the call's own status, as a Win32 code) is
// the result. A response `decode` cannot read is a protocol error (1728).
// With `kept` (a token of keepOpenForCalls), on that token's session.
int callPipe(PipeProvider& pipes, std::string_view computer, std::string_view pipeName,
             const RpcInterface& iface, std::uint16_t opnum, const Bytes& request,
             const std::function<int(NdrReader&)>& decode, const std::shared_ptr<void>& kept = nullptr);

// As callPipe, for a call whose answer stays the same while the pipe is open: the first answer
// that `decode` finds good (0) is kept on the pipe (keptAnswer) and decoded again for the next
// callers without a call. The computer is still reached first, so one that stopped answering
// answers as it does to every call.
int callPipeKept(PipeProvider& pipes, std::string_view computer, std::string_view pipeName,
                 const RpcInterface& iface, std::uint16_t opnum, const Bytes& request,
                 const std::function<int(NdrReader&)>& decode, const std::shared_ptr<void>& kept = nullptr);

}  // namespace calimor::platform::smb
