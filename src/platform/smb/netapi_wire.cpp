/*
 * Helpers the management pipe clients share: turning a server name into "\\NAME" form, writing it
 * as the leading unique-string argument, and reading a level-tagged answer whose structure comes
 * before its WERROR status.
 */
#include "platform/smb/netapi_wire.h"

#include "platform/smb/smb_errors.h"

namespace calimor::platform::smb {

std::string uncServerName(std::string_view server) {
    while (!server.empty() && server.front() == '\\') server.remove_prefix(1);
    if (server.empty()) return {};
    return "\\\\" + std::string(server);
}

void writeServerName(NdrWriter& w, std::string_view server) {
    const std::string name = uncServerName(server);
    if (w.pointer(!name.empty())) w.stringz(name);
}

int readLevelAnswer(NdrReader& r, std::uint32_t level, const std::function<void()>& body) {
    const std::uint32_t given = r.u32();
    const bool present = r.pointer() != 0;
    if (present) {
        // The body still runs on a level mismatch, so the status read afterwards stays in step.
        if (given != level) r.fail();
        body();
    }
    const int status = win32FromWerror(r.u32());
    if (status == 0 && !present) r.fail();
    return status;
}

}  // namespace calimor::platform::smb
