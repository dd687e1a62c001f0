/*
 * Talks to the SAMR pipe to read user and machine accounts. Each Client method builds a request
 * with NdrWriter, sends it through callPipe, and fills its out-parameters only when the reader
 * stayed consistent. AccountDomain runs the required opening sequence: hold the session, connect,
 * enumerate the domains, look up the non-Builtin one and open it. Opened closes each handle when
 * its scope ends, so handles are released before the session token. userInfo1 and displayMachines
 * chain these calls and turn account control bits into UF_* flags.
 */
#include "platform/smb/samr.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <utility>

#include "platform/security.h"
#include "platform/smb/netapi_wire.h"
#include "platform/smb/smb_errors.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb::samr {

namespace {

// Access rights asked for.
constexpr std::uint32_t kServerAccess = 0x31;        // connect, enumerate and look up domains
constexpr std::uint32_t kAccountDomainAccess = 0x300;  // look up names, list accounts
constexpr std::uint32_t kBuiltinAccess = 0x280;        // look up, alias membership
constexpr std::uint32_t kUserAccess = 0x11B;           // read general, preferences, logon, account; list groups
// Used only for the per-account control re-read in displayMachines.
constexpr std::uint32_t kUserReadAccount = 0x10;
// The UF_* flags of machine accounts (interdomain, workstation, server trust).
constexpr std::uint32_t kTrustAccountFlags = 0x800 | UfWorkstationTrustAccount | UfServerTrustAccount;

constexpr std::uint32_t kStatusNoneMapped = 0xC0000073;
constexpr std::uint32_t kStatusNoSuchUser = 0xC0000064;

// S-1-5-32.
const Bytes kBuiltinSid = {1, 1, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0};

// A SID with one more sub-authority.
Bytes sidWithRid(const Bytes& domain, std::uint32_t rid) {
    Bytes sid = domain;
    // A SID needs its 8-byte head, and one that already holds the maximum number of
    // sub-authorities cannot take another; either case gives an empty result.
    if (sid.size() < 8 || sid[1] >= SidMaxSubAuthorities) return {};
    ++sid[1];
    // The RID is appended little-endian after the count in byte 1 was raised, e.g. a 12-byte SID
    // with count 1 and RID 1000 becomes 16 bytes with count 2.
    for (int i = 0; i < 4; ++i) sid.push_back(std::uint8_t(rid >> (8 * i)));
    return sid;
}

// A SAMPR_ULONG_ARRAY.
std::vector<std::uint32_t> readUlongArray(NdrReader& r) {
    const std::uint32_t count = r.u32();
    std::vector<std::uint32_t> values;
    if (r.pointer()) {
        // The conformance count must repeat the count sent before the pointer, and a null pointer
        // is only allowed with count 0.
        const std::uint32_t n = r.arrayCount(4);
        if (n != count) r.fail();
        for (std::uint32_t i = 0; r.ok() && i < n; ++i) values.push_back(r.u32());
    } else if (count != 0) {
        r.fail();
    }
    return values;
}

// A handle that is closed when the scope ends.
class Opened {
public:
    explicit Opened(Client& client) : client_(client) {}
    ~Opened() {
        // Only a handle that was actually opened is closed, and the close status is ignored.
        if (!handle.isNull()) client_.close(&handle);
    }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    PolicyHandle handle;

private:
    Client& client_;
};

// The session and pipe of `server` held while the handles of one operation are open, the
// account manager connected and its account domain open with `access`.
struct AccountDomain {
    AccountDomain(PipeProvider& pipes, std::string_view server)
        : pipes(pipes), server(server), client(pipes, server), connection(client), domain(client) {}
    int open(std::uint32_t access) {
        int rc = 0;
        // The session is held first, so the handles opened next stay valid on their pipe for as
        // long as this object lives.
        keep = pipes.keepOpen(server, &rc);
        if (!keep) return rc ? rc : err::BadNetPath;
        if ((rc = client.connect(&connection.handle)) != 0) return rc;
        std::vector<std::string> names;
        if ((rc = client.enumerateDomains(connection.handle, &names)) != 0) return rc;
        // The account domain is the one that is not "Builtin".
        auto it = std::find_if(names.begin(), names.end(), [](const std::string& n) {
            std::string upper = n;
            // Upper-cased byte by byte, so only ASCII letters compare case-insensitively; the
            // first name other than BUILTIN is chosen.
            for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
            return upper != "BUILTIN";
        });
        if (it == names.end()) return err::NoSuchDomain;
        if ((rc = client.lookupDomain(connection.handle, *it, &sid)) != 0) return rc;
        return client.openDomain(connection.handle, access, sid, &domain.handle);
    }

