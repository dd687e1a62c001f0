#pragma once

// The registry seam over the network: RegConnectRegistry and the key calls as winreg (MS-RRP)
// calls on the computer's "winreg" pipe.
//
// Handles are this object's own numbers, each standing for a computer, the server's policy
// handle and a token that keeps the computer's session (and with it the server's handle)
// open until closeKey. A pipe that was reopened meanwhile leaves the server's handles stale:
// the server then answers as it does for any unknown handle, and that answer is passed on.
// The roots a computer opens are kept open on its pipe and shared by every connection to it
// (closing one forgets only its number), so that a connection costs no call once the root
// is open; they close with the pipe, when the session has been idle.
//
// This program runs on Linux, so "this computer" has no registry: an empty machine name and
// the predefined keys used directly answer 1722 (the RPC server is unavailable). A remote
// computer offers HKEY_LOCAL_MACHINE and HKEY_USERS only (6 for the others).
//
// Names and string data are UTF-8 here and UTF-16LE on the wire. REG_SZ, REG_EXPAND_SZ and
// REG_MULTI_SZ data are converted both ways, as RegQueryValueExA and RegSetValueExA do, with
// their sizes in UTF-8 bytes (nulls included); other data pass unchanged. Text that cannot
// be converted answers 87 when it is ours and 1113 when it is the server's.
// queryInfoKey reports the server's lengths: names in UTF-16 characters, data in the bytes
// the server keeps (a text of non-ASCII characters may need more UTF-8 bytes).

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/registry.h"
#include "platform/smb/ndr.h"
#include "platform/smb/pipe_provider.h"

namespace calimor::platform::smb {

// A server that lists sub-keys or values without end is not followed past this index (a real
// key holds far fewer): its listing ends there with ERROR_MORE_DATA, so that a caller can tell
// a listing cut short from the key's real end (ERROR_NO_MORE_ITEMS).
inline constexpr std::uint32_t kMostEnumerated = 1000000;

class SmbRegistry : public Registry {
public:
    explicit SmbRegistry(PipeProvider& pipes) : pipes_(pipes) {}
    explicit SmbRegistry(std::shared_ptr<PipeProvider> pipes) : owned_(std::move(pipes)), pipes_(*owned_) {}

    int connectRegistry(std::string_view machine, HKey root, HKey* result) override;
    int openKey(HKey key, std::string_view subKey, std::uint32_t access, HKey* result) override;
    int createKey(HKey key, std::string_view subKey, std::string_view className, std::uint32_t options,
                  std::uint32_t access, HKey* result, std::uint32_t* disposition) override;
    int queryValue(HKey key, std::string_view valueName, std::uint32_t* type, std::uint8_t* data,
                   std::uint32_t* dataSize) override;
    int setValue(HKey key, std::string_view valueName, std::uint32_t type, const std::uint8_t* data,
                 std::uint32_t dataSize) override;
    int deleteValue(HKey key, std::string_view valueName) override;
    int deleteKey(HKey key, std::string_view subKey) override;
    int enumKey(HKey key, std::uint32_t index, char* name, std::uint32_t* nameSize,
                std::int64_t* lastWriteTime) override;
    int enumValue(HKey key, std::uint32_t index, char* name, std::uint32_t* nameSize, std::uint32_t* type,
                  std::uint8_t* data, std::uint32_t* dataSize) override;
    int queryInfoKey(HKey key, RegKeyInfo* info) override;
    int saveKey(HKey key, std::string_view fileName) override;
    int restoreKey(HKey key, std::string_view fileName, std::uint32_t flags) override;
    int closeKey(HKey key) override;

    // Handles given out and not closed yet.
    std::size_t openHandles() const;

private:
    struct OpenKey {
        std::string computer;
        PolicyHandle handle;
        std::shared_ptr<void> session;
        bool keptRoot = false;  // the pipe's shared root: never closed on the server by us
    };
    int find(HKey key, OpenKey* out) const;
    HKey remember(OpenKey open);
    // Opens or creates below `key` (create when `className` is given).
    int open(HKey key, std::string_view subKey, const std::string_view* className, std::uint32_t options,
             std::uint32_t access, HKey* result, std::uint32_t* disposition);

    std::shared_ptr<PipeProvider> owned_;
    PipeProvider& pipes_;
    mutable std::mutex mutex_;
    std::map<HKey, OpenKey> handles_;
    HKey next_ = 0x1000;
};

}  // namespace calimor::platform::smb
