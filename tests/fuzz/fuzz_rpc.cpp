// The DCE/RPC client and the NDR decoders of every service (srvsvc, wkssvc, samr, netlogon,
// winreg, lsarpc) on answers made of any bytes: a computer that answers what it likes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/smb/netlogon_dc.h"
#include "platform/smb/pipe_provider.h"
#include "platform/smb/samr.h"
#include "platform/smb/smb_registry.h"
#include "platform/smb/smb_security.h"
#include "platform/smb/srvsvc.h"
#include "platform/smb/wkssvc.h"
#include "platform/win32_types.h"

using namespace calimor::platform;
using namespace calimor::platform::smb;

namespace {

constexpr int kBrokenPipe = 109;

// A pipe whose answers are the fuzzer's bytes. The call id of each answer's header is made to
// match the request's, so that the bytes reach the decoders instead of stopping at the id.
class InputPipe : public Pipe {
public:
    InputPipe(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    int write(const std::uint8_t* data, std::size_t size) override {
        if (size >= 16) std::memcpy(callId_, data + 12, 4);
        return 0;
    }
    int read(std::uint8_t* data, std::size_t size) override {
        if (size > size_ - used_) {
            broken_ = true;
            return kBrokenPipe;
        }
        std::memcpy(data, data_ + used_, size);
        used_ += size;
        if (size == 16) std::memcpy(data + 12, callId_, 4);
        return 0;
    }
    bool broken() const override { return broken_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t used_ = 0;
    std::uint8_t callId_[4] = {};
    bool broken_ = false;
};

class InputPipes : public PipeProvider {
public:
    InputPipes(const std::uint8_t* data, std::size_t size, bool bound) : pipe_(data, size) { pipe_.bound = bound; }
    int withPipe(std::string_view, std::string_view, const std::function<int(Pipe&)>& call) override {
        if (pipe_.broken() || pipe_.lostSync) return kBrokenPipe;
        return call(pipe_);
    }
    std::shared_ptr<void> keepOpen(std::string_view, int*) override { return std::make_shared<int>(0); }

private:
    InputPipe pipe_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte says whether the pipe is bound already (else the answers begin with the
    // bind's) and which service is asked first.
    const std::uint8_t mode = data[0];
    auto pipes = std::make_shared<InputPipes>(data + 1, size - 1, (mode & 1) != 0);

    auto network = [&] {
        ServerInfo101 server;
        srvsvc::serverGetInfo101(*pipes, "PC1", &server);
        WkstaInfo102 workstation;
        wkssvc::wkstaGetInfo102(*pipes, "PC1", &workstation);
        std::vector<WkstaUserInfo1> users;
        wkssvc::wkstaUserEnum1(*pipes, "PC1", &users);
        UserInfo1 user;
        samr::userInfo1(*pipes, "PC1", "admin", &user);
        std::vector<NetDisplayMachine> machines;
        samr::displayMachines(*pipes, "DC1", 0, 100, 0xFFFFFFFF, &machines);
        std::string dc;
        netlogon::getDcName(*pipes, "PC1", "CALLAB", &dc);
    };
    auto registry = [&] {
        SmbRegistry reg(pipes);
        HKey root = 0, key = 0;
        if (reg.connectRegistry("PC1", HKeyLocalMachine, &root) != 0) return;
        reg.openKey(root, "SOFTWARE\\Test", reg::KeyRead, &key);
        char name[256];
        std::uint8_t bytes[512];
        for (std::uint32_t i = 0; i < 4; ++i) {
            std::uint32_t nameSize = sizeof name, dataSize = sizeof bytes, type = 0;
            reg.enumKey(key, i, name, &nameSize, nullptr);
            nameSize = sizeof name;
            reg.enumValue(key, i, name, &nameSize, &type, bytes, &dataSize);
        }
        std::uint32_t type = 0, dataSize = sizeof bytes;
        reg.queryValue(key, "Value", &type, bytes, &dataSize);
        RegKeyInfo info;
        reg.queryInfoKey(key, &info);
        reg.closeKey(key);
        reg.closeKey(root);
    };
    auto security = [&] {
        SmbSecurity lookup(pipes);
        std::uint8_t sid[68];
        char domain[64];
        std::uint32_t sidSize = sizeof sid, domainSize = sizeof domain;
        SidNameUse use{};
        lookup.lookupAccountName("PC1", "CALLAB\\admin", sid, &sidSize, domain, &domainSize, &use);
    };
    switch ((mode >> 1) % 3) {
        case 0: network(); break;
        case 1: registry(); break;
        default: security(); break;
    }
    return 0;
}
