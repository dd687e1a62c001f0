// calimor-lab: create, seed, inspect and change lab networks.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/error_text.h"
#include "platform/host.h"
#include "platform/lab/demo_network.h"
#include "platform/lab/lab.h"
#include "platform/lab/lab_registry.h"
#include "reg_text.h"

using namespace calimor::platform;
using namespace calimor::platform::lab;
using calimor::labtool::encodeData;
using calimor::labtool::formatData;
using calimor::labtool::parseTypeName;
using calimor::labtool::typeName;

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char* const kHelp = R"(Usage: calimor-lab --lab FILE COMMAND [ARGUMENTS]

Creates, inspects and changes a lab: a simulated Windows network kept in one SQLite file,
which Calimor uses in place of a real network.

Commands:
  init --demo [--local NAME] [--force]
                      make the demo network (domain NORDVAL and the old NT 4 domain NVLEGACY)
  init --computers N [--local NAME] [--force]
                      make N computers of domain BENCH, for benchmarks
                      (--local names the computer the program runs on, by default this
                      machine's host name; --force replaces an existing lab)
  computers           one line per computer: name, domain, address, version, server type,
                      state, latency and comment
  show NAME           everything about one computer
  set NAME FIELD=VALUE...
                      fields: reachable=yes|no, remote_registry=running|stopped,
                      latency=MILLISECONDS, version=MAJOR.MINOR, type=FLAGS (server type
                      flags, decimal or 0x; also server_type=),
                      comment=TEXT, address=A.B.C.D, domain=NAME, browsed=yes|no
  logon NAME DOMAIN\USER [LOGONSERVER]
  logoff NAME DOMAIN\USER
  reg query NAME KEYPATH [/s]         values and sub-keys of a key (/s: the whole branch)
  reg add NAME KEYPATH [/v VALUE | /ve] [/t TYPE] [/d DATA]
                      create a key, or set a value (TYPE REG_SZ by default; REG_MULTI_SZ items
                      are separated by \0; numbers decimal or 0x; binary as hexadecimal bytes)
  reg delete NAME KEYPATH [/v VALUE | /ve]
  reg protect NAME KEYPATH none|read|deny
                      read: opening the key for writing answers 5; deny: any opening answers 5
  reg save NAME KEYPATH HIVEFILE      write the branch to a Windows hive file
  reg restore NAME KEYPATH HIVEFILE   replace the branch by a hive file's content
  file put NAME DRIVE$\PATH LOCALFILE [--attributes RHSA]
  file get NAME DRIVE$\PATH [LOCALFILE]
                      files on a computer's administrative shares (C$\BOOT.INI)
  shutdowns           the shutdown requests the computers received

Key paths start with a root: HKEY_LOCAL_MACHINE (HKLM), HKEY_USERS (HKU), and on the local
computer HKEY_CURRENT_USER (HKCU), HKEY_CLASSES_ROOT (HKCR), HKEY_CURRENT_CONFIG (HKCC).
The tool sees every computer as it is stored, whatever its faults.
)";

int usage(const std::string& message) {
    std::cerr << "calimor-lab: " << message << "\nTry 'calimor-lab --help'.\n";
    return kUsage;
}

int fail(const std::string& message) {
    std::cerr << "calimor-lab: " << message << "\n";
    return kFailed;
}

int failCode(const std::string& what, int code) {
    std::string text = systemErrorText(code);
    return fail(what + ": error " + std::to_string(code) + (text.empty() ? "" : " (" + text + ")"));
}

std::string osName(const ComputerRecord& c) {
    if (c.platformId != PlatformIdNt) return "Windows " + std::to_string(c.versionMajor) + "." + std::to_string(c.versionMinor);
    const bool server = c.serverType & (sv::DomainCtrl | sv::DomainBakCtrl | sv::ServerNt);
    const unsigned major = c.versionMajor & 0x0F, minor = c.versionMinor;
    if (major == 4) return server ? "NT 4 Server" : "NT 4 Workstation";
    if (major == 5 && minor == 0) return server ? "2000 Server" : "2000 Professional";
    if (major == 5 && minor == 1) return "XP";
    if (major == 5 && minor == 2) return "Server 2003";
    if (major == 6 && minor == 0) return "Vista";
    return "NT " + std::to_string(major) + "." + std::to_string(minor);
}

