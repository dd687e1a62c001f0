#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/lab/demo_network.h"
#include "platform/lab/lab_platform.h"
#include "platform/lab/lab_registry.h"
#include "platform/lab/lab_services.h"
#include "platform/win32_types.h"

namespace calimor::platform::lab {

namespace {

class LabSearchSession final : public DirectorySearchSession {
public:
    LabSearchSession(std::shared_ptr<Lab> lab, ComputerRecord server)
        : lab_(std::move(lab)), server_(std::move(server)) {}

    int setSearchPreference(SearchScope scope, std::uint32_t pageSize) override {
        if (scope != SearchScope::Subtree && scope != SearchScope::OneLevel && scope != SearchScope::Base)
            return err::InvalidParameter;
        scope_ = scope;
        pageSize_ = pageSize;
        return 0;
    }

    int executeSearch(std::string_view filter, const std::vector<std::string>& attributes) override {
        std::string f = upper(filter);
        std::string compact;
        for (char ch : f)
            if (ch != ' ') compact += ch;
        if (compact != "(OBJECTCLASS=COMPUTER)" && compact != "(&(OBJECTCLASS=COMPUTER))") return err::InvalidParameter;
        attributes_ = attributes;
        offset_ = 0;
        page_.clear();
        pagePos_ = 0;
        done_ = scope_ == SearchScope::Base;  // the domain object itself is not a computer
        executed_ = true;
        return 0;
    }

    int getNextRow(DirectoryRow* row) override {
        if (!row) return err::InvalidParameter;
        if (!executed_) return err::InvalidHandle;
        if (pagePos_ >= page_.size()) {
            if (done_) return err::NoMoreItems;
            if (int rc = fetchPage(); rc != 0) return rc;
            if (page_.empty()) return err::NoMoreItems;
        }
        const auto& account = page_[pagePos_++];
        row->clear();
        for (const auto& attribute : attributes_) {
            std::string a = upper(attribute);
            DirectoryColumn column;
            column.name = attribute;
            if (a == "NAME" || a == "CN") {
                column.text = account.name;
            } else if (a == "DESCRIPTION") {
                if (account.description.empty()) continue;  // unset attributes are not returned
                column.text = account.description;
            } else if (a == "USERACCOUNTCONTROL") {
                column.kind = DirectoryColumn::Kind::Integer;
                column.integer = account.control;
            } else if (a == "SAMACCOUNTNAME") {
                column.text = account.name + "$";
            } else {
                continue;
            }
            row->push_back(std::move(column));
        }
        return 0;
    }

private:
    struct Account {
        std::string name, description;
        std::int64_t control = 0;
    };

    int fetchPage() {
        if (int rc = lab_->reach(server_); rc != 0) return err::DsServerDown;
        auto c = lab_->db().connection();
        if (!c) return err::InternalError;
        auto s = c->prepare("SELECT name, description, account_control FROM computer_accounts "
                            "WHERE domain=? COLLATE NOCASE ORDER BY upper(name) LIMIT ? OFFSET ?");
        const std::int64_t limit = pageSize_ == 0 ? -1 : std::int64_t(pageSize_);
        s.bind(1, server_.domain).bind(2, limit).bind(3, offset_);
        page_.clear();
        pagePos_ = 0;
        while (s.step()) page_.push_back({s.text(0), s.text(1), s.integer(2)});
        offset_ += std::int64_t(page_.size());
        if (pageSize_ == 0 || page_.size() < pageSize_) done_ = true;
        return 0;
    }

    std::shared_ptr<Lab> lab_;
    ComputerRecord server_;
    SearchScope scope_ = SearchScope::Subtree;
    std::uint32_t pageSize_ = 0;
    std::vector<std::string> attributes_;
    std::vector<Account> page_;
    std::size_t pagePos_ = 0;
    std::int64_t offset_ = 0;
    bool done_ = false;
    bool executed_ = false;
};

}  // namespace

int LabDirectory::open(std::string_view path, std::unique_ptr<DirectorySearchSession>* session) {
    if (!session) return err::InvalidParameter;
    session->reset();
    if (path.size() < 7 || upper(path.substr(0, 7)) != "LDAP://") return err::InvalidParameter;
    auto server = path.substr(7);
    server = server.substr(0, server.find('/'));
    if (server.empty()) return err::InvalidParameter;
    auto c = lab_->db().connection();
    if (!c) return err::InternalError;
    ComputerRecord computer;
    if (!lab_->findComputer(*c, server, &computer)) return err::BadNetPath;
    if (!computer.isLocal)
        if (int rc = lab_->reach(computer); rc != 0) return rc;
    // Only domain controllers of Windows 2000 and later serve the directory.
    if (!(computer.serverType & sv::DomainCtrl) || (computer.versionMajor & 0x0F) < 5) return err::DsServerDown;
    *session = std::make_unique<LabSearchSession>(lab_, computer);
    return 0;
}

std::string LabHost::computerName() {
    std::string name = lab_->localComputerName();
    if (!name.empty()) return name;
    char buffer[256] = {};
    ::gethostname(buffer, sizeof buffer - 1);
    name = upper(std::string_view(buffer).substr(0, std::string_view(buffer).find('.')));
    return name.substr(0, 15);
}

std::unique_ptr<Platform> makeLabPlatform(std::shared_ptr<Lab> lab) {
    PlatformServices services;
    services.registry = std::make_shared<LabRegistry>(lab);
    services.network = std::make_shared<LabNetwork>(lab);
    services.security = std::make_shared<LabSecurity>(lab);
    services.shutdown = std::make_shared<LabShutdown>(lab);
    services.files = std::make_shared<LabFiles>(lab);
    services.directory = std::make_shared<LabDirectory>(lab);
    services.host = std::make_shared<LabHost>(lab);
    const std::string description = "Lab: " + lab->db().path();
    return std::make_unique<Platform>("lab", description, std::move(services));
}

std::unique_ptr<Platform> openLabPlatform(const std::string& path, bool create, std::string* error) {
    auto lab = Lab::open(path, create, error);
    return lab ? makeLabPlatform(std::move(lab)) : nullptr;
}

std::unique_ptr<Platform> openOrCreateDemoLab(const std::string& path, const std::string& localName,
                                              std::string* error) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return openLabPlatform(path, false, error);
    // Built under a temporary name and renamed, so a failed start leaves no half-made lab.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const std::string temp = path + ".new";
    for (const char* suffix : {"", "-wal", "-shm"}) ::unlink((temp + suffix).c_str());
    {
        auto lab = Lab::open(temp, true, error);
        if (!lab || !seedDemoNetwork(*lab, localName, error)) return nullptr;
        auto c = lab->db().connection();
        if (!c || !c->exec("PRAGMA wal_checkpoint(TRUNCATE)")) {
            if (error) *error = "cannot finish " + temp;
            return nullptr;
        }
    }
    for (const char* suffix : {"-wal", "-shm"}) ::unlink((temp + suffix).c_str());
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        if (error) *error = "cannot rename " + temp + " to " + path;
        return nullptr;
    }
    return openLabPlatform(path, false, error);
}

}  // namespace calimor::platform::lab
