#include "platform/smb/lsarpc.h"

#include <algorithm>

#include "platform/smb/smb_errors.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb::lsa {

namespace {

// LSAPR_OBJECT_ATTRIBUTES: servers ignore it but its root directory must be null.
void objectAttributes(NdrWriter& w) {
    w.u32(24);            // length of the structure
    w.pointer(false);     // root directory
    w.pointer(false);     // object name
    w.u32(0);             // attributes
    w.pointer(false);     // security descriptor
    w.pointer(false);     // security quality of service
}

// A call on the pipe whose answer `decode` reads (1728 when it cannot), for an answer that stays
// the same while the pipe is open: a good one (status 0) is kept on the pipe and read again by
// the next callers without a call.
template <typename Decode>
int keptCall(Pipe& pipe, std::uint16_t op, const Bytes& request, std::uint32_t* status, Decode decode) {
    Bytes response;
    const Bytes* kept = keptAnswer(pipe, op, request);
    if (kept) response = *kept;
    else if (int error = rpcCall(pipe, rpcInterface(), op, request, &response)) return error;
    NdrReader r(response);
    *status = decode(r);
    if (!r.ok()) return rpc::ProtocolError;
    if (!kept && *status == 0) keepAnswer(pipe, op, request, response);
    return 0;
}

// The conformance of an array of `entries` elements behind pointer `referent`: it must be the
// stated number of entries and fit the data. 0 for an empty, absent or inconsistent array.
std::uint32_t countedArray(NdrReader& r, std::uint32_t entries, std::uint32_t referent, std::size_t elementSize) {
    if (!r.ok()) return 0;
    if (referent == 0) {
        if (entries != 0) r.fail();
        return 0;
    }
    const std::uint32_t count = r.arrayCount(elementSize);
    if (count != entries) r.fail();
    return r.ok() ? count : 0;
}

struct DomainEntry {
    NdrReader::UnicodeStringHeader name;
    std::uint32_t sidReferent = 0;
    std::string text;
    Bytes sid;
};

// LSAPR_REFERENCED_DOMAIN_LIST behind its pointer.
std::vector<DomainEntry> readDomains(NdrReader& r) {
    std::vector<DomainEntry> domains;
    if (r.pointer() == 0) return domains;
    const std::uint32_t entries = r.u32();
    const std::uint32_t array = r.pointer();
    r.u32();  // the list's capacity
    // Each element is a counted string's header and a SID pointer: 12 bytes.
    const std::uint32_t count = countedArray(r, entries, array, 12);
    if (count == 0) return domains;
    domains.resize(count);
    for (auto& d : domains) {
        d.name = r.unicodeStringHeader();
        d.sidReferent = r.pointer();
    }
    for (auto& d : domains) {
        d.text = r.unicodeStringBody(d.name);
        if (d.sidReferent != 0) d.sid = r.sid();
        if (!r.ok()) return {};
    }
    return domains;
}

struct Translation {
    std::uint16_t use = 0;
    std::uint32_t rid = 0;
    std::int32_t domainIndex = -1;
};

// LSAPR_TRANSLATED_SIDS.
std::vector<Translation> readTranslations(NdrReader& r) {
    std::vector<Translation> out;
    const std::uint32_t entries = r.u32();
    const std::uint32_t array = r.pointer();
    const std::uint32_t count = countedArray(r, entries, array, 12);
    if (count == 0) return out;
    out.resize(count);
    for (auto& t : out) {
        t.use = r.u16();
        t.rid = r.u32();
        t.domainIndex = std::int32_t(r.u32());
    }
    return r.ok() ? out : std::vector<Translation>{};
}

bool mapped(std::uint16_t use) {
    return use >= std::uint16_t(SidNameUse::User) && use <= std::uint16_t(SidNameUse::Computer) &&
           use != std::uint16_t(SidNameUse::Invalid) && use != std::uint16_t(SidNameUse::Unknown);
}

}  // namespace

RpcInterface rpcInterface() {
    return RpcInterface::of("12345778-1234-abcd-ef00-0123456789ab", 0, 0);
}

Bytes encodeOpenPolicy2(std::uint32_t access) {
    NdrWriter w;
    w.pointer(false);  // the system name has no effect
    objectAttributes(w);
    w.u32(access);
    return w.take();
}

Bytes encodeOpenPolicy(std::uint32_t access) {
    NdrWriter w;
    if (w.pointer(true)) w.u16(u'\\');  // the system name: one character, ignored
    objectAttributes(w);
    w.u32(access);
    return w.take();
}

