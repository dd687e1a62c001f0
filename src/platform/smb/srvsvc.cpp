/*
 * Asks a computer's server service for its level-101 information on the srvsvc pipe, on a session
 * token taken from the pipe provider and passed to callPipe.
 */
#include "platform/smb/srvsvc.h"

#include "platform/smb/netapi_wire.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb::srvsvc {

RpcInterface interface() { return RpcInterface::of("4b324fc8-1670-01d3-1278-5a47bf6ee188", 3, 0); }

int serverGetInfo101(PipeProvider& pipes, std::string_view server, ServerInfo101* info) {
    // Any free session of the computer will do, so that a busy computer's lines ask side by side.
    int rc = 0;
    const std::shared_ptr<void> session = pipes.keepOpenForCalls(server, &rc);
    // With no token, rc gives the reason, or BadNetPath when it stayed 0.
    if (!session) return rc ? rc : int(err::BadNetPath);
    NdrWriter w;
    writeServerName(w, server);
    w.u32(101);
    return callPipe(pipes, server, PipeName, interface(), op::ServerGetInfo, w.data(), [&](NdrReader& r) {
        ServerInfo101 got;
        const int status = readLevelAnswer(r, 101, [&] {
            got.platformId = r.u32();
            const std::uint32_t namePtr = r.pointer();
            got.versionMajor = r.u32();
            got.versionMinor = r.u32();
            got.type = r.u32();
            const std::uint32_t commentPtr = r.pointer();
            // Strings follow the fixed fields in pointer order, each read only when its pointer is
            // non-null.
            if (namePtr) got.name = r.stringz();
            if (commentPtr) got.comment = r.stringz();
        });
        // Written only on success with a consistent reader, so a failed or malformed answer leaves
        // *info as it was.
        if (status == 0 && r.ok()) *info = std::move(got);
        return status;
    }, session);
}

}  // namespace calimor::platform::smb::srvsvc
