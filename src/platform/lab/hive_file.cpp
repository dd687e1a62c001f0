#include "platform/lab/hive_file.h"

#include <hivex.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32_types.h"

namespace calimor::platform::lab {

namespace {

void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}
void put64(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}
void putSid(std::vector<std::uint8_t>& b, std::size_t at, std::uint8_t authority,
            std::initializer_list<std::uint32_t> subs) {
    b[at] = 1;
    b[at + 1] = std::uint8_t(subs.size());
    b[at + 7] = authority;
    std::size_t p = at + 8;
    for (auto s : subs) { put32(b, p, s); p += 4; }
}

// The security descriptor given to the keys of a hive we write: owner Administrators, group
// SYSTEM; Administrators and SYSTEM have full control, Everyone may read.
std::vector<std::uint8_t> securityDescriptor() {
    std::vector<std::uint8_t> sd(120, 0);
    sd[0] = 1;                        // revision
    put16(sd, 2, 0x8004);             // self-relative, DACL present
    put32(sd, 4, 92);                 // owner
    put32(sd, 8, 108);                // group
    put32(sd, 12, 0);                 // no SACL
    put32(sd, 16, 20);                // DACL
    sd[20] = 2;                       // ACL revision
    put16(sd, 22, 72);                // ACL size
    put16(sd, 24, 3);                 // ACE count
    std::size_t p = 28;
    auto ace = [&](std::uint32_t mask, std::uint8_t authority, std::initializer_list<std::uint32_t> subs) {
        std::uint16_t size = std::uint16_t(8 + 8 + 4 * subs.size());
        sd[p] = 0;     // access allowed
        sd[p + 1] = 2; // container inherit
        put16(sd, p + 2, size);
        put32(sd, p + 4, mask);
        putSid(sd, p + 8, authority, subs);
        p += size;
    };
    ace(reg::KeyAllAccess, 5, {32, 544});
    ace(reg::KeyAllAccess, 5, {18});
    ace(reg::KeyRead, 1, {0});
    putSid(sd, 92, 5, {32, 544});
    putSid(sd, 108, 5, {18});
    return sd;
}

// Lays a branch out as a hive file (regf, version 1.3) in one pass: the base block, then
// bins of cells. Each key is written once with its sub-key list complete, so the work and the
// file grow with the number of keys and values, whatever their shape.
class HiveBuilder {
public:
    explicit HiveBuilder(std::int64_t timestamp) : timestamp_(timestamp), file_(kBaseBlock, 0) {}

    std::vector<std::uint8_t> build(const HiveNode& root) {
        const std::vector<std::uint8_t> sd = securityDescriptor();
        security_ = allocate(0x18 + std::uint32_t(sd.size()));
        std::memcpy(at(security_ + 4), "sk", 2);
        put32(file_, fileOffset(security_) + 8, security_);
        put32(file_, fileOffset(security_) + 12, security_);
        put32(file_, fileOffset(security_) + 20, std::uint32_t(sd.size()));
        std::memcpy(at(security_ + 24), sd.data(), sd.size());
        const std::uint32_t rootCell = writeKey(root, 0xFFFFFFFFu, true);
        put32(file_, fileOffset(security_) + 16, keys_);  // every key refers to it
        closeBin();

        std::memcpy(file_.data(), "regf", 4);
        put32(file_, 0x04, 1);
        put32(file_, 0x08, 1);
        put64(file_, 0x0C, std::uint64_t(timestamp_));
        put32(file_, 0x14, 1);  // major version
        put32(file_, 0x18, 3);  // minor version
        put32(file_, 0x1C, 0);  // primary file
        put32(file_, 0x20, 1);  // direct memory load
        put32(file_, 0x24, rootCell);
        put32(file_, 0x28, std::uint32_t(file_.size() - kBaseBlock));
        put32(file_, 0x2C, 1);
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < 0x1FC; i += 4) sum ^= get32(i);
        put32(file_, 0x1FC, sum);
        return std::move(file_);
    }

private:
    static constexpr std::size_t kBaseBlock = 0x1000;
    static constexpr std::uint32_t kBinHeader = 0x20;
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    static constexpr std::size_t kIndexLeaf = 1024;  // entries per "lh" list under an "ri" root

    std::size_t fileOffset(std::uint32_t cell) const { return kBaseBlock + cell; }
    std::uint8_t* at(std::uint32_t cell) { return &file_[fileOffset(cell)]; }
    std::uint32_t get32(std::size_t i) const {
        return std::uint32_t(file_[i]) | std::uint32_t(file_[i + 1]) << 8 | std::uint32_t(file_[i + 2]) << 16 |
               std::uint32_t(file_[i + 3]) << 24;
    }

