#include <algorithm>

#include "platform/lab/lab_services.h"
#include "platform/win32_types.h"

namespace calimor::platform::lab {

int LabNetwork::reachComputer(Connection& c, std::string_view server, ComputerRecord* computer) {
    if (!lab_->findComputer(c, server, computer)) return err::BadNetPath;
    return computer->isLocal ? 0 : lab_->reach(*computer);
}

int LabNetwork::serverEnum(std::uint32_t level, std::uint32_t serverType, std::string_view domain,
                           std::vector<ServerInfo101>* entries) {
    if (!entries) return err::InvalidParameter;
    entries->clear();
    if (level != 101) return err::InvalidLevel;
    auto c = lab_->db().connection();
    if (!c) return err::InternalError;
    ComputerRecord local;
    if (!lab_->findComputer(*c, "", &local)) return err::NoBrowserServersFound;
    if ((serverType & sv::DomainEnum) && serverType != sv::All) {
        auto s = c->prepare(
            "SELECT d.name, coalesce((SELECT name FROM computers WHERE domain=d.name COLLATE NOCASE AND "
            "(server_type & 8)<>0 ORDER BY id LIMIT 1), '') FROM domains d ORDER BY upper(d.name)");
        while (s.step())
            entries->push_back({PlatformIdNt, s.text(0), 4, 0, sv::DomainEnum | sv::Nt, s.text(1)});
        return entries->empty() ? err::NoBrowserServersFound : 0;
    }
    std::string wanted = domain.empty() ? local.domain : std::string(domain);
    auto s = c->prepare("SELECT name, platform_id, version_major, version_minor, server_type, comment "
                        "FROM computers WHERE domain=? COLLATE NOCASE AND browsed=1 ORDER BY upper(name)");
    s.bind(1, wanted);
    bool any = false;
    while (s.step()) {
        any = true;
        auto type = std::uint32_t(s.integer(4));
        if (serverType != sv::All && !(type & serverType)) continue;
        entries->push_back({std::uint32_t(s.integer(1)), s.text(0), std::uint32_t(s.integer(2)),
                            std::uint32_t(s.integer(3)), type, s.text(5)});
    }
    return any ? 0 : err::NoBrowserServersFound;
}

int LabNetwork::serverGetInfo(std::string_view server, std::uint32_t level, ServerInfo101* info) {
    if (!info) return err::InvalidParameter;
    if (level != 101) return err::InvalidLevel;
    auto c = lab_->db().connection();
    if (!c) return err::InternalError;
    ComputerRecord computer;
    if (int rc = reachComputer(*c, server, &computer); rc != 0) return rc;
    *info = {computer.platformId, computer.name, computer.versionMajor, computer.versionMinor,
             computer.serverType, computer.comment};
    return 0;
}

int LabNetwork::wkstaGetInfo(std::string_view server, std::uint32_t level, WkstaInfo102* info) {
    if (!info) return err::InvalidParameter;
    if (level != 102) return err::InvalidLevel;
    auto c = lab_->db().connection();
    if (!c) return err::InternalError;
    ComputerRecord computer;
    if (int rc = reachComputer(*c, server, &computer); rc != 0) return rc;
    auto s = c->prepare("SELECT count(*) FROM sessions WHERE computer_id=?");
    s.bind(1, computer.id);
    std::uint32_t users = s.step() ? std::uint32_t(s.integer(0)) : 0;
    *info = {computer.platformId, computer.name, computer.domain, computer.versionMajor & 0x0F,
             computer.versionMinor, "C:\\WINDOWS", users};
    return 0;
}

int LabNetwork::wkstaUserEnum(std::string_view server, std::uint32_t level, std::vector<WkstaUserInfo1>* entries) {
    if (!entries) return err::InvalidParameter;
    entries->clear();
    if (level != 1) return err::InvalidLevel;
    auto c = lab_->db().connection();
    if (!c) return err::InternalError;
    ComputerRecord computer;
    if (int rc = reachComputer(*c, server, &computer); rc != 0) return rc;
    auto s = c->prepare("SELECT a.name, a.domain, s.other_domains, s.logon_server FROM sessions s "
                        "JOIN accounts a ON a.id=s.account_id WHERE s.computer_id=? ORDER BY s.id");
    s.bind(1, computer.id);
    while (s.step()) entries->push_back({s.text(0), s.text(1), s.text(2), s.text(3)});
    return 0;
}

int LabNetwork::userGetInfo(std::string_view server, std::string_view userName, std::uint32_t level, UserInfo1* info) {
    if (!info) return err::InvalidParameter;
    if (level != 1) return err::InvalidLevel;
    auto c = lab_->db().connection();
    if (!c) return err::InternalError;
    ComputerRecord computer;
    if (int rc = reachComputer(*c, server, &computer); rc != 0) return rc;
    if (userName.empty() || userName.find('\\') != std::string_view::npos) return err::NerrUserNotFound;
    // The computer's own account database: a domain controller's is the domain's.
    const bool controller = (computer.serverType & (sv::DomainCtrl | sv::DomainBakCtrl)) != 0;
    AccountRecord account;
    if (!lab_->findAccount(*c, controller ? computer.domain : computer.name, userName, &account))
        return err::NerrUserNotFound;
    *info = UserInfo1{account.name, 3600, account.privilege, "", account.comment, account.flags | 0x1, ""};
    return 0;
}

int LabNetwork::getDcName(std::string_view server, std::string_view domain, std::string* dcName) {
    if (!dcName) return err::InvalidParameter;
    auto c = lab_->db().connection();
    if (!c) return err::InternalError;
    ComputerRecord computer;
    if (int rc = reachComputer(*c, server, &computer); rc != 0) return rc;
    auto s = c->prepare("SELECT name FROM computers WHERE domain=? COLLATE NOCASE AND (server_type & 8)<>0 "
                        "ORDER BY id LIMIT 1");
    s.bind(1, domain.empty() ? std::string_view(computer.domain) : domain);
    if (!s.step()) return err::NerrDcNotFound;
    *dcName = "\\\\" + s.text(0);
    return 0;
}

int LabNetwork::queryDisplayInformation(std::string_view server, std::uint32_t level, std::uint32_t index,
                                        std::uint32_t entriesRequested, std::uint32_t preferredMaxLength,
                                        std::vector<NetDisplayMachine>* entries) {
    if (!entries) return err::InvalidParameter;
    entries->clear();
    if (level != 2) return err::InvalidLevel;
    auto c = lab_->db().connection();
    if (!c) return err::InternalError;
    ComputerRecord computer;
    if (int rc = reachComputer(*c, server, &computer); rc != 0) return rc;
    if (!(computer.serverType & (sv::DomainCtrl | sv::DomainBakCtrl))) return 0;  // no domain accounts here
    auto s = c->prepare("SELECT id, name, description, account_control FROM computer_accounts "
                        "WHERE domain=? COLLATE NOCASE ORDER BY upper(name) LIMIT -1 OFFSET ?");
    s.bind(1, computer.domain).bind(2, std::int64_t(index));
    std::uint32_t bytes = 0, position = index;
    const std::uint32_t most = entriesRequested == 0 ? 1 : entriesRequested;
    while (s.step()) {
        if (entries->size() >= most || (!entries->empty() && bytes >= preferredMaxLength)) return err::MoreData;
        NetDisplayMachine m{s.text(1) + "$", s.text(2), std::uint32_t(s.integer(3)),
                            std::uint32_t(1000 + s.integer(0)), ++position};
        // The size of the entry as the wide-character record would take it.
        bytes += 20 + 2 * std::uint32_t(m.name.size() + m.comment.size() + 2);
        entries->push_back(std::move(m));
    }
    return 0;
}

}  // namespace calimor::platform::lab
