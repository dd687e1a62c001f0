#include "platform/lab/lab_registry.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sys/stat.h>
#include <thread>

#include "platform/interface_thread.h"
#include "platform/lab/hive_file.h"
#include "platform/wide_text.h"

namespace calimor::platform::lab {

namespace {

constexpr int kDbFailure = err::RegistryIoFailed;

// Grants `requested` on a key of the given protection, or answers 5.
int grant(int protection, std::uint32_t requested, bool backupRestore, std::uint32_t* granted) {
    if (backupRestore) {
        *granted = reg::KeyAllAccess;
        return 0;
    }
    if (protection >= kProtectDenied) return err::AccessDenied;
    if (requested & reg::MaximumAllowed) {
        *granted = protection == kProtectReadOnly ? reg::KeyRead : reg::KeyAllAccess;
        return 0;
    }
    if (protection == kProtectReadOnly && (requested & reg::WritingRights)) return err::AccessDenied;
    *granted = requested;
    return 0;
}

std::uint32_t protectionGrant(int protection) {
    return protection >= kProtectDenied ? 0 : protection == kProtectReadOnly ? reg::KeyRead : reg::KeyAllAccess;
}

struct Step {
    std::int64_t id = 0;
    int protection = 0;
    bool isVolatile = false;
};

bool child(Connection& c, std::int64_t parent, std::string_view name, Step* out) {
    auto s = c.prepare("SELECT id, protection, volatile FROM keys WHERE parent_id=? AND name=? COLLATE NOCASE");
    s.bind(1, parent).bind(2, name);
    if (!s.step()) return false;
    out->id = s.integer(0);
    out->protection = int(s.integer(1));
    out->isVolatile = s.integer(2) != 0;
    return true;
}

bool keyAlive(Connection& c, std::int64_t id) {
    auto s = c.prepare("SELECT 1 FROM keys WHERE id=?");
    s.bind(1, id);
    return s.step();
}

void touch(Connection& c, std::int64_t id) {
    auto s = c.prepare("UPDATE keys SET last_write=? WHERE id=?");
    s.bind(1, fileTimeNow()).bind(2, id).run();
}

bool validName(std::string_view name) { return name.size() <= 255; }

bool loadBranch(Connection& c, std::int64_t id, const std::string& name, std::int64_t lastWrite, HiveNode* node,
                int depth) {
    if (depth > kMaxHiveDepth) return false;
    node->name = name;
    node->lastWriteTime = lastWrite;
    {
        auto v = c.prepare("SELECT name, type, data FROM reg_values WHERE key_id=? ORDER BY id");
        v.bind(1, id);
        while (v.step()) {
            HiveValue value{v.text(0), std::uint32_t(v.integer(1)), v.blob(2)};
            std::string wide;
            if (isRegistryStringType(value.type) && utf8ToUtf16le(value.data, &wide)) value.data = std::move(wide);
            node->values.push_back(std::move(value));
        }
    }
    std::vector<std::tuple<std::int64_t, std::string, std::int64_t>> children;
    {
        auto k = c.prepare("SELECT id, name, last_write FROM keys WHERE parent_id=? AND volatile=0 "
                           "ORDER BY upper(name)");
        k.bind(1, id);
        while (k.step()) children.emplace_back(k.integer(0), k.text(1), k.integer(2));
    }
    for (auto& [childId, childName, childTime] : children) {
        node->children.emplace_back();
        if (!loadBranch(c, childId, childName, childTime, &node->children.back(), depth + 1)) return false;
    }
    return true;
}

bool storeBranch(Connection& c, std::int64_t computerId, std::int64_t keyId, const HiveNode& node, bool isVolatile) {
    for (const auto& value : node.values) {
        std::string data = value.data, narrow;
        if (isRegistryStringType(value.type) && utf16leToUtf8(data, &narrow)) data = std::move(narrow);
        auto s = c.prepare("INSERT INTO reg_values(key_id, name, type, data) VALUES(?,?,?,?) "
                           "ON CONFLICT(key_id, name COLLATE NOCASE) DO UPDATE SET type=excluded.type, "
                           "data=excluded.data");
        if (!s.bind(1, keyId).bind(2, value.name).bind(3, std::int64_t(value.type)).bindBlob(4, data).run())
            return false;
    }
    for (const auto& sub : node.children) {
        if (sub.name.empty() || sub.name.find('\\') != std::string::npos || !validName(sub.name)) return false;
        auto s = c.prepare("INSERT INTO keys(computer_id, parent_id, name, last_write, volatile) VALUES(?,?,?,?,?)");
        if (!s.bind(1, computerId).bind(2, keyId).bind(3, sub.name).bind(4, sub.lastWriteTime)
                 .bind(5, std::int64_t(isVolatile)).run())
            return false;
        if (!storeBranch(c, computerId, c.lastInsertId(), sub, isVolatile)) return false;
    }
    return true;
}

// UNION, not UNION ALL: a damaged lab whose keys form a cycle still ends the walk.
bool deleteBranchContents(Connection& c, std::int64_t keyId) {
    auto values = c.prepare(
        "WITH RECURSIVE sub(id) AS (SELECT ? UNION SELECT k.id FROM keys k JOIN sub ON k.parent_id=sub.id) "
        "DELETE FROM reg_values WHERE key_id IN (SELECT id FROM sub)");
    if (!values.bind(1, keyId).run()) return false;
    auto keys = c.prepare(
        "WITH RECURSIVE sub(id) AS (SELECT id FROM keys WHERE parent_id=? UNION "
        "SELECT k.id FROM keys k JOIN sub ON k.parent_id=sub.id) "
        "DELETE FROM keys WHERE id IN (SELECT id FROM sub) AND id<>?");
    return keys.bind(1, keyId).bind(2, keyId).run();
}

}  // namespace

HKey LabRegistry::remember(const OpenKey& open) {
    HKey handle = next_.fetch_add(4);
    std::lock_guard lock(mutex_);
    handles_.emplace(handle, open);
    return handle;
}

std::size_t LabRegistry::openHandles() const {
    std::lock_guard lock(mutex_);
    return handles_.size();
}

int LabRegistry::enter(Connection& c, HKey key, OpenKey* out) const {
    if (isPredefinedKey(key)) {
        ComputerRecord local;
        if (!lab_->findComputer(c, "", &local)) return err::BadNetPath;
        int protection = 0;
        const std::int64_t id = lab_->rootKey(c, local.id, predefinedKeyName(key), &protection);
        if (!id) return err::InvalidHandle;
        out->computerId = local.id;
        out->keyId = id;
        out->protection = protection;
        out->isRoot = true;
        out->granted = protectionGrant(out->protection);
        out->latencyMs = 0;
        return 0;
    }
    {
        std::lock_guard lock(mutex_);
        auto it = handles_.find(key);
        if (it == handles_.end()) return err::InvalidHandle;
        *out = it->second;
    }
    if (out->latencyMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(out->latencyMs, lab_->db().timeoutMs())));
    if (out->remote) {
        noteNetworkCall("lab: a remote registry key");
        lab_->countKeyCall();
        // A computer switched off, or whose service stopped, since the connection was made.
        auto s = c.prepare("SELECT reachable, remote_registry FROM computers WHERE id=?");
        s.bind(1, out->computerId);
        if (!s.step() || s.integer(0) == 0 || s.integer(1) == 0) return err::RpcServerUnavailable;
    }
    return 0;
}