    // A cell of `size` bytes after its size field, zeroed; returns its offset in the bins.
    std::uint32_t allocate(std::uint32_t size) {
        const std::uint32_t cellSize = (size + 4 + 7) & ~7u;
        if (binEnd_ == 0 || used_ + cellSize > binEnd_) {
            closeBin();
            const std::uint32_t start = std::uint32_t(file_.size() - kBaseBlock);
            const std::uint32_t binSize = (cellSize + kBinHeader + 0xFFF) & ~0xFFFu;
            file_.resize(file_.size() + binSize, 0);
            std::memcpy(at(start), "hbin", 4);
            put32(file_, fileOffset(start) + 4, start);
            put32(file_, fileOffset(start) + 8, binSize);
            if (start == 0) put64(file_, fileOffset(start) + 0x14, std::uint64_t(timestamp_));
            used_ = start + kBinHeader;
            binEnd_ = start + binSize;
        }
        const std::uint32_t cell = used_;
        put32(file_, fileOffset(cell), std::uint32_t(-std::int32_t(cellSize)));
        used_ += cellSize;
        return cell;
    }

    // The rest of the bin becomes one free cell.
    void closeBin() {
        if (binEnd_ > used_) put32(file_, fileOffset(used_), binEnd_ - used_);
        used_ = binEnd_;
    }

    // Names are stored in Latin-1 when every character fits (flagged as compressed), else in
    // UTF-16LE. `units` receives the UTF-16 code units for hashes and sizes.
    static bool encodeName(const std::string& utf8, std::string* stored, std::u16string* units) {
        units->clear();
        for (std::size_t i = 0; i < utf8.size();) {
            const auto c = static_cast<unsigned char>(utf8[i]);
            std::uint32_t cp = c;
            std::size_t n = 1;
            if (c >= 0xF0 && i + 3 < utf8.size()) {
                cp = (c & 0x07u) << 18 | (utf8[i + 1] & 0x3Fu) << 12 | (utf8[i + 2] & 0x3Fu) << 6 | (utf8[i + 3] & 0x3Fu);
                n = 4;
            } else if (c >= 0xE0 && i + 2 < utf8.size()) {
                cp = (c & 0x0Fu) << 12 | (utf8[i + 1] & 0x3Fu) << 6 | (utf8[i + 2] & 0x3Fu);
                n = 3;
            } else if (c >= 0xC0 && i + 1 < utf8.size()) {
                cp = (c & 0x1Fu) << 6 | (utf8[i + 1] & 0x3Fu);
                n = 2;
            }
            i += n;
            if (cp >= 0x10000) {
                cp -= 0x10000;
                units->push_back(char16_t(0xD800 + (cp >> 10)));
                units->push_back(char16_t(0xDC00 + (cp & 0x3FF)));
            } else {
                units->push_back(char16_t(cp));
            }
        }
        const bool latin1 = std::all_of(units->begin(), units->end(), [](char16_t u) { return u < 0x100; });
        stored->clear();
        for (char16_t u : *units) {
            stored->push_back(char(u & 0xFF));
            if (!latin1) stored->push_back(char(u >> 8));
        }
        return latin1;
    }

    static std::uint32_t nameHash(const std::u16string& units) {
        std::uint32_t hash = 0;
        for (char16_t u : units) hash = hash * 37 + std::uint32_t(u >= 'a' && u <= 'z' ? u - 32 : u);
        return hash;
    }

    std::uint32_t writeValue(const HiveValue& value) {
        std::string name;
        std::u16string units;
        const bool compressed = encodeName(value.name, &name, &units);
        const std::uint32_t vk = allocate(0x14 + std::uint32_t(name.size()));
        const std::size_t v = fileOffset(vk);
        std::memcpy(&file_[v + 4], "vk", 2);
        put16(file_, v + 6, std::uint16_t(name.size()));
        put32(file_, v + 0x10, value.type);
        put16(file_, v + 0x14, compressed ? 1 : 0);
        std::memcpy(&file_[v + 0x18], name.data(), name.size());
        const std::uint32_t size = std::uint32_t(value.data.size());
        if (size <= 4) {
            put32(file_, v + 8, size | 0x80000000u);  // the data sit in the offset field
            std::memcpy(&file_[v + 0x0C], value.data.data(), size);
        } else {
            const std::uint32_t data = allocate(size);
            std::memcpy(at(data + 4), value.data.data(), size);
            put32(file_, fileOffset(vk) + 8, size);
            put32(file_, fileOffset(vk) + 0x0C, data);
        }
        maxValueName_ = std::max<std::uint32_t>(maxValueName_, std::uint32_t(units.size() * 2));
        maxValueData_ = std::max(maxValueData_, size);
        return vk;
    }

