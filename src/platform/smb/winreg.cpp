/*
 * Implements the remote registry calls of winreg::Client. Each method builds its NDR arguments
 * with NdrWriter, sends them to the computer's winreg pipe through call (keptRoot through
 * callPipeKept), and decodes the answer in a lambda that returns a Win32 code. A non-null kept_
 * token goes along with every call. Server-filled sizes are checked against the buffers offered,
 * and a mismatch fails the reader. Several decoders hand names, times or info to the caller only
 * on success.
 */
#include "platform/smb/winreg.h"

#include "platform/smb/smb_errors.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb::winreg {

namespace {

// A name as RRP_UNICODE_STRING: UTF-16LE with its terminating null counted in the length.
bool writeName(NdrWriter& w, std::string_view name) { return w.unicodeString(name, true); }

// An RRP_UNICODE_STRING the server fills: empty, with a buffer of `bytes` bytes (no buffer
// when zero).
void writeEmptyBuffer(NdrWriter& w, std::uint16_t bytes) {
    // Length 0 and maximum length `bytes`, then the buffer pointer; a present buffer carries max
    // count in UTF-16 units, offset 0 and actual count 0. E.g. 512 bytes gives max count 256.
    w.u16(0);
    w.u16(bytes);
    if (w.pointer(bytes != 0)) {
        w.u32(bytes / 2u);
        w.u32(0);
        w.u32(0);
    }
}

// A name the server filled in a buffer of `offered` bytes: longer than the buffer is a lie.
std::string readName(NdrReader& r, std::size_t offered) {
    const NdrReader::UnicodeStringHeader header = r.unicodeStringHeader();
    // The length is checked before the body is read, so a length above `offered` fails the reader.
    if (header.length > offered) r.fail();
    return r.unicodeStringBody(header);
}

// FILETIME: two 32-bit halves, low first.
std::int64_t readFileTime(NdrReader& r) {
    const std::uint32_t low = r.u32();
    const std::uint32_t high = r.u32();
    // The high half goes into the upper 32 bits and is ORed with the low half. E.g. high 1, low 2
    // gives 4294967298.
    return std::int64_t(std::uint64_t(high) << 32 | low);
}

std::uint32_t readStatus(NdrReader& r) { return r.u32(); }

// [in, out, unique] DWORD.
void writeDword(NdrWriter& w, std::uint32_t value) {
    w.pointer(true);
    w.u32(value);
}
// An absent pointer reads as 0, the same as a present zero.
std::uint32_t readOptionalDword(NdrReader& r) { return r.pointer() ? r.u32() : 0; }

// The arguments BaseRegQueryValue and BaseRegEnumValue share after the name: type, data
// buffer (absent when `dataBytes` is negative), its size and the length sent.
void writeValueBuffers(NdrWriter& w, std::int64_t dataBytes) {
    // Type is sent as 0. A present data buffer is an empty conformant-varying array of dataBytes,
    // followed by size = dataBytes (0 when absent) and length 0.
    writeDword(w, 0);
    if (w.pointer(dataBytes >= 0)) w.conformantVaryingBytes(std::uint32_t(dataBytes), nullptr, 0);
    writeDword(w, dataBytes >= 0 ? std::uint32_t(dataBytes) : 0);
    writeDword(w, 0);
}

// Their answer, checked against what was offered: data present up to the size reported, and
// with 234 a size needed beyond the buffer. Samba's BaseRegEnumValue answers 234 with the size
// offered instead (`sizeOnMoreData` false): the size is then unknown (0).
int readValueBuffers(NdrReader& r, std::int64_t dataBytes, bool sizeOnMoreData, ValueData* value) {
    value->type = readOptionalDword(r);
    // With no buffer sent, offered is 0.
    const std::size_t offered = dataBytes >= 0 ? std::size_t(dataBytes) : 0;
    value->data = r.pointer() ? r.conformantVaryingBytes(offered) : Bytes();
    value->size = readOptionalDword(r);
    readOptionalDword(r);  // the length sent: the data array carries it too
    const int status = win32FromWerror(readStatus(r));
    // A reported size above kMaxDataSize fails the reader whatever the status.
    if (value->size > kMaxDataSize) r.fail();
    // E.g. QueryValue offering 16 bytes for a 40-byte value must report 40 with MoreData, and a
    // report of 16 or less fails the reader. EnumValue instead keeps going with size 0.
    if (status == err::MoreData && dataBytes >= 0 && value->size <= offered) {
        if (sizeOnMoreData) r.fail();
        value->size = 0;
    }
    // E.g. 16 bytes of data with size 10 is cut to 10 bytes; 8 bytes with size 10 fails the
    // reader. Without a buffer, any data is dropped, leaving type and size only.
    if (status == err::Success) {
        if (dataBytes >= 0) {
            if (value->data.size() < value->size) r.fail();
            else value->data.resize(value->size);
        } else {
            value->data.clear();
        }
    }
    return status;
}

}  // namespace

