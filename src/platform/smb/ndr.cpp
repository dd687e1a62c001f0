/*
 * Encodes and decodes little-endian NDR data for DCE/RPC arguments. NdrWriter appends to a byte
 * vector, padding each primitive to its own size and taking pointer referent ids from a counter,
 * so the caller must write headers and deferred bodies in the order they belong on the wire.
 * NdrReader walks a borrowed buffer with a position and a sticky ok flag. need() is its single
 * bounds check, and once that check or any consistency test fails, every later read gives zero or
 * empty. Text passes between UTF-8 and UTF-16LE through wideOf on the writing side and utf16Units
 * on the reading side.
 */
#include "platform/smb/ndr.h"

#include <algorithm>

#include "platform/security.h"
#include "platform/wide_text.h"

namespace calimor::platform::smb {

namespace {

// UTF-16LE bytes of `utf8`, with a null unit when asked; false for malformed UTF-8.
bool wideOf(std::string_view utf8, bool withNull, std::string* wide) {
    // On malformed UTF-8 the partial output is dropped and an empty text is used instead, still
    // null-terminated when asked, so a caller that writes it still sends a well-formed empty
    // string.
    if (!utf8ToUtf16le(utf8, wide)) {
        wide->clear();
        if (withNull) wide->append(2, '\0');
        return false;
    }
    if (withNull) wide->append(2, '\0');
    return true;
}

}  // namespace

bool PolicyHandle::isNull() const {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// ---- writer

void NdrWriter::align(std::size_t n) {
    while (data_.size() % n != 0) data_.push_back(0);
}

// A single byte needs no alignment, so no padding is written before it.
void NdrWriter::u8(std::uint8_t v) { data_.push_back(v); }

void NdrWriter::u16(std::uint16_t v) {
    align(2);
    data_.push_back(std::uint8_t(v));
    data_.push_back(std::uint8_t(v >> 8));
}

void NdrWriter::u32(std::uint32_t v) {
    align(4);
    // Lowest byte first, e.g. 0x12345678 goes out as 78 56 34 12.
    for (int i = 0; i < 4; ++i) data_.push_back(std::uint8_t(v >> (8 * i)));
}

void NdrWriter::u64(std::uint64_t v) {
    align(8);
    for (int i = 0; i < 8; ++i) data_.push_back(std::uint8_t(v >> (8 * i)));
}

void NdrWriter::raw(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    data_.insert(data_.end(), p, p + size);
}

bool NdrWriter::pointer(bool present) {
    if (!present) {
        u32(0);
        return false;
    }
    // Referent ids start at 0x00020000 and step by 4, so each non-null pointer written by one
    // writer gets its own non-zero id, while null is sent as 0.
    u32(nextReferent_);
    nextReferent_ += 4;
    return true;
}

bool NdrWriter::stringz(std::string_view utf8) {
    std::string wide;
    const bool valid = wideOf(utf8, true, &wide);
    // The unit count includes the null unit: "AB" gives 6 bytes, so 3 is sent as both maximum and
    // actual count, with offset 0 between them.
    const auto units = std::uint32_t(wide.size() / 2);
    u32(units);
    u32(0);
    u32(units);
    raw(wide.data(), wide.size());
    return valid;
}

bool NdrWriter::unicodeStringHeader(std::string_view utf8, bool withNull, bool nullWhenEmpty) {
    std::string wide;
    bool valid = wideOf(utf8, withNull, &wide);
    // The length fields are 16-bit byte counts, so a text longer than 0xFFFE bytes is sent empty
    // and reported invalid.
    if (wide.size() > 0xFFFE) {
        wide.clear();
        valid = false;
    }
    // Only an empty text with nullWhenEmpty gets zero lengths and a null buffer pointer; any other
    // text, empty or not, gets a referent and later a body.
    const bool present = !(nullWhenEmpty && utf8.empty());
    const auto length = present ? std::uint16_t(wide.size()) : std::uint16_t(0);
    u16(length);
    u16(length);
    pointer(present);
    return valid;
}

void NdrWriter::unicodeStringBody(std::string_view utf8, bool withNull, bool nullWhenEmpty) {
    // The same test as in unicodeStringHeader, so a null pointer written there means no body is
    // written here.
    if (nullWhenEmpty && utf8.empty()) return;
    std::string wide;
    wideOf(utf8, withNull, &wide);
    if (wide.size() > 0xFFFE) wide.clear();
    // Maximum and actual count are both the number of units written, and a reader checks the
    // actual count times two against the header's byte length.
    const auto units = std::uint32_t(wide.size() / 2);
    u32(units);
    u32(0);
    u32(units);
    raw(wide.data(), wide.size());
}

bool NdrWriter::unicodeString(std::string_view utf8, bool withNull, bool nullWhenEmpty) {
    const bool valid = unicodeStringHeader(utf8, withNull, nullWhenEmpty);
    // Text found invalid by the header has its body written from an empty text instead of the
    // original bytes.
    unicodeStringBody(valid ? utf8 : std::string_view(), withNull, nullWhenEmpty);
    return valid;
}

void NdrWriter::conformantVaryingBytes(std::uint32_t maxCount, const std::uint8_t* data, std::uint32_t size) {
    // The maximum is raised to at least `size`, so the actual count written never exceeds it.
    u32(std::max(maxCount, size));
    u32(0);
    u32(size);
    if (size != 0) raw(data, size);
}

void NdrWriter::conformantBytes(const std::uint8_t* data, std::uint32_t size) {
    u32(size);
    if (size != 0) raw(data, size);
}

void NdrWriter::policyHandle(const PolicyHandle& handle) {
    align(4);
    // The 20 handle bytes are copied unchanged after 4-byte alignment.
    raw(handle.bytes.data(), handle.bytes.size());
}

bool NdrWriter::sid(const std::uint8_t* sid, std::size_t size) {
    if (!isValidSid(sid, size)) return false;
    // Byte 1 of a binary SID is its sub-authority count, sent first as the array's conformance;
    // then come the 8-byte head and 4 bytes per sub-authority, so count 1 gives 12 bytes.
    const std::uint8_t count = sid[1];
    u32(count);
    raw(sid, 8 + 4 * std::size_t(count));
    return true;
}

// ---- reader

bool NdrReader::need(std::size_t n) {
    // Written as n > size_ - pos_ rather than pos_ + n > size_ so that a huge n cannot wrap
    // around; pos_ never passes size_.
    if (!ok_ || n > size_ - pos_) {
        ok_ = false;
        return false;
    }
    return true;
}

void NdrReader::align(std::size_t n) {
    // Padding up to the next multiple of n, e.g. position 6 with n 4 gives 2; padding that would
    // run past the end fails the reader.
    const std::size_t padding = (n - pos_ % n) % n;
    if (need(padding)) pos_ += padding;
}

std::uint8_t NdrReader::u8() {
    if (!need(1)) return 0;
    return data_[pos_++];
}

std::uint16_t NdrReader::u16() {
    align(2);
    if (!need(2)) return 0;
    const std::uint16_t v = std::uint16_t(data_[pos_] | data_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
}

std::uint32_t NdrReader::u32() {
    align(4);
    if (!need(4)) return 0;
    std::uint32_t v = 0;
    // Built from the highest byte down, so the first byte on the wire ends up as the lowest.
    for (int i = 3; i >= 0; --i) v = v << 8 | data_[pos_ + std::size_t(i)];
    pos_ += 4;
    return v;
}

std::uint64_t NdrReader::u64() {
    align(8);
    if (!need(8)) return 0;
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | data_[pos_ + std::size_t(i)];
    pos_ += 8;
    return v;
}

Bytes NdrReader::raw(std::size_t size) {
    if (!need(size)) return {};
    Bytes out(data_ + pos_, data_ + pos_ + size);
    pos_ += size;
    return out;
}

void NdrReader::skip(std::size_t size) {
    if (need(size)) pos_ += size;
}

std::uint32_t NdrReader::arrayCount(std::size_t elementSize) {
    const std::uint32_t count = u32();
    // A count that cannot fit in the bytes left fails here, before a caller loops or reserves. For
    // example, 1000 elements of 12 bytes with 100 bytes remaining fails, since at most 8 fit. An
    // elementSize of 0 skips the test.
    if (ok_ && elementSize != 0 && count > remaining() / elementSize) ok_ = false;
    return ok_ ? count : 0;
}

std::string NdrReader::utf16Units(std::uint32_t count) {
    if (!need(std::size_t(count) * 2)) return {};
    // All `count` units are consumed even when the text stops earlier, so the position lands after
    // the whole array.
    std::string_view wide(reinterpret_cast<const char*>(data_ + pos_), std::size_t(count) * 2);
    pos_ += std::size_t(count) * 2;
    // The text ends at its first null unit.
    for (std::size_t i = 0; i + 1 < wide.size(); i += 2) {
        // Only even offsets are tested, so a zero byte that is half of a non-null unit does not
        // end the text.
        if (wide[i] == 0 && wide[i + 1] == 0) {
            wide = wide.substr(0, i);
            break;
        }
    }
    std::string text;
    // Text that is not valid UTF-16 fails the whole reader, not just this string.
    if (!utf16leToUtf8(wide, &text)) {
        ok_ = false;
        return {};
    }
    return text;
}

std::string NdrReader::stringz() {
    const std::uint32_t maxCount = u32();
    const std::uint32_t offset = u32();
    const std::uint32_t actual = u32();
    // Only offset 0 is accepted, and the actual count may not exceed the maximum.
    if (!ok_ || offset != 0 || actual > maxCount) {
        ok_ = false;
        return {};
    }
    return utf16Units(actual);
}

NdrReader::UnicodeStringHeader NdrReader::unicodeStringHeader() {
    UnicodeStringHeader h;
    h.length = u16();
    h.maximumLength = u16();
    h.referent = pointer();
    // The byte length must be even, since each unit is two bytes, and must not exceed the maximum
    // length.
    if (h.length > h.maximumLength || h.length % 2 != 0) ok_ = false;
    return h;
}

std::string NdrReader::unicodeStringBody(const UnicodeStringHeader& header) {
    // A null referent means no body follows, so nothing is read and the text is empty.
    if (!ok_ || header.referent == 0) return {};
    const std::uint32_t maxCount = u32();
    const std::uint32_t offset = u32();
    const std::uint32_t actual = u32();
    // The body's actual count must be exactly half the header's byte length (length 10 needs 5
    // units), and its maximum must hold at least that many bytes.
    if (!ok_ || offset != 0 || actual > maxCount || actual * 2 != header.length ||
        maxCount * 2 < header.length) {
        ok_ = false;
        return {};
    }
    return utf16Units(actual);
}

std::string NdrReader::unicodeString() {
    const UnicodeStringHeader header = unicodeStringHeader();
    return unicodeStringBody(header);
}

Bytes NdrReader::conformantVaryingBytes(std::size_t limit) {
    const std::uint32_t maxCount = u32();
    const std::uint32_t offset = u32();
    const std::uint32_t actual = u32();
    // `limit` bounds how much a caller accepts, independently of the counts the sender claims.
    if (!ok_ || offset != 0 || actual > maxCount || actual > limit) {
        ok_ = false;
        return {};
    }
    return raw(actual);
}

Bytes NdrReader::conformantBytes(std::size_t limit) {
    const std::uint32_t count = u32();
    if (!ok_ || count > limit) {
        ok_ = false;
        return {};
    }
    return raw(count);
}

PolicyHandle NdrReader::policyHandle() {
    PolicyHandle handle;
    align(4);
    // On a shortfall the handle stays all zero, which isNull reports, and the reader is failed by
    // need().
    if (!need(handle.bytes.size())) return handle;
    std::copy_n(data_ + pos_, handle.bytes.size(), handle.bytes.begin());
    pos_ += handle.bytes.size();
    return handle;
}

Bytes NdrReader::sid() {
    const std::uint32_t count = u32();
    // The count is checked before reading, so at most 8 + 4 × SidMaxSubAuthorities bytes are ever
    // taken.
    if (!ok_ || count > SidMaxSubAuthorities) {
        ok_ = false;
        return {};
    }
    Bytes bytes = raw(8 + 4 * std::size_t(count));
    // The count inside the SID must repeat the conformance count. !ok_ is tested first because raw
    // returns empty on failure, and bytes[1] would then be out of range.
    if (!ok_ || bytes[1] != count || !isValidSid(bytes.data(), bytes.size())) {
        ok_ = false;
        return {};
    }
    return bytes;
}

}  // namespace calimor::platform::smb
