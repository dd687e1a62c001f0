#include "platform/lab/lab.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/interface_thread.h"
#include "platform/win32_types.h"

namespace calimor::platform::lab {

std::vector<std::string_view> splitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        auto slash = path.find('\\');
        auto part = path.substr(0, slash);
        if (!part.empty()) parts.push_back(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

std::string_view bareComputerName(std::string_view name) {
    while (!name.empty() && (name.front() == '\\' || name.front() == '/')) name.remove_prefix(1);
    return name;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (auto& ch : out)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 32);
    return out;
}

namespace {


void readComputer(const Statement& s, ComputerRecord* c) {
    c->id = s.integer(0);
    c->name = s.text(1);
    c->address = s.text(2);
    c->domain = s.text(3);
    c->platformId = std::uint32_t(s.integer(4));
    c->versionMajor = std::uint32_t(s.integer(5));
    c->versionMinor = std::uint32_t(s.integer(6));
    c->serverType = std::uint32_t(s.integer(7));
    c->comment = s.text(8);
    c->reachable = s.integer(9) != 0;
    c->remoteRegistry = s.integer(10) != 0;
    c->latencyMs = int(s.integer(11));
    c->isLocal = s.integer(12) != 0;
    c->browsed = s.integer(13) != 0;
    c->sid = s.text(14);
}

// A SID prefix "S-1-5-21-a-b-c" made from a name, so labs built alike get the same SIDs.
std::string sidPrefixFor(std::string_view name) {
    std::uint64_t h = 1469598103934665603ull;
    for (char ch : upper(name)) h = (h ^ std::uint8_t(ch)) * 1099511628211ull;
    auto part = [&](int shift) { return std::to_string(((h >> shift) & 0x3FFFFFFF) + 100000000); };
    return "S-1-5-21-" + part(0) + "-" + part(20) + "-" + part(34);
}

bool parseBool(std::string_view v, bool* out) {
    std::string u = upper(v);
    if (u == "1" || u == "YES" || u == "TRUE" || u == "ON" || u == "RUNNING") { *out = true; return true; }
    if (u == "0" || u == "NO" || u == "FALSE" || u == "OFF" || u == "STOPPED") { *out = false; return true; }
    return false;
}

bool parseUnsigned(std::string_view v, std::uint64_t* out) {
    if (v.empty()) return false;
    int base = 10;
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) { v.remove_prefix(2); base = 16; }
    if (v.empty() || v.size() > 16) return false;
    std::uint64_t value = 0;
    for (char ch : v) {
        int d;
        if (ch >= '0' && ch <= '9') d = ch - '0';
        else if (base == 16 && ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
        else if (base == 16 && ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
        else return false;
        value = value * std::uint64_t(base) + std::uint64_t(d);
    }
    *out = value;
    return true;
}

std::int64_t createChild(Connection& c, std::int64_t computerId, std::int64_t parentId, std::string_view name) {
    auto ins = c.prepare("INSERT INTO keys(computer_id, parent_id, name, last_write) VALUES(?,?,?,?)");
    if (!ins.bind(1, computerId).bind(2, parentId).bind(3, name).bind(4, fileTimeNow()).run()) return 0;
    return c.lastInsertId();
}

std::int64_t childKey(Connection& c, std::int64_t parentId, std::string_view name) {
    auto s = c.prepare("SELECT id FROM keys WHERE parent_id=? AND name=? COLLATE NOCASE");
    s.bind(1, parentId).bind(2, name);
    return s.step() ? s.integer(0) : 0;
}

void putValue(Connection& c, std::int64_t keyId, std::string_view name, std::uint32_t type, std::string_view data) {
    auto s = c.prepare(
        "INSERT INTO reg_values(key_id, name, type, data) VALUES(?,?,?,?) "
        "ON CONFLICT(key_id, name COLLATE NOCASE) DO UPDATE SET type=excluded.type, data=excluded.data");
    s.bind(1, keyId).bind(2, name).bind(3, std::int64_t(type)).bindBlob(4, data).run();
}

std::string sz(std::string_view text) { return std::string(text) + '\0'; }

}  // namespace

std::shared_ptr<Lab> Lab::open(const std::string& path, bool create, std::string* error) {
    auto db = LabDatabase::open(path, create, error);
    return db ? std::make_shared<Lab>(db) : nullptr;
}

bool Lab::findComputer(Connection& c, std::string_view nameOrAddress, ComputerRecord* out) const {
    static const std::string kSelect =
        "SELECT id, name, address, domain, platform_id, version_major, version_minor, server_type, comment, "
        "reachable, remote_registry, latency_ms, is_local, browsed, sid FROM computers WHERE ";
    static const std::string kQueries[] = {
        kSelect + "is_local=1 LIMIT 1",
        // By name first (the name's index), then by address.
        kSelect + "name=? COLLATE NOCASE LIMIT 1",
        kSelect + "address<>'' AND address=? LIMIT 1",
    };
    const auto name = bareComputerName(nameOrAddress);
    for (std::size_t q = name.empty() ? 0 : 1; q < (name.empty() ? 1 : 3); ++q) {
        auto s = c.prepare(kQueries[q].c_str());
        if (!name.empty()) s.bind(1, name);
        if (!s.step()) continue;
        readComputer(s, out);
        return true;
    }
    return false;
}

int Lab::reach(const ComputerRecord& computer) const {
    noteNetworkCall("lab: reaching a computer");
    ++connections_;
    const int timeout = db_->timeoutMs();
    const int wait = std::min(std::max(computer.latencyMs, 0), timeout);
    if (wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    if (!computer.reachable || computer.latencyMs > timeout) return err::BadNetPath;
    return 0;
}

std::string Lab::localComputerName() const {
    auto c = db_->connection();
    if (!c) return {};
    ComputerRecord local;
    return findComputer(*c, "", &local) ? local.name : std::string();
}

std::int64_t Lab::rootKey(Connection& c, std::int64_t computerId, std::string_view rootName, int* protection) const {
    std::int64_t id = childKey(c, -computerId, rootName);
    if (id && rootName != kRootLocalMachine && rootName != kRootUsers) {
        // The local computer's other roots are views, as on Windows.
        std::int64_t view = 0;
        auto walk = [&](std::string_view root, std::initializer_list<std::string_view> path) {
            std::int64_t k = childKey(c, -computerId, root);
            for (auto part : path)
                if (k) k = childKey(c, k, part);
            return k;
        };
        if (rootName == kRootClasses) {
            view = walk(kRootLocalMachine, {"SOFTWARE", "Classes"});
        } else if (rootName == kRootCurrentConfig) {
            view = walk(kRootLocalMachine, {"SYSTEM", "CurrentControlSet", "Hardware Profiles", "Current"});
        } else if (rootName == kRootCurrentUser) {
            // The hive of the user of the computer's first session; a tree of its own while
            // nobody is logged on.
            auto s = c.prepare("SELECT a.sid FROM sessions s JOIN accounts a ON a.id=s.account_id "
                               "WHERE s.computer_id=? ORDER BY s.id LIMIT 1");
            s.bind(1, computerId);
            if (s.step()) view = childKey(c, childKey(c, -computerId, kRootUsers), s.text(0));
        }
        if (view) id = view;
    }
    if (id && protection) {
        auto p = c.prepare("SELECT protection FROM keys WHERE id=?");
        p.bind(1, id);
        *protection = p.step() ? int(p.integer(0)) : 0;
    }
    return id;
}

bool Lab::addDomain(std::string_view name, std::string* error) {
    auto c = db_->connection();
    auto s = c->prepare("INSERT INTO domains(name, sid) VALUES(?,?)");
    if (!s.bind(1, name).bind(2, sidPrefixFor(name)).run()) {
        if (error) *error = "cannot add the domain " + std::string(name) + ": " + c->lastError();
        return false;
    }
    return true;
}

bool Lab::addComputer(ComputerRecord& computer, std::string* error) {
    auto c = db_->connection();
    Transaction tx(*c);
    if (computer.sid.empty()) computer.sid = sidPrefixFor(computer.name);
    if (computer.isLocal) c->prepare("UPDATE computers SET is_local=0").run();
    auto s = c->prepare(
        "INSERT INTO computers(name, address, domain, platform_id, version_major, version_minor, "
        "server_type, comment, reachable, remote_registry, latency_ms, is_local, browsed, sid) "
        "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    s.bind(1, computer.name).bind(2, computer.address).bind(3, computer.domain)
        .bind(4, std::int64_t(computer.platformId)).bind(5, std::int64_t(computer.versionMajor))
        .bind(6, std::int64_t(computer.versionMinor)).bind(7, std::int64_t(computer.serverType))
        .bind(8, computer.comment).bind(9, std::int64_t(computer.reachable))
        .bind(10, std::int64_t(computer.remoteRegistry)).bind(11, std::int64_t(computer.latencyMs))
        .bind(12, std::int64_t(computer.isLocal)).bind(13, std::int64_t(computer.browsed))
        .bind(14, computer.sid);
    if (!tx.ok() || !s.run()) {
        if (error) *error = "cannot add the computer " + computer.name + ": " + c->lastError();
        return false;
    }
    computer.id = c->lastInsertId();
    std::vector<const char*> roots = {kRootLocalMachine, kRootUsers};
    if (computer.isLocal) {
        roots.push_back(kRootClasses);
        roots.push_back(kRootCurrentUser);
        roots.push_back(kRootCurrentConfig);
    }
    for (const char* root : roots)
        if (!createChild(*c, computer.id, -computer.id, root)) {
            if (error) *error = c->lastError();
            return false;
        }
    // The computer's account in its domain, when the domain is one of the lab's.
    auto account = c->prepare(
        "INSERT OR IGNORE INTO computer_accounts(domain, name, description, account_control) "
        "SELECT ?,?,?,? WHERE EXISTS(SELECT 1 FROM domains WHERE name=? COLLATE NOCASE)");
    account.bind(1, computer.domain).bind(2, computer.name).bind(3, computer.comment)
        .bind(4, std::int64_t((computer.serverType & sv::DomainCtrl) ? UfServerTrustAccount
                                                                      : UfWorkstationTrustAccount))
        .bind(5, computer.domain).run();
    std::int64_t users = rootKey(*c, computer.id, kRootUsers);
    std::int64_t def = createChild(*c, computer.id, users, ".DEFAULT");
    seedProfile(*c, computer.id, def);
    if (computer.isLocal) {
        // What HKEY_CLASSES_ROOT and HKEY_CURRENT_CONFIG show.
        std::string why;
        if (!ensureKeyPath(*c, computer.id, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes", &why) ||
            !ensureKeyPath(*c, computer.id, "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current", &why)) {
            if (error) *error = why;
            return false;
        }
    }
    // Local accounts; a domain controller's accounts are the domain's.
    if (!(computer.serverType & (sv::DomainCtrl | sv::DomainBakCtrl))) {
        auto a = c->prepare("INSERT OR IGNORE INTO accounts(domain, name, sid, privilege, flags, comment) "
                            "VALUES(?,?,?,?,?,?)");
        a.bind(1, computer.name).bind(2, "Administrator").bind(3, computer.sid + "-500")
            .bind(4, std::int64_t(UserPrivAdmin)).bind(5, std::int64_t(UfNormalAccount))
            .bind(6, "Built-in account for administering the computer/domain").run();
        auto g = c->prepare("INSERT OR IGNORE INTO accounts(domain, name, sid, privilege, flags, comment) "
                            "VALUES(?,?,?,?,?,?)");
        g.bind(1, computer.name).bind(2, "Guest").bind(3, computer.sid + "-501")
            .bind(4, std::int64_t(UserPrivGuest)).bind(5, std::int64_t(UfNormalAccount | UfAccountDisable))
            .bind(6, "Built-in account for guest access to the computer/domain").run();
    }
    if (!tx.commit()) {
        if (error) *error = "cannot add the computer " + computer.name + ": " + c->lastError();
        return false;
    }
    return true;
}

std::vector<ComputerRecord> Lab::computers() const {
    std::vector<ComputerRecord> out;
    auto c = db_->connection();
    auto s = c->prepare("SELECT id, name, address, domain, platform_id, version_major, version_minor, "
                        "server_type, comment, reachable, remote_registry, latency_ms, is_local, "
                        "browsed, sid FROM computers ORDER BY domain COLLATE NOCASE, name COLLATE NOCASE");
    while (s.step()) {
        ComputerRecord r;
        readComputer(s, &r);
        out.push_back(std::move(r));
    }
    return out;
}

bool Lab::getComputer(std::string_view name, ComputerRecord* out) const {
    auto c = db_->connection();
    return !bareComputerName(name).empty() && findComputer(*c, name, out);
}

bool Lab::setComputerField(std::string_view name, std::string_view field, std::string_view value,
                           std::string* error) {
    ComputerRecord computer;
    if (!getComputer(name, &computer)) {
        if (error) *error = "no computer named " + std::string(name);
        return false;
    }
    auto c = db_->connection();
    std::string f = upper(field);
    bool flag = false;
    std::uint64_t number = 0;
    auto update = [&](const char* sql, auto v) {
        auto s = c->prepare(sql);
        if (!s.bind(1, v).bind(2, computer.id).run()) {
            if (error) *error = c->lastError();
            return false;
        }
        return true;
    };
    if (f == "SERVER_TYPE" || f == "FLAGS") f = "TYPE";
    if (f == "REMOTEREGISTRY" || f == "REGISTRY") f = "REMOTE_REGISTRY";
    if (f == "REACHABLE" || f == "REMOTE_REGISTRY" || f == "BROWSED") {
        if (!parseBool(value, &flag)) {
            if (error) *error = "the value of " + std::string(field) + " must be yes or no";
            return false;
        }
        if (f == "REACHABLE") return update("UPDATE computers SET reachable=? WHERE id=?", std::int64_t(flag));
        if (f == "BROWSED") return update("UPDATE computers SET browsed=? WHERE id=?", std::int64_t(flag));
        return update("UPDATE computers SET remote_registry=? WHERE id=?", std::int64_t(flag));
    }
    if (f == "LATENCY" || f == "TYPE") {
        if (!parseUnsigned(value, &number) || number > 0xFFFFFFFFull) {
            if (error) *error = "the value of " + std::string(field) + " must be a number";
            return false;
        }
        if (f == "LATENCY") return update("UPDATE computers SET latency_ms=? WHERE id=?", std::int64_t(number));
        return update("UPDATE computers SET server_type=? WHERE id=?", std::int64_t(number));
    }
    if (f == "VERSION") {
        auto dot = value.find('.');
        std::uint64_t major = 0, minor = 0;
        if (dot == std::string_view::npos || !parseUnsigned(value.substr(0, dot), &major) ||
            !parseUnsigned(value.substr(dot + 1), &minor) || major > 255 || minor > 255) {
            if (error) *error = "the version must be MAJOR.MINOR, for instance 5.1";
            return false;
        }
        auto s = c->prepare("UPDATE computers SET version_major=?, version_minor=? WHERE id=?");
        return s.bind(1, std::int64_t(major)).bind(2, std::int64_t(minor)).bind(3, computer.id).run();
    }
    if (f == "COMMENT") return update("UPDATE computers SET comment=? WHERE id=?", value);
    if (f == "ADDRESS") return update("UPDATE computers SET address=? WHERE id=?", value);
    if (f == "DOMAIN") return update("UPDATE computers SET domain=? WHERE id=?", value);
    if (error)
        *error = "unknown field " + std::string(field) +
                 " (reachable, remote_registry, latency, version, type, comment, address, domain, browsed)";
    return false;
}

bool Lab::addAccount(AccountRecord& account, std::string* error) {
    auto c = db_->connection();
    if (account.sid.empty()) {
        // Domain accounts take the domain's SID, local accounts the computer's.
        std::string prefix;
        auto d = c->prepare("SELECT sid FROM domains WHERE name=? COLLATE NOCASE");
        d.bind(1, account.domain);
        if (d.step()) prefix = d.text(0);
        ComputerRecord computer;
        if (prefix.empty() && findComputer(*c, account.domain, &computer)) prefix = computer.sid;
        if (prefix.empty()) {
            if (error) *error = "no domain or computer named " + account.domain;
            return false;
        }
        auto n = c->prepare("SELECT count(*) FROM accounts WHERE domain=? COLLATE NOCASE");
        n.bind(1, account.domain);
        std::int64_t count = n.step() ? n.integer(0) : 0;
        account.sid = prefix + "-" + std::to_string(1100 + count);
    }
    auto s = c->prepare("INSERT INTO accounts(domain, name, sid, privilege, flags, comment) VALUES(?,?,?,?,?,?)");
    if (!s.bind(1, account.domain).bind(2, account.name).bind(3, account.sid)
             .bind(4, std::int64_t(account.privilege)).bind(5, std::int64_t(account.flags))
             .bind(6, account.comment).run()) {
        if (error) *error = "cannot add the account " + account.domain + "\\" + account.name + ": " + c->lastError();
        return false;
    }
    account.id = c->lastInsertId();
    return true;
}

bool Lab::findAccount(Connection& c, std::string_view domain, std::string_view name, AccountRecord* out) const {
    auto s = c.prepare("SELECT id, domain, name, sid, privilege, flags, comment FROM accounts "
                       "WHERE domain=? COLLATE NOCASE AND name=? COLLATE NOCASE");
    s.bind(1, domain).bind(2, name);
    if (!s.step()) return false;
    out->id = s.integer(0);
    out->domain = s.text(1);
    out->name = s.text(2);
    out->sid = s.text(3);
    out->privilege = std::uint32_t(s.integer(4));
    out->flags = std::uint32_t(s.integer(5));
    out->comment = s.text(6);
    return true;
}

void Lab::seedProfile(Connection& c, std::int64_t computerId, std::int64_t hiveRoot) {
    auto key = [&](std::initializer_list<const char*> path) {
        std::int64_t id = hiveRoot;
        for (const char* part : path) {
            std::int64_t next = childKey(c, id, part);
            id = next ? next : createChild(c, computerId, id, part);
        }
        return id;
    };
    std::int64_t desktop = key({"Control Panel", "Desktop"});
    putValue(c, desktop, "ScreenSaveActive", reg::Sz, sz("1"));
    putValue(c, desktop, "ScreenSaveTimeOut", reg::Sz, sz("600"));
    putValue(c, desktop, "Wallpaper", reg::Sz, sz(""));
    std::int64_t env = key({"Environment"});
    putValue(c, env, "TEMP", reg::ExpandSz, sz("%USERPROFILE%\\Local Settings\\Temp"));
    putValue(c, env, "TMP", reg::ExpandSz, sz("%USERPROFILE%\\Local Settings\\Temp"));
    key({"Software", "Microsoft", "Windows", "CurrentVersion", "Policies", "Explorer"});
    key({"Software", "Microsoft", "Windows", "CurrentVersion", "Policies", "System"});
}

bool Lab::findSessionParties(Connection& c, std::string_view computerName, std::string_view accountText,
                             ComputerRecord* computer, AccountRecord* account, std::string* error) const {
    if (bareComputerName(computerName).empty() || !findComputer(c, computerName, computer)) {
        if (error) *error = "no computer named " + std::string(computerName);
        return false;
    }
    // DOMAIN\USER, or USER alone: the computer's own account first, then its domain's.
    auto slash = accountText.find('\\');
    std::string_view domain = slash == std::string_view::npos ? std::string_view(computer->name)
                                                              : accountText.substr(0, slash);
    std::string_view user = slash == std::string_view::npos ? accountText : accountText.substr(slash + 1);
    if (!findAccount(c, domain, user, account) &&
        !(slash == std::string_view::npos && findAccount(c, computer->domain, user, account))) {
        if (error) *error = "no account named " + std::string(accountText);
        return false;
    }
    return true;
}

bool Lab::logon(std::string_view computerName, std::string_view accountText, std::string_view logonServer,
                std::string* error) {
    auto c = db_->connection();
    Transaction tx(*c);
    ComputerRecord computer;
    AccountRecord account;
    if (!findSessionParties(*c, computerName, accountText, &computer, &account, error)) return false;
    std::string server(bareComputerName(logonServer));
    if (server.empty()) {
        // A domain account is checked by the domain's controller, a local one by the computer.
        server = computer.name;
        auto dc = c->prepare("SELECT name FROM computers WHERE domain=? COLLATE NOCASE AND "
                             "(server_type & 8)<>0 ORDER BY id LIMIT 1");
        dc.bind(1, account.domain);
        if (dc.step()) server = dc.text(0);
    }
    auto count = c->prepare("SELECT count(*) FROM sessions WHERE computer_id=? AND account_id=?");
    count.bind(1, computer.id).bind(2, account.id);
    const bool first = count.step() && count.integer(0) == 0;
    auto ins = c->prepare("INSERT INTO sessions(computer_id, account_id, logon_server) VALUES(?,?,?)");
    if (!tx.ok() || !ins.bind(1, computer.id).bind(2, account.id).bind(3, server).run()) {
        if (error) *error = c->lastError();
        return false;
    }
    if (first) {
        std::int64_t users = rootKey(*c, computer.id, kRootUsers);
        std::int64_t profile = childKey(*c, -computer.id, std::string(kProfilePrefix) + account.sid);
        if (profile) {
            auto mv = c->prepare("UPDATE keys SET parent_id=?, name=? WHERE id=?");
            mv.bind(1, users).bind(2, account.sid).bind(3, profile).run();
        } else if (!childKey(*c, users, account.sid)) {
            std::int64_t hive = createChild(*c, computer.id, users, account.sid);
            seedProfile(*c, computer.id, hive);
        }
    }
    if (!tx.commit()) {
        if (error) *error = c->lastError();
        return false;
    }
    return true;
}

bool Lab::logoff(std::string_view computerName, std::string_view accountText, std::string* error) {
    auto c = db_->connection();
    Transaction tx(*c);
    ComputerRecord computer;
    AccountRecord account;
    if (!findSessionParties(*c, computerName, accountText, &computer, &account, error)) return false;
    auto del = c->prepare("DELETE FROM sessions WHERE id=(SELECT max(id) FROM sessions WHERE "
                          "computer_id=? AND account_id=?)");
    if (!tx.ok() || !del.bind(1, computer.id).bind(2, account.id).run() || c->changes() == 0) {
        if (error) *error = std::string(accountText) + " is not logged on to " + computer.name;
        return false;
    }
    auto count = c->prepare("SELECT count(*) FROM sessions WHERE computer_id=? AND account_id=?");
    count.bind(1, computer.id).bind(2, account.id);
    if (count.step() && count.integer(0) == 0) {
        std::int64_t users = rootKey(*c, computer.id, kRootUsers);
        std::int64_t hive = childKey(*c, users, account.sid);
        if (hive) {
            auto mv = c->prepare("UPDATE keys SET parent_id=?, name=? WHERE id=?");
            mv.bind(1, -computer.id).bind(2, std::string(kProfilePrefix) + account.sid).bind(3, hive).run();
        }
    }
    if (!tx.commit()) {
        if (error) *error = c->lastError();
        return false;
    }
    return true;
}

std::vector<SessionRecord> Lab::sessions(std::string_view computerName) const {
    std::vector<SessionRecord> out;
    auto c = db_->connection();
    ComputerRecord computer;
    if (!findComputer(*c, computerName, &computer)) return out;
    auto s = c->prepare("SELECT a.domain, a.name, a.sid, s.logon_server, s.other_domains FROM sessions s "
                        "JOIN accounts a ON a.id=s.account_id WHERE s.computer_id=? ORDER BY s.id");
    s.bind(1, computer.id);
    while (s.step()) out.push_back({s.text(0), s.text(1), s.text(2), s.text(3), s.text(4)});
    return out;
}

bool Lab::addComputerAccount(std::string_view domain, std::string_view name, std::string_view description,
                             std::uint32_t accountControl, std::string* error) {
    auto c = db_->connection();
    auto s = c->prepare("INSERT INTO computer_accounts(domain, name, description, account_control) "
                        "VALUES(?,?,?,?) ON CONFLICT(domain, name) DO UPDATE SET "
                        "description=excluded.description, account_control=excluded.account_control");
    if (!s.bind(1, domain).bind(2, name).bind(3, description).bind(4, std::int64_t(accountControl)).run()) {
        if (error) *error = c->lastError();
        return false;
    }
    return true;
}

std::int64_t Lab::ensureKeyPath(Connection& c, std::int64_t computerId, std::string_view keyPath,
                                std::string* error) {
    auto parts = splitPath(keyPath);
    if (parts.empty()) {
        if (error) *error = "empty key path";
        return 0;
    }
    std::int64_t id = rootKey(c, computerId, parts[0]);
    if (!id) {
        if (error) *error = "no root " + std::string(parts[0]) + " on this computer";
        return 0;
    }
    for (std::size_t i = 1; i < parts.size(); ++i) {
        std::int64_t next = childKey(c, id, parts[i]);
        if (!next) next = createChild(c, computerId, id, parts[i]);
        if (!next) {
            if (error) *error = c.lastError();
            return 0;
        }
        id = next;
    }
    return id;
}

bool Lab::ensureKey(std::string_view computerName, std::string_view keyPath, std::string* error) {
    auto c = db_->connection();
    ComputerRecord computer;
    if (bareComputerName(computerName).empty() || !findComputer(*c, computerName, &computer)) {
        if (error) *error = "no computer named " + std::string(computerName);
        return false;
    }
    Transaction tx(*c);
    return tx.ok() && ensureKeyPath(*c, computer.id, keyPath, error) != 0 && tx.commit();
}

bool Lab::setValue(std::string_view computerName, std::string_view keyPath, std::string_view name,
                   std::uint32_t type, std::string_view data, std::string* error) {
    auto c = db_->connection();
    ComputerRecord computer;
    if (bareComputerName(computerName).empty() || !findComputer(*c, computerName, &computer)) {
        if (error) *error = "no computer named " + std::string(computerName);
        return false;
    }
    Transaction tx(*c);
    std::int64_t key = tx.ok() ? ensureKeyPath(*c, computer.id, keyPath, error) : 0;
    if (!key) return false;
    putValue(*c, key, name, type, data);
    auto touch = c->prepare("UPDATE keys SET last_write=? WHERE id=?");
    touch.bind(1, fileTimeNow()).bind(2, key).run();
    if (!tx.commit()) {
        if (error) *error = c->lastError();
        return false;
    }
    return true;
}

Lab::RegistryWriter::RegistryWriter(Lab& lab, std::string_view computerName, std::string* error)
    : lab_(lab), error_(error), c_(lab.db().connection()) {
    ComputerRecord computer;
    if (!c_ || bareComputerName(computerName).empty() || !lab_.findComputer(*c_, computerName, &computer)) {
        if (error_) *error_ = "no computer named " + std::string(computerName);
        return;
    }
    computerId_ = computer.id;
    tx_ = std::make_unique<Transaction>(*c_);
    ok_ = tx_->ok();
    if (!ok_ && error_) *error_ = c_->lastError();
}

// The transaction ends (rolled back unless committed) before the connection goes back.
Lab::RegistryWriter::~RegistryWriter() { tx_.reset(); }

std::int64_t Lab::RegistryWriter::key(std::string_view keyPath) {
    if (!ok_) return 0;
    const auto parts = splitPath(keyPath);
    if (parts.empty()) {
        if (error_) *error_ = "empty key path";
        return ok_ = false;
    }
    // The longest path already known, then the keys below it, each remembered.
    std::vector<std::string> prefixes;
    std::string prefix;
    for (auto part : parts) {
        if (!prefix.empty()) prefix += '\\';
        prefix += upper(part);
        prefixes.push_back(prefix);
    }
    std::size_t known = parts.size();
    std::int64_t id = 0;
    while (known > 0) {
        auto it = keys_.find(prefixes[known - 1]);
        if (it != keys_.end()) {
            id = it->second;
            break;
        }
        --known;
    }
    if (known == 0) {
        id = lab_.rootKey(*c_, computerId_, parts[0]);
        if (!id) {
            if (error_) *error_ = "no root " + std::string(parts[0]) + " on this computer";
            return ok_ = false;
        }
        keys_.emplace(prefixes[0], id);
        known = 1;
    }
    for (std::size_t i = known; i < parts.size(); ++i) {
        std::int64_t next = childKey(*c_, id, parts[i]);
        if (!next) next = createChild(*c_, computerId_, id, parts[i]);
        if (!next) {
            if (error_) *error_ = c_->lastError();
            return ok_ = false;
        }
        id = next;
        keys_.emplace(prefixes[i], id);
    }
    return id;
}

bool Lab::RegistryWriter::ensureKey(std::string_view keyPath) { return key(keyPath) != 0; }

bool Lab::RegistryWriter::setValue(std::string_view keyPath, std::string_view name, std::uint32_t type,
                                   std::string_view data) {
    const std::int64_t id = key(keyPath);
    if (!id) return false;
    putValue(*c_, id, name, type, data);
    auto touch = c_->prepare("UPDATE keys SET last_write=? WHERE id=?");
    touch.bind(1, fileTimeNow()).bind(2, id).run();
    return true;
}

bool Lab::RegistryWriter::setProtection(std::string_view keyPath, int protection) {
    const std::int64_t id = key(keyPath);
    if (!id) return false;
    auto s = c_->prepare("UPDATE keys SET protection=? WHERE id=?");
    if (!s.bind(1, std::int64_t(protection)).bind(2, id).run()) {
        if (error_) *error_ = c_->lastError();
        return ok_ = false;
    }
    return true;
}

bool Lab::RegistryWriter::commit() {
    if (!ok_) return false;
    ok_ = false;  // nothing more goes through it
    if (tx_->commit()) return true;
    if (error_) *error_ = c_->lastError();
    return false;
}

bool Lab::setProtection(std::string_view computerName, std::string_view keyPath, int protection,
                        std::string* error) {
    auto c = db_->connection();
    ComputerRecord computer;
    if (bareComputerName(computerName).empty() || !findComputer(*c, computerName, &computer)) {
        if (error) *error = "no computer named " + std::string(computerName);
        return false;
    }
    Transaction tx(*c);
    std::int64_t key = tx.ok() ? ensureKeyPath(*c, computer.id, keyPath, error) : 0;
    if (!key) return false;
    auto s = c->prepare("UPDATE keys SET protection=? WHERE id=?");
    return s.bind(1, std::int64_t(protection)).bind(2, key).run() && tx.commit();
}

bool Lab::putFile(std::string_view computerName, std::string_view path, std::string_view data,
                  std::uint32_t attributes, std::string* error) {
    auto c = db_->connection();
    ComputerRecord computer;
    if (bareComputerName(computerName).empty() || !findComputer(*c, computerName, &computer)) {
        if (error) *error = "no computer named " + std::string(computerName);
        return false;
    }
    if (path.size() < 3 || path[1] != ':' || path[2] != '\\') {
        if (error) *error = "a file path starts with a drive, for instance C:\\BOOT.INI";
        return false;
    }
    auto s = c->prepare("INSERT INTO files(computer_id, path, data, attributes, last_write) VALUES(?,?,?,?,?) "
                        "ON CONFLICT(computer_id, path COLLATE NOCASE) DO UPDATE SET data=excluded.data, "
                        "attributes=excluded.attributes, last_write=excluded.last_write");
    if (!s.bind(1, computer.id).bind(2, upper(path.substr(0, 1)) + std::string(path.substr(1)))
             .bindBlob(3, data).bind(4, std::int64_t(attributes)).bind(5, fileTimeNow()).run()) {
        if (error) *error = c->lastError();
        return false;
    }
    return true;
}

bool Lab::getFile(std::string_view computerName, std::string_view path, std::string* data,
                  std::string* error) const {
    auto c = db_->connection();
    ComputerRecord computer;
    if (bareComputerName(computerName).empty() || !findComputer(*c, computerName, &computer)) {
        if (error) *error = "no computer named " + std::string(computerName);
        return false;
    }
    auto s = c->prepare("SELECT data FROM files WHERE computer_id=? AND path=? COLLATE NOCASE");
    s.bind(1, computer.id).bind(2, path);
    if (!s.step()) {
        if (error) *error = "no file " + std::string(path) + " on " + computer.name;
        return false;
    }
    *data = s.blob(0);
    return true;
}

std::vector<FileRecord> Lab::files(std::string_view computerName) const {
    std::vector<FileRecord> out;
    auto c = db_->connection();
    ComputerRecord computer;
    if (!c || !findComputer(*c, computerName, &computer)) return out;
    auto s = c->prepare("SELECT path, length(data), attributes FROM files WHERE computer_id=? ORDER BY upper(path)");
    s.bind(1, computer.id);
    while (s.step()) out.push_back({s.text(0), std::uint64_t(s.integer(1)), std::uint32_t(s.integer(2))});
    return out;
}

std::vector<ShutdownRecord> Lab::shutdowns() const {
    std::vector<ShutdownRecord> out;
    auto c = db_->connection();
    auto s = c->prepare("SELECT id, computer, requested_at, message, delay_s, force, reboot, "
                        "coalesce(aborted_at, 0) FROM shutdowns ORDER BY id");
    while (s.step())
        out.push_back({s.integer(0), s.text(1), s.integer(2), s.text(3), std::uint32_t(s.integer(4)),
                       s.integer(5) != 0, s.integer(6) != 0, s.integer(7)});
    return out;
}

bool Lab::setMeta(std::string_view name, std::string_view value, std::string* error) {
    auto c = db_->connection();
    auto s = c->prepare("INSERT INTO meta(name, value) VALUES(?,?) ON CONFLICT(name) DO UPDATE SET value=excluded.value");
    if (!s.bind(1, name).bind(2, value).run()) {
        if (error) *error = c->lastError();
        return false;
    }
    return true;
}

std::string Lab::meta(std::string_view name) const {
    auto c = db_->connection();
    auto s = c->prepare("SELECT value FROM meta WHERE name=?");
    s.bind(1, name);
    return s.step() ? s.text(0) : std::string();
}

}  // namespace calimor::platform::lab
