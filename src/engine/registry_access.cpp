#include "engine/registry_access.h"

#include <algorithm>
#include <vector>

#include "engine/value_text.h"
#include "platform/error_text.h"
#include "platform/names.h"
#include "platform/registry.h"
#include "platform/registry_browse.h"
#include "resources/main_strings.h"

namespace calimor::engine {

using platform::equalsNoCase;

namespace reg = platform::reg;
namespace err = platform::err;

namespace {

constexpr std::size_t kFirstReadSize = 512;

}  // namespace

SplitKeyPath splitKeyPath(std::string_view keyPath) {
    SplitKeyPath out;
    if (const platform::RegistryRoot* root = platform::rootOfPath(keyPath)) out.root = root->key;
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
    rc = writeValueTextAt(key, valueName, type, text);
    registry_.closeKey(key);
    return rc;
}

int RegistryAccess::readValue(HKey root, std::string_view subKey, std::string_view valueName, std::size_t maxSize,
                              RawValue* value) const {
    *value = RawValue{};
    HKey key;
    int rc = registry_.openKey(root, subKey, reg::MaximumAllowed, &key);
    if (rc != 0) return rc;
    rc = readValueAt(key, valueName, maxSize, value);
    registry_.closeKey(key);
    return rc;
}

int RegistryAccess::writeValue(HKey root, std::string_view subKey, std::string_view valueName,
                               const RawValue& value) const {
    HKey key;
    int rc = registry_.openKey(root, subKey, reg::KeyAllAccess, &key);
    if (rc != 0) return rc;
    rc = writeValueAt(key, valueName, value);
    registry_.closeKey(key);
    return rc;
}

int RegistryAccess::deleteValue(HKey root, std::string_view subKey, std::string_view valueName) const {
    HKey key;
    int rc = registry_.openKey(root, subKey, reg::KeyAllAccess, &key);
    if (rc != 0) return rc;
    rc = deleteValueAt(key, valueName);
    registry_.closeKey(key);
    return rc;
}

int RegistryAccess::createOpenKey(HKey root, std::string_view subKey, HKey* key, bool* created) const {
    std::uint32_t disposition = 0;
    const int rc = registry_.createKey(root, subKey, "", reg::OptionNonVolatile, reg::KeyAllAccess, key, &disposition);
    if (created) *created = rc == 0 && disposition == reg::CreatedNewKey;
    return rc;
}

int RegistryAccess::closeKey(HKey key) const { return registry_.closeKey(key); }

int RegistryAccess::readValueAt(HKey key, std::string_view valueName, std::size_t maxSize, RawValue* value) const {
    *value = RawValue{};
    // A buffer that holds most values at the first call; a larger value is asked for again
    // at its size (also when it grows in between).
    std::vector<std::uint8_t> buffer(std::min<std::size_t>(maxSize, kFirstReadSize));
    std::uint32_t type = 0, size = 0;
    int rc = err::MoreData;
    for (int attempt = 0; attempt < 4 && rc == err::MoreData; ++attempt) {
        size = std::uint32_t(buffer.size());
        rc = registry_.queryValue(key, valueName, &type, buffer.empty() ? nullptr : buffer.data(), &size);
        if (rc == 0 && buffer.empty() && size > 0) rc = err::MoreData;  // only the size was given
        if (rc != err::MoreData) break;
        if (size > maxSize) break;
        buffer.resize(size);
    }
    if (rc != 0) return rc;
    value->type = type;
    value->bytes.assign(reinterpret_cast<const char*>(buffer.data()), size);
    return 0;
}

int RegistryAccess::writeValueTextAt(HKey key, std::string_view valueName, std::uint32_t type,
                                     std::string_view text) const {
    if (type == reg::MultiSz) return 0;
    const std::string bytes = valueBytes(type, text);
    return registry_.setValue(key, valueName, type, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                              std::uint32_t(bytes.size()));
}

int RegistryAccess::writeValueAt(HKey key, std::string_view valueName, const RawValue& value) const {
    return registry_.setValue(key, valueName, value.type, reinterpret_cast<const std::uint8_t*>(value.bytes.data()),
                              std::uint32_t(value.bytes.size()));
}

int RegistryAccess::deleteValueAt(HKey key, std::string_view valueName) const {
    return registry_.deleteValue(key, valueName);
}

std::vector<std::string> RegistryAccess::listSubKeys(std::string_view computer, std::string_view keyPath,
                                                     const ConnectFailure& onConnectFailure, std::size_t limit,
                                                     bool* cut) const {
    if (cut) *cut = false;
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
        names = platform::enumerateSubKeyNames(registry_, key, limit, cut);
        registry_.closeKey(key);
    }
    if (!local) registry_.closeKey(root);
    return names;
}

}  // namespace calimor::engine