const RpcInterface& rpcInterface() {
    // Built once on first use; every call gets the same object.
    static const RpcInterface iface = RpcInterface::of("338cd001-2244-31f1-aaaa-900038001003", 1, 0);
    return iface;
}

int Client::call(std::uint16_t opnum, const Bytes& request, const std::function<int(NdrReader&)>& decode) {
    // Every method except keptRoot comes through here, so kept_ (null or a session token) goes
    // with each such call.
    return callPipe(pipes_, computer_, kPipeName, rpcInterface(), opnum, request, decode, kept_);
}

namespace {

// A null unique pointer for the server name, then the access mask; the same body serves every root
// opnum.
Bytes openRootRequest(std::uint32_t access) {
    NdrWriter w;
    w.pointer(false);  // the server name, which the server ignores
    w.u32(access);
    return w.data();
}

// The handle is stored before the status is read, so *key is written whatever the status.
int readRoot(NdrReader& r, PolicyHandle* key) {
    *key = r.policyHandle();
    return win32FromWerror(readStatus(r));
}

}  // namespace

int Client::openRoot(std::uint16_t opnum, std::uint32_t access, PolicyHandle* key) {
    return call(opnum, openRootRequest(access), [&](NdrReader& r) { return readRoot(r, key); });
}

int Client::keptRoot(std::uint16_t opnum, std::uint32_t access, PolicyHandle* key) {
    // The same request and decoder as openRoot; only the transport call differs.
    return callPipeKept(pipes_, computer_, kPipeName, rpcInterface(), opnum, openRootRequest(access),
                        [&](NdrReader& r) { return readRoot(r, key); }, kept_);
}

int Client::closeKey(const PolicyHandle& key) {
    NdrWriter w;
    w.policyHandle(key);
    return call(op::CloseKey, w.data(), [&](NdrReader& r) {
        // The returned handle is read only to reach the status behind it.
        r.policyHandle();
        return win32FromWerror(readStatus(r));
    });
}

int Client::openKey(const PolicyHandle& parent, std::string_view subKey, std::uint32_t options,
                    std::uint32_t access, PolicyHandle* key) {
    NdrWriter w;
    w.policyHandle(parent);
    // A name that cannot be written is refused before anything is sent.
    if (!writeName(w, subKey)) return err::InvalidParameter;
    w.u32(options);
    w.u32(access);
    return call(op::OpenKey, w.data(), [&](NdrReader& r) {
        *key = r.policyHandle();
        return win32FromWerror(readStatus(r));
    });
}

int Client::createKey(const PolicyHandle& parent, std::string_view subKey, std::string_view className,
                      std::uint32_t options, std::uint32_t access, PolicyHandle* key,
                      std::uint32_t* disposition) {
    NdrWriter w;
    w.policyHandle(parent);
    if (!writeName(w, subKey)) return err::InvalidParameter;
    // No class is sent as an empty string without a buffer.
    if (!w.unicodeString(className, !className.empty(), true)) return err::InvalidParameter;
    w.u32(options);
    w.u32(access);
    w.pointer(false);  // security attributes: the server's defaults
    // The disposition goes out as a present DWORD 0 for the server to fill.
    writeDword(w, 0);
    return call(op::CreateKey, w.data(), [&](NdrReader& r) {
        *key = r.policyHandle();
        // Read even when the caller passes no disposition, so decoding stays in step with the
        // answer.
        const std::uint32_t taken = readOptionalDword(r);
        if (disposition) *disposition = taken;
        return win32FromWerror(readStatus(r));
    });
}

int Client::deleteKey(const PolicyHandle& parent, std::string_view subKey) {
    NdrWriter w;
    w.policyHandle(parent);
    if (!writeName(w, subKey)) return err::InvalidParameter;
    return call(op::DeleteKey, w.data(), [](NdrReader& r) { return win32FromWerror(readStatus(r)); });
}

int Client::deleteValue(const PolicyHandle& key, std::string_view name) {
    NdrWriter w;
    w.policyHandle(key);
    if (!writeName(w, name)) return err::InvalidParameter;
    return call(op::DeleteValue, w.data(), [](NdrReader& r) { return win32FromWerror(readStatus(r)); });
}

