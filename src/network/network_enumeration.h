#pragma once

// The network side of the domains explorer: listing the domains and their controllers, the
// servers and workstations of a domain (browse list, completed by the controller's computer
// accounts), the local computer, connecting to a computer, and the users logged on to one.
// Plain C++ over the platform seams; every call blocks while the network answers, so the
// explorer runs them on workers of the job queue. What they find goes to an ExplorerFeed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace calimor::platform {
class Platform;
struct ServerInfo101;
class NetworkManagement;
}  // namespace calimor::platform

namespace calimor {

// Where the operations put their results: items of the explorer tree, named by numbers the
// feed gives out, and entries of the network connection report. Called on worker threads;
// the feed hands each change to the window's thread in the order of the calls. A change to an
// item that is gone meanwhile (the tree was refreshed or rebuilt) is dropped.
class ExplorerFeed {
public:
    using ItemId = int;
    virtual ~ExplorerFeed() = default;
    // A new item at the end of `parent`'s children; with `placeholder` it gets an empty child
    // of kind 15, to be loaded when it is opened. The result names the new item at once.
    virtual ItemId addItem(ItemId parent, const std::string& text, int kind, const std::string& tip,
                           bool placeholder) = 0;
    // Deletes the first child of `node` (its loading item).
    virtual void deleteFirstChild(ItemId node) = 0;
    virtual void setKind(ItemId item, int kind) = 0;
    // A folder that received `count` computers of the browse list: "Servers (3)".
    virtual void setFolderCount(ItemId folder, int count) = 0;
    // The computer answered with a managed system: its nodes for OS code `osCode` go below it.
    virtual void addComputerNodes(ItemId computer, int osCode) = 0;
    virtual void addReportEntry(const std::string& title, bool success, const std::string& message) = 0;
};

// OS code of a computer: 1 NT, 2 2000, 3 2003, 4 XP, 5 Vista; -1 for a system the program does
// not manage. `major` is the version without its flag bits.
int osCode(std::uint32_t serverType, std::uint32_t major, std::uint32_t minor);

// The kind of a browsed computer by its type flags: 6 controller, 7 server, 10 workstation,
// 12 outside the NT family.
int computerKind(std::uint32_t serverType);
// The kind a computer item takes when it cannot be reached, or when its system is not
// managed (the kind itself for any other kind).
int unreachableKind(int kind);
int unmanagedKind(int kind);

// "NAME (comment)", or "NAME" without a comment.
std::string computerText(const platform::ServerInfo101& info);
// The item's tip: domain, computer, NetBIOS description and OS name.
std::string computerTip(std::string_view domain, const platform::ServerInfo101& info);
// The computer name of an item's text: the text before its first " (".
std::string computerOfItemText(std::string_view text);
// "Return message: %s" with the system's text of the code.
std::string reportMessage(int code);

// Names already put in a folder, or kept out of it, so that a computer is listed once.
class NameMarks {
public:
    void list(std::string_view name);
    void exclude(std::string_view name);
    // The name between two ";" occurs in either text (exact, case-sensitive).
    bool marked(std::string_view name) const;

private:
    std::string listed_ = ";";
    std::string excluded_;
};

class NetworkEnumeration {
public:
    using ItemId = ExplorerFeed::ItemId;

    explicit NetworkEnumeration(platform::Platform& platform) : platform_(platform) {}

    // The domains below the network root, each with its controller and its two folders.
    void enumerateDomains(ExplorerFeed& feed, ItemId root) const;
    void findDomainController(ExplorerFeed& feed, ItemId domainItem, const std::string& domain) const;
    // The servers (serversFlag 1) or the workstations (0) of a domain into its folder.
    void enumerateDomainComputers(ExplorerFeed& feed, ItemId folder, const std::string& domain,
                                  int serversFlag) const;
    bool isDirectoryServer(std::string_view controller) const;
    void readDirectoryComputers(ExplorerFeed& feed, std::string_view controller, const NameMarks& marks,
                                ItemId folder, int serversFlag) const;
    void readControllerAccounts(ExplorerFeed& feed, std::string_view controller, const NameMarks& marks,
                                ItemId folder, int serversFlag) const;
    void describeLocalComputer(ExplorerFeed& feed, ItemId node) const;
    // `itemText` is the item's whole text, `kind` its kind (6, 7, 10 or 12).
    void connectComputer(ExplorerFeed& feed, ItemId item, const std::string& itemText, int kind) const;

private:
    platform::Platform& platform_;
};

// One logged user of a computer and its detail lines.
struct LoggedUserItem {
    std::string name;
    std::vector<std::string> details;  // "Logon_domain: ...", "Other_domain: ...", "Logon_server: ..."
};

// The users logged on to a computer (name without backslashes), each pair of user name and
// logon server once, sorted by name; nothing when the sessions cannot be listed.
std::vector<LoggedUserItem> listLoggedUsers(platform::NetworkManagement& network, std::string_view computer);

}  // namespace calimor
