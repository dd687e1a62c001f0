#pragma once

// The lab: a simulated Windows network in one SQLite database. This class holds what the
// services of the lab backend share (finding computers, reaching them, the registry's key
// tree) and the administration of the lab used by the calimor-lab tool and the demo network.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/lab/lab_database.h"
#include "platform/names.h"

namespace calimor::platform::lab {

struct ComputerRecord {
    std::int64_t id = 0;
    std::string name;
    std::string address;  // dotted IPv4 address, may be empty
    std::string domain;
    std::uint32_t platformId = 500;
    std::uint32_t versionMajor = 5;
    std::uint32_t versionMinor = 1;
    std::uint32_t serverType = 0x1003;
    std::string comment;
    bool reachable = true;
    bool remoteRegistry = true;
    int latencyMs = 0;
    bool isLocal = false;
    bool browsed = true;  // shown in the browse list of its domain
    std::string sid;      // machine SID, the prefix of its local accounts
};

struct AccountRecord {
    std::int64_t id = 0;
    std::string domain;  // a domain name, or a computer name for a local account
    std::string name;
    std::string sid;
    std::uint32_t privilege = 1;
    std::uint32_t flags = 0x200;
    std::string comment;
};

struct SessionRecord {
    std::string domain;
    std::string user;
    std::string sid;
    std::string logonServer;
    std::string otherDomains;
};

struct FileRecord {
    std::string path;  // "C:\BOOT.INI"
    std::uint64_t size = 0;
    std::uint32_t attributes = 0;
};

struct ShutdownRecord {
    std::int64_t id = 0;
    std::string computer;
    std::int64_t requestedAt = 0;  // seconds since 1970
    std::string message;
    std::uint32_t delaySeconds = 0;
    bool force = false;
    bool reboot = false;
    std::int64_t abortedAt = 0;  // 0 when not aborted
};

// Root names of a computer's registry.
inline constexpr const char* kRootLocalMachine = "HKEY_LOCAL_MACHINE";
inline constexpr const char* kRootUsers = "HKEY_USERS";
inline constexpr const char* kRootClasses = "HKEY_CLASSES_ROOT";
inline constexpr const char* kRootCurrentUser = "HKEY_CURRENT_USER";
inline constexpr const char* kRootCurrentConfig = "HKEY_CURRENT_CONFIG";
// A user's profile hive while the user is not logged on: a root named by this and the SID.
inline constexpr const char* kProfilePrefix = "PROFILE:";

// Key protection: what a key (and the keys below it) lets callers do.
inline constexpr int kProtectNone = 0;
inline constexpr int kProtectReadOnly = 1;  // opening for writing answers 5
inline constexpr int kProtectDenied = 2;    // any opening answers 5

class Lab {
public:
    explicit Lab(std::shared_ptr<LabDatabase> db) : db_(std::move(db)) {}
    // Opens a lab; `create` makes an empty one when the file is missing.
    static std::shared_ptr<Lab> open(const std::string& path, bool create, std::string* error);

    LabDatabase& db() const { return *db_; }

    // --- what the services share
    // A computer by name or address (two leading backslashes allowed); empty: the local one.
    bool findComputer(Connection& c, std::string_view nameOrAddress, ComputerRecord* out) const;
    // Waits the computer's latency (at most the lab's time-out) and answers 0, or 53 when the
    // computer is off or slower than the time-out.
    int reach(const ComputerRecord& computer) const;
    // What the computers were asked, since the lab was opened: connections made to them
    // (each reach) and calls on registry keys of remote computers. Benchmarks print them.
    struct Traffic {
        std::uint64_t connections = 0;
        std::uint64_t keyCalls = 0;
    };
    Traffic traffic() const { return {connections_.load(), keyCalls_.load()}; }
    void countKeyCall() const { ++keyCalls_; }
    std::string localComputerName() const;
    // The key a root name stands for on a computer (0 when the computer has no such root).
    // On the local computer HKEY_CLASSES_ROOT is HKLM\SOFTWARE\Classes, HKEY_CURRENT_CONFIG is
    // HKLM\SYSTEM\CurrentControlSet\Hardware Profiles\Current, and HKEY_CURRENT_USER is the
    // hive of the user of its first session (its own tree while nobody is logged on).
    std::int64_t rootKey(Connection& c, std::int64_t computerId, std::string_view rootName,
                         int* protection = nullptr) const;