int Client::enumKey(const PolicyHandle& key, std::uint32_t index, std::uint16_t nameBytes,
                    std::uint16_t classBytes, std::string* name, std::int64_t* lastWriteTime) {
    NdrWriter w;
    w.policyHandle(key);
    w.u32(index);
    writeEmptyBuffer(w, nameBytes);
    // Pointer to the class buffer, and below a present FILETIME of zeros: in/out arguments the
    // server fills.
    w.pointer(true);
    writeEmptyBuffer(w, classBytes);
    w.pointer(true);  // the last write time
    w.u32(0);
    w.u32(0);
    return call(op::EnumKey, w.data(), [&](NdrReader& r) {
        // Name and class are each checked against their offered sizes; the class is read only to
        // advance, and name and time reach the caller only on success.
        std::string text = readName(r, nameBytes);
        if (r.pointer()) readName(r, classBytes);
        const std::int64_t time = r.pointer() ? readFileTime(r) : 0;
        const int status = win32FromWerror(readStatus(r));
        if (status == err::Success) {
            *name = std::move(text);
            if (lastWriteTime) *lastWriteTime = time;
        }
        return status;
    });
}

int Client::enumValue(const PolicyHandle& key, std::uint32_t index, std::uint16_t nameBytes, std::int64_t dataBytes,
                      std::string* name, ValueData* value) {
    NdrWriter w;
    w.policyHandle(key);
    w.u32(index);
    writeEmptyBuffer(w, nameBytes);
    writeValueBuffers(w, dataBytes);
    return call(op::EnumValue, w.data(), [&](NdrReader& r) {
        std::string text = readName(r, nameBytes);
        // The name reaches the caller only on success; value is filled by readValueBuffers
        // whatever the status.
        const int status = readValueBuffers(r, dataBytes, false, value);
        if (status == err::Success) *name = std::move(text);
        return status;
    });
}

int Client::queryInfoKey(const PolicyHandle& key, KeyInfo* info) {
    // The class is asked without a buffer first; a server that wants one for it (234) is
    // asked again with the largest.
    int status = err::MoreData;
    // First pass offers 0 bytes. Only MoreData leads to a second pass with 0xFFFE, the largest
    // even 16-bit size; a second MoreData is returned as it is.
    for (std::uint16_t classBytes : {std::uint16_t(0), std::uint16_t(0xFFFE)}) {
        NdrWriter w;
        w.policyHandle(key);
        writeEmptyBuffer(w, classBytes);
        status = call(op::QueryInfoKey, w.data(), [&](NdrReader& r) {
            KeyInfo out;
            out.className = readName(r, classBytes);
            out.counts.subKeys = r.u32();
            out.counts.maxSubKeyLength = r.u32();
            out.counts.maxClassLength = r.u32();
            out.counts.values = r.u32();
            out.counts.maxValueNameLength = r.u32();
            out.counts.maxValueLength = r.u32();
            out.securityDescriptorSize = r.u32();
            out.counts.lastWriteTime = readFileTime(r);
            const int result = win32FromWerror(readStatus(r));
            // Replaced only on success, so a MoreData pass leaves *info untouched.
            if (result == err::Success) *info = std::move(out);
            return result;
        });
        if (status != err::MoreData) break;
    }
    return status;
}

int Client::queryValue(const PolicyHandle& key, std::string_view name, std::int64_t dataBytes, ValueData* value) {
    NdrWriter w;
    w.policyHandle(key);
    if (!writeName(w, name)) return err::InvalidParameter;
    writeValueBuffers(w, dataBytes);
    // true: a MoreData answer must report a size above the buffer offered, or the reader fails.
    return call(op::QueryValue, w.data(), [&](NdrReader& r) { return readValueBuffers(r, dataBytes, true, value); });
}

int Client::setValue(const PolicyHandle& key, std::string_view name, std::uint32_t type, const std::uint8_t* data,
                     std::uint32_t size) {
    // Data above kMaxDataSize is refused before any encoding.
    if (size > kMaxDataSize) return err::InvalidParameter;
    NdrWriter w;
    w.policyHandle(key);
    if (!writeName(w, name)) return err::InvalidParameter;
    w.u32(type);
    // The data array carries size, and the length argument after it repeats it.
    w.conformantBytes(data, size);
    w.u32(size);
    return call(op::SetValue, w.data(), [](NdrReader& r) { return win32FromWerror(readStatus(r)); });
}

int Client::saveKey(const PolicyHandle& key, std::string_view fileName) {
    NdrWriter w;
    w.policyHandle(key);
    if (!writeName(w, fileName)) return err::InvalidParameter;
    w.pointer(false);  // security attributes of the file: the server's defaults
    return call(op::SaveKey, w.data(), [](NdrReader& r) { return win32FromWerror(readStatus(r)); });
}

int Client::restoreKey(const PolicyHandle& key, std::string_view fileName, std::uint32_t flags) {
    NdrWriter w;
    w.policyHandle(key);
    if (!writeName(w, fileName)) return err::InvalidParameter;
    // flags are sent unchanged.
    w.u32(flags);
    return call(op::RestoreKey, w.data(), [](NdrReader& r) { return win32FromWerror(readStatus(r)); });
}

}  // namespace calimor::platform::smb::winreg
