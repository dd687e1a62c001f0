/*
 * Exercises the DCE/RPC client over RpcTestServer, an in-process pipe that binds, fragments and
 * answers requests through a handler. The `echo` handler gives each call a checkable answer, and
 * `counted` builds the same byte pattern the handler's operation 2 returns so large responses can
 * be compared. Tests cover UUID wire order, binding once and then reusing the binding,
 * fragmentation both ways, mapping faults and refused binds to Win32 codes, and malformed PDUs.
 * The server's counters and flags (binds, calls, bound, lostSync, fragment sizes) let tests check
 * protocol behaviour as well as results. The last test goes through TestPipes and callPipe, which
 * decode the answer with a caller-supplied reader.
 */
#include <gtest/gtest.h>

#include "platform/smb/dcerpc.h"
#include "rpc_test_server.h"

namespace calimor::platform::smb {
namespace {

using test::RpcReply;
using test::RpcTestServer;

const RpcInterface kEcho = RpcInterface::of("12345678-1234-abcd-ef00-0123456789ab", 1, 0);

// A server whose operation 1 answers with its arguments reversed and operation 2 with `n`
// bytes counted up.
RpcReply echo(std::uint16_t opnum, const Bytes& stub) {
    // Reversal makes sure the client returns the server's bytes and not an echo of its own
    // request.
    if (opnum == 1) return {Bytes(stub.rbegin(), stub.rend()), {}, {}};
    if (opnum == 2) {
        NdrReader r(stub);
        Bytes out(r.u32());
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = std::uint8_t(i * 7);
        return {out, {}, {}};
    }
    // Any other operation answers with fault 0x1C010002 and no stub, which the client reports as
    // ProcedureOutOfRange.
    return {{}, 0x1C010002u, {}};
}

Bytes counted(std::size_t n) {
    Bytes out(n);
    // Same i*7 pattern as operation 2, truncated to a byte, so a reassembled response can be
    // compared with it byte for byte.
    for (std::size_t i = 0; i < n; ++i) out[i] = std::uint8_t(i * 7);
    return out;
}

TEST(DceRpc, UuidsTravelWithTheirFirstFieldsLittleEndian) {
    Uuid uuid;
    ASSERT_TRUE(Uuid::parse("338cd001-2244-31f1-aaaa-900038001003", &uuid));
    // The first three fields are stored little-endian (338cd001 becomes 01 d0 8c 33) and the last
    // eight bytes in text order.
    const std::array<std::uint8_t, 16> wire = {0x01, 0xd0, 0x8c, 0x33, 0x44, 0x22, 0xf1, 0x31,
                                               0xaa, 0xaa, 0x90, 0x00, 0x38, 0x00, 0x10, 0x03};
    EXPECT_EQ(uuid.bytes, wire);
    // One hex digit short, a wrong separator and a non-hex digit must each be rejected.
    for (const char* bad : {"338cd001-2244-31f1-aaaa-90003800100", "338cd001x2244-31f1-aaaa-900038001003",
                            "338cd001-2244-31f1-aaaa-90003800100g", ""})
        EXPECT_FALSE(Uuid::parse(bad, &uuid)) << bad;
}

TEST(DceRpc, BindsOnceThenCallsReuseTheBinding) {
    RpcTestServer server(kEcho, echo);
    Bytes response;
    ASSERT_EQ(rpcCall(server, kEcho, 1, {1, 2, 3}, &response), 0);
    EXPECT_EQ(response, (Bytes{3, 2, 1}));
    ASSERT_EQ(rpcCall(server, kEcho, 1, {4, 5}, &response), 0);
    EXPECT_EQ(response, (Bytes{5, 4}));
    EXPECT_EQ(server.binds, 1);
    EXPECT_EQ(server.calls, 2);
    EXPECT_TRUE(server.bound);
}

TEST(DceRpc, LargeCallsAreFragmentedBothWaysAndReassembled) {
    RpcTestServer server(kEcho, echo);
    // With a 200-byte fragment and a 24-byte request header, 176 stub bytes fit per fragment, so
    // 5000 bytes need 29 fragments, above the 20 the test checks for.
    server.serverFragment = 200;  // the client must follow the smaller size the server asks
    Bytes request = counted(5000), response;
    ASSERT_EQ(rpcCall(server, kEcho, 1, request, &response), 0);
    EXPECT_EQ(response, Bytes(request.rbegin(), request.rend()));
    EXPECT_GT(server.requestFragments, 20);
    EXPECT_EQ(server.maxTransmitFragment, 200);
    // A response over many fragments.
    NdrWriter ask;
    // The argument is the response length; 70000 bytes is many times the fragment size, so
    // reassembly must join many response fragments.
    ask.u32(70000);
    ASSERT_EQ(rpcCall(server, kEcho, 2, ask.data(), &response), 0);
    EXPECT_EQ(response, counted(70000));
}

TEST(DceRpc, FaultsAndRefusedBindsBecomeWin32Codes) {
    RpcTestServer server(kEcho, echo);
    Bytes response;
    EXPECT_EQ(rpcCall(server, kEcho, 9, {}, &response), rpc::ProcedureOutOfRange);
    // A fault reply is a complete PDU, so the stream stays in step and the next call succeeds on
    // the same pipe.
    EXPECT_FALSE(server.lostSync);  // a fault leaves the pipe usable
    EXPECT_EQ(rpcCall(server, kEcho, 1, {7}, &response), 0);

    RpcTestServer refusing(kEcho, echo);
    refusing.refuseBind = true;
    EXPECT_EQ(rpcCall(refusing, kEcho, 1, {7}, &response), rpc::UnknownInterface);
    EXPECT_FALSE(refusing.bound);

    const RpcInterface other = RpcInterface::of("87654321-1234-abcd-ef00-0123456789ab", 1, 0);
    RpcTestServer wrongInterface(kEcho, echo);
    // The server only knows kEcho, so binding another interface is refused the same way as an
    // explicit refusal.
    EXPECT_EQ(rpcCall(wrongInterface, other, 1, {7}, &response), rpc::UnknownInterface);

    const std::vector<std::pair<std::uint32_t, int>> faults = {
        {5, 5}, {0x1C010003u, rpc::UnknownInterface}, {0x1C00001Au, 6}, {0x1C01000Bu, rpc::ProtocolError},
        {0xC0000022u, rpc::CallFailed}, {1783, 1783}};
    for (auto [status, expected] : faults) EXPECT_EQ(rpc::win32FromFaultStatus(status), expected) << status;
}

// PDUs a broken or hostile server could send back: each is an error, and the pipe is given up
// where its byte stream can no longer be followed.
TEST(DceRpc, MalformedResponsesAreErrorsNeverCrashes) {
    auto pdu = [](std::uint8_t type, std::uint8_t flags, std::uint32_t callId, Bytes body,
                  std::optional<std::uint16_t> length = {}) {
        NdrWriter w;
        // Common header: version 5.0, type, flags, little-endian data representation, fragment
        // length (default 16 plus the body), zero auth length, call id.
        for (int b : {5, 0}) w.u8(std::uint8_t(b));
        w.u8(type);
        w.u8(flags);
        for (int b : {0x10, 0, 0, 0}) w.u8(std::uint8_t(b));
        w.u16(length.value_or(std::uint16_t(16 + body.size())));
        w.u16(0);
        w.u32(callId);
        w.raw(body.data(), body.size());
        return w.take();
    };
    // Eight bytes of response header fields followed by four bytes of stub.
    const Bytes responseBody(8 + 4, 0);
    struct Case {
        const char* what;
        Bytes reply;
        int expected;
        bool lostSync;
    };
    // The first call after the bind has call id 2.
    const std::vector<Case> cases = {
        {"another call's response", pdu(rpc::PtypeResponse, 3, 99, responseBody), rpc::ProtocolError, true},
        {"length shorter than a header", pdu(rpc::PtypeResponse, 3, 2, {}, 8), rpc::ProtocolError, true},
        {"length beyond what is sent", pdu(rpc::PtypeResponse, 3, 2, responseBody, 400), 1460, false},
        {"response without its body", pdu(rpc::PtypeResponse, 3, 2, {1, 2}), rpc::ProtocolError, true},
        {"unexpected PDU type", pdu(rpc::PtypeBindAck, 3, 2, responseBody), rpc::ProtocolError, true},
        {"first fragment missing", pdu(rpc::PtypeResponse, 2, 2, responseBody), rpc::ProtocolError, true},
        {"truncated fault", pdu(rpc::PtypeFault, 3, 2, {0, 0, 0, 0}), rpc::ProtocolError, true},
        {"truncated header", Bytes{5, 0, 2}, 1460, false},
    };
    for (const auto& c : cases) {
        // The handler ignores the request and sends the raw bytes of each case in place of a built
        // reply.
        RpcTestServer server(kEcho, [&](std::uint16_t, const Bytes&) { return RpcReply{{}, {}, c.reply}; });
        Bytes response;
        EXPECT_EQ(rpcCall(server, kEcho, 1, {1}, &response), c.expected) << c.what;
        EXPECT_EQ(server.lostSync, c.lostSync) << c.what;
    }
}

TEST(DceRpc, ABindAckThatDoesNotFitIsAProtocolError) {
    RpcTestServer server(kEcho, echo);
    // A negotiated fragment smaller than a request header cannot carry a request, so the bind
    // fails and the pipe is dropped.
    server.serverFragment = 10;  // smaller than a request header
    Bytes response;
    EXPECT_EQ(rpcCall(server, kEcho, 1, {1}, &response), rpc::ProtocolError);
    EXPECT_FALSE(server.bound);
    EXPECT_TRUE(server.lostSync);
}

TEST(DceRpc, CallsThroughAProviderDecodeTheAnswerAndReportUnreadableOnes) {
    test::TestPipes pipes;
    pipes.serve("PC1", "echo", kEcho, echo);
    std::uint32_t seen = 0;
    auto decode = [&](NdrReader& r) { seen = r.u32(); return int(r.u32()); };
    // The reversed bytes read back as one number, then the status runs out of data.
    EXPECT_EQ(callPipe(pipes, "\\\\pc1", "echo", kEcho, 1, {1, 2, 3, 4}, decode), rpc::ProtocolError);
    EXPECT_EQ(seen, 0x01020304u);
    // Reversed, the eight bytes give 0x01020304 and then 5, which decode returns as the call's
    // result.
    EXPECT_EQ(callPipe(pipes, "PC1", "echo", kEcho, 1, {0, 0, 0, 5, 1, 2, 3, 4}, decode), 5);
    // PC2 is not served at all, giving 53, while an unserved pipe on a served machine gives 1722.
    EXPECT_EQ(callPipe(pipes, "PC2", "echo", kEcho, 1, {}, decode), 53);
    EXPECT_EQ(callPipe(pipes, "PC1", "other", kEcho, 1, {}, decode), 1722);
}

}  // namespace
}  // namespace calimor::platform::smb