int LabRegistry::connectRegistry(std::string_view machine, HKey root, HKey* result) {
    if (!result) return err::InvalidParameter;
    *result = HKeyNone;
    if (!isPredefinedKey(root)) return err::InvalidHandle;
    auto c = lab_->db().connection();
    if (!c) return kDbFailure;
    ComputerRecord computer;
    if (!lab_->findComputer(*c, machine, &computer)) return err::BadNetPath;
    if (!computer.isLocal && !administrative_) {
        if (int rc = lab_->reach(computer); rc != 0) return rc;
        if (!computer.remoteRegistry) return err::RpcServerUnavailable;
        // The remote registry service offers these two roots only.
        if (root != HKeyLocalMachine && root != HKeyUsers) return err::InvalidHandle;
    }
    int protection = 0;
    const std::int64_t id = lab_->rootKey(*c, computer.id, predefinedKeyName(root), &protection);
    if (!id) return err::InvalidHandle;
    OpenKey open;
    open.computerId = computer.id;
    open.keyId = id;
    open.protection = protection;
    open.isRoot = true;
    open.granted = protectionGrant(open.protection);
    open.latencyMs = computer.isLocal ? 0 : computer.latencyMs;
    open.remote = !computer.isLocal;
    if (administrative_) {
        open.remote = false;
        open.protection = kProtectNone;
        open.granted = reg::KeyAllAccess;
        open.backupRestore = true;
        open.latencyMs = 0;
    }
    *result = remember(open);
    return 0;
}