    // --- administration
    bool addDomain(std::string_view name, std::string* error);
    // Adds a computer with its registry roots (HKLM, HKU with .DEFAULT; the local computer
    // also HKCR, HKCU, HKCC) and its local Administrator and Guest accounts.
    bool addComputer(ComputerRecord& computer, std::string* error);
    std::vector<ComputerRecord> computers() const;
    bool getComputer(std::string_view name, ComputerRecord* out) const;
    // Fields: reachable, remote_registry, latency, version (as "5.1"), type (server type flags,
    // decimal or 0x), comment, domain, address, browsed.
    bool setComputerField(std::string_view name, std::string_view field, std::string_view value,
                          std::string* error);
    bool addAccount(AccountRecord& account, std::string* error);
    bool findAccount(Connection& c, std::string_view domain, std::string_view name, AccountRecord* out) const;
    // The computer and the account of a session ("DOMAIN\USER" or "USER"); false with a message
    // when either is unknown.
    bool findSessionParties(Connection& c, std::string_view computerName, std::string_view accountText,
                            ComputerRecord* computer, AccountRecord* account, std::string* error) const;
    // Starts a session of DOMAIN\USER on the computer; the first session of the account loads
    // its profile hive under HKEY_USERS\<SID> (creating a fresh profile the first time).
    bool logon(std::string_view computer, std::string_view account, std::string_view logonServer,
               std::string* error);
    // Ends one session; the last one unloads the profile hive.
    bool logoff(std::string_view computer, std::string_view account, std::string* error);
    std::vector<SessionRecord> sessions(std::string_view computer) const;
    bool addComputerAccount(std::string_view domain, std::string_view name,
                            std::string_view description, std::uint32_t accountControl,
                            std::string* error);

    // Registry by path text ("HKEY_LOCAL_MACHINE\SOFTWARE\..."), for seeding and the tool.
    bool ensureKey(std::string_view computer, std::string_view keyPath, std::string* error);
    bool setValue(std::string_view computer, std::string_view keyPath, std::string_view name,
                  std::uint32_t type, std::string_view data, std::string* error);
    bool setProtection(std::string_view computer, std::string_view keyPath, int protection,
                       std::string* error);

    // Writes many keys and values of one computer by path text (seeding a network), as
    // ensureKey, setValue and setProtection do, with the computer found once and each key path
    // met remembered, so that a value costs its own writes only. Its changes are one
    // transaction (a savepoint inside a bulk write), kept by commit() and undone without it.
    // Outside a bulk write it holds the lab's write lock: use no other change of the lab on
    // the same thread while it is open.
    class RegistryWriter {
    public:
        RegistryWriter(Lab& lab, std::string_view computer, std::string* error);
        ~RegistryWriter();
        RegistryWriter(const RegistryWriter&) = delete;
        RegistryWriter& operator=(const RegistryWriter&) = delete;
        bool ok() const { return ok_; }
        bool ensureKey(std::string_view keyPath);
        bool setValue(std::string_view keyPath, std::string_view name, std::uint32_t type, std::string_view data);
        bool setProtection(std::string_view keyPath, int protection);
        bool commit();

    private:
        std::int64_t key(std::string_view keyPath);

        Lab& lab_;
        std::string* error_;
        LabDatabase::Lease c_;
        std::unique_ptr<Transaction> tx_;
        std::int64_t computerId_ = 0;
        bool ok_ = false;
        // Key paths in capitals (names compare without regard to ASCII case) and their keys.
        std::unordered_map<std::string, std::int64_t> keys_;
    };

    // Files of the computer's drives, by "C:\BOOT.INI".
    bool putFile(std::string_view computer, std::string_view path, std::string_view data,
                 std::uint32_t attributes, std::string* error);
    bool getFile(std::string_view computer, std::string_view path, std::string* data,
                 std::string* error) const;

    std::vector<FileRecord> files(std::string_view computer) const;

    std::vector<ShutdownRecord> shutdowns() const;

    bool setMeta(std::string_view name, std::string_view value, std::string* error);
    std::string meta(std::string_view name) const;

private:
    std::int64_t ensureKeyPath(Connection& c, std::int64_t computerId, std::string_view keyPath,
                               std::string* error);
    void seedProfile(Connection& c, std::int64_t computerId, std::int64_t hiveRoot);

    std::shared_ptr<LabDatabase> db_;
    mutable std::atomic<std::uint64_t> connections_{0};
    mutable std::atomic<std::uint64_t> keyCalls_{0};
};

// Splits "A\B\C" into its non-empty parts.
std::vector<std::string_view> splitPath(std::string_view path);
// A computer name without its leading backslashes.
std::string_view bareComputerName(std::string_view name);
std::string upper(std::string_view text);

}  // namespace calimor::platform::lab
