#include "platform/smb/srvsvc.h"

#include "platform/smb/netapi_wire.h"

namespace calimor::platform::smb::srvsvc {

RpcInterface interface() { return RpcInterface::of("4b324fc8-1670-01d3-1278-5a47bf6ee188", 3, 0); }

int serverGetInfo101(PipeProvider& pipes, std::string_view server, ServerInfo101* info) {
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
            if (namePtr) got.name = r.stringz();
            if (commentPtr) got.comment = r.stringz();
        });
        if (status == 0 && r.ok()) *info = std::move(got);
        return status;
    });
}

}  // namespace calimor::platform::smb::srvsvc
