/*
 * Implements an in-memory winreg server for the tests. It registers a handler on TestPipes for one
 * computer, reads each request stub with NdrReader, works on a map of keys whose paths are
 * upper-cased and rooted at "HKLM" or "HKU", and writes the reply with NdrWriter. handle() drops
 * every handle when the pipes' reopen count changes, then hands the stub to an override if one is
 * set, or otherwise to serve(). serve() counts each request by opnum and answers any stub with
 * missing or leftover bytes with kBadStubData. Handles are 20-byte blobs mapped to key paths; a
 * handle whose path is no longer in keys counts as unknown.
 */
#include "winreg_test_server.h"

#include <algorithm>
#include <cctype>

#include "platform/smb/winreg.h"
#include "platform/wide_text.h"

namespace calimor::test {

using namespace platform::smb;

namespace {

// kBadStubData goes in the second field of a reply whose stub could not be read. kBadPathname is
// the status for an empty path part and for every save or restore.
constexpr std::uint32_t kBadStubData = 1783;
constexpr std::uint32_t kBadPathname = 161;

// Upper-cases byte by byte, so each byte of a multi-byte UTF-8 character goes to toupper on its
// own.
std::string upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// "HKLM\\A\\B" gives "HKLM\\A". A root such as "HKLM" has no separator and gives "".
std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// An RRP_UNICODE_STRING holding a text: UTF-16LE ending with its null, counted in the length.
// An empty text may come without buffer when `mayBeAbsent`.
std::string readText(NdrReader& r, bool mayBeAbsent = false) {
    const auto header = r.unicodeStringHeader();
    if (header.referent == 0) {
        // A null buffer is accepted only when absence is allowed and the length is 0.
        if (!mayBeAbsent || header.length != 0) r.fail();
        return {};
    }
    const std::uint32_t max = r.u32(), offset = r.u32(), actual = r.u32();
    Bytes units = r.raw(std::size_t(actual) * 2);
    // The checks require offset 0, actual within max, a byte length equal to twice the units, at
    // least one unit, and a null last unit: "ab" plus its null is 3 units and a length of 6.
    // Short-circuit order keeps the indexing from running when the read failed or is empty.
    if (!r.ok() || offset != 0 || actual > max || actual * 2 != header.length || actual == 0 ||
        units[units.size() - 2] != 0 || units[units.size() - 1] != 0) {
        r.fail();
        return {};
    }
    std::string text;
    // The null is left out of the conversion, and a conversion failure fails the reader.
    if (!platform::utf16leToUtf8(std::string_view(reinterpret_cast<const char*>(units.data()), units.size() - 2),
                                 &text))
        r.fail();
    return text;
}

// An empty RRP_UNICODE_STRING the client offers to be filled: its size in bytes.
std::uint16_t readBuffer(NdrReader& r) {
    const auto header = r.unicodeStringHeader();
    // An offered buffer must be empty. When one is sent, its maximum count in units must be half
    // its maximum length, with nothing in it.
    if (header.length != 0) r.fail();
    if (header.referent) {
        const std::uint32_t max = r.u32(), offset = r.u32(), actual = r.u32();
        if (offset != 0 || actual != 0 || max * 2 != header.maximumLength) r.fail();
    }
    return header.maximumLength;
}

// A name into a buffer of `offered` bytes; false when it does not fit.
bool writeName(NdrWriter& w, const std::string& name, std::uint16_t offered) {
    // The name plus its null in UTF-16LE: "Alpha" is 12 bytes. When it is longer than the offered
    // bytes, nothing is written.
    const Bytes units = wide(name + std::string(1, '\0'));
    if (units.size() > offered) return false;
    w.u16(std::uint16_t(units.size()));
    w.u16(offered);
    w.pointer(true);
    w.u32(offered / 2u);
    w.u32(0);
    w.u32(std::uint32_t(units.size() / 2));
    w.raw(units.data(), units.size());
    return true;
}

// Zero length, zero maximum and a null pointer: the shape written for a name that was not
// returned.
void writeEmptyName(NdrWriter& w) {
    w.u16(0);
    w.u16(0);
    w.pointer(false);
}

RpcReply reply(NdrWriter& w) { return {w.take(), {}, {}}; }

// For operations whose only out parameter is the status.
RpcReply status(std::uint32_t code) {
    NdrWriter w;
    w.u32(code);
    return reply(w);
}

// The [in, out, unique] DWORD of a request.
std::optional<std::uint32_t> readDword(NdrReader& r) {
    // A null unique pointer carries no value, so the value is read only when the pointer is
    // present.
    if (!r.pointer()) return std::nullopt;
    return r.u32();
}

}  // namespace

// Converts UTF-8 to the UTF-16LE bytes the server stores, which the tests use as the expected wire
// form.
Bytes wide(std::string_view utf8) {
    std::string out;
    platform::utf8ToUtf16le(utf8, &out);
    return Bytes(out.begin(), out.end());
}

// Both roots start with no values and a last-write time of 1.
WinregTestServer::WinregTestServer(TestPipes& pipes, const std::string& computer) : pipes_(pipes) {
    keys["HKLM"] = {"HKEY_LOCAL_MACHINE", {}, 1};
    keys["HKU"] = {"HKEY_USERS", {}, 1};
    pipes.serve(computer, std::string(winreg::kPipeName), winreg::rpcInterface(),
                [this](std::uint16_t opnum, const Bytes& stub) { return handle(opnum, stub); });
}

const WinregTestServer::Value* WinregTestServer::value(const std::string& keyPath, const std::string& name) const {
    // Both the path and the name are compared in upper case. The pointer returned points into the
    // key's value vector.
    auto it = keys.find(upper(keyPath));
    if (it == keys.end()) return nullptr;
    for (const auto& v : it->second.values)
        if (upper(v.name) == upper(name)) return &v;
    return nullptr;
}

std::string WinregTestServer::pathOf(const Bytes& handle) const {
    auto it = handles_.find(handle);
    // A known handle whose key has since been deleted gives "" as well.
    return it == handles_.end() || !keys.count(it->second) ? std::string() : it->second;
}

Bytes WinregTestServer::newHandle(const std::string& path) {
    // Byte 0 is 0x77, bytes 4 to 7 hold the counter in little-endian order, and the rest are zero.
    // The counter only grows, so a stale handle never matches a new one.
    Bytes handle(20, 0);
    handle[0] = 0x77;
    for (int i = 0; i < 4; ++i) handle[std::size_t(4 + i)] = std::uint8_t(nextHandle_ >> (8 * i));
    ++nextHandle_;
    handles_[handle] = path;
    return handle;
}

RpcReply WinregTestServer::handle(std::uint16_t opnum, const Bytes& stub) {
    // A reopened pipe is a new connection: the handles of the old one are gone.
    if (pipes_.reopened != generation_) {
        // generation_ follows pipes_.reopened, so the handles are cleared once per reopen.
        handles_.clear();
        generation_ = pipes_.reopened;
    }
    // An override bypasses serve, so its requests are not counted unless it calls serve itself.
    if (auto it = override.find(opnum); it != override.end()) return it->second(stub);
    return serve(opnum, stub);
}

RpcReply WinregTestServer::serve(std::uint16_t opnum, const Bytes& stub) {
    ++requests[opnum];
    NdrReader r(stub);
    NdrWriter w;
    const auto bad = RpcReply{{}, kBadStubData, {}};
    // Sent back when an operation yields no handle, and by CloseKey.
    const Bytes zeroHandle(20, 0);

    if (opnum == winreg::op::OpenLocalMachine || opnum == winreg::op::OpenUsers) {
        // The request holds an optional server-name pointer to a u16 and an access mask.
        if (r.pointer()) r.u16();
        r.u32();
        if (!r.ok() || r.remaining()) return bad;
        const Bytes h = newHandle(opnum == winreg::op::OpenLocalMachine ? "HKLM" : "HKU");
        w.raw(h.data(), h.size());
        w.u32(0);
        return reply(w);
    }
    // Every other operation starts with a 20-byte handle. An unknown handle gets an empty stub
    // with a code in the second field, which the client reports as err::InvalidHandle.
    const Bytes handleBytes = r.raw(20);
    const std::string path = r.ok() ? pathOf(handleBytes) : std::string();
    if (path.empty()) return {{}, 0x1C00001Au, {}};
    // pathOf has already checked that the path is in keys, so operator[] inserts nothing here.
    Key* key = &keys[path];

    switch (opnum) {
    case winreg::op::CloseKey:
        if (!r.ok() || r.remaining()) return bad;
        w.raw(zeroHandle.data(), 20);
        // erase tells whether the handle was known, and the status follows from that.
        w.u32(handles_.erase(handleBytes) ? 0 : 6);
        return reply(w);
    case winreg::op::OpenKey:
    case winreg::op::CreateKey: {
        const std::string name = readText(r);
        std::optional<std::uint32_t> disposition;
        if (opnum == winreg::op::CreateKey) {
            readText(r, true);  // the class
            r.u32();            // options
            r.u32();            // access
            if (r.pointer()) return bad;  // security attributes are not expected
            disposition = readDword(r);
        } else {
            // For OpenKey, the options and access mask follow the name.
            r.u32();
            r.u32();
        }
        if (!r.ok() || r.remaining()) return bad;
        // taken is the disposition written back: 2 unless some part of the path had to be created,
        // which makes it 1.
        std::uint32_t code = key ? 0 : 6, taken = 2;
        std::string target = path;
        if (key) {
            std::string rest = name;
            // The walk goes one part at a time: "SOFTWARE\\Calimor" from HKLM visits
            // "HKLM\\SOFTWARE", then "HKLM\\SOFTWARE\\CALIMOR". New keys keep the case they were
            // given and get a last-write time of 1000. Parts made before a failure stay.
            while (!rest.empty()) {
                const auto slash = rest.find('\\');
                const std::string part = rest.substr(0, slash);
                rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
                const std::string next = target + "\\" + upper(part);
                if (part.empty()) {
                    code = kBadPathname;
                    break;
                }
                if (!keys.count(next)) {
                    if (opnum == winreg::op::OpenKey) {
                        code = 2;
                        break;
                    }
                    keys[next] = {part, {}, 1000};
                    taken = 1;
                }
                target = next;
            }
        }
        // Only success gets a new handle; failures return the zero handle.
        const Bytes h = code == 0 ? newHandle(target) : zeroHandle;
        w.raw(h.data(), 20);
        if (opnum == winreg::op::CreateKey) {
            // The disposition is written back only when the client sent a pointer for it.
            if (w.pointer(disposition.has_value())) w.u32(code == 0 ? taken : 0);
        }
        w.u32(code);
        return reply(w);
    }
    case winreg::op::DeleteKey: {
        const std::string name = readText(r);
        if (!r.ok() || r.remaining()) return bad;
        if (!key) return status(6);
        // The name is appended whole and never split, so a separator at the end yields a path that
        // does not exist.
        const std::string target = path + "\\" + upper(name);
        if (!keys.count(target)) return status(2);
        // Any key whose parent is the target blocks the delete with status 5.
        for (const auto& [other, node] : keys)
            if (parentOf(other) == target) return status(5);
        keys.erase(target);
        return status(0);
    }
    case winreg::op::DeleteValue:
    case winreg::op::SetValue: {
        const std::string name = readText(r);
        std::uint32_t type = 0;
        Bytes data;
        if (opnum == winreg::op::SetValue) {
            type = r.u32();
            // The data is a conformant array, followed by a length that must equal its byte count.
            data = r.conformantBytes(r.remaining());
            if (r.u32() != data.size()) return bad;
        }
        if (!r.ok() || r.remaining()) return bad;
        if (!key) return status(6);
        auto it = std::find_if(key->values.begin(), key->values.end(),
                               [&](const Value& v) { return upper(v.name) == upper(name); });
        if (opnum == winreg::op::DeleteValue) {
            if (it == key->values.end()) return status(2);
            key->values.erase(it);
        } else if (it == key->values.end()) {
            // A new value keeps the name as sent. An existing value keeps its stored name and gets
            // the new type and data.
            key->values.push_back({name, type, data});
        } else {
            *it = {it->name, type, data};
        }
        return status(0);
    }
    case winreg::op::EnumKey: {
        // Next come the index, the offered name buffer, an optional class buffer and an optional
        // time.
        const std::uint32_t index = r.u32();
        const std::uint16_t nameBytes = readBuffer(r);
        const bool classWanted = r.pointer() != 0;
        if (classWanted) readBuffer(r);
        const bool timeWanted = r.pointer() != 0;
        if (timeWanted) {
            r.u32();
            r.u32();
        }
        if (!r.ok() || r.remaining()) return bad;
        std::vector<const Key*> children;
        // The direct children are found by scanning every path for its parent, in the map's
        // iteration order.
        for (const auto& [other, node] : keys)
            if (key && parentOf(other) == path) children.push_back(&node);
        std::uint32_t code = key ? 0 : 6;
        // Index past the children gives 259; a name too long for the offered buffer gives 234. In
        // either case an empty name is written.
        if (code == 0 && index >= children.size()) code = 259;
        if (code == 0 && !writeName(w, children[index]->name, nameBytes)) code = 234;
        if (code != 0) writeEmptyName(w);
        if (w.pointer(classWanted)) writeEmptyName(w);
        if (w.pointer(timeWanted)) {
            // The time goes out as two u32 halves, low half first, and is 0 when nothing was
            // found.
            const std::uint64_t time = code == 0 ? std::uint64_t(children[index]->lastWrite) : 0;
            w.u32(std::uint32_t(time));
            w.u32(std::uint32_t(time >> 32));
        }
        w.u32(code);
        return reply(w);
    }
    case winreg::op::EnumValue:
    case winreg::op::QueryValue: {
        std::uint32_t index = 0;
        std::uint16_t nameBytes = 0;
        std::string name;
        if (opnum == winreg::op::EnumValue) {
            index = r.u32();
            // EnumValue offers a name buffer. QueryValue sends the name it wants.
            nameBytes = readBuffer(r);
        } else {
            name = readText(r);
        }
        const auto type = readDword(r);
        std::optional<std::uint32_t> offered;
        // The data pointer carries the offered size as maximum count; offset and actual must both
        // be 0.
        if (r.pointer()) {
            offered = r.u32();
            if (r.u32() != 0 || r.u32() != 0) return bad;
        }
        const auto size = readDword(r);
        const auto length = readDword(r);
        if (!r.ok() || r.remaining() || !type || !size || !length) return bad;
        // The offered array size must match the size DWORD.
        if (offered && *offered != *size) return bad;
        const Value* found = nullptr;
        std::uint32_t code = key ? 0 : 6;
        if (code == 0 && opnum == winreg::op::EnumValue) {
            if (index < key->values.size()) found = &key->values[index];
            else code = 259;
        } else if (code == 0) {
            found = value(path, name);
            if (!found) code = 2;
        }
        // Data larger than the offered buffer gives 234.
        if (found && offered && found->data.size() > *offered) code = 234;
        // For EnumValue, a missing entry or a name that does not fit also writes an empty name,
        // with 234 when no other code was set.
        if (opnum == winreg::op::EnumValue && !(found && writeName(w, found->name, nameBytes))) {
            if (code == 0) code = 234;
            writeEmptyName(w);
        }
        // Data is sent only on success and only when a buffer was offered.
        const bool send = code == 0 && offered;
        if (w.pointer(true)) w.u32(found ? found->type : 0);
        if (w.pointer(offered.has_value())) {
            const std::uint32_t n = send ? std::uint32_t(found->data.size()) : 0;
            w.u32(*offered);
            w.u32(0);
            w.u32(n);
            if (n) w.raw(found->data.data(), n);
        }
        std::uint32_t reported = found ? std::uint32_t(found->data.size()) : 0;
        // The flag makes a too-small EnumValue report the offered size instead of the size needed.
        if (code == 234 && opnum == winreg::op::EnumValue && enumMoreDataWithoutSize) reported = *offered;
        if (w.pointer(true)) w.u32(reported);
        // The length is non-zero only when data was sent.
        if (w.pointer(true)) w.u32(send ? std::uint32_t(found->data.size()) : 0);
        w.u32(code);
        return reply(w);
    }
    case winreg::op::QueryInfoKey: {
        readBuffer(r);
        if (!r.ok() || r.remaining()) return bad;
        // In order: sub-keys, longest sub-key name in units, an unused zero, values, longest value
        // name in units, largest data in bytes, and one more zero. Names are measured without
        // their null, so "Alpha" counts 5.
        std::uint32_t counts[7] = {};
        if (key) {
            for (const auto& [other, node] : keys)
                if (parentOf(other) == path) {
                    ++counts[0];
                    counts[1] = std::max(counts[1], std::uint32_t(wide(node.name).size() / 2));
                }
            counts[3] = std::uint32_t(key->values.size());
            for (const auto& v : key->values) {
                counts[4] = std::max(counts[4], std::uint32_t(wide(v.name).size() / 2));
                counts[5] = std::max(counts[5], std::uint32_t(v.data.size()));
            }
        }
        writeEmptyName(w);
        for (std::uint32_t c : counts) w.u32(c);
        // The last-write time goes out low half first.
        w.u32(std::uint32_t(key ? key->lastWrite : 0));
        w.u32(std::uint32_t(key ? key->lastWrite >> 32 : 0));
        w.u32(key ? 0 : 6);
        return reply(w);
    }
    case winreg::op::SaveKey:
    case winreg::op::RestoreKey:
        // The file name is recorded before the rest of the stub is checked.
        lastFileName = readText(r);
        // SaveKey must carry a null security-attribute pointer; RestoreKey carries a flags u32.
        if (opnum == winreg::op::SaveKey ? r.pointer() != 0 : (r.u32(), false)) return bad;
        if (!r.ok() || r.remaining()) return bad;
        return status(key ? kBadPathname : 6);
    default:
        // An unhandled opnum gets an empty stub with a code in the second field.
        return {{}, 0x1C010002u, {}};
    }
}

}  // namespace calimor::test