int LabRegistry::openKey(HKey key, std::string_view subKey, std::uint32_t access, HKey* result) {
    if (!result) return err::InvalidParameter;
    *result = HKeyNone;
    auto c = lab_->db().connection();
    if (!c) return kDbFailure;
    OpenKey from;
    if (int rc = enter(*c, key, &from); rc != 0) return rc;
    if (!keyAlive(*c, from.keyId)) return err::KeyDeleted;
    OpenKey open = from;
    open.backupRestore = administrative_;
    open.isRoot = open.isRoot && splitPath(subKey).empty();
    for (auto part : splitPath(subKey)) {
        Step step;
        if (!child(*c, open.keyId, part, &step)) return err::FileNotFound;
        open.keyId = step.id;
        open.protection = std::max(open.protection, step.protection);
        open.isVolatile = step.isVolatile;
    }
    if (int rc = grant(open.protection, access, administrative_, &open.granted); rc != 0) return rc;
    *result = remember(open);
    return 0;
}

int LabRegistry::createKey(HKey key, std::string_view subKey, std::string_view className, std::uint32_t options,
                           std::uint32_t access, HKey* result, std::uint32_t* disposition) {
    if (!result) return err::InvalidParameter;
    *result = HKeyNone;
    auto parts = splitPath(subKey);
    for (auto part : parts)
        if (!validName(part)) return err::InvalidParameter;
    auto c = lab_->db().connection();
    if (!c) return kDbFailure;
    OpenKey from;
    if (int rc = enter(*c, key, &from); rc != 0) return rc;
    const bool backup = administrative_ || (options & reg::OptionBackupRestore) != 0;
    const bool makeVolatile = (options & reg::OptionVolatile) != 0;
    Transaction tx(*c);
    if (!tx.ok()) return kDbFailure;
    if (!keyAlive(*c, from.keyId)) return err::KeyDeleted;
    OpenKey open = from;
    open.isRoot = open.isRoot && parts.empty();
    bool created = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Step step;
        if (child(*c, open.keyId, parts[i], &step)) {
            open.keyId = step.id;
            open.protection = std::max(open.protection, step.protection);
            open.isVolatile = step.isVolatile;
            continue;
        }
        if (!backup && (open.protection != kProtectNone ||
                        (i == 0 && !(from.granted & reg::KeyCreateSubKey))))
            return err::AccessDenied;
        if (open.isVolatile && !makeVolatile) return err::ChildMustBeVolatile;
        auto s = c->prepare("INSERT INTO keys(computer_id, parent_id, name, class, last_write, volatile) "
                            "VALUES(?,?,?,?,?,?)");
        const bool last = i + 1 == parts.size();
        if (!s.bind(1, open.computerId).bind(2, open.keyId).bind(3, parts[i]).bind(4, last ? className : "")
                 .bind(5, fileTimeNow()).bind(6, std::int64_t(makeVolatile)).run())
            return kDbFailure;
        touch(*c, open.keyId);
        open.keyId = c->lastInsertId();
        open.isVolatile = makeVolatile;
        created = true;
    }
    if (int rc = grant(open.protection, access, backup, &open.granted); rc != 0) return rc;
    open.backupRestore = backup;
    if (!tx.commit()) return kDbFailure;
    if (disposition) *disposition = created ? reg::CreatedNewKey : reg::OpenedExistingKey;
    *result = remember(open);
    return 0;
}