    std::uint32_t writeKey(const HiveNode& node, std::uint32_t parent, bool isRoot) {
        ++keys_;
        std::string name;
        std::u16string units;
        const bool compressed = encodeName(node.name, &name, &units);
        const std::uint32_t nk = allocate(0x4C + std::uint32_t(name.size()));
        {
            const std::size_t k = fileOffset(nk);
            std::memcpy(&file_[k + 4], "nk", 2);
            put16(file_, k + 6, std::uint16_t((compressed ? 0x20 : 0) | (isRoot ? 0x0C : 0)));
            put64(file_, k + 8, std::uint64_t(std::max<std::int64_t>(node.lastWriteTime, 0)));
            put32(file_, k + 0x14, parent);
            put32(file_, k + 0x20, kNone);
            put32(file_, k + 0x24, kNone);
            put32(file_, k + 0x2C, kNone);
            put32(file_, k + 0x30, security_);
            put32(file_, k + 0x34, kNone);
            put16(file_, k + 0x4C, std::uint16_t(name.size()));
            std::memcpy(&file_[k + 0x50], name.data(), name.size());
        }

        maxValueName_ = maxValueData_ = 0;
        if (!node.values.empty()) {
            std::vector<std::uint32_t> cells;
            cells.reserve(node.values.size());
            for (const HiveValue& value : node.values) cells.push_back(writeValue(value));
            const std::uint32_t list = allocate(std::uint32_t(cells.size() * 4));
            for (std::size_t i = 0; i < cells.size(); ++i) put32(file_, fileOffset(list) + 4 + 4 * i, cells[i]);
            put32(file_, fileOffset(nk) + 0x28, std::uint32_t(cells.size()));
            put32(file_, fileOffset(nk) + 0x2C, list);
        }
        put32(file_, fileOffset(nk) + 0x40, maxValueName_);
        put32(file_, fileOffset(nk) + 0x44, maxValueData_);

        if (!node.children.empty()) {
            // Sub-key lists are sorted by upper-case name, as lookups expect.
            std::vector<std::pair<std::string, const HiveNode*>> order;
            order.reserve(node.children.size());
            for (const HiveNode& child : node.children) {
                std::string upper = child.name;
                for (char& c : upper)
                    if (c >= 'a' && c <= 'z') c = char(c - 32);
                order.emplace_back(std::move(upper), &child);
            }
            std::stable_sort(order.begin(), order.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;  // cell, hash
            entries.reserve(order.size());
            std::uint32_t maxName = 0;
            for (const auto& [upper, child] : order) {
                std::string stored;
                std::u16string childUnits;
                encodeName(child->name, &stored, &childUnits);
                maxName = std::max<std::uint32_t>(maxName, std::uint32_t(childUnits.size() * 2));
                entries.emplace_back(writeKey(*child, nk, false), nameHash(childUnits));
            }
            put32(file_, fileOffset(nk) + 0x18, std::uint32_t(entries.size()));
            put32(file_, fileOffset(nk) + 0x20, writeSubKeyList(entries));
            put32(file_, fileOffset(nk) + 0x38, maxName);
        }
        return nk;
    }

    std::uint32_t writeLeaf(const std::pair<std::uint32_t, std::uint32_t>* first, std::size_t count) {
        const std::uint32_t lh = allocate(4 + std::uint32_t(count * 8));
        std::memcpy(at(lh + 4), "lh", 2);
        put16(file_, fileOffset(lh) + 6, std::uint16_t(count));
        for (std::size_t i = 0; i < count; ++i) {
            put32(file_, fileOffset(lh) + 8 + 8 * i, first[i].first);
            put32(file_, fileOffset(lh) + 12 + 8 * i, first[i].second);
        }
        return lh;
    }

    std::uint32_t writeSubKeyList(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries) {
        if (entries.size() <= kIndexLeaf) return writeLeaf(entries.data(), entries.size());
        std::vector<std::uint32_t> leaves;
        for (std::size_t i = 0; i < entries.size(); i += kIndexLeaf)
            leaves.push_back(writeLeaf(entries.data() + i, std::min(kIndexLeaf, entries.size() - i)));
        const std::uint32_t ri = allocate(4 + std::uint32_t(leaves.size() * 4));
        std::memcpy(at(ri + 4), "ri", 2);
        put16(file_, fileOffset(ri) + 6, std::uint16_t(leaves.size()));
        for (std::size_t i = 0; i < leaves.size(); ++i) put32(file_, fileOffset(ri) + 8 + 4 * i, leaves[i]);
        return ri;
    }

    const std::int64_t timestamp_;
    std::vector<std::uint8_t> file_;
    std::uint32_t used_ = 0;    // next free byte, as an offset in the bins
    std::uint32_t binEnd_ = 0;  // end of the current bin
    std::uint32_t security_ = 0;
    std::uint32_t keys_ = 0;
    std::uint32_t maxValueName_ = 0;
    std::uint32_t maxValueData_ = 0;
};

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// Value types are 32-bit numbers, and real hives hold types beyond the ones libhivex names
// (above 11). They come out of its enumeration as raw bytes: reading such a number as the
// enumeration is not defined.
static_assert(sizeof(hive_type) == sizeof(std::uint32_t));

class RawType {
public:
    hive_type* slot() { return reinterpret_cast<hive_type*>(bytes_); }
    std::uint32_t value() const {
        std::uint32_t type;
        std::memcpy(&type, bytes_, sizeof type);
        return type;
    }

private:
    alignas(hive_type) unsigned char bytes_[sizeof(hive_type)] = {};
};

struct HiveCloser {
    void operator()(hive_h* h) const { if (h) hivex_close(h); }
};
using HivePtr = std::unique_ptr<hive_h, HiveCloser>;

int readBranch(hive_h* h, hive_node_h node, HiveNode* out, int depth, std::size_t* count,
               std::string* error) {
    if (depth > kMaxHiveDepth) {
        *error = "the hive is nested deeper than " + std::to_string(kMaxHiveDepth) + " levels";
        return err::NotRegistryFile;
    }
    if (++*count > kMaxHiveKeys) {
        *error = "the hive holds too many keys";
        return err::NotRegistryFile;
    }
    char* name = hivex_node_name(h, node);
    if (!name) {
        *error = std::string("unreadable key name: ") + std::strerror(errno);
        return err::NotRegistryFile;
    }
    out->name = name;
    std::free(name);
    out->lastWriteTime = hivex_node_timestamp(h, node);
    if (out->lastWriteTime < 0) out->lastWriteTime = 0;

    hive_value_h* values = hivex_node_values(h, node);
    if (!values) {
        *error = "unreadable values of " + out->name + ": " + std::strerror(errno);
        return err::NotRegistryFile;
    }
    for (std::size_t i = 0; values[i] != 0; ++i) {
        HiveValue v;
        char* key = hivex_value_key(h, values[i]);
        RawType type;
        std::size_t len = 0;
        char* data = key ? hivex_value_value(h, values[i], type.slot(), &len) : nullptr;
        if (!key || !data) {
            std::free(key);
            std::free(values);
            *error = "unreadable value in " + out->name + ": " + std::strerror(errno);
            return err::NotRegistryFile;
        }
        v.name = key;
        v.type = type.value();
        v.data.assign(data, len);
        std::free(key);
        std::free(data);
        out->values.push_back(std::move(v));
    }
    std::free(values);

    hive_node_h* children = hivex_node_children(h, node);
    if (!children) {
        *error = "unreadable sub-keys of " + out->name + ": " + std::strerror(errno);
        return err::NotRegistryFile;
    }
    for (std::size_t i = 0; children[i] != 0; ++i) {
        HiveNode child;
        if (int rc = readBranch(h, children[i], &child, depth + 1, count, error); rc != 0) {
            std::free(children);
            return rc;
        }
        out->children.push_back(std::move(child));
    }
    std::free(children);
    return 0;
}

}  // namespace

