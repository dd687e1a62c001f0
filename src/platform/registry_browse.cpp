#include "platform/registry_browse.h"

#include <algorithm>
#include <array>

namespace calimor::platform {
namespace {

constexpr std::array<RegistryRoot, 5> kShown = {{{"HKEY_CLASSES_ROOT", HKeyClassesRoot},
                                                 {"HKEY_CURRENT_CONFIG", HKeyCurrentConfig},
                                                 {"HKEY_CURRENT_USER", HKeyCurrentUser},
                                                 {"HKEY_LOCAL_MACHINE", HKeyLocalMachine},
                                                 {"HKEY_USERS", HKeyUsers}}};
constexpr std::array<RegistryRoot, 5> kMatched = {{{"HKEY_CLASSES_ROOT", HKeyClassesRoot},
                                                   {"HKEY_LOCAL_MACHINE", HKeyLocalMachine},
                                                   {"HKEY_CURRENT_CONFIG", HKeyCurrentConfig},
                                                   {"HKEY_CURRENT_USER", HKeyCurrentUser},
                                                   {"HKEY_USERS", HKeyUsers}}};

// The longest name a key's sub-key can have on Windows is far below this.
constexpr std::uint32_t kNameBuffer = 2048;

}  // namespace

std::span<const RegistryRoot> registryRoots() { return kShown; }

std::vector<std::string> browsedRootNames(bool local) {
    std::vector<std::string> names;
    for (const RegistryRoot& root : kShown)
        if (local || root.key == HKeyLocalMachine || root.key == HKeyUsers) names.emplace_back(root.name);
    return names;
}

const RegistryRoot* rootOfPath(std::string_view path, std::string* subKey) {
    for (const RegistryRoot& root : kMatched) {
        if (!path.starts_with(root.name)) continue;
        if (subKey) {
            const auto slash = path.find('\\');
            *subKey = slash == std::string_view::npos ? std::string() : std::string(path.substr(slash + 1));
        }
        return &root;
    }
    return nullptr;
}

std::vector<std::string> enumerateSubKeyNames(Registry& registry, HKey key, std::size_t limit, bool* cut) {
    std::uint32_t size = kNameBuffer;
    if (RegKeyInfo info; registry.queryInfoKey(key, &info) == 0)
        size = std::max<std::uint32_t>(size, info.maxSubKeyLength + 1);
    std::vector<char> name(size);
    std::vector<std::string> names;
    int rc = 0;
    std::uint32_t index = 0;
    for (; names.size() < limit; ++index) {
        std::uint32_t n = size;
        if (rc = registry.enumKey(key, index, name.data(), &n, nullptr); rc != 0) break;
        names.emplace_back(name.data(), n);
    }
    if (cut) {
        if (rc == 0) {
            // Stopped at the limit: one more name tells whether the key held more.
            std::uint32_t n = size;
            rc = registry.enumKey(key, index, name.data(), &n, nullptr);
        }
        *cut = rc == 0 || rc == err::MoreData;
    }
    return names;
}

std::vector<std::string> readSubKeyNames(Registry& registry, const std::string& computer, std::string_view keyPath,
                                         std::size_t limit, bool* cut) {
    if (cut) *cut = false;
    std::string subKey;
    const RegistryRoot* root = rootOfPath(keyPath, &subKey);
    if (!root) return {};
    HKey base = root->key;
    if (!computer.empty() && registry.connectRegistry(computer, root->key, &base) != 0) return {};
    std::vector<std::string> names;
    HKey key = HKeyNone;
    if (registry.openKey(base, subKey, reg::KeyEnumerateSubKeys, &key) == 0) {
        names = enumerateSubKeyNames(registry, key, limit, cut);
        registry.closeKey(key);
    }
    if (base != root->key) registry.closeKey(base);
    return names;
}

}  // namespace calimor::platform
