#include "platform/smb/netlogon_dc.h"

#include "platform/smb/netapi_wire.h"
#include "platform/smb/smb_errors.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb::netlogon {

RpcInterface interface() { return RpcInterface::of("12345678-1234-abcd-ef00-01234567cffb", 1, 0); }

int getDcName(PipeProvider& pipes, std::string_view server, std::string_view domain, std::string* dcName) {
    NdrWriter w;
    w.stringz(uncServerName(server));  // a reference, never null
    if (w.pointer(!domain.empty())) w.stringz(domain);
    std::string name;
    int rc = callPipe(pipes, server, PipeName, interface(), op::GetDcName, w.data(), [&](NdrReader& r) {
        if (r.pointer()) name = r.stringz();
        const int status = win32FromWerror(r.u32());
        if (status == 0 && name.empty()) r.fail();
        return status;
    });
    // No such domain, or a server without the netlogon service (no such pipe, interface or
    // operation, as on a stand-alone Samba server): no controller to name.
    if (rc == err::NoSuchDomain || rc == err::RpcServerUnavailable || rc == rpc::ProcedureOutOfRange ||
        rc == rpc::UnknownInterface || rc == 50 /* not supported */)
        rc = err::NerrDcNotFound;
    if (rc != 0) return rc;
    *dcName = uncServerName(name);
    return 0;
}

}  // namespace calimor::platform::smb::netlogon