    PipeProvider& pipes;
    std::string_view server;
    // Declared before client and the two Opened members, so it is destroyed after them: the domain
    // handle, then the connection handle, are closed while the session is still held.
    std::shared_ptr<void> keep;
    Client client;
    Opened connection;
    Opened domain;
    Bytes sid;
};

// Unix seconds become 100-nanosecond units counted from the FILETIME epoch, the unit
// passwordLastSet is compared in; precision is whole seconds.
std::uint64_t fileTimeNow() {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    return (std::uint64_t(seconds) + 11644473600ull) * 10000000ull;
}

}  // namespace

RpcInterface interface() { return RpcInterface::of("12345778-1234-abcd-ef00-0123456789ac", 1, 0); }

std::uint32_t ufFromAccountControl(std::uint32_t control) {
    static constexpr std::pair<std::uint32_t, std::uint32_t> table[] = {
        {0x00000001, 0x00000002},  // disabled
        {0x00000002, 0x00000008},  // home directory required
        {0x00000004, 0x00000020},  // password not required
        {0x00000008, 0x00000100},  // temporary duplicate account
        {0x00000010, 0x00000200},  // normal account
        {0x00000020, 0x00020000},  // MNS logon account
        {0x00000040, 0x00000800},  // interdomain trust account
        {0x00000080, 0x00001000},  // workstation trust account
        {0x00000100, 0x00002000},  // server trust account
        {0x00000200, 0x00010000},  // password does not expire
        {0x00000400, 0x00000010},  // locked out
        {0x00000800, 0x00000080},  // encrypted text password allowed
        {0x00001000, 0x00040000},  // smart card required
        {0x00002000, 0x00080000},  // trusted for delegation
        {0x00004000, 0x00100000},  // not delegated
        {0x00008000, 0x00200000},  // DES keys only
        {0x00010000, 0x00400000},  // no pre-authentication
        {0x00020000, 0x00800000},  // password expired
        {0x00040000, 0x01000000},  // trusted to authenticate for delegation
        {0x00080000, 0x02000000},  // no authorization data
        {0x00100000, 0x04000000},  // partial secrets account
    };
    std::uint32_t flags = 0;
    // Bits missing from the table are dropped; e.g. control 0x11 (disabled and normal account)
    // gives 0x202.
    for (const auto& [bit, uf] : table)
        if (control & bit) flags |= uf;
    return flags;
}

int Client::call(std::uint16_t opnum, const NdrWriter& request, const std::function<int(NdrReader&)>& decode) {
    // No kept token is passed, so each call goes through the provider's withPipe for server_.
    return callPipe(pipes_, server_, PipeName, interface(), opnum, request.data(), decode);
}

int Client::connect(PolicyHandle* serverHandle) {
    NdrWriter w;
    writeServerName(w, server_);
    w.u32(kServerAccess);
    return call(op::Connect2, w, [&](NdrReader& r) {
        *serverHandle = r.policyHandle();
        return win32FromNtStatus(r.u32());
    });
}

int Client::close(PolicyHandle* handle) {
    NdrWriter w;
    // The handle is sent and then the caller's copy is cleared before the call, so it reads as
    // null even if the close fails, and Opened never closes it twice.
    w.policyHandle(*handle);
    *handle = PolicyHandle{};
    return call(op::Close, w, [&](NdrReader& r) {
        r.policyHandle();
        return win32FromNtStatus(r.u32());
    });
}

