#include "platform/smb/initshutdown.h"

#include "platform/wide_text.h"

namespace calimor::platform::smb::shutdown {

namespace {

// The server name: a pointer to one character, which servers ignore.
void serverName(NdrWriter& w) {
    if (w.pointer(true)) w.u16(u'\\');
}

}  // namespace

RpcInterface rpcInterface() { return RpcInterface::of("894de0c0-0d55-11d3-a322-00c04fa321a1", 1, 0); }

RpcInterface registryInterface() { return RpcInterface::of("338cd001-2244-31f1-aaaa-900038001003", 1, 0); }

bool encodeInitiate(std::string_view message, std::uint32_t timeoutSeconds, bool forceAppsClosed,
                    bool rebootAfterShutdown, Bytes* request) {
    request->clear();
    std::string wide;
    // The capacity (with the null) must fit the 16-bit byte count.
    if (!utf8ToUtf16le(message, &wide) || wide.size() + 2 > 0xFFFE) return false;
    const auto length = std::uint16_t(wide.size());
    const auto capacity = std::uint16_t(wide.size() + 2);
    NdrWriter w;
    serverName(w);
    w.pointer(true);  // the message structure
    w.u16(length);
    w.u16(capacity);
    w.pointer(true);  // its buffer
    w.u32(capacity / 2u);
    w.u32(0);
    w.u32(length / 2u);
    w.raw(wide.data(), wide.size());
    w.u32(timeoutSeconds);
    w.u8(forceAppsClosed ? 1 : 0);
    w.u8(rebootAfterShutdown ? 1 : 0);
    *request = w.take();
    return true;
}

Bytes encodeAbort() {
    NdrWriter w;
    serverName(w);
    return w.take();
}

std::uint32_t decodeResult(NdrReader& r) { return r.u32(); }

}  // namespace calimor::platform::smb::shutdown