std::string hex32(std::uint32_t v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08x", v);
    return buffer;
}

std::string state(const ComputerRecord& c) {
    std::string s = c.reachable ? "on" : "off";
    if (!c.remoteRegistry) s += ",registry-stopped";
    if (c.isLocal) s += ",local";
    if (!c.browsed) s += ",unlisted";
    return s;
}

// A lab's file with its journal and shared-memory index.
void removeDatabase(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
}

void syncFolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// A root and the rest of a key path; the short root names are accepted too.
bool parseKeyPath(const std::string& path, HKey* root, std::string* subKey) {
    auto slash = path.find('\\');
    std::string head = upper(path.substr(0, slash));
    *subKey = slash == std::string::npos ? std::string() : path.substr(slash + 1);
    if (head == "HKEY_LOCAL_MACHINE" || head == "HKLM") *root = HKeyLocalMachine;
    else if (head == "HKEY_USERS" || head == "HKU") *root = HKeyUsers;
    else if (head == "HKEY_CURRENT_USER" || head == "HKCU") *root = HKeyCurrentUser;
    else if (head == "HKEY_CLASSES_ROOT" || head == "HKCR") *root = HKeyClassesRoot;
    else if (head == "HKEY_CURRENT_CONFIG" || head == "HKCC") *root = HKeyCurrentConfig;
    else return false;
    return true;
}

struct Tool {
    std::shared_ptr<Lab> lab;
    std::unique_ptr<LabRegistry> registry;

    // Opens KEYPATH of a computer; prints the error and answers false when it cannot.
    bool openKey(const std::string& computer, const std::string& path, bool create, HKey* key, int* rc) {
        HKey root;
        std::string sub;
        if (!parseKeyPath(path, &root, &sub)) {
            *rc = usage("a key path starts with a root such as HKEY_LOCAL_MACHINE: " + path);
            return false;
        }
        ComputerRecord c;
        if (!lab->getComputer(computer, &c)) {
            *rc = fail("no computer named " + computer);
            return false;
        }
        HKey top;
        if (int e = registry->connectRegistry(c.name, root, &top); e != 0) {
            *rc = failCode("cannot reach " + path + " on " + c.name, e == err::InvalidHandle ? err::FileNotFound : e);
            return false;
        }
        int e = create ? registry->createKey(top, sub, "", 0, reg::KeyAllAccess, key, nullptr)
                       : registry->openKey(top, sub, reg::KeyAllAccess, key);
        registry->closeKey(top);
        if (e != 0) {
            *rc = failCode(std::string(create ? "cannot create " : "cannot open ") + path + " on " + c.name, e);
            return false;
        }
        return true;
    }

    void printBranch(HKey key, const std::string& path, bool recurse) {
        std::cout << path << "\n";
        std::vector<char> name(16384);
        std::vector<std::uint8_t> data(1 << 16);
        for (std::uint32_t i = 0;; ++i) {
            std::uint32_t nameSize = std::uint32_t(name.size()), dataSize = std::uint32_t(data.size()), type = 0;
            int rc = registry->enumValue(key, i, name.data(), &nameSize, &type, data.data(), &dataSize);
            if (rc == err::MoreData) {
                data.resize(dataSize);
                --i;
                continue;
            }
            if (rc != 0) break;
            std::string valueName(name.data(), nameSize);
            std::cout << "    " << (valueName.empty() ? "(Default)" : valueName) << "    " << typeName(type) << "    "
                      << formatData(type, std::string_view(reinterpret_cast<char*>(data.data()), dataSize)) << "\n";
        }
        std::cout << "\n";
        std::vector<std::string> children;
        for (std::uint32_t i = 0;; ++i) {
            std::uint32_t nameSize = std::uint32_t(name.size());
            if (registry->enumKey(key, i, name.data(), &nameSize, nullptr) != 0) break;
            children.emplace_back(name.data(), nameSize);
        }
        for (const auto& child : children) {
            const std::string childPath = path + "\\" + child;
            if (!recurse) {
                std::cout << childPath << "\n";
                continue;
            }
            HKey sub;
            if (registry->openKey(key, child, reg::KeyRead, &sub) == 0) {
                printBranch(sub, childPath, true);
                registry->closeKey(sub);
            }
        }
    }