int Client::enumerateDomains(const PolicyHandle& serverHandle, std::vector<std::string>* names) {
    NdrWriter w;
    w.policyHandle(serverHandle);
    // Context 0 asks for the first batch, and no further batch is requested.
    w.u32(0);  // enumeration context
    w.u32(MaxPreferredLength);
    return call(op::EnumerateDomains, w, [&](NdrReader& r) {
        r.u32();  // the next context
        std::vector<std::string> got;
        if (r.pointer()) {
            const std::uint32_t read = r.u32();
            if (r.pointer()) {
                // Each entry is a relative id plus an 8-byte string header, 12 bytes in all. Every
                // header comes before the deferred string bodies, which are read next in the same
                // order.
                const std::uint32_t count = r.arrayCount(12);
                if (count != read) r.fail();
                std::vector<NdrReader::UnicodeStringHeader> headers;
                for (std::uint32_t i = 0; r.ok() && i < count; ++i) {
                    r.u32();  // relative id
                    headers.push_back(r.unicodeStringHeader());
                }
                for (const auto& h : headers) got.push_back(r.unicodeStringBody(h));
            } else if (read != 0) {
                r.fail();
            }
        }
        r.u32();  // count returned
        const int status = win32FromNtStatus(r.u32());
        // MoreData counts as success here, so names then holds only the first batch.
        if (status != 0 && status != err::MoreData) return status;
        if (r.ok()) *names = std::move(got);
        return 0;
    });
}

int Client::lookupDomain(const PolicyHandle& serverHandle, std::string_view name, Bytes* sid) {
    NdrWriter w;
    w.policyHandle(serverHandle);
    // The domain name is sent without a terminating null.
    w.unicodeString(name, false);
    return call(op::LookupDomain, w, [&](NdrReader& r) {
        Bytes got;
        if (r.pointer()) got = r.sid();
        const int status = win32FromNtStatus(r.u32());
        // A success without a SID fails the reader, which callPipe turns into a protocol error.
        if (status == 0 && got.empty()) r.fail();
        if (r.ok()) *sid = std::move(got);
        return status;
    });
}

int Client::openDomain(const PolicyHandle& serverHandle, std::uint32_t access, const Bytes& sid,
                       PolicyHandle* domain) {
    NdrWriter w;
    w.policyHandle(serverHandle);
    w.u32(access);
    // A malformed SID is refused before anything is sent.
    if (!w.sid(sid.data(), sid.size())) return err::InvalidParameter;
    return call(op::OpenDomain, w, [&](NdrReader& r) {
        *domain = r.policyHandle();
        return win32FromNtStatus(r.u32());
    });
}

int Client::lookupName(const PolicyHandle& domain, std::string_view name, std::uint32_t* rid, std::uint32_t* use) {
    NdrWriter w;
    w.policyHandle(domain);
    w.u32(1);
    // Names[1000] of which the first is sent.
    w.u32(1000);
    w.u32(0);
    w.u32(1);
    // Text that is not valid UTF-8 cannot name an account, so it answers user-not-found without a
    // call. Header and body are written apart because the array holds the header and the body is
    // deferred after it.
    if (!w.unicodeStringHeader(name, false)) return err::NerrUserNotFound;
    w.unicodeStringBody(name, false);
    return call(op::LookupNames, w, [&](NdrReader& r) {
        const auto rids = readUlongArray(r);
        const auto uses = readUlongArray(r);
        const std::uint32_t status = r.u32();
        // The none-mapped status is tested before conversion, so that it reads as user-not-found.
        if (status == kStatusNoneMapped) return err::NerrUserNotFound;
        if (const int rc = win32FromNtStatus(status); rc != 0) return rc;
        // Exactly one RID and one use must come back; anything else fails the reader, and callPipe
        // then answers 1728 instead of this 0.
        if (!r.ok() || rids.size() != 1 || uses.size() != 1) {
            r.fail();
            return 0;
        }
        *rid = rids[0];
        *use = uses[0];
        return 0;
    });
}

