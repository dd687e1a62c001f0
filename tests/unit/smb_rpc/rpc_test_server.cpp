/*
 * Runs a DCE/RPC server in memory behind the Pipe interface. write() buffers the client's bytes,
 * cuts out each complete PDU by the fragment length at offsets 8 and 9, and passes it to
 * handlePdu. handlePdu answers a bind with bind_ack or bind_nak, or gathers request fragments in
 * pendingStub_ until the last one, calls the handler, and has queueResponse append the response
 * PDUs to outgoing_. read() then drains outgoing_ in exactly the sizes asked for. TestPipes keys
 * servers by upper-cased computer and pipe name, answers 53 or 1722 when nothing matches, and
 * replaces a broken server before handing it out.
 */
#include "rpc_test_server.h"

#include <algorithm>
#include <cctype>

namespace calimor::test {

using namespace platform::smb;

namespace {

// Builds the 16-byte common header: version 5.0, the type, flags, data representation 0x10
// (little-endian integers), a zero fragment length that finish() fills in later, zero auth length,
// and the call id.
Bytes header(std::uint8_t type, std::uint8_t flags, std::uint32_t callId) {
    NdrWriter w;
    w.u8(5);
    w.u8(0);
    w.u8(type);
    w.u8(flags);
    w.u8(0x10);
    w.u8(0);
    w.u8(0);
    w.u8(0);
    w.u16(0);
    w.u16(0);
    w.u32(callId);
    return w.take();
}

// Stores the PDU's size as the little-endian fragment length at offsets 8 and 9, keeping only its
// low 16 bits, so it must run once the body is complete.
void finish(Bytes& pdu) {
    pdu[8] = std::uint8_t(pdu.size());
    pdu[9] = std::uint8_t(pdu.size() >> 8);
}

}  // namespace

int RpcTestServer::write(const std::uint8_t* data, std::size_t size) {
    // Once broken, a write is refused with 1460 and nothing is buffered.
    if (broken_) return 1460;
    incoming_.insert(incoming_.end(), data, data + size);
    while (incoming_.size() >= 16) {
        // Example: bytes 8 and 9 of 0x48 0x00 give a 72-byte PDU. Until all 72 bytes have arrived
        // the loop stops and keeps the partial PDU for the next write.
        const std::size_t length = incoming_[8] | incoming_[9] << 8;
        if (length < 16 || incoming_.size() < length) break;
        Bytes pdu(incoming_.begin(), incoming_.begin() + std::ptrdiff_t(length));
        incoming_.erase(incoming_.begin(), incoming_.begin() + std::ptrdiff_t(length));
        handlePdu(pdu);
    }
    return 0;
}

int RpcTestServer::read(std::uint8_t* data, std::size_t size) {
    // A read must be met entirely from queued bytes. Asking for more than is queued marks the
    // server broken, so TestPipes replaces it on the next withPipe.
    if (broken_ || outgoing_.size() < size) {
        broken_ = true;
        return readError;
    }
    std::copy_n(outgoing_.begin(), size, data);
    outgoing_.erase(outgoing_.begin(), outgoing_.begin() + std::ptrdiff_t(size));
    return 0;
}

void RpcTestServer::handlePdu(const Bytes& pdu) {
    NdrReader r(pdu);
    // Skips the version bytes and reads the type and flags. The skip of 8 passes the data
    // representation, fragment length and auth length, leaving the call id at offset 12.
    r.skip(2);
    const std::uint8_t type = r.u8();
    const std::uint8_t flags = r.u8();
    r.skip(8);
    const std::uint32_t callId = r.u32();
    if (type == rpc::PtypeBind) {
        ++binds;
        // Reads the bind body: max transmit and receive fragment sizes and the association group,
        // then the 4-byte context count and reserved bytes, then the first context's id and its
        // transfer-syntax count with a reserved byte. Only the first context's abstract syntax
        // UUID is then read.
        r.u16();
        r.u16();
        r.u32();
        r.skip(4);
        r.u16();
        r.skip(2);
        Bytes abstract = r.raw(16);
        // Only the UUID is compared; the interface version that follows it is never read.
        const bool matches = std::equal(abstract.begin(), abstract.end(), interface_.uuid.bytes.begin());
        if (refuseBind || !matches) {
            // A bind_nak with flags 3 (first and last fragment) and a two-byte reject reason of
            // zero.
            Bytes nak = header(rpc::PtypeBindNak, 3, callId);
            nak.push_back(0);
            nak.push_back(0);
            finish(nak);
            outgoing_.insert(outgoing_.end(), nak.begin(), nak.end());
            return;
        }
        NdrWriter w;
        // The bind_ack gives the same fragment size both ways and a fixed association group. The
        // secondary address length counts its null, and padding follows it to a 4-byte boundary
        // from the PDU's start.
        w.raw(header(rpc::PtypeBindAck, 3, callId).data(), 16);
        w.u16(serverFragment);
        w.u16(serverFragment);
        w.u32(0x1234);
        const std::string port = "\\PIPE\\test";
        w.u16(std::uint16_t(port.size() + 1));
        w.raw(port.data(), port.size() + 1);
        w.align(4);
        // One result follows: a result count of 1 with reserved bytes, then acceptance 0 and
        // reason 0, the NDR transfer syntax UUID and its version 2.
        w.u8(1);
        w.u8(0);
        w.u16(0);
        w.u16(0);
        w.u16(0);
        const RpcInterface ndr = rpc::ndrTransferSyntax();
        w.raw(ndr.uuid.bytes.data(), 16);
        w.u32(2);
        Bytes ack = w.take();
        finish(ack);
        outgoing_.insert(outgoing_.end(), ack.begin(), ack.end());
        return;
    }
    if (type != rpc::PtypeRequest) return;
    ++requestFragments;
    // After the common header, a request holds the alloc hint, the context id and the opnum, so
    // the stub begins at offset 24.
    r.u32();
    r.u16();
    const std::uint16_t opnum = r.u16();
    // A first fragment restarts the stub and later fragments append to it, so only a last fragment
    // reaches the handler, with the opnum of that final fragment.
    if (flags & rpc::FlagFirstFragment) pendingStub_.clear();
    pendingOpnum_ = opnum;
    pendingStub_.insert(pendingStub_.end(), pdu.begin() + 24, pdu.end());
    if (!(flags & rpc::FlagLastFragment)) return;
    ++calls;
    queueResponse(callId, handler_(pendingOpnum_, pendingStub_));
}

void RpcTestServer::queueResponse(std::uint32_t callId, const RpcReply& reply) {
    // rawPdus bypasses all framing: its bytes are queued exactly as given.
    if (reply.rawPdus) {
        outgoing_.insert(outgoing_.end(), reply.rawPdus->begin(), reply.rawPdus->end());
        return;
    }
    if (reply.fault) {
        NdrWriter w;
        // The fault body is alloc hint 0, context id 0, cancel count 0, a reserved byte, the
        // status and four reserved bytes.
        w.raw(header(rpc::PtypeFault, 3, callId).data(), 16);
        w.u32(0);
        w.u16(0);
        w.u8(0);
        w.u8(0);
        w.u32(*reply.fault);
        w.u32(0);
        Bytes pdu = w.take();
        finish(pdu);
        outgoing_.insert(outgoing_.end(), pdu.begin(), pdu.end());
        return;
    }
    // The payload per fragment is what fits after 24 header bytes, rounded down to a multiple of
    // 8. With 4280 that is 4256, so a 10000-byte stub goes out as 4256, 4256 and 1488.
    const std::size_t perFragment = (serverFragment - 24u) / 8 * 8;
    std::size_t sent = 0;
    // The do-while makes an empty stub still produce one fragment, flagged both first and last.
    do {
        const std::size_t chunk = std::min(perFragment, reply.stub.size() - sent);
        std::uint8_t flags = 0;
        if (sent == 0) flags |= rpc::FlagFirstFragment;
        if (sent + chunk == reply.stub.size()) flags |= rpc::FlagLastFragment;
        NdrWriter w;
        w.raw(header(rpc::PtypeResponse, flags, callId).data(), 16);
        // The alloc hint is the number of stub bytes still to come, counted from this fragment on.
        w.u32(std::uint32_t(reply.stub.size() - sent));
        w.u16(0);
        w.u8(0);
        w.u8(0);
        w.raw(reply.stub.data() + sent, chunk);
        Bytes pdu = w.take();
        finish(pdu);
        outgoing_.insert(outgoing_.end(), pdu.begin(), pdu.end());
        sent += chunk;
    } while (sent < reply.stub.size());
}

// Leading backslashes are dropped and only the computer is upper-cased, so "\\pc1" and "PC1" with
// "lsarpc" both give "PC1|lsarpc", while the pipe name stays case-sensitive.
std::string TestPipes::keyOf(std::string_view computer, std::string_view pipeName) {
    while (!computer.empty() && computer.front() == '\\') computer.remove_prefix(1);
    std::string key(computer);
    for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
    return key + "|" + std::string(pipeName);
}

void TestPipes::serve(const std::string& computer, const std::string& pipeName, RpcInterface iface,
                      RpcTestServer::Handler handler) {
    Entry entry{iface, handler, std::make_unique<RpcTestServer>(iface, handler)};
    pipes_[keyOf(computer, pipeName)] = std::move(entry);
}

RpcTestServer* TestPipes::server(const std::string& computer, const std::string& pipeName) {
    auto it = pipes_.find(keyOf(computer, pipeName));
    return it == pipes_.end() ? nullptr : it->second.server.get();
}

int TestPipes::withPipe(std::string_view computer, std::string_view pipeName,
                        const std::function<int(Pipe&)>& call) {
    auto it = pipes_.find(keyOf(computer, pipeName));
    if (it == pipes_.end()) {
        // With prefix "PC1|", any pipe served on that computer means the computer exists but the
        // pipe does not (1722); no match at all means an unknown computer (53).
        const std::string prefix = keyOf(computer, "");
        for (const auto& [key, entry] : pipes_)
            if (key.rfind(prefix, 0) == 0) return 1722;
        return 53;
    }
    Entry& entry = it->second;
    if (entry.server->broken() || entry.server->lostSync) {
        // The replacement is built from the stored interface and handler, so it starts unbound,
        // with zeroed counters and switches back at their defaults.
        entry.server = std::make_unique<RpcTestServer>(entry.iface, entry.handler);
        ++reopened;
    }
    return call(*entry.server);
}

// The token holds only an int; what matters is whether it is null. error is written only when no
// pipe is served on the computer.
std::shared_ptr<void> TestPipes::keepOpen(std::string_view computer, int* error) {
    const std::string prefix = keyOf(computer, "");
    for (const auto& [key, entry] : pipes_)
        if (key.rfind(prefix, 0) == 0) return std::make_shared<int>(0);
    *error = 53;
    return nullptr;
}

}  // namespace calimor::test
