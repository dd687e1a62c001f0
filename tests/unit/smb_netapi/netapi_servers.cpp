#include "netapi_servers.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "platform/smb/netlogon_dc.h"
#include "platform/smb/samr.h"
#include "platform/smb/srvsvc.h"
#include "platform/smb/wkssvc.h"

namespace calimor::test {

using namespace platform::smb;

namespace {

const Bytes kBuiltin = {1, 1, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0};
const Bytes kAccountDomain = {1, 4, 0, 0, 0, 0, 0, 5, 21, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};

bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

RpcReply ok(const NdrWriter& w) { return {w.data(), {}, {}}; }

// The server name argument as the services read it.
std::string readServerName(NdrReader& r) { return r.pointer() ? r.stringz() : "(null)"; }

// ---- srvsvc and wkssvc

RpcReply srvsvcCall(FakeComputer& c, std::uint16_t opnum, const Bytes& stub) {
    NdrReader r(stub);
    NdrWriter w;
    if (opnum != srvsvc::op::ServerGetInfo) return {{}, 0x1C010002u, {}};
    c.serverNames.push_back(readServerName(r));
    const std::uint32_t level = r.u32();
    w.u32(level);
    if (!r.ok() || level != 101) {
        w.pointer(false);
        w.u32(124);
        return ok(w);
    }
    const auto& s = c.server;
    w.pointer(true);
    w.u32(s.platformId);
    w.pointer(true);
    w.u32(s.versionMajor);
    w.u32(s.versionMinor);
    w.u32(s.type);
    w.pointer(true);
    w.stringz(s.name);
    w.stringz(s.comment);
    w.u32(0);
    return ok(w);
}

RpcReply wkssvcCall(FakeComputer& c, std::uint16_t opnum, const Bytes& stub) {
    NdrReader r(stub);
    NdrWriter w;
    c.serverNames.push_back(readServerName(r));
    if (opnum == wkssvc::op::WkstaGetInfo) {
        const std::uint32_t level = r.u32();
        w.u32(level);
        if (level != 102) {
            w.pointer(false);
            w.u32(124);
            return ok(w);
        }
        const auto& k = c.workstation;
        w.pointer(true);
        w.u32(k.platformId);
        w.pointer(true);
        w.pointer(true);
        w.u32(k.versionMajor);
        w.u32(k.versionMinor);
        w.pointer(true);
        w.u32(k.loggedOnUsers);
        w.stringz(k.computerName);
        w.stringz(k.lanGroup);
        w.stringz(k.lanRoot);
        w.u32(0);
        return ok(w);
    }
    if (opnum != wkssvc::op::WkstaUserEnum) return {{}, 0x1C010002u, {}};
    // UserInfo (level, arm, container pointer and the empty container), length, resume handle.
    const std::uint32_t level = r.u32();
    const std::uint32_t arm = r.u32();
    if (r.pointer()) {
        r.u32();
        r.pointer();
    }
    r.u32();
    const std::uint32_t resume = r.pointer() ? r.u32() : 0;
    if (!r.ok() || level != 1 || arm != 1) return {{}, 0x1C010003u, {}};
    const std::size_t first = std::min<std::size_t>(resume, c.sessions.size());
    const std::size_t n = std::min<std::size_t>(c.sessionsPerCall, c.sessions.size() - first);
    const bool more = first + n < c.sessions.size();
    w.u32(1);
    w.u32(1);
    w.pointer(true);
    w.u32(std::uint32_t(n));
    if (w.pointer(n != 0)) {
        w.u32(std::uint32_t(n));
        for (std::size_t i = 0; i < n * 4; ++i) w.pointer(true);
        for (std::size_t i = first; i < first + n; ++i) {
            const auto& e = c.sessions[i];
            for (const std::string* s : {&e.userName, &e.logonDomain, &e.otherDomains, &e.logonServer}) w.stringz(*s);
        }
    }
    w.u32(std::uint32_t(c.sessions.size()));
    w.pointer(true);
    w.u32(more ? std::uint32_t(first + n) : 0);
    w.u32(more ? 234 : 0);
    return ok(w);
}

// ---- samr

enum Kind : std::uint8_t { KServer = 1, KAccountDomain, KBuiltin, KUser };

struct Handle {
    int id = 0;
    Kind kind{};
    std::uint32_t rid = 0;
};

PolicyHandle makeHandle(FakeComputer& c, Kind kind, std::uint32_t rid = 0) {
    static int next = 1;
    const int id = next++;
    c.openHandles.insert(id);
    PolicyHandle h;
    for (int i = 0; i < 4; ++i) h.bytes[std::size_t(i)] = std::uint8_t(id >> (8 * i));
    h.bytes[4] = kind;
    for (int i = 0; i < 4; ++i) h.bytes[std::size_t(8 + i)] = std::uint8_t(rid >> (8 * i));
    return h;
}

// The handle of a request, null unless it is open and of `kind`.
std::optional<Handle> readHandle(FakeComputer& c, NdrReader& r, std::initializer_list<Kind> kinds) {
    const PolicyHandle h = r.policyHandle();
    Handle out;
    for (int i = 0; i < 4; ++i) out.id |= h.bytes[std::size_t(i)] << (8 * i);
    out.kind = Kind(h.bytes[4]);
    for (int i = 0; i < 4; ++i) out.rid |= std::uint32_t(h.bytes[std::size_t(8 + i)]) << (8 * i);
    if (!r.ok() || !c.openHandles.count(out.id) || std::find(kinds.begin(), kinds.end(), out.kind) == kinds.end())
        return std::nullopt;
    return out;
}

constexpr std::uint32_t kInvalidHandle = 0xC0000008;

RpcReply status(std::uint32_t nt) {
    NdrWriter w;
    w.u32(nt);
    return ok(w);
}

const FakeAccount* accountByRid(const FakeComputer& c, std::uint32_t rid) {
    for (const auto& a : c.accounts)
        if (a.rid == rid) return &a;
    return nullptr;
}

void writeUlongArray(NdrWriter& w, const std::vector<std::uint32_t>& values) {
    w.u32(std::uint32_t(values.size()));
    if (w.pointer(!values.empty())) {
        w.u32(std::uint32_t(values.size()));
        for (auto v : values) w.u32(v);
    }
}

RpcReply samrCall(FakeComputer& c, std::uint16_t opnum, const Bytes& stub) {
    NdrReader r(stub);
    NdrWriter w;
    switch (opnum) {
    case samr::op::Connect2: {
        c.serverNames.push_back(readServerName(r));
        r.u32();
        w.policyHandle(makeHandle(c, KServer));
        w.u32(0);
        return ok(w);
    }
    case samr::op::Close: {
        auto h = readHandle(c, r, {KServer, KAccountDomain, KBuiltin, KUser});
        if (!h) return status(kInvalidHandle);
        c.openHandles.erase(h->id);
        w.policyHandle({});
        w.u32(0);
        return ok(w);
    }
    case samr::op::EnumerateDomains: {
        if (!readHandle(c, r, {KServer})) return status(kInvalidHandle);
        const std::string names[] = {c.accountDomain, "Builtin"};
        w.u32(2);
        w.pointer(true);
        w.u32(2);
        w.pointer(true);
        w.u32(2);
        for (const auto& n : names) {
            w.u32(0);
            w.unicodeStringHeader(n, false);
        }
        for (const auto& n : names) w.unicodeStringBody(n, false);
        w.u32(2);
        w.u32(0);
        return ok(w);
    }
    case samr::op::LookupDomain: {
        if (!readHandle(c, r, {KServer})) return status(kInvalidHandle);
        const std::string name = r.unicodeString();
        const Bytes* sid = sameText(name, c.accountDomain) ? &kAccountDomain
                           : sameText(name, "Builtin")     ? &kBuiltin
                                                           : nullptr;
        if (w.pointer(sid != nullptr)) w.sid(sid->data(), sid->size());
        w.u32(sid ? 0 : 0xC00000DF);
        return ok(w);
    }
    case samr::op::OpenDomain: {
        if (!readHandle(c, r, {KServer})) return status(kInvalidHandle);
        r.u32();
        const Bytes sid = r.sid();
        if (sid != kAccountDomain && sid != kBuiltin) {
            w.policyHandle({});
            w.u32(0xC00000DF);
            return ok(w);
        }
        w.policyHandle(makeHandle(c, sid == kBuiltin ? KBuiltin : KAccountDomain));
        w.u32(0);
        return ok(w);
    }
    case samr::op::LookupNames: {
        if (!readHandle(c, r, {KAccountDomain})) return status(kInvalidHandle);
        const std::uint32_t count = r.u32();
        r.u32();
        r.u32();
        const std::uint32_t actual = r.u32();
        const auto header = r.unicodeStringHeader();
        const std::string name = r.unicodeStringBody(header);
        if (count != 1 || actual != 1 || !r.ok()) return status(0xC000000D);
        for (const auto& a : c.accounts)
            if (sameText(a.name, name)) {
                writeUlongArray(w, {a.rid});
                writeUlongArray(w, {a.isUser ? 1u : 2u});
                w.u32(0);
                return ok(w);
            }
        writeUlongArray(w, {});
        writeUlongArray(w, {});
        w.u32(0xC0000073);
        return ok(w);
    }
    case samr::op::OpenUser: {
        if (!readHandle(c, r, {KAccountDomain})) return status(kInvalidHandle);
        r.u32();
        const std::uint32_t rid = r.u32();
        const FakeAccount* a = accountByRid(c, rid);
        if (!a || !a->isUser) {
            w.policyHandle({});
            w.u32(0xC0000064);
            return ok(w);
        }
        w.policyHandle(makeHandle(c, KUser, rid));
        w.u32(0);
        return ok(w);
    }
    case samr::op::QueryUserInfo: {
        auto h = readHandle(c, r, {KUser});
        if (!h) return status(kInvalidHandle);
        const std::uint16_t level = r.u16();
        const FakeAccount& a = *accountByRid(c, h->rid);
        if (level == samr::UserControlInformation) {
            w.pointer(true);
            w.u16(level);
            w.u32(a.accountControl);
            w.u32(0);
            return ok(w);
        }
        if (level != samr::UserAccountInformation) return status(0xC0000003);
        w.pointer(true);
        w.u16(samr::UserAccountInformation);
        w.align(4);
        const std::string* strings[] = {&a.name, &a.fullName, &a.homeDirectory, nullptr,
                                        &a.scriptPath, nullptr, &a.comment, nullptr};
        const std::string none;
        auto text = [&](int i) -> const std::string& { return strings[i] ? *strings[i] : none; };
        w.unicodeStringHeader(text(0), false);
        w.unicodeStringHeader(text(1), false);
        w.u32(a.rid);
        w.u32(513);
        for (int i = 2; i < 8; ++i) w.unicodeStringHeader(text(i), false);
        for (int i = 0; i < 4; ++i) w.u32(0);  // last logon, last logoff
        w.u16(168);
        w.pointer(true);
        w.u16(0);
        w.u16(3);
        w.u32(std::uint32_t(a.passwordLastSet));
        w.u32(std::uint32_t(a.passwordLastSet >> 32));
        w.u32(0xFFFFFFFF);
        w.u32(0x7FFFFFFF);
        w.u32(a.accountControl);
        for (int i = 0; i < 8; ++i) w.unicodeStringBody(text(i), false);
        const Bytes hours(21, 0xFF);
        w.conformantVaryingBytes(1260, hours.data(), 21);
        w.u32(0);
        return ok(w);
    }
    case samr::op::GetGroupsForUser: {
        auto h = readHandle(c, r, {KUser});
        if (!h) return status(kInvalidHandle);
        const FakeAccount& a = *accountByRid(c, h->rid);
        w.pointer(true);
        w.u32(std::uint32_t(a.groups.size()));
        if (w.pointer(!a.groups.empty())) {
            w.u32(std::uint32_t(a.groups.size()));
            for (auto g : a.groups) {
                w.u32(g);
                w.u32(7);
            }
        }
        w.u32(0);
        return ok(w);
    }
    case samr::op::GetAliasMembership: {
        if (!readHandle(c, r, {KBuiltin})) return status(kInvalidHandle);
        const std::uint32_t count = r.u32();
        std::vector<Bytes> sids;
        if (r.pointer()) {
            const std::uint32_t n = r.arrayCount(4);
            std::vector<std::uint32_t> present;
            for (std::uint32_t i = 0; i < n; ++i) present.push_back(r.pointer());
            for (auto p : present)
                if (p) sids.push_back(r.sid());
            if (n != count) r.fail();
        }
        if (!r.ok()) return status(0xC000000D);
        std::vector<std::uint32_t> member;
        for (const auto& [alias, rids] : c.aliases)
            for (auto rid : rids) {
                Bytes sid = kAccountDomain;
                ++sid[1];
                for (int i = 0; i < 4; ++i) sid.push_back(std::uint8_t(rid >> (8 * i)));
                if (std::find(sids.begin(), sids.end(), sid) != sids.end() &&
                    std::find(member.begin(), member.end(), alias) == member.end())
                    member.push_back(alias);
            }
        writeUlongArray(w, member);
        w.u32(0);
        return ok(w);
    }
    case samr::op::QueryDisplayInfo: {
        if (!readHandle(c, r, {KAccountDomain})) return status(kInvalidHandle);
        const std::uint16_t level = r.u16();
        const std::uint32_t index = r.u32();
        const std::uint32_t wantedCount = r.u32();
        r.u32();
        if (level != samr::DisplayMachine) return status(0xC0000003);
        auto machines = c.machines;
        std::sort(machines.begin(), machines.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        const std::size_t first = std::min<std::size_t>(index, machines.size());
        const std::size_t n =
            std::min<std::size_t>({wantedCount, c.machinesPerCall, machines.size() - first});
        w.u32(0);
        w.u32(0);
        w.u16(samr::DisplayMachine);
        w.u32(std::uint32_t(n));
        if (w.pointer(n != 0)) {
            w.u32(std::uint32_t(n));
            for (std::size_t i = first; i < first + n; ++i) {
                w.u32(std::uint32_t(i + 1));
                w.u32(machines[i].rid);
                w.u32(machines[i].control);
                w.unicodeStringHeader(machines[i].name, false);
                w.unicodeStringHeader(machines[i].comment, false);
            }
            for (std::size_t i = first; i < first + n; ++i) {
                w.unicodeStringBody(machines[i].name, false);
                w.unicodeStringBody(machines[i].comment, false);
            }
        }
        w.u32(first + n < machines.size() ? 0x00000105 : 0);
        return ok(w);
    }
    default:
        return {{}, 0x1C010002u, {}};
    }
}

// ---- netlogon

RpcReply netlogonCall(FakeComputer& c, std::uint16_t opnum, const Bytes& stub) {
    if (opnum != netlogon::op::GetDcName) return {{}, 0x1C010002u, {}};
    NdrReader r(stub);
    c.serverNames.push_back(r.stringz());
    const std::string domain = r.pointer() ? r.stringz() : "";
    NdrWriter w;
    const bool found = !c.dcName.empty() && (domain.empty() || sameText(domain, c.dcDomain));
    if (w.pointer(found)) w.stringz(c.dcName);
    w.u32(found ? 0 : 2453);
    return ok(w);
}

}  // namespace

std::uint64_t fileTimeSecondsAgo(std::uint64_t seconds) {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return (std::uint64_t(now) - seconds + 11644473600ull) * 10000000ull;
}

void serveComputer(TestPipes& pipes, FakeComputer& computer) {
    using Call = RpcReply (*)(FakeComputer&, std::uint16_t, const Bytes&);
    const std::pair<std::string_view, std::pair<RpcInterface, Call>> services[] = {
        {srvsvc::PipeName, {srvsvc::interface(), srvsvcCall}},
        {wkssvc::PipeName, {wkssvc::interface(), wkssvcCall}},
        {samr::PipeName, {samr::interface(), samrCall}},
        {netlogon::PipeName, {netlogon::interface(), netlogonCall}},
    };
    for (const auto& [pipe, service] : services) {
        const std::string pipeName(pipe);
        const Call call = service.second;
        pipes.serve(computer.name, pipeName, service.first,
                    [&computer, pipeName, call](std::uint16_t opnum, const Bytes& stub) {
                        ++computer.calls[pipeName + ":" + std::to_string(opnum)];
                        auto pipeIt = computer.replace.find(pipeName);
                        if (pipeIt != computer.replace.end()) {
                            auto it = pipeIt->second.find(opnum);
                            if (it != pipeIt->second.end()) return it->second;
                        }
                        return call(computer, opnum, stub);
                    });
    }
}

}  // namespace calimor::test
