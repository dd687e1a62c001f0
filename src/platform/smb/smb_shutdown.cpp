/*
 * Sends remote shutdown and abort requests to a computer over RPC named pipes. Each request goes
 * first to the shutdown pipe; when that pipe, its interface or its operation is absent, the same
 * encoded body goes to the registry service's pipe under that interface's own operation number.
 * Both routes share one decoder, which turns the WERROR result into a Win32 code.
 */
#include "platform/smb/smb_shutdown.h"

#include "platform/smb/initshutdown.h"
#include "platform/smb/smb_errors.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {

namespace {

// The shutdown pipe is not there (no such pipe, nobody serving it) or does not offer the
// interface or the operation: the registry service may still do it.
bool shutdownPipeMissing(int error) {
    // Only these four results let the registry pipe be tried; any other result, success included,
    // is final.
    return error == err::FileNotFound || error == err::RpcServerUnavailable ||
           error == rpc::UnknownInterface || error == rpc::ProcedureOutOfRange;
}

int decodeStatus(NdrReader& r) { return win32FromWerror(shutdown::decodeResult(r)); }

}  // namespace

int SmbRemoteShutdown::call(std::string_view machine, std::uint16_t op, std::uint16_t registryOp,
                            const Bytes& request) {
    const int error =
        callPipe(*pipes_, machine, shutdown::PipeName, shutdown::rpcInterface(), op, request, decodeStatus);
    // E.g. FileNotFound from the shutdown pipe leads to a second call on the registry pipe, whose
    // result is returned whatever it is.
    if (!shutdownPipeMissing(error)) return error;
    return callPipe(*pipes_, machine, shutdown::RegistryPipeName, shutdown::registryInterface(), registryOp,
                    request, decodeStatus);
}

int SmbRemoteShutdown::initiateSystemShutdown(std::string_view machine, std::string_view message,
                                              std::uint32_t timeoutSeconds, bool forceAppsClosed,
                                              bool rebootAfterShutdown) {
    // Checked before encoding, so an out-of-range time-out never reaches the computer.
    if (timeoutSeconds > shutdown::MaxTimeoutSeconds) return err::InvalidParameter;
    Bytes request;
    if (!shutdown::encodeInitiate(message, timeoutSeconds, forceAppsClosed, rebootAfterShutdown, &request))
        return err::InvalidParameter;
    return call(machine, shutdown::OpInitiate, shutdown::RegistryOpInitiate, request);
}

int SmbRemoteShutdown::abortSystemShutdown(std::string_view machine) {
    return call(machine, shutdown::OpAbort, shutdown::RegistryOpAbort, shutdown::encodeAbort());
}

}  // namespace calimor::platform::smb
