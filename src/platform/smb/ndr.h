#pragma once

// NDR (Network Data Representation, transfer syntax 2.0, little-endian, 32-bit pointers):
// the encoding of the arguments of DCE/RPC calls. The writer lays out primitives with their
// natural alignment; the caller writes the deferred referents of embedded pointers in the
// order NDR wants (after the structure that holds them). The reader checks every length,
// count and offset against the data received: on the first inconsistency it fails for good
// (`ok()` turns false, every later read gives zero or empty), so a decoder reads on and tests
// `ok()` once at the end.
//
// Texts are the program's UTF-8 on one side and UTF-16LE on the wire.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace calimor::platform::smb {

using Bytes = std::vector<std::uint8_t>;

// A context handle (policy handle): 20 opaque bytes given out by the server.
struct PolicyHandle {
    std::array<std::uint8_t, 20> bytes{};
    bool isNull() const;
    friend bool operator==(const PolicyHandle&, const PolicyHandle&) = default;
};

class NdrWriter {
public:
    void align(std::size_t n);
    void u8(std::uint8_t v);
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void u64(std::uint64_t v);
    void raw(const void* data, std::size_t size);

    // A unique or full pointer: a fresh referent id, or 0 for null. Returns `present`.
    bool pointer(bool present);

    // A [string] wchar_t*: conformant varying array of UTF-16 units ending with a null.
    // Returns false (and writes an empty string) for text that is not valid UTF-8.
    bool stringz(std::string_view utf8);

    // RPC_UNICODE_STRING, header and body together (for an argument or a structure whose only
    // pointer is this one). Length counts bytes, with the terminating null when `withNull`.
    // An empty text with `nullWhenEmpty` is sent with a null buffer.
    bool unicodeString(std::string_view utf8, bool withNull, bool nullWhenEmpty = false);
    // The same in two parts, for structures with several strings: the headers first, then the
    // bodies in the same order.
    bool unicodeStringHeader(std::string_view utf8, bool withNull, bool nullWhenEmpty = false);
    void unicodeStringBody(std::string_view utf8, bool withNull, bool nullWhenEmpty = false);

    // A conformant varying byte array of maximum `maxCount` holding `data`.
    void conformantVaryingBytes(std::uint32_t maxCount, const std::uint8_t* data, std::uint32_t size);
    // A conformant byte array.
    void conformantBytes(const std::uint8_t* data, std::uint32_t size);

    void policyHandle(const PolicyHandle& handle);
    // RPC_SID from a binary SID (revision, count, authority, sub-authorities); false when the
    // bytes are no SID.
    bool sid(const std::uint8_t* sid, std::size_t size);

    std::size_t size() const { return data_.size(); }
    const Bytes& data() const { return data_; }
    Bytes take() { return std::move(data_); }

private:
    Bytes data_;
    std::uint32_t nextReferent_ = 0x00020000;
};

class NdrReader {
public:
    NdrReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    explicit NdrReader(const Bytes& bytes) : NdrReader(bytes.data(), bytes.size()) {}

    bool ok() const { return ok_; }
    // Marks the data as inconsistent (a decoder's own check failed).
    void fail() { ok_ = false; }
    std::size_t remaining() const { return ok_ ? size_ - pos_ : 0; }
    std::size_t position() const { return pos_; }

    void align(std::size_t n);
    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::uint64_t u64();
    // `size` bytes as they are; empty (and failed) when fewer remain.
    Bytes raw(std::size_t size);
    void skip(std::size_t size);

    // A pointer's referent id: non-zero when the referent follows.
    std::uint32_t pointer() { return u32(); }

    // A [string] wchar_t* body (max count, offset, actual count, units). The terminating null
    // and anything after it are dropped. Fails on counts that do not fit the data or text that
    // is no valid UTF-16.
    std::string stringz();

    // RPC_UNICODE_STRING header: byte length, maximum length and the buffer's referent.
    struct UnicodeStringHeader {
        std::uint16_t length = 0;
        std::uint16_t maximumLength = 0;
        std::uint32_t referent = 0;
    };
    UnicodeStringHeader unicodeStringHeader();
    // Its body (nothing to read when the referent is null); checks it against the header.
    std::string unicodeStringBody(const UnicodeStringHeader& header);
    // Header and body together.
    std::string unicodeString();

    // A conformant varying byte array: at most `limit` bytes are accepted.
    Bytes conformantVaryingBytes(std::size_t limit);
    // A conformant byte array.
    Bytes conformantBytes(std::size_t limit);
    // The count of a conformant array of `elementSize`-byte elements, checked against the data
    // left (so a hostile count cannot make a caller allocate or read beyond it).
    std::uint32_t arrayCount(std::size_t elementSize);

    PolicyHandle policyHandle();
    // RPC_SID as a binary SID.
    Bytes sid();

private:
    bool need(std::size_t n);
    std::string utf16Units(std::uint32_t count);

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace calimor::platform::smb
