/*
 * Runs one RPC request through a PipeProvider's pipe and decodes the answer. callPipeKept can also
 * replay an answer stored on the pipe instead of calling again. An error in reaching the computer
 * or pipe is returned before any decoding happens.
 */
#include "platform/smb/pipe_provider.h"

namespace calimor::platform::smb {

namespace {

int decodeAnswer(const Bytes& response, const std::function<int(NdrReader&)>& decode) {
    NdrReader reader(response);
    const int status = decode(reader);
    // A failed reader overrides whatever status decode returned.
    return reader.ok() ? status : rpc::ProtocolError;
}

}  // namespace

int callPipe(PipeProvider& pipes, std::string_view computer, std::string_view pipeName,
             const RpcInterface& iface, std::uint16_t opnum, const Bytes& request,
             const std::function<int(NdrReader&)>& decode, const std::shared_ptr<void>& kept) {
    Bytes response;
    const int error = pipes.withPipeOf(kept, computer, pipeName, [&](Pipe& pipe) {
        return rpcCall(pipe, iface, opnum, request, &response);
    });
    // Decoding happens after withPipeOf returns, outside the pipe's use.
    return error ? error : decodeAnswer(response, decode);
}

int callPipeKept(PipeProvider& pipes, std::string_view computer, std::string_view pipeName,
                 const RpcInterface& iface, std::uint16_t opnum, const Bytes& request,
                 const std::function<int(NdrReader&)>& decode, const std::shared_ptr<void>& kept) {
    int status = 0;
    const int error = pipes.withPipeOf(kept, computer, pipeName, [&](Pipe& pipe) {
        Bytes response;
        const Bytes* known = keptAnswer(pipe, opnum, request);
        if (known) response = *known;
        else if (int failed = rpcCall(pipe, iface, opnum, request, &response)) return failed;
        status = decodeAnswer(response, decode);
        // Only a fresh answer that decoded to 0 is stored; a stored answer is decoded again for
        // each later caller.
        if (status == 0 && !known) keepAnswer(pipe, opnum, request, response);
        return 0;
    });
    return error ? error : status;
}

}  // namespace calimor::platform::smb