std::uint32_t decodeOpenPolicy(NdrReader& r, PolicyHandle* handle) {
    *handle = r.policyHandle();
    return r.u32();
}

Bytes encodeClose(const PolicyHandle& handle) {
    NdrWriter w;
    w.policyHandle(handle);
    return w.take();
}

std::uint32_t decodeClose(NdrReader& r) {
    r.policyHandle();
    return r.u32();
}

bool encodeLookupNames(const PolicyHandle& handle, const std::vector<std::string>& names, Bytes* request) {
    request->clear();
    if (names.size() > MaxNames) return false;
    NdrWriter w;
    w.policyHandle(handle);
    w.u32(std::uint32_t(names.size()));
    w.u32(std::uint32_t(names.size()));  // the array's conformance
    for (const auto& name : names)
        if (!w.unicodeStringHeader(name, false)) return false;
    for (const auto& name : names) w.unicodeStringBody(name, false);
    w.u32(0);           // no translations going in
    w.pointer(false);
    w.u16(LookupWorkstation);
    w.u32(0);           // mapped count
    *request = w.take();
    return true;
}

std::uint32_t decodeLookupNames(NdrReader& r, std::size_t asked, std::vector<TranslatedName>* names) {
    names->clear();
    const std::vector<DomainEntry> domains = readDomains(r);
    const std::vector<Translation> translations = readTranslations(r);
    const std::uint32_t mappedCount = r.u32();
    const std::uint32_t status = r.u32();
    // A failed lookup (none mapped among them) carries nothing to read.
    if (!r.ok() || status >= 0xC0000000u) return status;
    if (translations.size() != asked || mappedCount > translations.size()) {
        r.fail();
        return status;
    }
    for (const auto& t : translations) {
        TranslatedName name;
        if (!mapped(t.use)) {
            names->push_back(std::move(name));
            continue;
        }
        // A mapped name names its domain by its place in the list, and that domain has a SID.
        if (t.domainIndex < 0 || std::size_t(t.domainIndex) >= domains.size() ||
            domains[std::size_t(t.domainIndex)].sid.empty()) {
            r.fail();
            return status;
        }
        const DomainEntry& domain = domains[std::size_t(t.domainIndex)];
        name.use = SidNameUse(t.use);
        name.domain = domain.text;
        name.sid = domain.sid;
        if (name.use != SidNameUse::Domain) {
            if (name.sid[1] >= SidMaxSubAuthorities) {
                r.fail();
                return status;
            }
            ++name.sid[1];
            for (int i = 0; i < 4; ++i) name.sid.push_back(std::uint8_t(t.rid >> (8 * i)));
        }
        names->push_back(std::move(name));
    }
    return status;
}

int lookupName(Pipe& pipe, std::string_view account, TranslatedName* name) {
    Bytes lookup;
    if (!encodeLookupNames(PolicyHandle{}, {std::string(account)}, &lookup)) return err::InvalidParameter;

    // The policy stays open with the pipe for the next lookups.
    PolicyHandle policy;
    std::uint32_t status = 0;
    auto readHandle = [&](NdrReader& r) { return decodeOpenPolicy(r, &policy); };
    int error = keptCall(pipe, opnum::OpenPolicy2, encodeOpenPolicy2(PolicyLookupNames), &status, readHandle);
    if (error == rpc::ProcedureOutOfRange)
        error = keptCall(pipe, opnum::OpenPolicy, encodeOpenPolicy(PolicyLookupNames), &status, readHandle);
    if (error) return error;
    if (int failed = win32FromNtStatus(status)) return failed;

    // The request was laid out with a null handle; the real one takes its place. An account's
    // identifier does not change: a name found once is not asked again on this pipe.
    std::copy(policy.bytes.begin(), policy.bytes.end(), lookup.begin());
    std::vector<TranslatedName> names;
    error = keptCall(pipe, opnum::LookupNames, lookup, &status, [&](NdrReader& r) {
        return decodeLookupNames(r, 1, &names);
    });
    if (error) return error;
    if (status == StatusNoneMapped) return err::NoneMapped;
    if (status >= 0x80000000u) return win32FromNtStatus(status);
    if (names.size() != 1 || names[0].sid.empty()) return err::NoneMapped;
    *name = std::move(names[0]);
    return 0;
}

}  // namespace calimor::platform::smb::lsa
