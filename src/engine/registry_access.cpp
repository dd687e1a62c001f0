#include "engine/registry_access.h"

#include <vector>

#include "engine/value_text.h"
#include "platform/error_text.h"
#include "platform/names.h"
#include "platform/registry.h"
#include "resources/main_strings.h"

namespace calimor::engine {

using platform::equalsNoCase;

namespace reg = platform::reg;
namespace err = platform::err;

namespace {

constexpr struct {
    std::string_view name;
    HKey key;
} kRoots[] = {
    {"HKEY_CLASSES_ROOT", platform::HKeyClassesRoot},
    {"HKEY_LOCAL_MACHINE", platform::HKeyLocalMachine},
    {"HKEY_CURRENT_CONFIG", platform::HKeyCurrentConfig},
    {"HKEY_CURRENT_USER", platform::HKeyCurrentUser},
    {"HKEY_USERS", platform::HKeyUsers},
};

constexpr std::uint32_t kNameBufferSize = 2048;

}  // namespace

SplitKeyPath splitKeyPath(std::string_view keyPath) {
    SplitKeyPath out;
    for (const auto& root : kRoots)
        if (keyPath.substr(0, root.name.size()) == root.name) {
            out.root = root.key;
            break;
        }
    const auto slash = keyPath.find('\\');
    out.subKey = std::string(slash == std::string_view::npos ? keyPath : keyPath.substr(slash + 1));
    return out;
}

std::string unableToConnectText(std::string_view computer) {
    return "Unable to connect to computer: " + std::string(computer);
}

std::string returnMessageText(int error) {
    std::string text = mainString(str::ReturnMessage);
    const auto at = text.find("%s");
    const std::string message = platform::systemErrorText(error);
    return at == std::string::npos ? text + message : text.replace(at, 2, message);
}

bool RegistryAccess::isLocalComputer(std::string_view computer) const { return computer == localComputerName_; }

int RegistryAccess::connectRoot(std::string_view computer, HKey root, HKey* handle) const {
    *handle = platform::HKeyNone;
    if (isLocalComputer(computer)) {
        *handle = root;
        return 0;
    }
    return registry_.connectRegistry("\\\\" + std::string(computer), root, handle);
}

int RegistryAccess::closeRoot(HKey handle) const { return registry_.closeKey(handle); }

int RegistryAccess::keyExists(HKey root, std::string_view subKey) const {
    HKey key;
    int rc = registry_.openKey(root, subKey, reg::KeyQueryValue, &key);
    if (rc != 0) return rc;
    std::uint32_t size = 0;
    registry_.queryValue(key, "", nullptr, nullptr, &size);  // the default value; its answer does not matter
    registry_.closeKey(key);
    return 0;
}

int RegistryAccess::createKey(HKey root, std::string_view subKey) const {
    HKey key;
    int rc = registry_.createKey(root, subKey, "", reg::OptionNonVolatile, reg::KeyAllAccess, &key, nullptr);
    if (rc == 0) registry_.closeKey(key);
    return rc;
}

int RegistryAccess::readValueText(HKey root, std::string_view subKey, std::string_view valueName,
                                  std::string* text) const {
    text->clear();
    HKey key;
    int rc = registry_.openKey(root, subKey, reg::MaximumAllowed, &key);
    if (rc != 0) return rc;
    std::vector<std::uint8_t> buffer(kValueBufferSize);
    std::uint32_t type = 0, size = kValueBufferSize;
    rc = registry_.queryValue(key, valueName, &type, buffer.data(), &size);
    registry_.closeKey(key);
    if (rc != 0) return rc;
    *text = valueText(type, buffer.data(), size);
    return 0;
}

int RegistryAccess::writeValueText(HKey root, std::string_view subKey, std::string_view valueName,
                                   std::uint32_t type, std::string_view text) const {
    HKey key;
    int rc = registry_.openKey(root, subKey, reg::KeyAllAccess, &key);
    if (rc != 0) return rc;
    if (type == reg::MultiSz) {
        registry_.closeKey(key);
        return 0;
    }
    const std::string bytes = valueBytes(type, text);
    rc = registry_.setValue(key, valueName, type, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                            std::uint32_t(bytes.size()));
    registry_.closeKey(key);
    return rc;
}

int RegistryAccess::readValue(HKey root, std::string_view subKey, std::string_view valueName, std::size_t maxSize,
                              RawValue* value) const {
    *value = RawValue{};
    HKey key;
    int rc = registry_.openKey(root, subKey, reg::MaximumAllowed, &key);
    if (rc != 0) return rc;
    // The size first, then the bytes; a value that grows in between is asked for again.
    std::vector<std::uint8_t> buffer;
    std::uint32_t type = 0, size = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        size = std::uint32_t(buffer.size());
        rc = registry_.queryValue(key, valueName, &type, buffer.empty() ? nullptr : buffer.data(), &size);
        if (rc == 0 && (size <= buffer.size() || (buffer.empty() && size == 0))) break;
        if (rc != 0 && rc != err::MoreData) break;
        if (size > maxSize) {
            rc = err::MoreData;
            break;
        }
        buffer.resize(size);
        rc = err::MoreData;
    }
    registry_.closeKey(key);
    if (rc != 0) return rc;
    value->type = type;
    value->bytes.assign(reinterpret_cast<const char*>(buffer.data()), size);
    return 0;
}

int RegistryAccess::writeValue(HKey root, std::string_view subKey, std::string_view valueName,
                               const RawValue& value) const {
    HKey key;
    int rc = registry_.openKey(root, subKey, reg::KeyAllAccess, &key);
    if (rc != 0) return rc;
    rc = registry_.setValue(key, valueName, value.type, reinterpret_cast<const std::uint8_t*>(value.bytes.data()),
                            std::uint32_t(value.bytes.size()));
    registry_.closeKey(key);
    return rc;
}

int RegistryAccess::deleteValue(HKey root, std::string_view subKey, std::string_view valueName) const {
    HKey key;
    int rc = registry_.openKey(root, subKey, reg::KeyAllAccess, &key);
    if (rc != 0) return rc;
    rc = registry_.deleteValue(key, valueName);
    registry_.closeKey(key);
    return rc;
}

std::vector<std::string> RegistryAccess::listSubKeys(std::string_view computer, std::string_view keyPath,
                                                     const ConnectFailure& onConnectFailure) const {
    std::vector<std::string> names;
    const SplitKeyPath split = splitKeyPath(keyPath);
    const auto slash = keyPath.find('\\');
    const std::string subKey(slash == std::string_view::npos ? std::string_view() : keyPath.substr(slash + 1));
    if (!split.root) return names;  // no root: opening fails, nothing to list
    HKey root = *split.root;
    const bool local = equalsNoCase(computer, localComputerName_);
    if (!local) {
        int rc = registry_.connectRegistry("\\\\" + std::string(computer), *split.root, &root);
        if (rc != 0) {
            if (onConnectFailure) onConnectFailure(unableToConnectText(computer), rc);
            return names;
        }
    }
    HKey key;
    if (registry_.openKey(root, subKey, reg::MaximumAllowed, &key) == 0) {
        std::vector<char> name(kNameBufferSize);
        for (std::uint32_t index = 0;; ++index) {
            std::uint32_t size = kNameBufferSize;
            if (registry_.enumKey(key, index, name.data(), &size, nullptr) != 0) break;
            names.emplace_back(name.data(), size);
        }
        registry_.closeKey(key);
    }
    if (!local) registry_.closeKey(root);
    return names;
}

}  // namespace calimor::engine