int Client::openUser(const PolicyHandle& domain, std::uint32_t access, std::uint32_t rid, PolicyHandle* user) {
    NdrWriter w;
    w.policyHandle(domain);
    w.u32(access);
    w.u32(rid);
    return call(op::OpenUser, w, [&](NdrReader& r) {
        *user = r.policyHandle();
        const std::uint32_t status = r.u32();
        // No such user maps to the NERR user-not-found code rather than the generic conversion.
        return status == kStatusNoSuchUser ? err::NerrUserNotFound : win32FromNtStatus(status);
    });
}

int Client::queryUserAccount(const PolicyHandle& user, UserAccount* account) {
    NdrWriter w;
    w.policyHandle(user);
    // The information level goes out as a 16-bit union discriminant and must come back unchanged.
    w.u16(UserAccountInformation);
    return call(op::QueryUserInfo, w, [&](NdrReader& r) {
        UserAccount got;
        const bool present = r.pointer() != 0;
        if (present) {
            if (r.u16() != UserAccountInformation) r.fail();
            // After the 16-bit discriminant, the structure is 4-byte aligned.
            r.align(4);
            // User name, full name, ids, home directory and drive, script, profile, comment,
            // workstations; then times, logon hours and counters.
            NdrReader::UnicodeStringHeader h[8];
            h[0] = r.unicodeStringHeader();
            h[1] = r.unicodeStringHeader();
            got.userId = r.u32();
            r.u32();  // primary group
            // h[2] to h[7] are home directory, home drive, script, profile, comment and
            // workstations, matching how text[] is indexed below.
            for (int i = 2; i < 8; ++i) h[i] = r.unicodeStringHeader();
            r.skip(16);  // last logon, last logoff (4-byte aligned halves)
            r.u16();     // logon hours: units per week
            const std::uint32_t hoursPtr = r.pointer();
            r.u16();  // bad password count
            r.u16();  // logon count
            // Read as two u32 halves because the wire time is only 4-byte aligned; u64 would
            // insert padding up to 8.
            const std::uint32_t low = r.u32();
            const std::uint32_t high = r.u32();
            got.passwordLastSet = std::uint64_t(high) << 32 | low;
            r.skip(8);  // account expiry
            got.accountControl = r.u32();
            std::string text[8];
            // The string bodies follow the fixed part in header order. The logon hours array comes
            // after them and is read only to check it.
            for (int i = 0; i < 8; ++i) text[i] = r.unicodeStringBody(h[i]);
            if (hoursPtr) r.conformantVaryingBytes(1260);
            got.name = std::move(text[0]);
            got.homeDirectory = std::move(text[2]);
            got.scriptPath = std::move(text[4]);
            got.adminComment = std::move(text[6]);
        }
        const int status = win32FromNtStatus(r.u32());
        if (status != 0) return status;
        // A success without the structure fails the reader; a failed status has already returned
        // before this test.
        if (!present) r.fail();
        if (r.ok()) *account = std::move(got);
        return 0;
    });
}

int Client::queryUserControl(const PolicyHandle& user, std::uint32_t* control) {
    NdrWriter w;
    w.policyHandle(user);
    w.u16(UserControlInformation);
    return call(op::QueryUserInfo, w, [&](NdrReader& r) {
        const bool present = r.pointer() != 0;
        std::uint32_t got = 0;
        if (present) {
            if (r.u16() != UserControlInformation) r.fail();
            got = r.u32();
        }
        const int status = win32FromNtStatus(r.u32());
        if (status != 0) return status;
        if (!present) r.fail();
        if (r.ok()) *control = got;
        return 0;
    });
}

