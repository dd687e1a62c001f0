#pragma once

// Connection-oriented DCE/RPC over a named pipe: the pipe is bound to its interface on first
// use (bind / bind_ack, NDR 2.0 transfer syntax, no authentication at this level: the SMB
// session already carries the caller's identity), then each call goes out as one or more
// request fragments and comes back as response fragments, reassembled, or as a fault.
//
// Results are Win32 codes: transport errors as the pipe gives them, 1728 (protocol error) for a
// malformed or unexpected PDU, faults mapped (5 access denied, 6 for a context handle the server
// does not know, 1745 operation out of range, 1717 unknown interface, 1726 otherwise), 1717 for a
// bind the server refuses.

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/smb/ndr.h"
#include "platform/smb/pipe.h"

namespace calimor::platform::smb {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};  // wire order (first three fields little-endian)
    // "338cd001-2244-31f1-aaaa-900038001003"; false when malformed.
    static bool parse(std::string_view text, Uuid* uuid);
    friend bool operator==(const Uuid&, const Uuid&) = default;
};

struct RpcInterface {
    Uuid uuid;
    std::uint16_t versionMajor = 0;
    std::uint16_t versionMinor = 0;
    // From a UUID text known to be well formed (the interfaces' own constants).
    static RpcInterface of(std::string_view uuid, std::uint16_t major, std::uint16_t minor);
};

namespace rpc {
inline constexpr int ProtocolError = 1728;
inline constexpr int UnknownInterface = 1717;
inline constexpr int ProcedureOutOfRange = 1745;
inline constexpr int CallFailed = 1726;

// PDU types and flags (C706 chapter 12).
inline constexpr std::uint8_t PtypeRequest = 0;
inline constexpr std::uint8_t PtypeResponse = 2;
inline constexpr std::uint8_t PtypeFault = 3;
inline constexpr std::uint8_t PtypeBind = 11;
inline constexpr std::uint8_t PtypeBindAck = 12;
inline constexpr std::uint8_t PtypeBindNak = 13;
inline constexpr std::uint8_t FlagFirstFragment = 0x01;
inline constexpr std::uint8_t FlagLastFragment = 0x02;
inline constexpr std::size_t HeaderSize = 16;
inline constexpr std::size_t RequestHeaderSize = 24;
// No response is reassembled beyond this size.
inline constexpr std::size_t MaxResponseSize = 16u << 20;

// The NDR 2.0 transfer syntax.
RpcInterface ndrTransferSyntax();
// The fault status of a fault PDU as a Win32 code.
int win32FromFaultStatus(std::uint32_t status);
}  // namespace rpc

// One call: binds `pipe` to `iface` when it is not bound yet, sends `request` (the NDR of the
// arguments) as operation `opnum` and gives the response's NDR in `response`.
int rpcCall(Pipe& pipe, const RpcInterface& iface, std::uint16_t opnum, const Bytes& request,
            Bytes* response);

// Answers that stay the same while a pipe is open (a root or policy handle opened for reuse, an
// account looked up), kept on the pipe by operation and request: the kept answer, or null.
const Bytes* keptAnswer(const Pipe& pipe, std::uint16_t opnum, const Bytes& request);
// Keeps a good answer (a pipe keeps at most rpc::MaxKeptAnswers; beyond, nothing more).
void keepAnswer(Pipe& pipe, std::uint16_t opnum, const Bytes& request, const Bytes& response);
namespace rpc {
inline constexpr std::size_t MaxKeptAnswers = 64;
}

}  // namespace calimor::platform::smb