int LabRegistry::queryValue(HKey key, std::string_view valueName, std::uint32_t* type, std::uint8_t* data,
                            std::uint32_t* dataSize) {
    if (data && !dataSize) return err::InvalidParameter;
    auto c = lab_->db().connection();
    if (!c) return kDbFailure;
    OpenKey open;
    if (int rc = enter(*c, key, &open); rc != 0) return rc;
    if (!(open.granted & reg::KeyQueryValue)) return err::AccessDenied;
    auto s = c->prepare("SELECT type, data FROM reg_values WHERE key_id=? AND name=? COLLATE NOCASE");
    s.bind(1, open.keyId).bind(2, valueName);
    if (!s.step()) return keyAlive(*c, open.keyId) ? err::FileNotFound : err::KeyDeleted;
    const std::string bytes = s.blob(1);
    if (type) *type = std::uint32_t(s.integer(0));
    if (!dataSize) return 0;
    const auto size = std::uint32_t(bytes.size());
    if (data && *dataSize < size) {
        *dataSize = size;
        return err::MoreData;
    }
    if (data && size) std::memcpy(data, bytes.data(), size);
    *dataSize = size;
    return 0;
}

int LabRegistry::setValue(HKey key, std::string_view valueName, std::uint32_t type, const std::uint8_t* data,
                          std::uint32_t dataSize) {
    if (!data && dataSize) return err::InvalidParameter;
    if (valueName.size() > 16383) return err::InvalidParameter;
    auto c = lab_->db().connection();
    if (!c) return kDbFailure;
    OpenKey open;
    if (int rc = enter(*c, key, &open); rc != 0) return rc;
    if (!(open.granted & reg::KeySetValue)) return err::AccessDenied;
    Transaction tx(*c);
    if (!tx.ok()) return kDbFailure;
    if (!keyAlive(*c, open.keyId)) return err::KeyDeleted;
    auto s = c->prepare("INSERT INTO reg_values(key_id, name, type, data) VALUES(?,?,?,?) "
                        "ON CONFLICT(key_id, name COLLATE NOCASE) DO UPDATE SET type=excluded.type, "
                        "data=excluded.data");
    std::string_view bytes(reinterpret_cast<const char*>(data), data ? dataSize : 0);
    if (!s.bind(1, open.keyId).bind(2, valueName).bind(3, std::int64_t(type)).bindBlob(4, bytes).run())
        return kDbFailure;
    touch(*c, open.keyId);
    return tx.commit() ? 0 : kDbFailure;
}

int LabRegistry::deleteValue(HKey key, std::string_view valueName) {
    auto c = lab_->db().connection();
    if (!c) return kDbFailure;
    OpenKey open;
    if (int rc = enter(*c, key, &open); rc != 0) return rc;
    if (!(open.granted & reg::KeySetValue)) return err::AccessDenied;
    Transaction tx(*c);
    if (!tx.ok()) return kDbFailure;
    if (!keyAlive(*c, open.keyId)) return err::KeyDeleted;
    auto s = c->prepare("DELETE FROM reg_values WHERE key_id=? AND name=? COLLATE NOCASE");
    if (!s.bind(1, open.keyId).bind(2, valueName).run()) return kDbFailure;
    if (c->changes() == 0) return err::FileNotFound;
    touch(*c, open.keyId);
    return tx.commit() ? 0 : kDbFailure;
}

