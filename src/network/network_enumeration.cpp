/*
 * Lists the domains, their controllers, the servers and workstations of a domain, the local
 * computer and the users logged on to a computer through the platform's network calls. Results go
 * to an ExplorerFeed as tree items and report entries. Each operation that fills a node adds one
 * report entry with its success and the system message. It then adds its items and deletes the
 * node's first child, which is the loading item, last. A domain's computers come first from the
 * browse list, with each name recorded in NameMarks. The controller's computer accounts then add
 * only the names not yet marked, through a directory search when the controller's major version is
 * above 4 and through paged display information otherwise.
 */
#include "network/network_enumeration.h"

#include <algorithm>
#include <memory>

#include "engine/registry_access.h"
#include "engine/target_resolution.h"
#include "network/explorer_kinds.h"
#include "platform/platform.h"
#include "platform/win32_types.h"
#include "resources/main_strings.h"

namespace calimor {
namespace {

using platform::ServerInfo101;
namespace sv = platform::sv;
namespace err = platform::err;

// Keeps the low four bits of the major version, the number without its flag bits, so 0x15 is read
// as 5.
constexpr std::uint32_t kVersionMask = 0x0F;
// Any of these type bits makes a computer server-like for osCode.
constexpr std::uint32_t kServerLike = sv::DomainCtrl | sv::DomainBakCtrl | sv::ServerNt;
constexpr std::uint32_t kMaxPreferredLength = 0xFFFFFFFFu;

// Fills the "%s", "%ls" and "%d" of a numbered text in turn with the arguments.
std::string fill(int number, std::initializer_list<std::string_view> arguments) {
    std::string text = mainString(number);
    std::size_t from = 0;
    for (std::string_view argument : arguments) {
        // The search starts after the last inserted argument, and the loop below steps over each
        // "%%" pair so that it stays literal text.
        std::size_t at = text.find('%', from);
        while (at != std::string::npos && at + 1 < text.size() && text[at + 1] == '%') at = text.find('%', at + 2);
        // Arguments beyond the text's last placeholder are dropped.
        if (at == std::string::npos) break;
        // "%ls" is three characters and "%s" or "%d" two; for example "%ls on %d" filled with
        // {"A", "7"} gives "A on 7".
        std::size_t length = text.compare(at, 3, "%ls") == 0 ? 3 : 2;
        text.replace(at, length, argument);
        // A '%' inside an inserted argument is never taken for a placeholder.
        from = at + argument.size();
    }
    return text;
}

std::string withoutBackslashes(std::string_view name) {
    // Strips one leading pair only: "\\\\PC" gives "PC", and "PC" is returned as it is.
    return std::string(name.substr(0, 2) == "\\\\" ? name.substr(2) : name);
}

// MoreData counts as success, so a partial list is still used.
bool failed(int rc) { return rc != 0 && rc != err::MoreData; }

}  // namespace

int osCode(std::uint32_t type, std::uint32_t major, std::uint32_t minor) {
    // The tests run in order and the first match wins.
    const bool serverLike = (type & kServerLike) != 0;
    if (serverLike && major == 5 && minor == 2) return 3;
    if (serverLike && major == 5 && minor == 0) return 2;
    if (!serverLike && major == 5 && minor == 0) return 2;
    // NT 3 and NT 4 count only when server-like.
    if (serverLike && (major == 4 || major == 3)) return 1;
    // A domain controller of any other version is not managed.
    if (type & sv::DomainCtrl) return -1;
    // This line is reached only without the controller bit, so 5.1 counts only with no server-like
    // bit at all. A ServerNt computer at 5.1 falls through to -1.
    if (!(type & (sv::DomainBakCtrl | sv::ServerNt)) && major == 5 && minor == 1) return 4;
    if (!serverLike && major == 6 && minor == 0) return 5;
    return -1;
}

int computerKind(std::uint32_t type) {
    // Non-NT is tested first, so a non-NT controller is a NonNtComputer, and the controller bit
    // wins over the server bits.
    if (!(type & sv::Nt)) return explorer::NonNtComputer;
    if (type & sv::DomainCtrl) return explorer::DomainController;
    if (type & (sv::DomainBakCtrl | sv::ServerNt)) return explorer::Server;
    return explorer::Workstation;
}

int unreachableKind(int kind) {
    switch (kind) {
    case explorer::DomainController: return explorer::UnreachableController;
    case explorer::Server: return explorer::UnreachableServer;
    case explorer::Workstation: return explorer::UnreachableWorkstation;
    case explorer::NonNtComputer: return explorer::UnreachableNonNt;
    // Kinds already mapped, or any other kind, pass through unchanged.
    default: return kind;
    }
}

int unmanagedKind(int kind) {
    switch (kind) {
    case explorer::DomainController: return explorer::UnmanagedController;
    case explorer::Server: return explorer::UnmanagedServer;
    case explorer::Workstation: return explorer::UnmanagedWorkstation;
    case explorer::NonNtComputer: return explorer::UnmanagedNonNt;
    default: return kind;
    }
}

std::string computerText(const ServerInfo101& info) {
    return info.comment.empty() ? info.name : info.name + " (" + info.comment + ")";
}

std::string computerTip(std::string_view domain, const ServerInfo101& info) {
    // The OS name of the engine's rule; a system it does not know is named by its version.
    const std::string os = engine::osTextOf(info.type, info.versionMajor & kVersionMask, info.versionMinor);
    // The arguments fill the text's placeholders in this order: domain, name, comment, OS.
    return fill(216, {domain, info.name, info.comment, os});
}

std::string computerOfItemText(std::string_view text) {
    // Returns the whole text when it has no " (": "PC (files)" gives "PC".
    return std::string(text.substr(0, text.find(" (")));
}

std::string reportMessage(int code) { return engine::returnMessageText(code); }

void NameMarks::list(std::string_view name) {
    // listed_ starts as ";", so each name ends up framed as ";name;".
    listed_ += name;
    listed_ += ';';
}

void NameMarks::exclude(std::string_view name) {
    // excluded_ starts empty, so each name writes its own pair of ';'.
    excluded_ += ';';
    excluded_ += name;
    excluded_ += ';';
}

bool NameMarks::marked(std::string_view name) const {
    // The framing makes the match exact: "PC" does not match ";PC1;".
    const std::string mark = ";" + std::string(name) + ";";
    return listed_.find(mark) != std::string::npos || excluded_.find(mark) != std::string::npos;
}

// --- domains ---------------------------------------------------------------------------------

void NetworkEnumeration::enumerateDomains(ExplorerFeed& feed, ItemId root) const {
    const std::string title = mainString(133);
    std::vector<ServerInfo101> domains;
    // An empty domain argument with the domain-enumeration type lists the domains, not computers.
    const int rc = platform_.network().serverEnum(101, sv::DomainEnum, {}, &domains);
    // An empty list is reported as a failure even when rc is 0, using rc's message.
    if (failed(rc) || domains.empty()) {
        feed.addReportEntry(title, false, reportMessage(rc));
    } else {
        feed.addReportEntry(title, true, reportMessage(rc));
        for (const ServerInfo101& domain : domains) {
            // A domain item gets no placeholder. Its controller is looked up at once, and its two
            // folders carry placeholders so that they are loaded when opened.
            const ItemId item = feed.addItem(root, domain.name, explorer::Domain, fill(217, {domain.name}), false);
            findDomainController(feed, item, domain.name);
            feed.addItem(item, mainString(2), explorer::ServersFolder, {}, true);
            feed.addItem(item, mainString(3), explorer::WorkstationsFolder, {}, true);
        }
    }
    // New items were added after the loading item, so deleting the first child removes only that
    // loading item.
    feed.deleteFirstChild(root);
}

void NetworkEnumeration::findDomainController(ExplorerFeed& feed, ItemId domainItem,
                                              const std::string& domain) const {
    const std::string title = fill(136, {domain});
    std::vector<ServerInfo101> servers;
    const int rc = platform_.network().serverEnum(101, sv::Server, domain, &servers);
    if (failed(rc)) {
        feed.addReportEntry(title, false, reportMessage(rc));
        return;
    }
    feed.addReportEntry(title, true, reportMessage(rc));
    const ServerInfo101* controller = nullptr;
    // The last NT domain controller in the list is the one kept.
    for (const ServerInfo101& server : servers)
        if ((server.type & sv::Nt) && (server.type & sv::DomainCtrl)) controller = &server;
    // No controller found adds nothing and writes no further report.
    if (!controller) return;
    feed.addItem(domainItem, withoutBackslashes(computerText(*controller)), explorer::DomainController,
                 computerTip(domain, *controller), true);
}

// --- computers of a domain -------------------------------------------------------------------

void NetworkEnumeration::enumerateDomainComputers(ExplorerFeed& feed, ItemId folder, const std::string& domain,
                                                  int serversFlag) const {
    // Text 135 titles the servers folder and text 134 the workstations folder.
    const std::string title = fill(serversFlag == 1 ? 135 : 134, {domain});
    NameMarks marks;
    std::string controller;
    int count = 0;
    std::vector<ServerInfo101> entries;
    const int rc =
        platform_.network().serverEnum(101, serversFlag == 1 ? sv::Server : sv::Workstation, domain, &entries);
    if (failed(rc) || entries.empty()) {
        feed.addReportEntry(title, false, reportMessage(rc));
    } else {
        feed.addReportEntry(title, true, reportMessage(rc));
        for (const ServerInfo101& entry : entries) {
            // Non-NT computers are marked as excluded so that the account pass does not add them
            // either.
            if (!(entry.type & sv::Nt)) {
                marks.exclude(entry.name);
                continue;
            }
            const int kind = computerKind(entry.type);
            // The controller is recorded even in the workstation pass, where it is itself
            // excluded; the last one met wins.
            if (kind == explorer::DomainController) controller = "\\\\" + entry.name;
            // The servers folder takes controllers and servers; the workstations folder takes only
            // workstations.
            const bool belongs = serversFlag == 1 ? kind == explorer::DomainController || kind == explorer::Server
                                                  : kind == explorer::Workstation;
            if (!belongs) {
                marks.exclude(entry.name);
                continue;
            }
            feed.addItem(folder, computerText(entry), kind, computerTip(domain, entry), true);
            marks.list(entry.name);
            ++count;
        }
        // Without a controller in the browse list, the account pass is skipped.
        if (!controller.empty()) {
            if (isDirectoryServer(controller))
                readDirectoryComputers(feed, controller, marks, folder, serversFlag);
            else
                readControllerAccounts(feed, controller, marks, folder, serversFlag);
        }
    }
    // The count covers only browse-list computers, not the accounts added after them.
    if (count >= 1) feed.setFolderCount(folder, count);
    feed.deleteFirstChild(folder);
}

bool NetworkEnumeration::isDirectoryServer(std::string_view controller) const {
    // Adds "\\\\" unless the name already holds it anywhere.
    const std::string name =
        controller.find("\\\\") == std::string_view::npos ? "\\\\" + std::string(controller) : std::string(controller);
    ServerInfo101 info;
    // A failed query counts as "not a directory server", so the caller falls back to reading the
    // controller's accounts.
    return platform_.network().serverGetInfo(name, 101, &info) == 0 && info.versionMajor > 4;
}

void NetworkEnumeration::readDirectoryComputers(ExplorerFeed& feed, std::string_view controller,
                                                const NameMarks& marks, ItemId folder, int serversFlag) const {
    const std::string path = "LDAP://" + withoutBackslashes(controller);
    std::unique_ptr<platform::DirectorySearchSession> search;
    // Any failure to open or search ends the pass silently, and the folder keeps only the
    // browse-list computers.
    if (platform_.directory().open(path, &search) != 0 || !search) return;
    if (search->setSearchPreference(platform::SearchScope::Subtree, 50) != 0) return;
    if (search->executeSearch("(&(objectClass=computer))", {"Name", "Description", "userAccountControl"}) != 0)
        return;
    platform::DirectoryRow row;
    while (search->getNextRow(&row) == 0) {
        std::string name, description;
        int workstation = 0;
        for (const platform::DirectoryColumn& column : row) {
            // Any integer column is read as account control flags.
            if (column.kind == platform::DirectoryColumn::Kind::Integer) {
                workstation = (column.integer & platform::UfWorkstationTrustAccount) ? 1 : 0;
                continue;
            }
            // Column names are compared lower-cased, so their case does not matter.
            std::string lower = column.name;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            // The name is cut to 127 characters and the description to 511.
            if (lower == "name") name = column.text.substr(0, 127);
            else if (lower == "description") description = column.text.substr(0, 511);
        }
        // A workstation account (1) is skipped in the server pass (flag 1), and any other account
        // (0) is skipped in the workstation pass (0).
        if (name.empty() || marks.marked(name) || workstation == serversFlag) continue;
        feed.addItem(folder, description.empty() ? name : name + " (" + description + ")",
                     workstation == 1 ? explorer::WorkstationAccount : explorer::ServerAccount, {}, false);
    }
}

void NetworkEnumeration::readControllerAccounts(ExplorerFeed& feed, std::string_view controller,
                                                const NameMarks& marks, ItemId folder, int serversFlag) const {
    // index is the resume point of the paged query, 0 for the first block.
    std::uint32_t index = 0;
    for (;;) {
        std::vector<platform::NetDisplayMachine> block;
        const int rc = platform_.network().queryDisplayInformation(controller, 2, index, 0xFFFFFFFFu, 1024, &block);
        // A failure, even after some blocks were added, ends the pass quietly.
        if (failed(rc)) return;
        for (const platform::NetDisplayMachine& account : block) {
            std::string name = account.name;
            if (!name.empty()) name.pop_back();  // the "$" of a computer account
            if (marks.marked(name)) continue;
            const bool workstation = (account.flags & platform::UfWorkstationTrustAccount) != 0;
            if (workstation && serversFlag == 0)
                feed.addItem(folder, name, explorer::WorkstationAccount, {}, false);
            else if (!workstation && serversFlag == 1)
                feed.addItem(folder, name, explorer::ServerAccount, {}, false);
        }
        // A server that says "more" without giving anything would keep us here for ever.
        if (rc != err::MoreData || block.empty() || block.back().nextIndex <= index) return;
        // The next block starts where the last account of this one points.
        index = block.back().nextIndex;
    }
}

// --- one computer ----------------------------------------------------------------------------

void NetworkEnumeration::describeLocalComputer(ExplorerFeed& feed, ItemId node) const {
    const std::string name = platform_.host().computerName();
    platform::WkstaInfo102 workstation;
    std::string domain;
    // If the query fails, the domain stays empty in the tip.
    if (platform_.network().wkstaGetInfo({}, 102, &workstation) == 0) domain = workstation.lanGroup;
    const std::string title = fill(144, {name});
    ServerInfo101 info;
    // An empty server name queries this computer.
    const int rc = platform_.network().serverGetInfo({}, 101, &info);
    // Only 0 counts as success here; MoreData does not.
    if (rc != 0) {
        feed.addReportEntry(title, false, reportMessage(rc));
    } else {
        feed.addReportEntry(title, true, reportMessage(rc));
        feed.addItem(node, computerText(info), computerKind(info.type), computerTip(domain, info), true);
    }
    feed.deleteFirstChild(node);
}

void NetworkEnumeration::connectComputer(ExplorerFeed& feed, ItemId item, const std::string& itemText,
                                         int kind) const {
    // Example: "PC (files)" is cut to "PC", then prefixed with backslashes by the engine.
    const std::string computer = engine::withBackslashes(computerOfItemText(itemText));
    const std::string title = fill(137, {itemText});
    ServerInfo101 info;
    const int rc = platform_.network().serverGetInfo(computer, 101, &info);
    if (rc != 0) {
        feed.addReportEntry(title, false, reportMessage(rc));
        // The item keeps its place but takes the unreachable variant of its kind.
        feed.setKind(item, unreachableKind(kind));
    } else {
        feed.addReportEntry(title, true, reportMessage(0));
        const int code = osCode(info.type, info.versionMajor & kVersionMask, info.versionMinor);
        if (code == -1) {
            // A reachable but unmanaged system gets a second, failing report entry after the
            // successful one.
            feed.addReportEntry(title, false, fill(47, {itemText}));
            feed.setKind(item, unmanagedKind(kind));
        } else {
            feed.addComputerNodes(item, code);
        }
    }
    // The loading child is removed on every path.
    feed.deleteFirstChild(item);
}

// --- logged users ----------------------------------------------------------------------------

std::vector<LoggedUserItem> listLoggedUsers(platform::NetworkManagement& network, std::string_view computer) {
    std::vector<platform::WkstaUserInfo1> sessions;
    // Gives exactly one "\\\\" prefix whether or not the name already has one.
    const int rc = network.wkstaUserEnum("\\\\" + withoutBackslashes(computer), 1, &sessions);
    std::vector<LoggedUserItem> users;
    // A listing failure yields an empty list, the same as no sessions.
    if (failed(rc)) return users;
    std::vector<std::pair<std::string, std::string>> seen;
    for (const platform::WkstaUserInfo1& session : sessions) {
        if (session.userName.empty()) continue;
        const std::pair<std::string, std::string> key{session.userName, session.logonServer};
        // Duplicates are keyed by user and logon server, so the same user logged on through two
        // servers appears twice.
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(key);
        LoggedUserItem user{session.userName, {}};
        // Detail lines are added in this order, each only when its field is non-empty.
        if (!session.logonDomain.empty()) user.details.push_back("Logon_domain: " + session.logonDomain);
        if (!session.otherDomains.empty()) user.details.push_back("Other_domain: " + session.otherDomains);
        if (!session.logonServer.empty()) user.details.push_back("Logon_server: " + session.logonServer);
        users.push_back(std::move(user));
    }
    // The comparison is byte-wise and case-sensitive, and stable, so equal names keep their
    // session order.
    std::stable_sort(users.begin(), users.end(),
                     [](const LoggedUserItem& a, const LoggedUserItem& b) { return a.name < b.name; });
    return users;
}

}  // namespace calimor
