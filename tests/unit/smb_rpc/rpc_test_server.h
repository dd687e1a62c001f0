#pragma once

// A DCE/RPC server in memory, behind the Pipe the client writes to and reads from: it answers
// binds, reassembles request fragments, hands each call to a handler and fragments the
// response. Tests of the RPC interfaces give it a handler that decodes the arguments and
// encodes the answer as the real server would; hostile-server tests replace whole PDUs.

#include <deque>
#include <map>
#include <memory>
#include <functional>
#include <optional>
#include <string>

#include "platform/smb/dcerpc.h"
#include "platform/smb/pipe.h"
#include "platform/smb/pipe_provider.h"

namespace calimor::test {

using platform::smb::Bytes;

struct RpcReply {
    Bytes stub;                          // the response's NDR
    std::optional<std::uint32_t> fault;  // a fault PDU with this status instead
    std::optional<Bytes> rawPdus;        // bytes sent back as they are instead of both
};

class RpcTestServer : public platform::smb::Pipe {
public:
    using Handler = std::function<RpcReply(std::uint16_t opnum, const Bytes& stub)>;

    explicit RpcTestServer(platform::smb::RpcInterface iface, Handler handler)
        : interface_(iface), handler_(std::move(handler)) {}

    int write(const std::uint8_t* data, std::size_t size) override;
    int read(std::uint8_t* data, std::size_t size) override;
    bool broken() const override { return broken_; }

    // The largest fragment the server sends and accepts.
    std::uint16_t serverFragment = 4280;
    // Refuse binds (bind_nak).
    bool refuseBind = false;
    // Counters the tests look at.
    int binds = 0;
    int calls = 0;
    int requestFragments = 0;
    // A read past what the server queued fails like a pipe whose server went away.
    int readError = 1460;

private:
    void handlePdu(const Bytes& pdu);
    void queueResponse(std::uint32_t callId, const RpcReply& reply);

    platform::smb::RpcInterface interface_;
    Handler handler_;
    Bytes incoming_;
    Bytes pendingStub_;
    std::uint16_t pendingOpnum_ = 0;
    std::deque<std::uint8_t> outgoing_;
    bool broken_ = false;
};

// Computers of in-memory servers, one per pipe name. An unknown computer answers 53, an
// unknown pipe 1722; a pipe that broke or lost its sync is replaced by a fresh, unbound one (as
// the session pool reopens it).
class TestPipes : public platform::smb::PipeProvider {
public:
    void serve(const std::string& computer, const std::string& pipeName, platform::smb::RpcInterface iface,
               RpcTestServer::Handler handler);
    // The server behind a pipe, for its counters and switches (null when none).
    RpcTestServer* server(const std::string& computer, const std::string& pipeName);

    int withPipe(std::string_view computer, std::string_view pipeName,
                 const std::function<int(platform::smb::Pipe&)>& call) override;
    std::shared_ptr<void> keepOpen(std::string_view computer, int* error) override;

    int reopened = 0;

private:
    struct Entry {
        platform::smb::RpcInterface iface;
        RpcTestServer::Handler handler;
        std::unique_ptr<RpcTestServer> server;
    };
    static std::string keyOf(std::string_view computer, std::string_view pipeName);
    std::map<std::string, Entry> pipes_;
};

}  // namespace calimor::test
