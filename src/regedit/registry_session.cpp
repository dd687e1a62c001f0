/*
 * Carries out the editor's registry operations by key path over a platform Registry, opening a
 * root for each call and closing it afterwards. openRoot splits the path and, for a remote
 * session, connects that root on the named computer; a local session uses the predefined root
 * handle directly, and closeRoot closes only connected roots. Each key-level method opens its key
 * or root, makes its registry call, and closes what it opened before returning the registry's
 * code. enumerateKey and readValue grow their buffers when the registry reports more data, and
 * deleteBranchAt empties a key's sub-keys depth first before deleting the key itself.
 */
#include "regedit/registry_session.h"

#include <algorithm>

#include "platform/registry_browse.h"

namespace calimor::regedit {

using namespace platform;

RegistrySession::RegistrySession(Registry& registry, std::string computer, bool local)
    : registry_(registry), computer_(std::move(computer)), local_(local) {}

// Fails with err::FileNotFound when the path has no root name; otherwise *split holds the root,
// root name and sub-key, and *root is either the predefined root or a new connection that
// closeRoot must release.
int RegistrySession::openRoot(const std::string& path, KeyPath* split, HKey* root) const {
    if (!splitKeyPath(path, split)) return err::FileNotFound;
    if (local_) {
        *root = split->root;
        return 0;
    }
    return registry_.connectRegistry(computer_, split->root, root);
}

void RegistrySession::closeRoot(HKey root) const {
    // A local root is a predefined handle, so only connected roots are closed; HKeyNone is
    // skipped, so a root left unset by a failed connection can be passed here too.
    if (!local_ && root != HKeyNone) registry_.closeKey(root);
}

int RegistrySession::openKey(const std::string& path, std::uint32_t access, HKey* key) const {
    KeyPath split;
    HKey root = HKeyNone;
    if (int rc = openRoot(path, &split, &root); rc != 0) return rc;
    // The root is closed whether or not the key opened; the key itself is the caller's to close
    // with closeKey.
    const int rc = registry_.openKey(root, split.subKey, access, key);
    closeRoot(root);
    return rc;
}

void RegistrySession::closeKey(HKey key) const {
    if (key != HKeyNone) registry_.closeKey(key);
}

void enumerateKey(Registry& registry, HKey key, std::size_t limit, KeyContents* out,
                  const EnumerateControl& control) {
    const auto stopped = [&control] { return control.stopped && control.stopped(); };
    // Buffers as large as the key's longest name and data, so no value is lost for being long.
    RegKeyInfo info;
    // 2048 is the floor, kept when queryInfoKey fails; the registry's name lengths leave out the
    // terminating null, hence the +1, while value lengths are already in bytes.
    std::uint32_t nameSize = 2048, dataSize = 2048;
    if (registry.queryInfoKey(key, &info) == 0) {
        nameSize = std::max<std::uint32_t>(nameSize, info.maxValueNameLength + 1);
        nameSize = std::max<std::uint32_t>(nameSize, info.maxSubKeyLength + 1);
        dataSize = std::max<std::uint32_t>(dataSize, info.maxValueLength);
    }
    std::vector<char> name(nameSize);
    Bytes data(dataSize);
    // Whether a listing that ended on `rc` (0: at the limit, where `more` asks for the next
    // name) left names unread.
    const auto cutAfter = [](int rc, const auto& more) {
        // Example: with limit 3 and a key of 5 values, the loop ends with rc 0 after three; more()
        // reads index 3, gets 0, and the listing counts as cut. With exactly 3 values more() gets
        // no-more-items and it is not cut.
        if (rc == 0) rc = more();
        return rc == 0 || rc == err::MoreData;
    };
    std::uint32_t index = 0;
    int rc = 0;
    // index is declared outside the loop so the cut check below asks for the item right after the
    // last one taken.
    for (; control.values && out->values.size() < limit; ++index) {
        if (stopped()) return;
        std::uint32_t n = nameSize, d = dataSize, type = 0;
        rc = registry.enumValue(key, index, name.data(), &n, &type, data.data(), &d);
        // MoreData with d no larger than dataSize means the name overflowed rather than the data;
        // that case breaks out below and marks the listing cut.
        if (rc == err::MoreData && d > dataSize) {
            // The value grew since the key was measured: read it again with room for it.
            dataSize = d;
            data.resize(dataSize);
            // n is reset because the failed call may have changed it.
            n = nameSize;
            rc = registry.enumValue(key, index, name.data(), &n, &type, data.data(), &d);
        }
        if (rc != 0) break;
        // The copy holds only the d bytes the registry filled, so one buffer serves every value.
        out->values.push_back({std::string(name.data(), n), type, Bytes(data.begin(), data.begin() + d)});
    }
    if (control.values)
        out->valuesCut = cutAfter(rc, [&] {
            std::uint32_t n = nameSize;
            return registry.enumValue(key, index, name.data(), &n, nullptr, nullptr, nullptr);
        });
    // Cleared so that when limit is 0 and the loop body never runs, the sub-key cut check starts
    // from 0 rather than from the values' last code.
    rc = 0;
    // Sub-keys are listed even when control.values is false.
    for (index = 0; out->subKeys.size() < limit; ++index) {
        if (stopped()) return;
        std::uint32_t n = nameSize;
        if (rc = registry.enumKey(key, index, name.data(), &n, nullptr); rc != 0) break;
        out->subKeys.emplace_back(name.data(), n);
    }
    out->subKeysCut = cutAfter(rc, [&] {
        std::uint32_t n = nameSize;
        return registry.enumKey(key, index, name.data(), &n, nullptr);
    });
}

KeyContents RegistrySession::readKey(const std::string& path, const EnumerateControl& control,
                                     std::size_t limit) const {
    KeyContents out;
    KeyPath split;
    HKey root = HKeyNone;
    if (int rc = openRoot(path, &split, &root); rc != 0) {
        out.connectError = rc;
        return out;
    }
    HKey key = HKeyNone;
    // An open failure leaves values and subKeys empty with openError set, while connectError stays
    // 0.
    out.openError = registry_.openKey(root, split.subKey, reg::KeyRead, &key);
    if (out.openError == 0) {
        enumerateKey(registry_, key, limit, &out, control);
        registry_.closeKey(key);
    }
    closeRoot(root);
    return out;
}

int RegistrySession::createKey(const std::string& path, std::uint32_t options) const {
    KeyPath split;
    HKey root = HKeyNone;
    if (int rc = openRoot(path, &split, &root); rc != 0) return rc;
    HKey key = HKeyNone;
    // The handle is not needed; only whether the key could be created or opened.
    const int rc = registry_.createKey(root, split.subKey, "", options, reg::KeyAllAccess, &key, nullptr);
    if (rc == 0) registry_.closeKey(key);
    closeRoot(root);
    return rc;
}

// Up to four reads: each time the registry answers MoreData with a larger size, the buffer grows
// to that size and the read repeats, which covers a value that grows between reads. Example: 5000
// bytes fail at 2048 and succeed on the second attempt; after four tries MoreData is returned.
int readValue(Registry& registry, HKey key, const std::string& name, ValueData* out) {
    std::uint32_t size = 2048;
    for (int attempt = 0; attempt < 4; ++attempt) {
        Bytes data(size);
        std::uint32_t type = 0, got = size;
        const int rc = registry.queryValue(key, name, &type, data.data(), &got);
        // MoreData without a larger size is not retried; the next line returns it as the error.
        if (rc == err::MoreData && got > size) {
            size = got;
            continue;
        }
        if (rc != 0) return rc;
        // Trimmed to the bytes actually returned.
        data.resize(got);
        *out = {name, type, std::move(data)};
        return 0;
    }
    return err::MoreData;
}

int RegistrySession::queryValue(const std::string& path, const std::string& name, ValueData* out) const {
    HKey key = HKeyNone;
    if (int rc = openKey(path, reg::KeyQueryValue, &key); rc != 0) return rc;
    const int rc = readValue(registry_, key, name, out);
    registry_.closeKey(key);
    return rc;
}

int RegistrySession::setValue(const std::string& path, const std::string& name, std::uint32_t type,
                              const Bytes& data) const {
    HKey key = HKeyNone;
    if (int rc = openKey(path, reg::KeyAllAccess, &key); rc != 0) return rc;
    // Empty data is written from a valid address, as Windows takes it.
    static const std::uint8_t none = 0;
    const int rc = registry_.setValue(key, name, type, data.empty() ? &none : data.data(), std::uint32_t(data.size()));
    registry_.closeKey(key);
    return rc;
}

int RegistrySession::deleteValue(const std::string& path, const std::string& name) const {
    HKey key = HKeyNone;
    if (int rc = openKey(path, reg::KeyAllAccess, &key); rc != 0) return rc;
    const int rc = registry_.deleteValue(key, name);
    registry_.closeKey(key);
    return rc;
}

int RegistrySession::deleteBranchAt(HKey root, const std::string& rootName, const std::string& subKey,
                                    const FailureSink& failed) const {
    // full is only the path reported to failed; subKey stays relative to root for the registry
    // calls.
    const std::string full = rootName + "\\" + subKey;
    // The sub-keys go a listing at a time: a key that holds more than one listing gives is
    // listed again once the first ones are gone.
    for (bool more = true; more;) {
        HKey key = HKeyNone;
        if (int rc = registry_.openKey(root, subKey, reg::KeyAllAccess, &key); rc != 0) {
            failed(full, rc);
            return rc;
        }
        // At most kItemLimit names per pass; the listing sets more, which decides whether another
        // pass follows.
        const std::vector<std::string> names = enumerateSubKeyNames(registry_, key, kItemLimit, &more);
        registry_.closeKey(key);
        // A key with no sub-keys left ends the passes and goes straight to its own deletion.
        if (names.empty()) break;
        for (const auto& child : names)
            if (deleteBranchAt(root, rootName, subKey + "\\" + child, failed) != 0) {
                more = false;
                break;
            }
    }
    const int rc = registry_.deleteKey(root, subKey);
    if (rc != 0) failed(full, rc);
    return rc;
}

int RegistrySession::deleteBranch(const std::string& path, const FailureSink& failed) const {
    KeyPath split;
    HKey root = HKeyNone;
    if (int rc = openRoot(path, &split, &root); rc != 0) {
        // A root that cannot be opened is reported under the path as given.
        failed(path, rc);
        return rc;
    }
    const int rc = deleteBranchAt(root, split.rootName, split.subKey, failed);
    closeRoot(root);
    return rc;
}

int RegistrySession::saveKey(const std::string& path, const std::string& fileName) const {
    KeyPath split;
    HKey root = HKeyNone;
    if (int rc = openRoot(path, &split, &root); rc != 0) return rc;
    HKey key = HKeyNone;
    // The backup-restore option of RegCreateKeyEx, which relies on the backup and restore
    // privileges rather than the requested access; a key that does not exist is created first.
    int rc = registry_.createKey(root, split.subKey, "", reg::OptionBackupRestore, reg::KeyAllAccess, &key, nullptr);
    if (rc == 0) {
        rc = registry_.saveKey(key, fileName);
        registry_.closeKey(key);
    }
    closeRoot(root);
    return rc;
}

int RegistrySession::restoreKey(const std::string& path, const std::string& fileName) const {
    KeyPath split;
    HKey root = HKeyNone;
    if (int rc = openRoot(path, &split, &root); rc != 0) return rc;
    HKey key = HKeyNone;
    int rc = registry_.createKey(root, split.subKey, "", reg::OptionBackupRestore, reg::KeyQueryValue, &key, nullptr);
    if (rc == 0) {
        rc = registry_.restoreKey(key, fileName, 0);
        registry_.closeKey(key);
    }
    closeRoot(root);
    return rc;
}

}  // namespace calimor::regedit