int LabRegistry::deleteKey(HKey key, std::string_view subKey) {
    auto c = lab_->db().connection();
    if (!c) return kDbFailure;
    OpenKey open;
    if (int rc = enter(*c, key, &open); rc != 0) return rc;
    Transaction tx(*c);
    if (!tx.ok()) return kDbFailure;
    if (!keyAlive(*c, open.keyId)) return err::KeyDeleted;
    std::int64_t target = open.keyId, parent = 0;
    int protection = open.protection;
    for (auto part : splitPath(subKey)) {
        Step step;
        if (!child(*c, target, part, &step)) return err::FileNotFound;
        parent = target;
        target = step.id;
        protection = std::max(protection, step.protection);
    }
    if (parent == 0) {
        // The key of the handle itself: allowed unless it is a root.
        if (open.isRoot) return err::AccessDenied;
        auto p = c->prepare("SELECT parent_id FROM keys WHERE id=?");
        p.bind(1, target);
        if (!p.step() || p.integer(0) < 0) return err::AccessDenied;
        parent = p.integer(0);
    }
    if (protection != kProtectNone && !open.backupRestore) return err::AccessDenied;
    auto sub = c->prepare("SELECT 1 FROM keys WHERE parent_id=? LIMIT 1");
    sub.bind(1, target);
    if (sub.step()) return err::AccessDenied;
    auto dv = c->prepare("DELETE FROM reg_values WHERE key_id=?");
    auto dk = c->prepare("DELETE FROM keys WHERE id=?");
    if (!dv.bind(1, target).run() || !dk.bind(1, target).run()) return kDbFailure;
    touch(*c, parent);
    return tx.commit() ? 0 : kDbFailure;
}

int LabRegistry::enumKey(HKey key, std::uint32_t index, char* name, std::uint32_t* nameSize,
                         std::int64_t* lastWriteTime) {
    if (!name || !nameSize) return err::InvalidParameter;
    auto c = lab_->db().connection();
    if (!c) return kDbFailure;
    OpenKey open;
    if (int rc = enter(*c, key, &open); rc != 0) return rc;
    if (!(open.granted & reg::KeyEnumerateSubKeys)) return err::AccessDenied;
    std::shared_ptr<const std::vector<SubKey>> list;
    if (index > 0) {
        std::lock_guard lock(mutex_);
        if (auto it = subKeys_.find(key); it != subKeys_.end()) list = it->second;
    }
    if (!list) {
        auto fresh = std::make_shared<std::vector<SubKey>>();
        auto s = c->prepare("SELECT name, last_write FROM keys WHERE parent_id=? ORDER BY upper(name)");
        s.bind(1, open.keyId);
        while (s.step()) fresh->push_back({s.text(0), s.integer(1)});
        list = fresh;
        std::lock_guard lock(mutex_);
        subKeys_[key] = list;
    }
    if (!keyAlive(*c, open.keyId)) return err::KeyDeleted;
    if (index >= list->size()) return err::NoMoreItems;
    const SubKey& found = (*list)[index];
    if (found.name.size() + 1 > *nameSize) return err::MoreData;
    std::memcpy(name, found.name.c_str(), found.name.size() + 1);
    *nameSize = std::uint32_t(found.name.size());
    if (lastWriteTime) *lastWriteTime = found.lastWrite;
    return 0;
}

int LabRegistry::enumValue(HKey key, std::uint32_t index, char* name, std::uint32_t* nameSize, std::uint32_t* type,
                           std::uint8_t* data, std::uint32_t* dataSize) {
    if (!name || !nameSize || (data && !dataSize)) return err::InvalidParameter;
    auto c = lab_->db().connection();
    if (!c) return kDbFailure;
    OpenKey open;
    if (int rc = enter(*c, key, &open); rc != 0) return rc;
    if (!(open.granted & reg::KeyQueryValue)) return err::AccessDenied;
    auto s = c->prepare("SELECT name, type, data FROM reg_values WHERE key_id=? ORDER BY id LIMIT 1 OFFSET ?");
    s.bind(1, open.keyId).bind(2, std::int64_t(index));
    if (!s.step()) return keyAlive(*c, open.keyId) ? err::NoMoreItems : err::KeyDeleted;
    const std::string text = s.text(0);
    const std::string bytes = s.blob(2);
    if (text.size() + 1 > *nameSize) return err::MoreData;
    std::memcpy(name, text.c_str(), text.size() + 1);
    *nameSize = std::uint32_t(text.size());
    if (type) *type = std::uint32_t(s.integer(1));
    if (dataSize) {
        const auto size = std::uint32_t(bytes.size());
        if (data && *dataSize < size) {
            *dataSize = size;
            return err::MoreData;
        }
        if (data && size) std::memcpy(data, bytes.data(), size);
        *dataSize = size;
    }
    return 0;
}

