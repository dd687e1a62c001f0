#pragma once

// One in-memory computer answering the network management pipes (srvsvc, wkssvc, samr,
// netlogon) as the real services do: requests are decoded, handles given out and checked,
// enumerations paged. A reply can be replaced per operation for hostile-server tests.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/netapi.h"
#include "rpc_test_server.h"

namespace calimor::test {

struct FakeAccount {
    std::string name;
    std::uint32_t rid = 0;
    bool isUser = true;  // false: a group of the account domain
    std::uint32_t accountControl = 0x10;
    std::string fullName, homeDirectory, scriptPath, comment;
    std::uint64_t passwordLastSet = 0;
    std::vector<std::uint32_t> groups;
};

struct FakeComputer {
    std::string name = "PC1";
    std::string accountDomain = "PC1";
    platform::ServerInfo101 server{500, "PC1", 6, 1, 0x809a03, "Fake server"};
    platform::WkstaInfo102 workstation{500, "PC1", "CALLAB", 6, 1, "", 0};
    std::vector<platform::WkstaUserInfo1> sessions;
    std::uint32_t sessionsPerCall = 2;
    std::vector<FakeAccount> accounts;
    // Built-in aliases: relative id -> relative ids of account domain members (users or groups).
    std::map<std::uint32_t, std::vector<std::uint32_t>> aliases;
    // Machine accounts as the display information lists them: name (with "$"), rid, control, comment.
    struct Machine {
        std::string name;
        std::uint32_t rid;
        std::uint32_t control;
        std::string comment;
    };
    std::vector<Machine> machines;
    std::uint32_t machinesPerCall = 1000;
    std::string dcName;                // empty: NetrGetDCName answers 2453
    std::string dcDomain = "CALLAB";

    // Replaced replies: pipe name -> opnum -> reply.
    std::map<std::string, std::map<std::uint16_t, RpcReply>> replace;

    // What the servers saw.
    std::vector<std::string> serverNames;  // the server name argument of each call, "(null)" when null
    std::set<int> openHandles;             // samr handles not closed yet
    std::map<std::string, int> calls;      // "pipe:opnum" -> count
};

// Serves `computer` on `pipes` under its name; the computer must outlive the pipes' use.
void serveComputer(TestPipes& pipes, FakeComputer& computer);

// A FILETIME `seconds` before now.
std::uint64_t fileTimeSecondsAgo(std::uint64_t seconds);

}  // namespace calimor::test
