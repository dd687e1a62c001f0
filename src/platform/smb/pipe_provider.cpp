#include "platform/smb/pipe_provider.h"

namespace calimor::platform::smb {

int callPipe(PipeProvider& pipes, std::string_view computer, std::string_view pipeName,
             const RpcInterface& iface, std::uint16_t opnum, const Bytes& request,
             const std::function<int(NdrReader&)>& decode) {
    Bytes response;
    const int error = pipes.withPipe(computer, pipeName, [&](Pipe& pipe) {
        return rpcCall(pipe, iface, opnum, request, &response);
    });
    if (error) return error;
    NdrReader reader(response);
    const int status = decode(reader);
    if (!reader.ok()) return rpc::ProtocolError;
    return status;
}

}  // namespace calimor::platform::smb
