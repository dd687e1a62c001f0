#pragma once

// A small winreg server for the tests: it decodes each request as a real server must (names
// as RRP_UNICODE_STRING ending with their null, buffers with the sizes the client offers) and
// keeps one computer's keys in memory. HKLM and HKU are its roots; key names compare without
// regard to ASCII case; sub-keys enumerate in name order, values in creation order; value data
// are the bytes as the wire carries them (UTF-16LE for strings). Its handles are lost when the
// pipe is reopened, as a real server's are; an unknown handle is answered as Samba does, with
// the fault "context mismatch". A request it cannot decode is answered with the fault "stub
// received bad data" (1783).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rpc_test_server.h"

namespace calimor::test {

class WinregTestServer {
public:
    struct Value {
        std::string name;
        std::uint32_t type = 0;
        Bytes data;
    };
    struct Key {
        std::string name;
        std::vector<Value> values;
        std::int64_t lastWrite = 0;
    };

    // Serves `computer`'s winreg pipe on `pipes`.
    WinregTestServer(TestPipes& pipes, const std::string& computer);

    RpcReply handle(std::uint16_t opnum, const Bytes& stub);
    // The answer of the server itself, whatever `override` says.
    RpcReply serve(std::uint16_t opnum, const Bytes& stub);

    // The keys by their upper-case path ("HKLM\\SOFTWARE\\X").
    std::map<std::string, Key> keys;
    // Handles open now.
    std::size_t openHandles() const { return handles_.size(); }
    // The last file name of a save or restore.
    std::string lastFileName;
    // Answer BaseRegEnumValue's "more data" with the size offered instead of the size needed,
    // as Samba does.
    bool enumMoreDataWithoutSize = false;
    // Replaces the answer to one operation (a hostile or broken server).
    std::map<std::uint16_t, std::function<RpcReply(const Bytes&)>> override;
    // Requests decoded per operation.
    std::map<std::uint16_t, int> requests;

    const Value* value(const std::string& keyPath, const std::string& name) const;

private:
    std::string pathOf(const Bytes& handle) const;
    Bytes newHandle(const std::string& path);

    TestPipes& pipes_;
    std::map<Bytes, std::string> handles_;
    int generation_ = 0;
    std::uint32_t nextHandle_ = 1;
};

// UTF-16LE bytes of a UTF-8 text (the wire form of string data).
Bytes wide(std::string_view utf8);

}  // namespace calimor::test
