/*
 * Runs connection-oriented DCE/RPC calls over a pipe. rpcCall binds the pipe once through bind,
 * then sends the request stub as request fragments with sendRequest and rebuilds the answer from
 * response fragments with receiveResponse. readPdu frames every incoming PDU by the length in its
 * header. The Pipe holds the state these share: the call-id counter, the fragment sizes agreed at
 * bind, the bound flag, lostSync and the kept answers. keptAnswer and keepAnswer store and look up
 * answers by operation number and request bytes.
 */
#include "platform/smb/dcerpc.h"

#include <algorithm>

namespace calimor::platform::smb {

namespace {

// Gives the value 0–15 of one hexadecimal character, or -1 for any other character, so that
// Uuid::parse can reject the text.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The header fields the readers check. fragmentLength counts the whole PDU, including these 16
// header bytes.
struct Header {
    std::uint8_t type = 0;
    std::uint8_t flags = 0;
    std::uint16_t fragmentLength = 0;
    std::uint16_t authLength = 0;
    std::uint32_t callId = 0;
};

// Writes the 16-byte common header. The fragment length is left zero because the body is not yet
// known, so every caller must run setFragmentLength on the finished PDU.
void writeHeader(NdrWriter& w, std::uint8_t type, std::uint8_t flags, std::uint32_t callId) {
    w.u8(5);  // version 5.0
    w.u8(0);
    w.u8(type);
    w.u8(flags);
    w.u8(0x10);  // data representation: little-endian, ASCII, IEEE
    w.u8(0);
    w.u8(0);
    w.u8(0);
    w.u16(0);  // fragment length, set when the PDU is complete
    w.u16(0);  // no authentication
    w.u32(callId);
}

// Stores the finished PDU's size little-endian at offset 8; a 328-byte PDU (0x0148) gets
// pdu[8]=0x48 and pdu[9]=0x01.
void setFragmentLength(Bytes& pdu) {
    pdu[8] = std::uint8_t(pdu.size());
    pdu[9] = std::uint8_t(pdu.size() >> 8);
}

// Reads one PDU as the protocol frames it: the header, then exactly the rest it announces.
int readPdu(Pipe& pipe, Header* header, Bytes* body) {
    // Reads the fixed 16-byte header first, because only the header tells how many more bytes
    // belong to this PDU.
    std::array<std::uint8_t, rpc::HeaderSize> head{};
    if (int error = pipe.read(head.data(), head.size())) return error;
    NdrReader r(head.data(), head.size());
    const std::uint8_t major = r.u8();
    const std::uint8_t minor = r.u8();
    header->type = r.u8();
    header->flags = r.u8();
    const std::uint8_t representation = r.u8();
    r.skip(3);
    header->fragmentLength = r.u16();
    header->authLength = r.u16();
    header->callId = r.u32();
    // Only little-endian NDR was offered in the bind; a server answering otherwise, or with a
    // length shorter than the header, cannot be followed further on this pipe.
    if (major != 5 || minor != 0 || (representation & 0xF0) != 0x10 ||
        header->fragmentLength < rpc::HeaderSize)
        return rpc::ProtocolError;
    // The check above guarantees this subtraction cannot go below zero; a fragment length of 68
    // leaves a 52-byte body.
    body->resize(header->fragmentLength - rpc::HeaderSize);
    // A PDU made of a header alone needs no second read.
    if (!body->empty())
        if (int error = pipe.read(body->data(), body->size())) return error;
    return 0;
}

int bind(Pipe& pipe, const RpcInterface& iface) {
    // The bind takes its own call id from the same counter, so the first request after it gets the
    // next number.
    const std::uint32_t callId = pipe.nextCallId++;
    NdrWriter w;
    writeHeader(w, rpc::PtypeBind, rpc::FlagFirstFragment | rpc::FlagLastFragment, callId);
    // Proposes our own fragment limits; the bind_ack may lower them, and the lower values are kept
    // further down.
    w.u16(pipe.maxTransmitFragment);
    w.u16(pipe.maxReceiveFragment);
    w.u32(0);  // a new association group
    w.u8(1);   // one presentation context
    w.u8(0);
    w.u16(0);
    w.u16(0);  // context id 0
    w.u8(1);   // one transfer syntax
    w.u8(0);
    w.raw(iface.uuid.bytes.data(), 16);
    w.u16(iface.versionMajor);
    w.u16(iface.versionMinor);
    const RpcInterface ndr = rpc::ndrTransferSyntax();
    w.raw(ndr.uuid.bytes.data(), 16);
    w.u16(ndr.versionMajor);
    w.u16(ndr.versionMinor);
    Bytes pdu = w.take();
    setFragmentLength(pdu);
    // The reply to the bind is read from the pipe right after this, by readPdu.
    if (int error = pipe.transact(pdu.data(), pdu.size())) return error;

    Header header;
    Bytes body;
    if (int error = readPdu(pipe, &header, &body)) return error;
    // A reply carrying another call id means the pipe's stream is out of step with our calls.
    if (header.callId != callId) return rpc::ProtocolError;
    if (header.type == rpc::PtypeBindNak) return rpc::UnknownInterface;
    if (header.type != rpc::PtypeBindAck) return rpc::ProtocolError;

    // bind_ack body: max transmit, max receive, association group, then a counted secondary
    // address, padding, and the result list.
    NdrReader r(body);
    const std::uint16_t serverTransmit = r.u16();
    const std::uint16_t serverReceive = r.u16();
    r.u32();  // association group
    const std::uint16_t addressLength = r.u16();
    r.skip(addressLength);
    // The result list starts on a four-byte boundary of the whole PDU.
    const std::size_t pduPosition = rpc::HeaderSize + r.position();
    r.skip((4 - pduPosition % 4) % 4);
    const std::uint8_t results = r.u8();
    r.skip(3);
    const std::uint16_t result = r.u16();
    r.u16();  // reason
    // The 16-byte transfer syntax UUID plus its 4-byte version; only the UUID is compared below.
    Bytes syntax = r.raw(20);
    // r.ok() is false once any read ran past the body. A server limit below 32 bytes would leave
    // no room for an 8-byte stub chunk after the 24-byte request header.
    if (!r.ok() || results < 1 || serverTransmit < rpc::RequestHeaderSize + 8 ||
        serverReceive < rpc::RequestHeaderSize + 8)
        return rpc::ProtocolError;
    if (result != 0 || !std::equal(syntax.begin(), syntax.begin() + 16, ndr.uuid.bytes.begin()))
        return rpc::UnknownInterface;
    // What we send is limited by what the server receives, and what we receive by what the server
    // sends.
    pipe.maxTransmitFragment = std::min(pipe.maxTransmitFragment, serverReceive);
    pipe.maxReceiveFragment = std::min(pipe.maxReceiveFragment, serverTransmit);
    // bound is set only after every check has passed, so a failed bind is tried again on the next
    // rpcCall.
    pipe.bound = true;
    return 0;
}

// Splits the stub into fragments that all share one call id. Fragments before the last go out with
// write; the last goes with transact, so that the response is what comes back.
int sendRequest(Pipe& pipe, std::uint32_t callId, std::uint16_t opnum, const Bytes& request) {
    // Stub bytes per fragment, a multiple of eight so every fragment keeps NDR's alignment.
    const std::size_t perFragment = (pipe.maxTransmitFragment - rpc::RequestHeaderSize) / 8 * 8;
    std::size_t sent = 0;
    // Because this is a do-while, an empty request still goes out as one fragment: chunk is 0, and
    // sent+chunk equals the size, so that fragment carries both the first and the last flag.
    do {
        const std::size_t chunk = std::min(perFragment, request.size() - sent);
        std::uint8_t flags = 0;
        if (sent == 0) flags |= rpc::FlagFirstFragment;
        if (sent + chunk == request.size()) flags |= rpc::FlagLastFragment;
        NdrWriter w;
        writeHeader(w, rpc::PtypeRequest, flags, callId);
        // The hint is the stub still to come. A 10000-byte request split into 4256-byte fragments
        // sends the hints 10000, 5744 and 1488.
        w.u32(std::uint32_t(request.size() - sent));  // allocation hint
        w.u16(0);                                      // context id
        w.u16(opnum);
        w.raw(request.data() + sent, chunk);
        Bytes pdu = w.take();
        setFragmentLength(pdu);
        const bool last = (flags & rpc::FlagLastFragment) != 0;
        if (int error = last ? pipe.transact(pdu.data(), pdu.size()) : pipe.write(pdu.data(), pdu.size()))
            return error;
        sent += chunk;
    } while (sent < request.size());
    return 0;
}

// Reads response fragments of one call until the last-fragment flag and appends their stubs to
// response. A fault PDU ends the call with the mapped code instead.
int receiveResponse(Pipe& pipe, std::uint32_t callId, Bytes* response) {
    response->clear();
    bool first = true;
    for (;;) {
        Header header;
        Bytes body;
        if (int error = readPdu(pipe, &header, &body)) return error;
        // No authentication was negotiated, so a fragment carrying an auth trailer cannot be read
        // here.
        if (header.callId != callId || header.authLength != 0) return rpc::ProtocolError;
        // The first-fragment flag must be set on the first fragment and on no later one.
        if (first != ((header.flags & rpc::FlagFirstFragment) != 0)) return rpc::ProtocolError;
        NdrReader r(body);
        // Fault body: allocation hint, context id, cancel count, a reserved byte, then the 32-bit
        // status.
        if (header.type == rpc::PtypeFault) {
            r.u32();  // allocation hint
            r.u16();  // context id
            r.u8();   // cancel count
            r.u8();
            const std::uint32_t status = r.u32();
            return r.ok() ? rpc::win32FromFaultStatus(status) : rpc::ProtocolError;
        }
        // The 8 bytes between the common header and the stub (allocation hint, context id, cancel
        // count, reserved) must be present.
        if (header.type != rpc::PtypeResponse || body.size() < rpc::RequestHeaderSize - rpc::HeaderSize)
            return rpc::ProtocolError;
        const std::size_t stub = body.size() - (rpc::RequestHeaderSize - rpc::HeaderSize);
        // Limits the whole reassembled answer, across all fragments, to rpc::MaxResponseSize.
        if (response->size() + stub > rpc::MaxResponseSize) return rpc::ProtocolError;
        response->insert(response->end(), body.begin() + (rpc::RequestHeaderSize - rpc::HeaderSize),
                         body.end());
        first = false;
        if (header.flags & rpc::FlagLastFragment) return 0;
    }
}

}  // namespace

// The text is taken in hex pairs at the fixed digit positions, then the bytes are reordered into
// wire order. For "00112233-4455-6677-8899-aabbccddeeff" the bytes become 33 22 11 00 55 44 77 66
// 88 99 aa bb cc dd ee ff.
bool Uuid::parse(std::string_view text, Uuid* uuid) {
    // 8-4-4-4-12 hexadecimal digits.
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return false;
    std::array<std::uint8_t, 16> plain{};
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) continue;
        const int high = hexDigit(text[i]);
        const int low = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
        if (high < 0 || low < 0) return false;
        plain[out++] = std::uint8_t(high << 4 | low);
        ++i;
    }
    Uuid result;
    // The first three fields travel little-endian.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i) result.bytes[std::size_t(i)] = plain[std::size_t(order[i])];
    *uuid = result;
    return true;
}

