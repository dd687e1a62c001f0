#pragma once

// Registries for tests that stand between the code under test and a real one (a lab's): every
// call goes to the inner registry and is counted; a test derives from ForwardingRegistry to
// change the answers of one call. CuttingRegistry lists sub-keys and values the way a server
// with a bound does: a key's sub-keys and values past the bound are not given, enumKey and
// enumValue answer 234 (more data) instead.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>

#include "platform/platform.h"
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
        const int rc = ForwardingRegistry::enumKey(k, i, n, s, w);
        return rc == 0 && i >= bound_ ? platform::err::MoreData : rc;
    }
    int enumValue(HKey k, std::uint32_t i, char* n, std::uint32_t* ns, std::uint32_t* t, std::uint8_t* d,
                  std::uint32_t* ds) override {
        const int rc = ForwardingRegistry::enumValue(k, i, n, ns, t, d, ds);
        return rc == 0 && i >= bound_ ? platform::err::MoreData : rc;
    }

private:
    std::uint32_t bound_;
};

// A platform with the services of `base` but the registry `registry`, for windows that take
// their registry from a platform. Both must outlive it.
inline std::unique_ptr<platform::Platform> withRegistry(const platform::Platform& base, platform::Registry& registry) {
    const auto borrowed = [](auto& service) {
        return std::shared_ptr<std::remove_reference_t<decltype(service)>>(std::shared_ptr<void>(), &service);
    };
    platform::PlatformServices services{borrowed(registry),        borrowed(base.network()), borrowed(base.security()),
                                        borrowed(base.shutdown()), borrowed(base.files()),   borrowed(base.directory()),
                                        borrowed(base.host())};
    return std::make_unique<platform::Platform>(base.backend(), base.description(), std::move(services));
}

}  // namespace calimor::testing