int LabRegistry::queryInfoKey(HKey key, RegKeyInfo* info) {
    if (!info) return err::InvalidParameter;
    auto c = lab_->db().connection();
    if (!c) return kDbFailure;
    OpenKey open;
    if (int rc = enter(*c, key, &open); rc != 0) return rc;
    if (!(open.granted & reg::KeyQueryValue)) return err::AccessDenied;
    auto k = c->prepare("SELECT last_write FROM keys WHERE id=?");
    k.bind(1, open.keyId);
    if (!k.step()) return err::KeyDeleted;
    RegKeyInfo out;
    out.lastWriteTime = k.integer(0);
    auto sub = c->prepare("SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), "
                          "coalesce(max(length(CAST(class AS BLOB))), 0) FROM keys WHERE parent_id=?");
    sub.bind(1, open.keyId);
    if (sub.step()) {
        out.subKeys = std::uint32_t(sub.integer(0));
        out.maxSubKeyLength = std::uint32_t(sub.integer(1));
        out.maxClassLength = std::uint32_t(sub.integer(2));
    }
    auto val = c->prepare("SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), "
                          "coalesce(max(length(data)), 0) FROM reg_values WHERE key_id=?");
    val.bind(1, open.keyId);
    if (val.step()) {
        out.values = std::uint32_t(val.integer(0));
        out.maxValueNameLength = std::uint32_t(val.integer(1));
        out.maxValueLength = std::uint32_t(val.integer(2));
    }
    *info = out;
    return 0;
}

int LabRegistry::saveKey(HKey key, std::string_view fileName) {
    if (fileName.empty()) return err::InvalidParameter;
    const std::string path(fileName);
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return err::AlreadyExists;
    auto c = lab_->db().connection();
    if (!c) return kDbFailure;
    OpenKey open;
    if (int rc = enter(*c, key, &open); rc != 0) return rc;
    if (open.protection >= kProtectDenied && !open.backupRestore) return err::AccessDenied;
    HiveNode root;
    {
        // One snapshot of the branch.
        if (!c->exec("BEGIN")) return kDbFailure;
        auto k = c->prepare("SELECT name, last_write FROM keys WHERE id=?");
        k.bind(1, open.keyId);
        bool alive = k.step();
        std::string name = alive ? k.text(0) : std::string();
        std::int64_t lastWrite = alive ? k.integer(1) : 0;
        bool loaded = alive && loadBranch(*c, open.keyId, name, lastWrite, &root, 0);
        c->exec("COMMIT");
        if (!alive) return err::KeyDeleted;
        if (!loaded) return err::CantRead;
    }
    std::string why;
    return writeHiveFile(path, root, &why);
}

int LabRegistry::restoreKey(HKey key, std::string_view fileName, std::uint32_t flags) {
    if (fileName.empty()) return err::InvalidParameter;
    HiveNode root;
    std::string why;
    if (int rc = readHiveFile(std::string(fileName), &root, &why); rc != 0) return rc;
    auto c = lab_->db().connection();
    if (!c) return kDbFailure;
    OpenKey open;
    if (int rc = enter(*c, key, &open); rc != 0) return rc;
    if (open.protection != kProtectNone && !open.backupRestore) return err::AccessDenied;
    Transaction tx(*c);
    if (!tx.ok()) return kDbFailure;
    if (!keyAlive(*c, open.keyId)) return err::KeyDeleted;
    if (!deleteBranchContents(*c, open.keyId)) return kDbFailure;
    if (!storeBranch(*c, open.computerId, open.keyId, root, (flags & reg::WholeHiveVolatile) != 0))
        return err::NotRegistryFile;  // a hive whose names cannot be keys; nothing is changed
    touch(*c, open.keyId);
    return tx.commit() ? 0 : kDbFailure;
}

int LabRegistry::closeKey(HKey key) {
    if (isPredefinedKey(key)) return 0;
    std::lock_guard lock(mutex_);
    subKeys_.erase(key);
    return handles_.erase(key) ? 0 : err::InvalidHandle;
}

}  // namespace calimor::platform::lab