RpcInterface RpcInterface::of(std::string_view uuid, std::uint16_t major, std::uint16_t minor) {
    RpcInterface iface;
    Uuid::parse(uuid, &iface.uuid);
    iface.versionMajor = major;
    iface.versionMinor = minor;
    return iface;
}

namespace rpc {

RpcInterface ndrTransferSyntax() { return RpcInterface::of("8a885d04-1ceb-11c9-9fe8-08002b104860", 2, 0); }

// Known fault statuses map to fixed codes. Any other status from 1 to 0xFFFF passes through as a
// Win32 code, so 2 gives 2. Zero and larger values such as 0x1C010005 give CallFailed (1726).
int win32FromFaultStatus(std::uint32_t status) {
    switch (status) {
    case 0x00000005: return 5;   // access denied
    case 0x1C010002: return ProcedureOutOfRange;  // nca_s_op_rng_error
    case 0x1C010003: return UnknownInterface;     // nca_s_unk_if
    case 0x000006F7: return 1783;                 // stub received bad data
    case 0x1C00001A: return 6;                    // nca_s_fault_context_mismatch: an unknown context handle
    case 0x1C01000B: return ProtocolError;        // nca_s_proto_error
    default: break;
    }
    // Some servers fault with a plain Win32 code.
    if (status > 0 && status < 0x10000) return int(status);
    return CallFailed;
}

}  // namespace rpc

