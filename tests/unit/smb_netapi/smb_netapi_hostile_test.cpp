/*
 * Checks that replies which contradict themselves or stop short come back as rpc::ProtocolError
 * from SmbNetworkManagement rather than crashing it. Small writer helpers build each broken reply
 * by hand with NdrWriter, and a table pairs each reply with the pipe and operation number it
 * stands in for. Each case gets a fresh TestPipes and FakeComputer whose one replaced operation
 * returns the broken bytes while the rest answer normally. The loop then calls the public method
 * that reaches that pipe and checks that nothing was filled in and that no samr handle stayed
 * open.
 */
#include <gtest/gtest.h>

#include <functional>

#include "netapi_servers.h"
#include "platform/smb/smb_network.h"
#include "platform/win32_types.h"

namespace calimor::platform::smb {
namespace {

using test::FakeComputer;
using test::TestPipes;

// A unicode string header and body whose body claims `actual` units of `units` sent.
void lyingUnicode(NdrWriter& w, std::uint16_t length, std::uint32_t maxCount, std::uint32_t actual,
                  std::uint32_t units) {
    // The length and maximum-length fields of the counted-string header get the same value, so
    // only the body's counts can disagree with it.
    w.u16(length);
    w.u16(length);
    // The non-null referent stands for the buffer, whose conformant and varying counts follow at
    // once with offset 0; only `units` characters are written, so `actual` may promise more than
    // the stream holds.
    w.pointer(true);
    w.u32(maxCount);
    w.u32(0);
    w.u32(actual);
    for (std::uint32_t i = 0; i < units; ++i) w.u16('a');
}

// A [string] body claiming `actual` units, `units` sent.
void lyingString(NdrWriter& w, std::uint32_t maxCount, std::uint32_t actual, std::uint32_t units) {
    // Same conformant-varying layout without the counted header; with maxCount 2 and actual 5 the
    // body contradicts its own maximum.
    w.u32(maxCount);
    w.u32(0);
    w.u32(actual);
    for (std::uint32_t i = 0; i < units; ++i) w.u16('a');
}

// Fixed part of a level-`level` server reply: the level and a non-null pointer, 500, a non-null
// pointer, 6, 1, 3 and a last non-null pointer. Callers append the deferred strings and the
// status, or leave them out to cut the reply short.
void serverInfoHead(NdrWriter& w, std::uint32_t level) {
    w.u32(level);
    w.pointer(true);
    w.u32(500);
    w.pointer(true);
    w.u32(6);
    w.u32(1);
    w.u32(3);
    w.pointer(true);
}

// A user enumeration reply: `read` entries said, an array of `count` said with `sent` entries
// of four strings each.
Bytes userEnumReply(std::uint32_t read, std::uint32_t count, std::uint32_t sent, std::uint32_t status,
                    std::uint32_t resume = 0) {
    // Two leading u32 values of 1 precede the container pointer; `read` and `count` are written
    // separately so each can contradict `sent`.
    NdrWriter w;
    w.u32(1);
    w.u32(1);
    w.pointer(true);
    w.u32(read);
    w.pointer(true);
    w.u32(count);
    // Every entry carries four string pointers, so `sent` entries need sent*4 referents here and
    // sent*4 deferred strings next, in the same order.
    for (std::uint32_t i = 0; i < sent * 4; ++i) w.pointer(true);
    for (std::uint32_t i = 0; i < sent * 4; ++i) w.stringz("x");
    // The total written after the array is always `sent`, so only the read count and the
    // conformant count lie.
    w.u32(sent);
    w.pointer(true);
    // With status 234, resume 0 gives a handle that does not advance, and resume 5 one that is
    // repeated on the next call.
    w.u32(resume);
    w.u32(status);
    return w.take();
}

// A display information reply with one machine whose name is given by `name`.
Bytes displayReply(std::uint32_t read, std::uint32_t count, const std::function<void(NdrWriter&)>& name) {
    NdrWriter w;
    w.u32(0);
    w.u32(0);
    w.u16(2);
    // `read` and `count` again go separately so the array can claim many entries while only one is
    // encoded.
    w.u32(read);
    w.pointer(true);
    w.u32(count);
    w.u32(1);
    w.u32(1000);
    // The entry's fields before its name are fixed (1, 1000, 0x80); only the name written by
    // `name` varies per case.
    w.u32(0x80);
    name(w);
    w.u32(0);
    return w.take();
}

// One table row: a label for failure messages, the pipe and operation number whose reply is
// replaced, and a factory for the reply bytes.
struct HostileCase {
    const char* what;
    const char* pipe;
    std::uint16_t opnum;
    std::function<Bytes()> reply;
};

TEST(SmbNetapiHostile, BrokenAnswersAreErrorsNotCrashes) {
    const std::vector<HostileCase> cases = {
        {"server name longer than its maximum", "srvsvc", 21,
         [] {
             NdrWriter w;
             serverInfoHead(w, 101);
             lyingString(w, 2, 5, 5);
             w.stringz("c");
             w.u32(0);
             return w.take();
         }},
        {"server name beyond the data", "srvsvc", 21,
         [] {
             NdrWriter w;
             serverInfoHead(w, 101);
             lyingString(w, 0x40000000, 0x40000000, 3);
             return w.take();
         }},
        {"another level's structure", "srvsvc", 21,
         [] {
             NdrWriter w;
             serverInfoHead(w, 102);
             w.stringz("n");
             w.stringz("c");
             w.u32(0);
             return w.take();
         }},
        {"success without the structure", "srvsvc", 21,
         [] {
             NdrWriter w;
             w.u32(101);
             // A null structure pointer with status 0 claims success yet gives the caller nothing
             // to read.
             w.pointer(false);
             w.u32(0);
             return w.take();
         }},
        {"workstation info cut short", "wkssvc", 0,
         [] {
             NdrWriter w;
             w.u32(102);
             // Stops after the name pointer, so neither the rest of the fixed fields nor the
             // deferred strings arrive.
             w.pointer(true);
             w.u32(500);
             w.pointer(true);
             return w.take();
         }},
        {"huge entries read", "wkssvc", 2, [] { return userEnumReply(0x7FFFFFFF, 1, 1, 0); }},
        {"array count beyond the data", "wkssvc", 2, [] { return userEnumReply(0x10000000, 0x10000000, 1, 0); }},
        {"array count unlike entries read", "wkssvc", 2, [] { return userEnumReply(2, 1, 1, 0); }},
        {"more data that does not move on", "wkssvc", 2, [] { return userEnumReply(1, 1, 1, 234, 0); }},
        {"more data with the same resume handle again", "wkssvc", 2, [] { return userEnumReply(1, 1, 1, 234, 5); }},
        {"display entries beyond the data", "samr", 40,
         [] { return displayReply(0x00FFFFFF, 0x00FFFFFF, [](NdrWriter& w) { lyingUnicode(w, 2, 1, 1, 1); }); }},
        {"display name longer than its header says", "samr", 40,
         [] { return displayReply(1, 1, [](NdrWriter& w) { lyingUnicode(w, 2, 4, 4, 4); }); }},
        {"display name length odd", "samr", 40,
         [] { return displayReply(1, 1, [](NdrWriter& w) { lyingUnicode(w, 3, 2, 1, 2); }); }},
        {"two ids for one name", "samr", 17,
         [] {
             NdrWriter w;
             for (int i = 0; i < 2; ++i) {
                 // Both arrays the reply holds claim two entries with a maximum count of 2, but
                 // each carries a single value, for a look-up of one name.
                 w.u32(2);
                 w.pointer(true);
                 w.u32(2);
                 w.u32(1000);
                 w.u32(1);
             }
             w.u32(0);
             return w.take();
         }},
        {"domain sid with too many parts", "samr", 5,
         [] {
             NdrWriter w;
             w.pointer(true);
             // The conformant count and the sub-authority count after the revision byte both say
             // 200, but no sub-authorities follow.
             w.u32(200);
             w.u8(1);
             w.u8(200);
             return w.take();
         }},
        {"user info of another level", "samr", 36,
         [] {
             NdrWriter w;
             w.pointer(true);
             w.u16(21);
             w.u32(0);
             w.u32(0);
             return w.take();
         }},
        {"domain controller success without a name", "netlogon", 11,
         [] {
             NdrWriter w;
             w.pointer(false);
             w.u32(0);
             return w.take();
         }},
        {"reply empty", "samr", 57, [] { return Bytes{}; }},
    };
    // Every case builds its own pipes and computer, so a replaced operation cannot leak into the
    // next case.
    for (const HostileCase& c : cases) {
        TestPipes pipes;
        FakeComputer pc;
        pc.sessions = {{"alice", "CALLAB", "", "DC1"}};
        pc.accounts = {{"alice", 1000, true, 0x10, "", "", "", "", 0, {}}};
        pc.machines = {{"PC1$", 1001, 0x80, ""}};
        pc.dcName = "\\\\DC1";
        // Only the operation under test is replaced; the others answer from `pc`, so a broken
        // reply can arrive after earlier calls have opened handles.
        pc.replace[c.pipe][c.opnum] = {c.reply(), {}, {}};
        test::serveComputer(pipes, pc);
        SmbNetworkManagement network(pipes, nullptr, nullptr);

        ServerInfo101 server;
        WkstaInfo102 workstation;
        std::vector<WkstaUserInfo1> users;
        UserInfo1 user;
        std::string dc;
        std::vector<NetDisplayMachine> machines;
        // Starts at -1 so a case that none of the branches below dispatch fails the ProtocolError
        // check.
        int rc = -1;
        const std::string pipe = c.pipe;
        if (pipe == "srvsvc") rc = network.serverGetInfo("PC1", 101, &server);
        if (pipe == "wkssvc" && c.opnum == 0) rc = network.wkstaGetInfo("PC1", 102, &workstation);
        if (pipe == "wkssvc" && c.opnum == 2) rc = network.wkstaUserEnum("PC1", 1, &users);
        // Every samr operation except 40 is reached through userGetInfo, which runs through
        // several samr calls before it reads the user.
        if (pipe == "samr" && c.opnum == 40)
            rc = network.queryDisplayInformation("PC1", 2, 0, 100, MaxPreferredLength, &machines);
        else if (pipe == "samr")
            rc = network.userGetInfo("PC1", "alice", 1, &user);
        if (pipe == "netlogon") rc = network.getDcName("PC1", "", &dc);
        EXPECT_EQ(rc, rpc::ProtocolError) << c.what;
        // Each output must stay empty, so no partly decoded value reaches the caller.
        EXPECT_TRUE(users.empty() && machines.empty() && server.name.empty() && user.name.empty() && dc.empty())
            << c.what;
        // A handle given out before the broken answer is closed all the same.
        if (pipe == "samr" && c.opnum != 57) {
            EXPECT_TRUE(pc.openHandles.empty()) << c.what;
        }
    }
}

}  // namespace
}  // namespace calimor::platform::smb