int Client::getGroupsForUser(const PolicyHandle& user, std::vector<std::uint32_t>* rids) {
    NdrWriter w;
    w.policyHandle(user);
    return call(op::GetGroupsForUser, w, [&](NdrReader& r) {
        std::vector<std::uint32_t> got;
        const bool present = r.pointer() != 0;
        if (present) {
            const std::uint32_t count = r.u32();
            if (r.pointer()) {
                // Each entry is a RID and its attributes, 8 bytes.
                const std::uint32_t n = r.arrayCount(8);
                if (n != count) r.fail();
                for (std::uint32_t i = 0; r.ok() && i < n; ++i) {
                    got.push_back(r.u32());
                    r.u32();  // attributes
                }
            } else if (count != 0) {
                r.fail();
            }
        }
        const int status = win32FromNtStatus(r.u32());
        if (status != 0) return status;
        if (!present) r.fail();
        if (r.ok()) *rids = std::move(got);
        return 0;
    });
}

int Client::getAliasMembership(const PolicyHandle& domain, const std::vector<Bytes>& sids,
                               std::vector<std::uint32_t>* rids) {
    NdrWriter w;
    w.policyHandle(domain);
    // A SID array goes out as a count, a pointer to the array, its conformance, one referent per
    // SID, then every SID body in the same order.
    w.u32(std::uint32_t(sids.size()));
    w.pointer(true);
    w.u32(std::uint32_t(sids.size()));
    for (std::size_t i = 0; i < sids.size(); ++i) w.pointer(true);
    for (const Bytes& sid : sids)
        if (!w.sid(sid.data(), sid.size())) return err::InvalidParameter;
    return call(op::GetAliasMembership, w, [&](NdrReader& r) {
        auto got = readUlongArray(r);
        const int status = win32FromNtStatus(r.u32());
        // rids is set only on success with a consistent reader; any other status passes through
        // unchanged.
        if (status == 0 && r.ok()) *rids = std::move(got);
        return status;
    });
}

int Client::queryDisplayMachines(const PolicyHandle& domain, std::uint32_t index, std::uint32_t entries,
                                 std::uint32_t preferredLength, std::vector<NetDisplayMachine>* machines) {
    NdrWriter w;
    w.policyHandle(domain);
    w.u16(DisplayMachine);
    w.u32(index);
    w.u32(entries);
    w.u32(preferredLength);
    return call(op::QueryDisplayInfo, w, [&](NdrReader& r) {
        r.u32();  // total available
        r.u32();  // total returned
        if (r.u16() != DisplayMachine) r.fail();
        const std::uint32_t read = r.u32();
        std::vector<NetDisplayMachine> got;
        if (r.pointer()) {
            // Index, relative id, account control, name, comment.
            const std::uint32_t count = r.arrayCount(28);
            if (count != read) r.fail();
            std::vector<std::pair<NdrReader::UnicodeStringHeader, NdrReader::UnicodeStringHeader>> headers;
            // The fixed parts come first, 28 bytes each (three u32 and two 8-byte headers), then
            // the name and comment bodies in entry order.
            for (std::uint32_t i = 0; r.ok() && i < count; ++i) {
                NetDisplayMachine m;
                m.nextIndex = r.u32();
                m.userId = r.u32();
                // Stored as UF_* flags already, so that displayMachines can test them against
                // kTrustAccountFlags.
                m.flags = ufFromAccountControl(r.u32());
                const auto name = r.unicodeStringHeader();
                const auto comment = r.unicodeStringHeader();
                headers.emplace_back(name, comment);
                got.push_back(std::move(m));
            }
            for (std::size_t i = 0; r.ok() && i < got.size(); ++i) {
                got[i].name = r.unicodeStringBody(headers[i].first);
                got[i].comment = r.unicodeStringBody(headers[i].second);
            }
        } else if (read != 0) {
            r.fail();
        }
        const int status = win32FromNtStatus(r.u32());
        if (status != 0 && status != err::MoreData) return status;
        if (r.ok()) *machines = std::move(got);
        // MoreData is returned along with the entries, telling the caller that more remain.
        return status;
    });
}