// Binds only on the first call made on the pipe. The call id is taken after the bind, so it never
// repeats the bind's id. Only ProtocolError sets lostSync; transport errors and mapped faults
// leave it as it was.
int rpcCall(Pipe& pipe, const RpcInterface& iface, std::uint16_t opnum, const Bytes& request,
            Bytes* response) {
    int error = pipe.bound ? 0 : bind(pipe, iface);
    if (error == 0) {
        const std::uint32_t callId = pipe.nextCallId++;
        error = sendRequest(pipe, callId, opnum, request);
        if (error == 0) error = receiveResponse(pipe, callId, response);
    }
    if (error == rpc::ProtocolError) pipe.lostSync = true;
    return error;
}

namespace {

// The key is the operation number as two little-endian bytes followed by the request bytes. Opnum
// 0x0102 with request {AA} gives {02, 01, AA}, so two operations with equal arguments keep
// separate entries.
Bytes keptKey(std::uint16_t opnum, const Bytes& request) {
    Bytes key{std::uint8_t(opnum), std::uint8_t(opnum >> 8)};
    key.insert(key.end(), request.begin(), request.end());
    return key;
}

}  // namespace

const Bytes* keptAnswer(const Pipe& pipe, std::uint16_t opnum, const Bytes& request) {
    const auto it = pipe.keptAnswers.find(keptKey(opnum, request));
    return it == pipe.keptAnswers.end() ? nullptr : &it->second;
}

void keepAnswer(Pipe& pipe, std::uint16_t opnum, const Bytes& request, const Bytes& response) {
    // Once rpc::MaxKeptAnswers answers are held, further answers are not stored.
    if (pipe.keptAnswers.size() >= rpc::MaxKeptAnswers) return;
    pipe.keptAnswers.emplace(keptKey(opnum, request), response);
}

}  // namespace calimor::platform::smb
