#include <cstring>
#include <ctime>

#include "platform/lab/lab_services.h"
#include "platform/win32_types.h"

namespace calimor::platform::lab {

int LabSecurity::lookupAccountName(std::string_view systemName, std::string_view accountName, std::uint8_t* sid,
                                   std::uint32_t* sidSize, char* domain, std::uint32_t* domainSize,
                                   SidNameUse* use) {
    if (!sidSize || !domainSize) return err::InvalidParameter;
    auto c = lab_->db().connection();
    if (!c) return err::InternalError;
    ComputerRecord computer;
    if (!lab_->findComputer(*c, systemName, &computer)) return err::RpcServerUnavailable;
    if (!computer.isLocal && lab_->reach(computer) != 0) return err::RpcServerUnavailable;
    if (accountName.empty()) return err::NoneMapped;
    AccountRecord account;
    auto slash = accountName.find('\\');
    bool found;
    if (slash != std::string_view::npos) {
        found = lab_->findAccount(*c, accountName.substr(0, slash), accountName.substr(slash + 1), &account);
    } else {
        const bool controller = (computer.serverType & (sv::DomainCtrl | sv::DomainBakCtrl)) != 0;
        found = (!controller && lab_->findAccount(*c, computer.name, accountName, &account)) ||
                lab_->findAccount(*c, computer.domain, accountName, &account);
    }
    if (!found) return err::NoneMapped;
    Sid parsed;
    if (!Sid::parse(account.sid, &parsed)) return err::InternalError;
    const auto bytes = parsed.bytes();
    const auto neededSid = std::uint32_t(bytes.size());
    const auto neededDomain = std::uint32_t(account.domain.size() + 1);
    if (!sid || !domain || *sidSize < neededSid || *domainSize < neededDomain) {
        *sidSize = neededSid;
        *domainSize = neededDomain;
        return err::InsufficientBuffer;
    }
    std::memcpy(sid, bytes.data(), bytes.size());
    std::memcpy(domain, account.domain.c_str(), neededDomain);
    *sidSize = neededSid;
    *domainSize = neededDomain - 1;
    if (use) *use = SidNameUse::User;
    return 0;
}

namespace {
// A shutdown still running: requested, not aborted, its delay not over.
constexpr const char* kPending =
    "SELECT id FROM shutdowns WHERE computer=? COLLATE NOCASE AND aborted_at IS NULL AND "
    "requested_at + delay_s > ? ORDER BY id DESC LIMIT 1";
}  // namespace

int LabShutdown::initiateSystemShutdown(std::string_view machine, std::string_view message,
                                        std::uint32_t timeoutSeconds, bool forceAppsClosed, bool rebootAfterShutdown) {
    if (timeoutSeconds > 315360000u) return err::InvalidParameter;  // ten years, as Windows allows
    auto c = lab_->db().connection();
    if (!c) return err::InternalError;
    ComputerRecord computer;
    if (!lab_->findComputer(*c, machine, &computer)) return err::BadNetPath;
    if (!computer.isLocal)
        if (int rc = lab_->reach(computer); rc != 0) return rc;
    Transaction tx(*c);
    if (!tx.ok()) return err::InternalError;
    const std::int64_t now = std::time(nullptr);
    auto pending = c->prepare(kPending);
    pending.bind(1, computer.name).bind(2, now);
    if (pending.step()) return err::ShutdownInProgress;
    auto s = c->prepare("INSERT INTO shutdowns(computer, requested_at, message, delay_s, force, reboot) "
                        "VALUES(?,?,?,?,?,?)");
    if (!s.bind(1, computer.name).bind(2, now).bind(3, message).bind(4, std::int64_t(timeoutSeconds))
             .bind(5, std::int64_t(forceAppsClosed)).bind(6, std::int64_t(rebootAfterShutdown)).run())
        return err::InternalError;
    return tx.commit() ? 0 : err::InternalError;
}

int LabShutdown::abortSystemShutdown(std::string_view machine) {
    auto c = lab_->db().connection();
    if (!c) return err::InternalError;
    ComputerRecord computer;
    if (!lab_->findComputer(*c, machine, &computer)) return err::BadNetPath;
    if (!computer.isLocal)
        if (int rc = lab_->reach(computer); rc != 0) return rc;
    Transaction tx(*c);
    if (!tx.ok()) return err::InternalError;
    const std::int64_t now = std::time(nullptr);
    std::int64_t id = 0;
    {
        auto pending = c->prepare(kPending);
        pending.bind(1, computer.name).bind(2, now);
        if (!pending.step()) return err::NoShutdownInProgress;
        id = pending.integer(0);
    }
    auto s = c->prepare("UPDATE shutdowns SET aborted_at=? WHERE id=?");
    if (!s.bind(1, now).bind(2, id).run()) return err::InternalError;
    return tx.commit() ? 0 : err::InternalError;
}

}  // namespace calimor::platform::lab