int writeHiveFile(const std::string& path, const HiveNode& root, std::string* error) {
    std::string scratch;
    if (!error) error = &scratch;
    const std::vector<std::uint8_t> bytes = HiveBuilder(root.lastWriteTime).build(root);
    // A temporary file beside the target, renamed over it once complete.
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = "cannot write " + temp + ": " + std::strerror(errno);
        return errno == ENOENT ? err::PathNotFound : errno == EACCES ? err::AccessDenied : err::CantWrite;
    }
    const bool written = writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        *error = "cannot write " + temp + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return err::CantWrite;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        *error = "cannot rename " + temp + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return err::CantWrite;
    }
    return 0;
}

int readHiveFile(const std::string& path, HiveNode* root, std::string* error) {
    std::string scratch;
    if (!error) error = &scratch;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        *error = path + ": " + std::strerror(errno);
        return errno == ENOENT ? err::FileNotFound : err::AccessDenied;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = path + ": not a file";
        return err::NotRegistryFile;
    }
    HivePtr h(hivex_open(path.c_str(), 0));
    if (!h) {
        *error = path + " is not a registry hive: " + std::strerror(errno);
        return err::NotRegistryFile;
    }
    HiveNode node;
    std::size_t count = 0;
    if (int rc = readBranch(h.get(), hivex_root(h.get()), &node, 0, &count, error); rc != 0) return rc;
    *root = std::move(node);
    return 0;
}

}  // namespace calimor::platform::lab
