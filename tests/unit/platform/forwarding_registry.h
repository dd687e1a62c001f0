#pragma once

// Registries for tests that stand between the code under test and a real one (a lab's): every
// call goes to the inner registry and is counted; a test derives from ForwardingRegistry to
// change the answers of one call. CuttingRegistry lists sub-keys the way a server with a bound
// does: past its bound enumKey answers 234 (more data).

#include <atomic>
#include <cstdint>
#include <string_view>

#include "platform/registry.h"
#include "platform/win32_types.h"

namespace calimor::testing {

class ForwardingRegistry : public platform::Registry {
public:
    using HKey = platform::HKey;
    explicit ForwardingRegistry(platform::Registry& inner) : inner_(inner) {}
    // Calls made so far, of every kind.
    int calls() const { return calls_; }

    int connectRegistry(std::string_view m, HKey r, HKey* out) override {
        return ++calls_, inner_.connectRegistry(m, r, out);
    }
    int openKey(HKey k, std::string_view s, std::uint32_t a, HKey* out) override {
        return ++calls_, inner_.openKey(k, s, a, out);
    }
    int createKey(HKey k, std::string_view s, std::string_view c, std::uint32_t o, std::uint32_t a, HKey* out,
                  std::uint32_t* d) override {
        return ++calls_, inner_.createKey(k, s, c, o, a, out, d);
    }
    int queryValue(HKey k, std::string_view n, std::uint32_t* t, std::uint8_t* d, std::uint32_t* s) override {
        return ++calls_, inner_.queryValue(k, n, t, d, s);
    }
    int setValue(HKey k, std::string_view n, std::uint32_t t, const std::uint8_t* d, std::uint32_t s) override {
        return ++calls_, inner_.setValue(k, n, t, d, s);
    }
    int deleteValue(HKey k, std::string_view n) override { return ++calls_, inner_.deleteValue(k, n); }
    int deleteKey(HKey k, std::string_view s) override { return ++calls_, inner_.deleteKey(k, s); }
    int enumKey(HKey k, std::uint32_t i, char* n, std::uint32_t* s, std::int64_t* w) override {
        return ++calls_, inner_.enumKey(k, i, n, s, w);
    }
    int enumValue(HKey k, std::uint32_t i, char* n, std::uint32_t* ns, std::uint32_t* t, std::uint8_t* d,
                  std::uint32_t* ds) override {
        return ++calls_, inner_.enumValue(k, i, n, ns, t, d, ds);
    }
    int queryInfoKey(HKey k, platform::RegKeyInfo* i) override { return ++calls_, inner_.queryInfoKey(k, i); }
    int saveKey(HKey k, std::string_view f) override { return ++calls_, inner_.saveKey(k, f); }
    int restoreKey(HKey k, std::string_view f, std::uint32_t fl) override {
        return ++calls_, inner_.restoreKey(k, f, fl);
    }
    int closeKey(HKey k) override { return ++calls_, inner_.closeKey(k); }

private:
    platform::Registry& inner_;
    std::atomic<int> calls_{0};
};

class CuttingRegistry : public ForwardingRegistry {
public:
    CuttingRegistry(platform::Registry& inner, std::uint32_t bound) : ForwardingRegistry(inner), bound_(bound) {}

    int enumKey(HKey k, std::uint32_t i, char* n, std::uint32_t* s, std::int64_t* w) override {
        if (i >= bound_) return platform::err::MoreData;
        return ForwardingRegistry::enumKey(k, i, n, s, w);
    }

private:
    std::uint32_t bound_;
};

}  // namespace calimor::testing