    int init(const std::vector<std::string>& args, const std::string& path) {
        bool demo = false, force = false;
        int count = 0;
        std::string local = hostComputerName();
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--demo") demo = true;
            else if (args[i] == "--force") force = true;
            else if (args[i] == "--computers" && i + 1 < args.size()) {
                char* end = nullptr;
                long n = std::strtol(args[++i].c_str(), &end, 10);
                if (!end || *end || n < 1 || n > 100000) return usage("--computers takes a number from 1 to 100000");
                count = int(n);
            } else if (args[i] == "--local" && i + 1 < args.size()) {
                local = upper(args[++i]);
                if (local.empty() || local.size() > 15 || local.find_first_of("\\/ ") != std::string::npos)
                    return usage("a computer name has 1 to 15 characters, without \\, / or blanks");
            } else {
                return usage("unknown argument to init: " + args[i]);
            }
        }
        if (demo == (count > 0)) return usage("init takes either --demo or --computers N");
        const bool replacing = fileExists(path);
        if (replacing && !force) return fail(path + " already exists (use --force to replace it)");
        // The new lab is built beside the old one and takes its place in one rename, so that a
        // lab is always either the old one or the new one, whenever the tool is stopped.
        const std::string building = path + ".new";
        removeDatabase(building);  // left by an init that was stopped
        std::string error;
        std::shared_ptr<Lab> fresh = Lab::open(building, true, &error);
        if (!fresh) return fail(error);
        // A large network tells how far it got, on the error stream beside the result.
        auto progress = [count](int made) { std::cerr << made << " of " << count << " computers made\n"; };
        bool ok = demo ? seedDemoNetwork(*fresh, local, &error)
                       : seedGeneratedNetwork(*fresh, count, local, &error, progress);
        const std::size_t computerCount = ok ? fresh->computers().size() : 0;
        fresh.reset();  // closing writes everything into the one file
        if (!ok) {
            removeDatabase(building);
            return fail("cannot build the network: " + error);
        }
        if (replacing) {
            // Whatever the old lab still holds in its journal goes into its file first: a
            // journal left beside the new file would be read as the new lab's.
            if (std::shared_ptr<Lab> old = Lab::open(path, false, &error)) old.reset();
            for (const char* suffix : {"-wal", "-shm"}) std::remove((path + suffix).c_str());
        }
        if (std::rename(building.c_str(), path.c_str()) != 0) {
            const std::string reason = std::strerror(errno);
            removeDatabase(building);
            return fail("cannot replace " + path + ": " + reason);
        }
        syncFolderOf(path);
        std::cout << "Lab " << path << ": " << computerCount << " computers, local computer " << local << "\n";
        return kOk;
    }

    int computers() {
        for (const auto& c : lab->computers()) {
            std::printf("%-15s %-10s %-13s %-18s %-10s %-24s %5dms  %s\n", c.name.c_str(), c.domain.c_str(),
                        c.address.c_str(), osName(c).c_str(), hex32(c.serverType).c_str(), state(c).c_str(),
                        c.latencyMs, c.comment.c_str());
        }
        return kOk;
    }

    int show(const std::string& name) {
        ComputerRecord c;
        if (!lab->getComputer(name, &c)) return fail("no computer named " + name);
        std::cout << "Name:             " << c.name << "\n"
                  << "Domain:           " << c.domain << "\n"
                  << "Address:          " << c.address << "\n"
                  << "Platform:         " << c.platformId << "\n"
                  << "Version:          " << c.versionMajor << "." << c.versionMinor << " (" << osName(c) << ")\n"
                  << "Server type:      " << hex32(c.serverType) << "\n"
                  << "Comment:          " << c.comment << "\n"
                  << "Reachable:        " << (c.reachable ? "yes" : "no") << "\n"
                  << "Remote registry:  " << (c.remoteRegistry ? "running" : "stopped") << "\n"
                  << "Latency:          " << c.latencyMs << " ms\n"
                  << "Local computer:   " << (c.isLocal ? "yes" : "no") << "\n"
                  << "In browse list:   " << (c.browsed ? "yes" : "no") << "\n"
                  << "Machine SID:      " << c.sid << "\n";
        auto sessions = lab->sessions(c.name);
        std::cout << "Logged-on users:  " << (sessions.empty() ? "none" : "") << "\n";
        for (const auto& s : sessions)
            std::cout << "    " << s.domain << "\\" << s.user << "  " << s.sid << "  logon server " << s.logonServer << "\n";
        auto files = lab->files(c.name);
        std::cout << "Files on shares:  " << (files.empty() ? "none" : "") << "\n";
        for (const auto& f : files) {
            std::string attributes;
            if (f.attributes & fa::ReadOnly) attributes += 'R';
            if (f.attributes & fa::Hidden) attributes += 'H';
            if (f.attributes & fa::System) attributes += 'S';
            if (f.attributes & fa::Archive) attributes += 'A';
            std::cout << "    \\\\" << c.name << "\\" << f.path[0] << "$" << f.path.substr(2) << "  " << f.size
                      << " bytes  " << attributes << "\n";
        }
        return kOk;
    }

    int set(const std::vector<std::string>& args) {
        if (args.size() < 2) return usage("set takes a computer name and FIELD=VALUE pairs");
        for (std::size_t i = 1; i < args.size(); ++i) {
            auto eq = args[i].find('=');
            if (eq == std::string::npos || eq == 0) return usage("expected FIELD=VALUE, got " + args[i]);
            std::string error;
            if (!lab->setComputerField(args[0], args[i].substr(0, eq), args[i].substr(eq + 1), &error))
                return fail(error);
        }
        return kOk;
    }

    int reg(const std::vector<std::string>& args) {
        if (args.size() < 3) return usage("reg takes a verb, a computer name and a key path");
        const std::string& verb = args[0];
        const std::string& computer = args[1];
        const std::string& path = args[2];
        int rc = kOk;
        HKey key;
        if (verb == "query") {
            bool recurse = args.size() > 3 && (args[3] == "/s" || args[3] == "/S");
            if (args.size() > 3 + (recurse ? 1 : 0)) return usage("reg query takes NAME KEYPATH [/s]");
            if (!openKey(computer, path, false, &key, &rc)) return rc;
            printBranch(key, path, recurse);
            registry->closeKey(key);
            return kOk;
        }
        if (verb == "add" || verb == "delete") {
            std::string valueName, typeText = "REG_SZ", dataText;
            bool hasValue = false, hasData = false;
            for (std::size_t i = 3; i < args.size(); ++i) {
                std::string opt = args[i];
                for (auto& ch : opt) ch = char(std::tolower(static_cast<unsigned char>(ch)));
                if (opt == "/ve") { hasValue = true; valueName.clear(); }
                else if (opt == "/v" && i + 1 < args.size()) { hasValue = true; valueName = args[++i]; }
                else if (opt == "/t" && i + 1 < args.size() && verb == "add") typeText = args[++i];
                else if (opt == "/d" && i + 1 < args.size() && verb == "add") { hasData = true; dataText = args[++i]; }
                else return usage("unknown option to reg " + verb + ": " + args[i]);
            }
            if (verb == "add") {
                std::uint32_t type;
                if (!parseTypeName(typeText, &type)) return usage("unknown value type " + typeText);
                if (hasData && !hasValue) return usage("/d needs /v NAME or /ve");
                std::string data, error;
                if (hasValue && !encodeData(type, dataText, &data, &error)) return usage(error);
                if (!openKey(computer, path, true, &key, &rc)) return rc;
                int e = hasValue ? registry->setValue(key, valueName, type,
                                                      reinterpret_cast<const std::uint8_t*>(data.data()),
                                                      std::uint32_t(data.size()))
                                 : 0;
                registry->closeKey(key);
                return e ? failCode("cannot set the value", e) : kOk;
            }
            if (hasValue) {
                if (!openKey(computer, path, false, &key, &rc)) return rc;
                int e = registry->deleteValue(key, valueName);
                registry->closeKey(key);
                return e ? failCode("cannot delete the value " + valueName, e) : kOk;
            }
            auto slash = path.rfind('\\');
            if (slash == std::string::npos) return usage("a root cannot be deleted");
            if (!openKey(computer, path.substr(0, slash), false, &key, &rc)) return rc;
            int e = registry->deleteKey(key, path.substr(slash + 1));
            registry->closeKey(key);
            return e == err::AccessDenied ? fail("cannot delete " + path + ": it has sub-keys")
                   : e                    ? failCode("cannot delete " + path, e)
                                          : kOk;
        }
        if (verb == "protect") {
            if (args.size() != 4) return usage("reg protect takes NAME KEYPATH none|read|deny");
            int level = args[3] == "none" ? kProtectNone : args[3] == "read" ? kProtectReadOnly
                        : args[3] == "deny" ? kProtectDenied : -1;
            if (level < 0) return usage("protection is none, read or deny");
            HKey root;
            std::string sub;
            if (!parseKeyPath(path, &root, &sub)) return usage("a key path starts with a root: " + path);
            std::string error;
            return lab->setProtection(computer, predefinedKeyName(root) + (sub.empty() ? "" : "\\" + sub), level, &error)
                       ? kOk
                       : fail(error);
        }
        if (verb == "save" || verb == "restore") {
            if (args.size() != 4) return usage("reg " + verb + " takes NAME KEYPATH HIVEFILE");
            if (!openKey(computer, path, verb == "restore", &key, &rc)) return rc;
            int e = verb == "save" ? registry->saveKey(key, args[3])
                                   : registry->restoreKey(key, args[3], reg::ForceRestore);
            registry->closeKey(key);
            if (e == err::AlreadyExists) return fail(args[3] + " already exists");
            if (e == err::NotRegistryFile) return fail(args[3] + " is not a registry hive file");
            return e ? failCode("cannot " + verb + " " + path, e) : kOk;
        }
        return usage("unknown reg verb " + verb + " (query, add, delete, protect, save, restore)");
    }

    static std::string drivePath(const std::string& share) {
        // "C$\BOOT.INI" or "C:\BOOT.INI"
        if (share.size() < 4 || (share[1] != '$' && share[1] != ':') || share[2] != '\\' || !std::isalpha(static_cast<unsigned char>(share[0])))
            return {};
        return std::string(1, char(std::toupper(static_cast<unsigned char>(share[0])))) + ":" + share.substr(2);
    }

    int file(const std::vector<std::string>& args) {
        if (args.size() < 3) return usage("file takes put or get, a computer name and a share path");
        const std::string path = drivePath(args[2]);
        if (path.empty()) return usage("a share path looks like C$\\BOOT.INI");
        std::string error;
        if (args[0] == "get") {
            if (args.size() > 4) return usage("file get takes NAME SHAREPATH [LOCALFILE]");
            std::string data;
            if (!lab->getFile(args[1], path, &data, &error)) return fail(error);
            if (args.size() == 3) {
                std::cout.write(data.data(), std::streamsize(data.size()));
                return kOk;
            }
            std::ofstream out(args[3], std::ios::binary | std::ios::trunc);
            out.write(data.data(), std::streamsize(data.size()));
            return out.good() ? kOk : fail("cannot write " + args[3]);
        }
        if (args[0] == "put") {
            std::uint32_t attributes = fa::Archive;
            if (args.size() == 6 && args[4] == "--attributes") {
                attributes = 0;
                for (char ch : args[5]) {
                    switch (std::toupper(static_cast<unsigned char>(ch))) {
                    case 'R': attributes |= fa::ReadOnly; break;
                    case 'H': attributes |= fa::Hidden; break;
                    case 'S': attributes |= fa::System; break;
                    case 'A': attributes |= fa::Archive; break;
                    default: return usage("attributes are letters among R, H, S and A");
                    }
                }
            } else if (args.size() != 4) {
                return usage("file put takes NAME SHAREPATH LOCALFILE [--attributes RHSA]");
            }
            std::ifstream in(args[3], std::ios::binary);
            if (!in) return fail("cannot read " + args[3] + ": " + std::strerror(errno));
            std::ostringstream content;
            content << in.rdbuf();
            if (content.str().size() > (64u << 20)) return fail(args[3] + " is larger than 64 MB");
            return lab->putFile(args[1], path, content.str(), attributes, &error) ? kOk : fail(error);
        }
        return usage("file takes put or get");
    }

    int shutdowns() {
        for (const auto& s : lab->shutdowns()) {
            char when[32];
            std::time_t t = std::time_t(s.requestedAt);
            std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", std::gmtime(&t));
            std::string status = s.abortedAt ? "aborted" : (s.requestedAt + s.delaySeconds <= std::time(nullptr) ? "done" : "pending");
            std::printf("%-15s %s UTC  delay %us  %s%s  %s  \"%s\"\n", s.computer.c_str(), when, s.delaySeconds,
                        s.reboot ? "restart" : "shutdown", s.force ? " forced" : "", status.c_str(), s.message.c_str());
        }
        return kOk;
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& a : args)
        if (a == "--help" || a == "-h") {
            std::cout << kHelp;
            return kOk;
        }
    if (args.size() < 2 || args[0] != "--lab") return usage("the first arguments are --lab FILE");
    const std::string path = args[1];
    if (args.size() < 3) return usage("no command given");
    const std::string command = args[2];
    std::vector<std::string> rest(args.begin() + 3, args.end());

    Tool tool;
    if (command == "init") return tool.init(rest, path);

    std::string error;
    if (!fileExists(path)) return fail("no lab at " + path + " (make one with init)");
    tool.lab = Lab::open(path, false, &error);
    if (!tool.lab) return fail(error);
    tool.registry = std::make_unique<LabRegistry>(tool.lab, true);

    if (command == "computers") return rest.empty() ? tool.computers() : usage("computers takes no argument");
    if (command == "show") return rest.size() == 1 ? tool.show(rest[0]) : usage("show takes a computer name");
    if (command == "set") return tool.set(rest);
    if (command == "logon" || command == "logoff") {
        if (rest.size() < 2 || rest.size() > (command == "logon" ? 3u : 2u))
            return usage(command + " takes a computer name and DOMAIN\\USER");
        bool ok = command == "logon" ? tool.lab->logon(rest[0], rest[1], rest.size() == 3 ? rest[2] : "", &error)
                                     : tool.lab->logoff(rest[0], rest[1], &error);
        return ok ? kOk : fail(error);
    }
    if (command == "reg") return tool.reg(rest);
    if (command == "file") return tool.file(rest);
    if (command == "shutdowns") return rest.empty() ? tool.shutdowns() : usage("shutdowns takes no argument");
    return usage("unknown command " + command);
}
