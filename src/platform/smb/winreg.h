#pragma once

// The Windows Remote Registry protocol (winreg, MS-RRP) on a computer's "winreg" pipe: one
// function per call, each encoding its arguments in NDR, sending them through `callPipe` and
// decoding the answer. Results are Win32 codes (the calls' WERROR, or the pipe's and RPC
// layer's own). Texts are UTF-8 here and UTF-16LE on the wire; names travel as
// RRP_UNICODE_STRING with their terminating null. Data bytes pass as they are: converting
// string values is the registry seam's business (smb_registry.h).
//
// Every decoder checks what the server sends against what was asked (a name longer than the
// buffer offered, data beyond the size given, counts that do not fit): such an answer is a
// protocol error (1728), never an overread.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry.h"
#include "platform/smb/dcerpc.h"
#include "platform/smb/ndr.h"
#include "platform/smb/pipe_provider.h"

namespace calimor::platform::smb::winreg {

inline constexpr std::string_view kPipeName = "winreg";
const RpcInterface& rpcInterface();

namespace op {
inline constexpr std::uint16_t OpenClassesRoot = 0;
inline constexpr std::uint16_t OpenCurrentUser = 1;
inline constexpr std::uint16_t OpenLocalMachine = 2;
inline constexpr std::uint16_t OpenUsers = 4;
inline constexpr std::uint16_t CloseKey = 5;
inline constexpr std::uint16_t CreateKey = 6;
inline constexpr std::uint16_t DeleteKey = 7;
inline constexpr std::uint16_t DeleteValue = 8;
inline constexpr std::uint16_t EnumKey = 9;
inline constexpr std::uint16_t EnumValue = 10;
inline constexpr std::uint16_t OpenKey = 15;
inline constexpr std::uint16_t QueryInfoKey = 16;
inline constexpr std::uint16_t QueryValue = 17;
inline constexpr std::uint16_t RestoreKey = 19;
inline constexpr std::uint16_t SaveKey = 20;
inline constexpr std::uint16_t SetValue = 22;
inline constexpr std::uint16_t OpenCurrentConfig = 27;
}  // namespace op

// The largest value data the protocol carries in one call.
inline constexpr std::uint32_t kMaxDataSize = 0x4000000;

// What BaseRegQueryInfoKey reports: the seam's figures as the server counts them (names in
// UTF-16 characters without the null, data in bytes), the class and the size of the key's
// security descriptor.
struct KeyInfo {
    RegKeyInfo counts;
    std::string className;
    std::uint32_t securityDescriptorSize = 0;
};

// A value's type and data as the server keeps them.
struct ValueData {
    std::uint32_t type = 0;
    Bytes data;
    // The size the server reports; with a buffer too small (234) the size needed, or 0 when
    // the server does not say (Samba's BaseRegEnumValue).
    std::uint32_t size = 0;
};

// The calls on one computer.
class Client {
public:
    // With `kept` (a token of keepOpenForCalls), every call goes to that token's session.
    Client(PipeProvider& pipes, std::string_view computer, std::shared_ptr<void> kept = nullptr)
        : pipes_(pipes), computer_(computer), kept_(std::move(kept)) {}

    // OpenLocalMachine, OpenUsers, OpenClassesRoot, OpenCurrentUser or OpenCurrentConfig (`opnum`).
    int openRoot(std::uint16_t opnum, std::uint32_t access, PolicyHandle* key);
    // As openRoot, the handle kept open on the pipe for every later caller (never closed by
    // them: it goes with the pipe).
    int keptRoot(std::uint16_t opnum, std::uint32_t access, PolicyHandle* key);
    // BaseRegCloseKey.
    int closeKey(const PolicyHandle& key);
    int openKey(const PolicyHandle& parent, std::string_view subKey, std::uint32_t options,
                std::uint32_t access, PolicyHandle* key);
    int createKey(const PolicyHandle& parent, std::string_view subKey, std::string_view className,
                  std::uint32_t options, std::uint32_t access, PolicyHandle* key,
                  std::uint32_t* disposition);
    int deleteKey(const PolicyHandle& parent, std::string_view subKey);
    int deleteValue(const PolicyHandle& key, std::string_view name);
    // BaseRegEnumKey offering buffers of `nameBytes` and `classBytes` bytes (with the null).
    int enumKey(const PolicyHandle& key, std::uint32_t index, std::uint16_t nameBytes,
                std::uint16_t classBytes, std::string* name, std::int64_t* lastWriteTime);
    // BaseRegEnumValue offering a name buffer of `nameBytes` and, unless `dataBytes` is
    // absent (negative), a data buffer of that many bytes.
    int enumValue(const PolicyHandle& key, std::uint32_t index, std::uint16_t nameBytes,
                  std::int64_t dataBytes, std::string* name, ValueData* value);
    int queryInfoKey(const PolicyHandle& key, KeyInfo* info);
    // BaseRegQueryValue offering a data buffer of `dataBytes` (none when negative: type and
    // size only).
    int queryValue(const PolicyHandle& key, std::string_view name, std::int64_t dataBytes,
                   ValueData* value);
    int setValue(const PolicyHandle& key, std::string_view name, std::uint32_t type,
                 const std::uint8_t* data, std::uint32_t size);
    // The file names are the server's own paths.
    int saveKey(const PolicyHandle& key, std::string_view fileName);
    int restoreKey(const PolicyHandle& key, std::string_view fileName, std::uint32_t flags);

private:
    int call(std::uint16_t opnum, const Bytes& request, const std::function<int(NdrReader&)>& decode);

    PipeProvider& pipes_;
    std::string computer_;
    std::shared_ptr<void> kept_;
};

}  // namespace calimor::platform::smb::winreg
