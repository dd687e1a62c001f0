#include "platform/lab/hive_file.h"

#include <hivex.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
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

// The smallest hive libhivex opens for writing: the base block, then one bin holding the root
// key, its security cell and free space.
std::vector<std::uint8_t> emptyHive(const std::string& rootName, std::int64_t timestamp) {
    std::vector<std::uint8_t> b(0x2000, 0);
    std::memcpy(b.data(), "regf", 4);
    put32(b, 0x04, 1);
    put32(b, 0x08, 1);
    put64(b, 0x0C, std::uint64_t(timestamp));
    put32(b, 0x14, 1);       // major version
    put32(b, 0x18, 3);       // minor version
    put32(b, 0x1C, 0);       // primary file
    put32(b, 0x20, 1);       // direct memory load
    put32(b, 0x24, 0x20);    // root key cell
    put32(b, 0x28, 0x1000);  // size of the bins
    put32(b, 0x2C, 1);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < 0x1FC; i += 4)
        sum ^= std::uint32_t(b[i]) | std::uint32_t(b[i + 1]) << 8 | std::uint32_t(b[i + 2]) << 16 |
               std::uint32_t(b[i + 3]) << 24;
    put32(b, 0x1FC, sum);

    const std::size_t bin = 0x1000;
    std::memcpy(&b[bin], "hbin", 4);
    put32(b, bin + 4, 0);
    put32(b, bin + 8, 0x1000);
    put64(b, bin + 0x14, std::uint64_t(timestamp));

    std::string name = rootName.substr(0, 255);
    for (auto& c : name)
        if (static_cast<unsigned char>(c) >= 0x80) c = '_';  // compressed names are 8-bit
    const std::uint32_t nkSize = (0x50 + std::uint32_t(name.size()) + 7) & ~7u;
    const std::vector<std::uint8_t> sd = securityDescriptor();
    const std::uint32_t nkOff = 0x20, skOff = nkOff + nkSize;
    const std::uint32_t skSize = (0x18 + std::uint32_t(sd.size()) + 7) & ~7u;

    std::size_t nk = bin + nkOff;
    put32(b, nk, std::uint32_t(-std::int32_t(nkSize)));
    std::memcpy(&b[nk + 4], "nk", 2);
    put16(b, nk + 6, 0x2C);  // hive entry, no delete, compressed name
    put64(b, nk + 8, std::uint64_t(timestamp));
    put32(b, nk + 0x20, 0xFFFFFFFFu);
    put32(b, nk + 0x24, 0xFFFFFFFFu);
    put32(b, nk + 0x2C, 0xFFFFFFFFu);
    put32(b, nk + 0x30, skOff);
    put32(b, nk + 0x34, 0xFFFFFFFFu);
    put16(b, nk + 0x4C, std::uint16_t(name.size()));
    std::memcpy(&b[nk + 0x50], name.data(), name.size());

    std::size_t sk = bin + skOff;
    put32(b, sk, std::uint32_t(-std::int32_t(skSize)));
    std::memcpy(&b[sk + 4], "sk", 2);
    put32(b, sk + 8, skOff);
    put32(b, sk + 12, skOff);
    put32(b, sk + 16, 1);
    put32(b, sk + 20, std::uint32_t(sd.size()));
    std::memcpy(&b[sk + 24], sd.data(), sd.size());

    const std::uint32_t freeOff = skOff + skSize;
    put32(b, bin + freeOff, 0x1000 - freeOff);
    return b;
}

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

struct HiveCloser {
    void operator()(hive_h* h) const { if (h) hivex_close(h); }
};
using HivePtr = std::unique_ptr<hive_h, HiveCloser>;

bool addBranch(hive_h* h, hive_node_h node, const HiveNode& source, std::string* error) {
    std::vector<hive_set_value> values;
    values.reserve(source.values.size());
    for (const auto& v : source.values)
        values.push_back(hive_set_value{const_cast<char*>(v.name.c_str()), hive_type(v.type),
                                        v.data.size(), const_cast<char*>(v.data.data())});
    if (!values.empty() && hivex_node_set_values(h, node, values.size(), values.data(), 0) != 0) {
        *error = "cannot store the values of " + source.name + ": " + std::strerror(errno);
        return false;
    }
    for (const auto& child : source.children) {
        hive_node_h added = hivex_node_add_child(h, node, child.name.c_str());
        if (added == 0) {
            *error = "cannot add the key " + child.name + ": " + std::strerror(errno);
            return false;
        }
        if (!addBranch(h, added, child, error)) return false;
    }
    return true;
}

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
        hive_type type;
        std::size_t len = 0;
        char* data = key ? hivex_value_value(h, values[i], &type, &len) : nullptr;
        if (!key || !data) {
            std::free(key);
            std::free(values);
            *error = "unreadable value in " + out->name + ": " + std::strerror(errno);
            return err::NotRegistryFile;
        }
        v.name = key;
        v.type = std::uint32_t(type);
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
    // The empty hive goes to a private temporary file; libhivex then writes the whole hive to
    // a second temporary file beside the target, which is renamed over it.
    char proto[] = "/tmp/calimor-hive-XXXXXX";
    int fd = ::mkstemp(proto);
    if (fd < 0) {
        *error = std::string("cannot create a temporary file: ") + std::strerror(errno);
        return err::CantWrite;
    }
    auto empty = emptyHive(root.name, root.lastWriteTime);
    bool written = writeAll(fd, empty.data(), empty.size());
    ::close(fd);
    struct Remover {
        const char* p;
        ~Remover() { ::unlink(p); }
    } removeProto{proto};
    if (!written) {
        *error = std::string("cannot write a temporary file: ") + std::strerror(errno);
        return err::CantWrite;
    }
    HivePtr h(hivex_open(proto, HIVEX_OPEN_WRITE));
    if (!h) {
        *error = std::string("libhivex refused the empty hive: ") + std::strerror(errno);
        return err::RegistryIoFailed;
    }
    if (!addBranch(h.get(), hivex_root(h.get()), root, error)) return err::CantWrite;
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    if (hivex_commit(h.get(), temp.c_str(), 0) != 0) {
        *error = "cannot write " + temp + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return errno == ENOENT ? err::PathNotFound : errno == EACCES ? err::AccessDenied : err::CantWrite;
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
