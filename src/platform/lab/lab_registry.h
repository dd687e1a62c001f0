#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/lab/lab.h"
#include "platform/registry.h"

namespace calimor::platform::lab {

// The registry of the lab's computers. Handles live in this object; the predefined roots
// stand for the computer marked local.
class LabRegistry final : public Registry {
public:
    explicit LabRegistry(std::shared_ptr<Lab> lab) : lab_(std::move(lab)) {}
    // An administrative view for the lab's own tools: every computer answers at once, whatever
    // its faults, offers all its roots, and no key is protected.
    LabRegistry(std::shared_ptr<Lab> lab, bool administrative)
        : lab_(std::move(lab)), administrative_(administrative) {}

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

    // Handles open now (for tests that look for leaks).
    std::size_t openHandles() const;

    struct OpenKey {
        std::int64_t computerId = 0;
        std::int64_t keyId = 0;
        std::uint32_t granted = 0;
        int protection = 0;  // strongest protection on the way from the root
        bool isVolatile = false;
        bool backupRestore = false;
        bool isRoot = false;  // a root (or the key a root stands for), never deleted
        int latencyMs = 0;  // waited at each call on a remote computer's key
        bool remote = false;  // each call checks that the computer still answers
    };

private:
    int enter(Connection& c, HKey key, OpenKey* out) const;
    HKey remember(const OpenKey& open);

    std::shared_ptr<Lab> lab_;
    bool administrative_ = false;
    mutable std::mutex mutex_;
    std::unordered_map<HKey, OpenKey> handles_;
    // The sub-keys of a handle's key in enumeration order, read when its enumeration starts
    // (index 0) so that each further index is found without sorting again.
    struct SubKey {
        std::string name;
        std::int64_t lastWrite = 0;
    };
    std::unordered_map<HKey, std::shared_ptr<const std::vector<SubKey>>> subKeys_;
    std::atomic<HKey> next_{0x1000};
};

}  // namespace calimor::platform::lab