int userInfo1(PipeProvider& pipes, std::string_view server, std::string_view userName, UserInfo1* info) {
    // An empty name or a domain-qualified one is refused without reaching the server.
    if (userName.empty() || userName.find('\\') != std::string_view::npos) return err::NerrUserNotFound;
    AccountDomain account(pipes, server);
    if (int rc = account.open(kAccountDomainAccess); rc != 0) return rc;
    Client& client = account.client;
    std::uint32_t rid = 0, use = 0;
    if (int rc = client.lookupName(account.domain.handle, userName, &rid, &use); rc != 0) return rc;
    // Any use other than SidTypeUser answers user-not-found.
    if (use != SidTypeUser) return err::NerrUserNotFound;
    Opened user(client);
    if (int rc = client.openUser(account.domain.handle, kUserAccess, rid, &user.handle); rc != 0) return rc;
    UserAccount fields;
    if (int rc = client.queryUserAccount(user.handle, &fields); rc != 0) return rc;
    std::vector<std::uint32_t> groups;
    if (int rc = client.getGroupsForUser(user.handle, &groups); rc != 0) return rc;

    // The privilege level from the built-in aliases of the user and of its groups.
    std::vector<Bytes> sids{sidWithRid(account.sid, rid)};
    // Each group's SID is built like the user's, on the account domain SID, and all of them are
    // asked about in the Builtin domain.
    for (std::uint32_t group : groups) sids.push_back(sidWithRid(account.sid, group));
    Opened builtin(client);
    if (int rc = client.openDomain(account.connection.handle, kBuiltinAccess, kBuiltinSid, &builtin.handle); rc != 0)
        return rc;
    std::vector<std::uint32_t> aliases;
    if (int rc = client.getAliasMembership(builtin.handle, sids, &aliases); rc != 0) return rc;
    const auto member = [&](std::uint32_t alias) {
        return std::find(aliases.begin(), aliases.end(), alias) != aliases.end();
    };
    std::uint32_t privilege = UserPrivUser;
    // Admins membership takes precedence over Guests, and the Guest RID counts as guest even
    // without the alias.
    if (member(AliasAdmins))
        privilege = UserPrivAdmin;
    else if (rid == RidGuest || member(AliasGuests))
        privilege = UserPrivGuest;

    const std::uint64_t now = fileTimeNow();
    // The age is in seconds, and an unset or future time gives 0. A password set one hour ago
    // gives 3600, and the result is capped at 0xFFFFFFFF.
    const std::uint64_t age =
        fields.passwordLastSet == 0 || fields.passwordLastSet > now ? 0 : (now - fields.passwordLastSet) / 10000000ull;
    *info = UserInfo1{fields.name,
                      std::uint32_t(std::min<std::uint64_t>(age, 0xFFFFFFFFu)),
                      privilege,
                      fields.homeDirectory,
                      fields.adminComment,
                      ufFromAccountControl(fields.accountControl) | 0x1 /* UF_SCRIPT, always set */,
                      fields.scriptPath};
    return 0;
}

int displayMachines(PipeProvider& pipes, std::string_view server, std::uint32_t index, std::uint32_t entries,
                    std::uint32_t preferredLength, std::vector<NetDisplayMachine>* machines) {
    AccountDomain account(pipes, server);
    if (int rc = account.open(kAccountDomainAccess); rc != 0) return rc;
    Client& client = account.client;
    // At least one entry is asked for, even when entries is 0.
    const int rc = client.queryDisplayMachines(account.domain.handle, index, std::max<std::uint32_t>(entries, 1),
                                               preferredLength, machines);
    // With MoreData the entries read are kept, and the status is passed on to the caller at the
    // end.
    if (rc != 0 && rc != err::MoreData) return rc;
    for (NetDisplayMachine& m : *machines) {
        // Trust accounts (tested in UF_* form) keep their listed flags. For other accounts, the
        // flags are replaced by the account's own control field when opening and querying both
        // succeed; otherwise they stay as listed.
        if (m.flags & kTrustAccountFlags) continue;
        // Declared inside the loop, so each user handle is closed before the next account is
        // opened.
        Opened user(client);
        std::uint32_t control = 0;
        if (client.openUser(account.domain.handle, kUserReadAccount, m.userId, &user.handle) == 0 &&
            client.queryUserControl(user.handle, &control) == 0)
            m.flags = ufFromAccountControl(control);
    }
    return rc;
}

}  // namespace calimor::platform::smb::samr
