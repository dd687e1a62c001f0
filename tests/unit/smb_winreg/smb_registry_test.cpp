/*
 * Drives SmbRegistry through TestPipes against an in-memory WinregTestServer. Each test checks two
 * things: the codes the seam returns, and the server's keys, values, request counters and open
 * handles, which show what actually went over the wire. Members are built in declaration order, so
 * the server registers itself on the pipes for "PC1" before the registry exists. SetUp then
 * connects HKLM, and every helper opens keys beneath that handle. Tests replace single opnums with
 * crafted replies through server.override and remove them again with clear().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/smb/smb_registry.h"
#include "platform/smb/winreg.h"
#include "winreg_test_server.h"

namespace calimor::platform::smb {
namespace {

using test::RpcReply;
using test::wide;

class SmbRegistryTest : public ::testing::Test {
protected:
    // The connection uses a leading "\\\\" and upper case; later tests reach the same server with
    // "PC1" and "\\\\pc1", so neither the prefix nor the case of the machine name changes the
    // target.
    void SetUp() override { ASSERT_EQ(registry.connectRegistry("\\\\PC1", HKeyLocalMachine, &hklm), 0); }

    // Creates or opens the path beneath the fixture's HKLM handle with full access. A failure is
    // recorded against the path, but the test continues with whatever key came back.
    HKey create(const std::string& path) {
        HKey key = HKeyNone;
        EXPECT_EQ(registry.createKey(hklm, path, "", 0, reg::KeyAllAccess, &key, nullptr), 0) << path;
        return key;
    }
    // Sends the string's bytes exactly as they are, with their full size, so embedded and trailing
    // nulls in the test data reach the seam unchanged.
    int set(HKey key, const std::string& name, std::uint32_t type, const std::string& data) {
        return registry.setValue(key, name, type, reinterpret_cast<const std::uint8_t*>(data.data()),
                                 std::uint32_t(data.size()));
    }
    // A value read back through the seam, sized by a first call without a buffer.
    std::string get(HKey key, const std::string& name, std::uint32_t* type = nullptr) {
        std::uint32_t size = 0;
        EXPECT_EQ(registry.queryValue(key, name, nullptr, nullptr, &size), 0) << name;
        std::string data(size, '\0');
        EXPECT_EQ(registry.queryValue(key, name, type, reinterpret_cast<std::uint8_t*>(data.data()), &size), 0);
        // The second call rewrites size to the count it wrote, and only that many bytes are kept.
        data.resize(size);
        return data;
    }

    test::TestPipes pipes;
    // Registers its handler on pipes in its constructor, so it must be declared after pipes and
    // before registry.
    test::WinregTestServer server{pipes, "PC1"};
    SmbRegistry registry{pipes};
    // Filled by SetUp. The registry counts it among its open handles, which is why later counts
    // start at one.
    HKey hklm = HKeyNone;
};

TEST_F(SmbRegistryTest, RemoteComputersOfferTheirMachineAndUserRootsOnly) {
    // A root connected by name is a fresh handle number, not one of the predefined key values.
    HKey key = HKeyNone;
    EXPECT_EQ(registry.connectRegistry("PC1", HKeyUsers, &key), 0);
    EXPECT_NE(key, HKeyNone);
    EXPECT_FALSE(isPredefinedKey(key));
    EXPECT_EQ(registry.closeKey(key), 0);
    struct Case {
        const char* machine;
        HKey root;
        int expected;
    };
    // Of the roots, only the machine and user roots are accepted on a remote computer. An unknown
    // computer fails with BadNetPath. An empty name or a bare "\\\\" means this computer.
    const Case cases[] = {
        {"PC1", HKeyClassesRoot, err::InvalidHandle}, {"PC1", HKeyCurrentUser, err::InvalidHandle},
        {"PC1", HKeyCurrentConfig, err::InvalidHandle}, {"PC1", 0x1234, err::InvalidHandle},
        {"PC9", HKeyLocalMachine, err::BadNetPath},
        // This computer has no registry service.
        {"", HKeyLocalMachine, err::RpcServerUnavailable}, {"\\\\", HKeyUsers, err::RpcServerUnavailable}};
    for (const auto& c : cases) {
        // Preset to a non-empty number so the check below proves that a failed connection writes
        // HKeyNone instead of leaving the output alone.
        key = 77;
        EXPECT_EQ(registry.connectRegistry(c.machine, c.root, &key), c.expected) << c.machine << " " << c.root;
        EXPECT_EQ(key, HKeyNone);
    }
    // The predefined keys stand for this computer's roots.
    std::uint32_t size = 0;
    // Using a predefined key directly targets this computer, so the call fails just as connecting
    // to it does.
    EXPECT_EQ(registry.queryValue(HKeyLocalMachine, "x", nullptr, nullptr, &size), err::RpcServerUnavailable);
    EXPECT_EQ(registry.openKey(HKeyUsers, "", reg::KeyRead, &key), err::RpcServerUnavailable);
    // Closing a predefined key succeeds, because there is nothing on a server to close.
    EXPECT_EQ(registry.closeKey(HKeyLocalMachine), 0);
}

TEST_F(SmbRegistryTest, HandlesAreClosedOnTheServerAndForgotten) {
    const HKey key = create("SOFTWARE\\Calimor");
    // Two handles: the fixture's root and the new key, counted alike by the client and the server.
    EXPECT_EQ(registry.openHandles(), 2u);
    EXPECT_EQ(server.openHandles(), 2u);
    EXPECT_EQ(registry.closeKey(key), 0);
    EXPECT_EQ(server.openHandles(), 1u);
    EXPECT_EQ(registry.openHandles(), 1u);
    // The second close and any later use of the number fail, which shows the client dropped it at
    // the first close.
    EXPECT_EQ(registry.closeKey(key), err::InvalidHandle);
    RegKeyInfo info;
    EXPECT_EQ(registry.queryInfoKey(key, &info), err::InvalidHandle);
}

TEST_F(SmbRegistryTest, RootsStayOpenOnThePipeForEveryConnection) {
    // Lines of a run connect and close again and again: the root is opened once.
    for (int i = 0; i < 5; ++i) {
        HKey root = HKeyNone;
        // Each connection returns a new number on the client, but all of them share the one root
        // handle the server gave.
        ASSERT_EQ(registry.connectRegistry("\\\\pc1", HKeyLocalMachine, &root), 0);
        const HKey key = create("SOFTWARE\\Calimor");
        EXPECT_EQ(registry.closeKey(key), 0);
        EXPECT_EQ(registry.closeKey(root), 0);
        EXPECT_EQ(registry.closeKey(root), err::InvalidHandle);  // its number is forgotten all the same
    }
    // One open request covers SetUp and all five connections in the loop.
    EXPECT_EQ(server.requests[winreg::op::OpenLocalMachine], 1);
    EXPECT_EQ(server.requests[winreg::op::CloseKey], 5);  // the keys only
    EXPECT_EQ(server.openHandles(), 1u);
    EXPECT_EQ(registry.openHandles(), 1u);  // the fixture's own root
    HKey users = HKeyNone, again = HKeyNone;
    ASSERT_EQ(registry.connectRegistry("PC1", HKeyUsers, &users), 0);
    ASSERT_EQ(registry.connectRegistry("PC1", HKeyUsers, &again), 0);
    // Two connections to the users root get distinct numbers, yet only one OpenUsers request
    // reaches the server.
    EXPECT_NE(users, again);
    EXPECT_EQ(server.requests[winreg::op::OpenUsers], 1);

    // A refused root is not kept: the next connection asks again.
    server.override[winreg::op::OpenLocalMachine] = [](const Bytes&) {
        NdrWriter w;
        w.policyHandle(PolicyHandle{});
        w.u32(5);
        return RpcReply{w.take(), {}, {}};
    };
    pipes.server("PC1", "winreg")->lostSync = true;  // a new pipe keeps nothing of the old one
    HKey root = HKeyNone;
    // Because the refused root is not cached, the later connection sends OpenLocalMachine again.
    EXPECT_EQ(registry.connectRegistry("PC1", HKeyLocalMachine, &root), err::AccessDenied);
    server.override.clear();
    ASSERT_EQ(registry.connectRegistry("PC1", HKeyLocalMachine, &root), 0);
    ASSERT_EQ(registry.connectRegistry("PC1", HKeyLocalMachine, &again), 0);
    RegKeyInfo info;
    EXPECT_EQ(registry.queryInfoKey(root, &info), 0);
    EXPECT_EQ(server.requests[winreg::op::OpenLocalMachine], 2);  // the refusal was an override
}

TEST_F(SmbRegistryTest, CreatingMakesMissingParentsAndOpeningFindsThem) {
    HKey key = HKeyNone;
    std::uint32_t disposition = 0;
    // Leading, doubled and trailing separators must be removed by the client, since the server
    // rejects an empty path part with kBadPathname.
    ASSERT_EQ(registry.createKey(hklm, "\\SOFTWARE\\\\Calimor\\Deep\\", "", 0, reg::KeyAllAccess, &key,
                                 &disposition), 0);
    EXPECT_EQ(disposition, reg::CreatedNewKey);
    // The server stores key paths in upper case, whatever case was sent.
    EXPECT_TRUE(server.keys.count("HKLM\\SOFTWARE\\CALIMOR\\DEEP"));
    // One call with the whole path, sent as the server wants it.
    EXPECT_EQ(server.requests[winreg::op::CreateKey], 1);
    HKey again = HKeyNone;
    // Lower case finds the existing key because the server compares paths in upper case.
    ASSERT_EQ(registry.createKey(hklm, "software\\calimor", "", 0, reg::KeyRead, &again, &disposition), 0);
    EXPECT_EQ(disposition, reg::OpenedExistingKey);
    HKey self = HKeyNone;
    // An empty sub-key opens the key itself.
    EXPECT_EQ(registry.createKey(again, "", "", 0, reg::KeyRead, &self, &disposition), 0);
    EXPECT_EQ(disposition, reg::OpenedExistingKey);
    EXPECT_EQ(registry.openKey(again, "Deep", reg::KeyRead, &self), 0);
    EXPECT_EQ(registry.openKey(again, "", reg::KeyRead, &self), 0);
    // On failure the output handle is reset, even though it held a handle from the call before.
    EXPECT_EQ(registry.openKey(again, "Missing\\Deep", reg::KeyRead, &self), err::FileNotFound);
    EXPECT_EQ(self, HKeyNone);
    // A missing output pointer is refused before anything is sent.
    EXPECT_EQ(registry.openKey(again, "Deep", reg::KeyRead, nullptr), err::InvalidParameter);
}

TEST_F(SmbRegistryTest, ValuesRoundTripWithStringsInUtf16OnTheWire) {
    const HKey key = create("SOFTWARE\\Calimor");
    struct Case {
        const char* name;
        std::uint32_t type;
        std::string data;  // as the seam gives and gets it
        Bytes wire;        // as the server keeps it
    };
    const std::string sz = "Grüße aus Köln \xE2\x82\xAC";  // ü, ö and the euro sign
    const std::string multi = std::string("eins\0zwei\0dr\xC3\xA9i\0\0", 16);
    const std::string binary = std::string("\x00\xFF\x10\x00\x80", 5);
    std::string large;  // 4,501 bytes here, 4,002 on the wire
    // 1500 × 2 + 500 × 3 + 1 = 4501 UTF-8 bytes. That is 2001 UTF-16 units, or 4002 bytes on the
    // wire.
    for (int i = 0; i < 1500; ++i) large += "\xC3\xA9";
    for (int i = 0; i < 500; ++i) large += "\xE2\x82\xAC";
    large += '\0';
    const std::vector<Case> cases = {
        {"Sz", reg::Sz, sz + '\0', wide(sz + '\0')},
        {"Expand", reg::ExpandSz, "%SystemRoot%\\x", wide("%SystemRoot%\\x")},  // no null: none added
        {"Multi", reg::MultiSz, multi, wide(multi)},
        {"Dword", reg::Dword, std::string("\x2A\x00\x00\x00", 4), Bytes{0x2A, 0, 0, 0}},
        {"Qword", reg::Qword, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8), Bytes{1, 2, 3, 4, 5, 6, 7, 8}},
        {"Binary", reg::Binary, binary, Bytes(binary.begin(), binary.end())},
        {"", reg::Sz, std::string("default\0", 8), wide(std::string("default\0", 8))},
        {"Empty", reg::Binary, "", {}},
        // Larger than the first buffer offered: the client asks again with the size needed.
        {"Large", reg::Binary, std::string(5000, 'x'), Bytes(5000, 'x')},
        {"LargeText", reg::Sz, large, wide(large)},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(set(key, c.name, c.type, c.data), 0) << c.name;
        // The lookup upper-cases both path and name, so the mixed-case path finds the key stored
        // as "HKLM\\SOFTWARE\\CALIMOR".
        const auto* stored = server.value("HKLM\\SOFTWARE\\Calimor", c.name);
        ASSERT_NE(stored, nullptr) << c.name;
        EXPECT_EQ(stored->type, c.type);
        // What the server stored is exactly what the client sent, so this checks the client's
        // encoding for each type.
        EXPECT_EQ(stored->data, c.wire) << c.name;
        std::uint32_t type = 0;
        EXPECT_EQ(get(key, c.name, &type), c.data) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
}

TEST_F(SmbRegistryTest, QueryFollowsTheBufferRulesInUtf8Bytes) {
    const HKey key = create("SOFTWARE\\Calimor");
    const std::string text = std::string("\xC3\xA9t\xC3\xA9\0", 6);  // "été" and its null: 6 bytes, 8 on the wire
    ASSERT_EQ(set(key, "Text", reg::Sz, text), 0);
    std::uint32_t type = 0, size = 0;
    // Sizes are given in UTF-8 bytes of the converted text, not in wire bytes.
    EXPECT_EQ(registry.queryValue(key, "Text", &type, nullptr, &size), 0);
    EXPECT_EQ(type, reg::Sz);
    EXPECT_EQ(size, 6u);
    std::uint8_t buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    // One byte short: the call reports MoreData, writes the size needed and leaves the buffer
    // untouched.
    size = 5;
    EXPECT_EQ(registry.queryValue(key, "Text", &type, buffer, &size), err::MoreData);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(buffer[0], '#');
    size = 6;
    // An exact fit is written, and the byte after it stays '#'.
    EXPECT_EQ(registry.queryValue(key, "Text", nullptr, buffer, &size), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 6), text);
    EXPECT_EQ(buffer[6], '#');
    // With no buffer and no size, the call only checks that the value exists. A buffer without a
    // size is refused.
    EXPECT_EQ(registry.queryValue(key, "Text", nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(registry.queryValue(key, "Text", nullptr, buffer, nullptr), err::InvalidParameter);
    EXPECT_EQ(registry.queryValue(key, "Missing", &type, nullptr, &size), err::FileNotFound);
    // A null data pointer with a non-zero size is refused.
    EXPECT_EQ(registry.setValue(key, "x", reg::Binary, nullptr, 3), err::InvalidParameter);
    // Text that is not UTF-8 cannot be sent.
    EXPECT_EQ(set(key, "Bad", reg::Sz, "\xFF"), err::InvalidParameter);
    // A value name that is not UTF-8 is refused just as its data would be.
    EXPECT_EQ(set(key, "\xC3", reg::Binary, "x"), err::InvalidParameter);
}

TEST_F(SmbRegistryTest, EnumerationGivesNamesInOrderUnderTheBufferRules) {
    const HKey key = create("SOFTWARE\\Calimor");
    // Three sub-keys of mixed case, one of them non-ASCII, are created beneath the key; the
    // expected listing order is the order the server gives.
    for (const char* sub : {"beta", "Alpha", "\xC3\x84rger"}) create(std::string("SOFTWARE\\Calimor\\") + sub);
    ASSERT_EQ(set(key, "Zeta", reg::Dword, std::string(4, '\x01')), 0);
    ASSERT_EQ(set(key, "\xC3\xA9t\xC3\xA9", reg::Sz, std::string("x\0", 2)), 0);

    std::vector<std::string> names;
    char name[300];
    // Enumeration by index until NoMoreItems, giving each call the whole buffer.
    for (std::uint32_t i = 0;; ++i) {
        std::uint32_t size = sizeof name;
        std::int64_t time = 0;
        const int rc = registry.enumKey(key, i, name, &size, &time);
        if (rc == err::NoMoreItems) break;
        ASSERT_EQ(rc, 0);
        // The size returned counts the name's bytes without its null.
        EXPECT_EQ(size, std::strlen(name));
        // The server gives every key it creates a last-write time of 1000.
        EXPECT_EQ(time, 1000);
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "\xC3\x84rger"}));
    std::uint32_t size = 6;  // "Ärger" is 6 bytes: no room for its null
    EXPECT_EQ(registry.enumKey(key, 2, name, &size, nullptr), err::MoreData);
    size = 7;
    EXPECT_EQ(registry.enumKey(key, 2, name, &size, nullptr), 0);
    EXPECT_EQ(size, 6u);
    // A null name buffer is refused.
    EXPECT_EQ(registry.enumKey(key, 0, nullptr, &size, nullptr), err::InvalidParameter);

    std::uint32_t type = 0, dataSize = 0;
    size = sizeof name;
    // Index 1 is "été", because the server keeps values in the order they were first set.
    ASSERT_EQ(registry.enumValue(key, 1, name, &size, &type, nullptr, &dataSize), 0);
    EXPECT_EQ(std::string(name), "\xC3\xA9t\xC3\xA9");
    // "été" is 5 UTF-8 bytes. Its data "x\0" is 2 bytes to the caller, though 4 on the wire.
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(type, reg::Sz);
    EXPECT_EQ(dataSize, 2u);
    std::uint8_t data[8];
    // A one-byte data buffer gets MoreData together with the 2 bytes needed.
    dataSize = 1;
    size = sizeof name;
    EXPECT_EQ(registry.enumValue(key, 1, name, &size, &type, data, &dataSize), err::MoreData);
    EXPECT_EQ(dataSize, 2u);
    // Five bytes hold the name but not its null, so even a name-only call gets MoreData.
    size = 5;
    EXPECT_EQ(registry.enumValue(key, 1, name, &size, nullptr, nullptr, nullptr), err::MoreData);
    size = sizeof name;
    dataSize = sizeof data;
    ASSERT_EQ(registry.enumValue(key, 0, name, &size, &type, data, &dataSize), 0);
    EXPECT_EQ(std::string(name), "Zeta");
    EXPECT_EQ(dataSize, 4u);
    // Only two values exist, so index 2 ends the listing.
    EXPECT_EQ(registry.enumValue(key, 2, name, &size, &type, data, &dataSize), err::NoMoreItems);

    RegKeyInfo info;
    ASSERT_EQ(registry.queryInfoKey(key, &info), 0);
    EXPECT_EQ(info.subKeys, 3u);
    EXPECT_EQ(info.values, 2u);
    EXPECT_EQ(info.maxSubKeyLength, 5u);  // the server's count of UTF-16 characters
    // "Zeta" has 4 units and "été" has 3. The largest data is 4 bytes, both for the DWORD and for
    // "x\0" in UTF-16.
    EXPECT_EQ(info.maxValueNameLength, 4u);
    EXPECT_EQ(info.maxValueLength, 4u);
}

TEST_F(SmbRegistryTest, DeletingValuesAndKeys) {
    const HKey key = create("SOFTWARE\\Calimor\\Sub\\Leaf");
    const HKey parent = create("SOFTWARE\\Calimor");
    ASSERT_EQ(set(key, "v", reg::Dword, std::string(4, '\0')), 0);
    // Value names match without regard to case.
    EXPECT_EQ(registry.deleteValue(key, "V"), 0);
    EXPECT_EQ(registry.deleteValue(key, "v"), err::FileNotFound);
    // The server refuses to delete a key that still has children.
    EXPECT_EQ(registry.deleteKey(parent, "Sub"), err::AccessDenied);  // it has a sub-key
    // The client must drop the trailing separator: the server appends the name to the path as it
    // is and does not split it.
    EXPECT_EQ(registry.deleteKey(parent, "Sub\\Leaf\\"), 0);
    EXPECT_EQ(registry.deleteKey(parent, "Sub"), 0);
    EXPECT_EQ(registry.deleteKey(parent, "Sub"), err::FileNotFound);
    EXPECT_FALSE(server.keys.count("HKLM\\SOFTWARE\\CALIMOR\\SUB"));
}

TEST_F(SmbRegistryTest, NamesBeyondTheWindowsLimitsNeverReachTheWire) {
    const HKey key = create("SOFTWARE\\Calimor");
    const std::string longKey(256, 'k'), longValue(16384, 'v');
    const std::string wideKey(255, 'k');
    // A copy of the counters, compared at the end to prove that no request was sent.
    const auto before = server.requests;
    HKey out = HKeyNone;
    EXPECT_EQ(registry.createKey(key, "a\\" + longKey, "", 0, reg::KeyAllAccess, &out, nullptr),
              err::InvalidParameter);
    // Opening, deleting and querying an over-long name report FileNotFound, while creating and
    // setting report InvalidParameter.
    EXPECT_EQ(registry.openKey(key, longKey, reg::KeyRead, &out), err::FileNotFound);
    EXPECT_EQ(registry.deleteKey(key, longKey), err::FileNotFound);
    EXPECT_EQ(set(key, longValue, reg::Binary, "x"), err::InvalidParameter);
    std::uint32_t size = 0;
    EXPECT_EQ(registry.queryValue(key, longValue, nullptr, nullptr, &size), err::FileNotFound);
    EXPECT_EQ(registry.deleteValue(key, longValue), err::FileNotFound);
    EXPECT_EQ(server.requests, before);
    // At the limits they go through.
    EXPECT_EQ(registry.createKey(key, wideKey, "", 0, reg::KeyAllAccess, &out, nullptr), 0);
    EXPECT_EQ(set(key, std::string(16383, 'v'), reg::Binary, "x"), 0);
}

TEST_F(SmbRegistryTest, SaveAndRestoreSendTheServersFileNames) {
    // The test server answers every save and restore with kBadPathname (161) after recording the
    // file name. The name must arrive unchanged.
    EXPECT_EQ(registry.saveKey(hklm, "C:\\backup\\soft.hiv"), 161);
    EXPECT_EQ(server.lastFileName, "C:\\backup\\soft.hiv");
    EXPECT_EQ(registry.restoreKey(hklm, "C:\\backup\\other.hiv", reg::ForceRestore), 161);
    EXPECT_EQ(server.lastFileName, "C:\\backup\\other.hiv");
    // An empty file name is refused by the client.
    EXPECT_EQ(registry.saveKey(hklm, ""), err::InvalidParameter);
}

TEST_F(SmbRegistryTest, HandlesOfAReopenedPipeGetTheServersAnswer) {
    const HKey key = create("SOFTWARE\\Calimor");
    // A reply the client cannot follow makes the pipe be reopened: the server's handles are gone.
    server.override[winreg::op::QueryInfoKey] = [](const Bytes&) { return RpcReply{{}, {}, Bytes{1, 2, 3}}; };
    RegKeyInfo info;
    // The unreadable reply fails this call. The pipe is then reopened, and the server drops all
    // its handles on the next request.
    EXPECT_NE(registry.queryInfoKey(key, &info), 0);
    server.override.clear();
    // The key's server handle belonged to the old pipe, so the server's answer comes back as
    // err::InvalidHandle.
    EXPECT_EQ(registry.queryInfoKey(key, &info), err::InvalidHandle);
    EXPECT_EQ(pipes.reopened, 1);
    // The server's answer to a stale handle leaves the pipe and its other handles working.
    HKey fresh = HKeyNone;
    // A new connection on the new pipe opens a new root on the server.
    ASSERT_EQ(registry.connectRegistry("PC1", HKeyLocalMachine, &fresh), 0);
    EXPECT_EQ(registry.queryInfoKey(fresh, &info), 0);
    EXPECT_EQ(registry.queryInfoKey(key, &info), err::InvalidHandle);
    EXPECT_EQ(registry.queryInfoKey(fresh, &info), 0);
    EXPECT_EQ(pipes.reopened, 1);
    // Closing a stale handle forgets it all the same.
    EXPECT_EQ(registry.closeKey(key), err::InvalidHandle);
    EXPECT_EQ(registry.openHandles(), 2u);  // the first connection's root and `fresh`
}

TEST_F(SmbRegistryTest, EnumerationGrowsItsBufferWhenTheServerDoesNotSayHowMuch) {
    const HKey key = create("SOFTWARE\\Calimor");
    const std::string large(5000, 'L');
    ASSERT_EQ(set(key, "small", reg::Binary, "s"), 0);
    ASSERT_EQ(set(key, "large", reg::Binary, large), 0);
    // With this flag, a too-small EnumValue reply reports the offered size instead of the size
    // needed, so the client cannot learn how much to allocate from it.
    server.enumMoreDataWithoutSize = true;
    char name[16];
    std::string data(6000, '\0');
    std::uint32_t size = sizeof name, dataSize = std::uint32_t(data.size()), type = 0;
    // Index 1 is "large" by insertion order. Its 5000 bytes do not fit the client's first buffer,
    // so the client must grow its buffer on its own.
    ASSERT_EQ(registry.enumValue(key, 1, name, &size, &type,
                                 reinterpret_cast<std::uint8_t*>(data.data()), &dataSize), 0);
    EXPECT_EQ(std::string(name), "large");
    EXPECT_EQ(data.substr(0, dataSize), large);
    EXPECT_EQ(server.requests[winreg::op::QueryInfoKey], 1);  // the key's largest value, asked once
}

// A server that answers every index (a key whose listing has no end) is asked up to the bound
// and no further: past it the listing ends with "more data", not as if the key held no more.
TEST_F(SmbRegistryTest, AListingWithoutEndEndsAtTheBound) {
    const HKey key = create("SOFTWARE\\Calimor");
    create("SOFTWARE\\Calimor\\Sub");
    ASSERT_EQ(set(key, "v", reg::Dword, std::string(4, '\x01')), 0);
    for (const std::uint16_t op : {winreg::op::EnumKey, winreg::op::EnumValue})
        server.override[op] = [this, op](const Bytes& stub) {
            Bytes first = stub;  // the key's handle, then the index: any index gives the first entry
            // The stub begins with the 20-byte handle, then the 4-byte index at offsets 20 to 23.
            // Zeroing those bytes makes every request serve the first entry.
            if (first.size() >= 24) std::fill_n(first.begin() + 20, 4, std::uint8_t(0));
            return server.serve(op, first);
        };
    // Below the bound a request goes out and succeeds. At the bound, and at the largest index,
    // nothing is sent and the call reports MoreData.
    const struct {
        std::uint32_t index;
        int rc;
        int asked;  // requests that reach the server
    } cases[] = {{0, 0, 1}, {kMostEnumerated - 1, 0, 1}, {kMostEnumerated, err::MoreData, 0},
                 {0xFFFFFFFFu, err::MoreData, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        char name[64];
        // Counters are read before each call, so each case counts only its own requests.
        const int keysBefore = server.requests[winreg::op::EnumKey];
        std::uint32_t size = sizeof name;
        EXPECT_EQ(registry.enumKey(key, c.index, name, &size, nullptr), c.rc);
        EXPECT_EQ(server.requests[winreg::op::EnumKey] - keysBefore, c.asked);
        const int valuesBefore = server.requests[winreg::op::EnumValue];
        size = sizeof name;
        EXPECT_EQ(registry.enumValue(key, c.index, name, &size, nullptr, nullptr, nullptr), c.rc);
        EXPECT_EQ(server.requests[winreg::op::EnumValue] - valuesBefore, c.asked);
    }
}

// Answers a broken or hostile server could give: each is an error, never a crash or a read
// beyond what was sent, and nothing is handed to the caller.
TEST_F(SmbRegistryTest, AnswersThatContradictTheRequestAreProtocolErrors) {
    const HKey key = create("SOFTWARE\\Calimor");
    ASSERT_EQ(set(key, "v", reg::Binary, "abc"), 0);
    create("SOFTWARE\\Calimor\\Sub");

    // A name of `units` characters claiming a buffer of `offered` bytes.
    auto name = [](NdrWriter& w, const std::string& text, std::uint16_t length) {
        // Length and maximum length are both `length` bytes, while the conformant counts come from
        // the units actually written.
        const Bytes units = wide(text);
        w.u16(length);
        w.u16(length);
        w.pointer(true);
        // Maximum and actual counts are the number of UTF-16 units. The offset is zero.
        w.u32(std::uint32_t(units.size() / 2));
        w.u32(0);
        w.u32(std::uint32_t(units.size() / 2));
        w.raw(units.data(), units.size());
    };
    // BaseRegQueryValue's answer: type, data array, size, length and status.
    auto valueAnswer = [](std::uint32_t maxCount, std::uint32_t actual, std::uint32_t size, std::uint32_t status,
                          std::size_t bytesSent) {
        // Every pointer is present. The array header claims maxCount and actual, but only
        // bytesSent bytes follow.
        NdrWriter w;
        w.pointer(true);
        w.u32(reg::Binary);
        w.pointer(true);
        w.u32(maxCount);
        w.u32(0);
        w.u32(actual);
        w.raw(Bytes(bytesSent, 'z').data(), bytesSent);
        w.pointer(true);
        w.u32(size);
        w.pointer(true);
        w.u32(actual);
        w.u32(status);
        return RpcReply{w.take(), {}, {}};
    };
    struct Case {
        const char* what;
        std::uint16_t opnum;
        RpcReply answer;
    };
    std::vector<Case> cases;
    {
        NdrWriter w;  // a key name longer than the buffer offered (514 bytes)
        // 300 characters plus a null are 301 units, or 602 bytes.
        name(w, std::string(300, 'n') + '\0', 602);
        w.pointer(false);
        w.pointer(false);
        w.u32(0);
        cases.push_back({"enumerated name beyond the buffer", winreg::op::EnumKey, {w.take(), {}, {}}});
    }
    {
        NdrWriter w;  // a length that disagrees with the characters sent
        // "ab" without a null is 4 bytes, against a claimed length of 40.
        name(w, "ab", 40);
        w.pointer(false);
        w.pointer(false);
        w.u32(0);
        cases.push_back({"name length against its characters", winreg::op::EnumKey, {w.take(), {}, {}}});
    }
    // 5000 bytes arrive in answer to a 64-byte buffer.
    cases.push_back({"data beyond the buffer", winreg::op::QueryValue, valueAnswer(5000, 5000, 5000, 0, 5000)});
    // The size says 10, but only 3 bytes were sent.
    cases.push_back({"fewer bytes than the size", winreg::op::QueryValue, valueAnswer(1024, 3, 10, 0, 3)});
    // The actual count is 1000, but only 10 bytes follow.
    cases.push_back({"count beyond the data", winreg::op::QueryValue, valueAnswer(1024, 1000, 1000, 0, 10)});
    // A "more data" status whose reported size would have fitted the buffer.
    cases.push_back({"more data that would fit", winreg::op::QueryValue, valueAnswer(1024, 0, 100, 234, 0)});
    // A reported size one past winreg::kMaxDataSize.
    cases.push_back({"size beyond the protocol's limit", winreg::op::QueryValue,
                     valueAnswer(1024, 0, winreg::kMaxDataSize + 1, 234, 0)});
    cases.push_back({"truncated answer", winreg::op::QueryValue, RpcReply{Bytes{1, 0, 0}, {}, {}}});
    {
        NdrWriter w;
        // The length is 4 while the maximum is 2.
        w.u16(4);
        w.u16(2);  // length above the maximum
        w.pointer(false);
        cases.push_back({"class header", winreg::op::QueryInfoKey, {w.take(), {}, {}}});
    }
    // Twelve bytes, where a reply needs at least a 20-byte handle.
    cases.push_back({"handle cut short", winreg::op::OpenKey, RpcReply{Bytes(12, 1), {}, {}}});

    for (auto& c : cases) {
        // Each case replaces only the opnum it attacks; all other requests are served normally.
        server.override[c.opnum] = [answer = c.answer](const Bytes&) { return answer; };
        char text[600];
        std::uint8_t data[64];
        std::uint32_t size = sizeof text, dataSize = sizeof data, type = 99;
        RegKeyInfo info;
        HKey out = HKeyNone;
        int rc = 0;
        switch (c.opnum) {
        case winreg::op::EnumKey: rc = registry.enumKey(key, 0, text, &size, nullptr); break;
        case winreg::op::QueryValue: rc = registry.queryValue(key, "v", &type, data, &dataSize); break;
        case winreg::op::QueryInfoKey: rc = registry.queryInfoKey(key, &info); break;
        default: rc = registry.openKey(key, "Sub", reg::KeyRead, &out); break;
        }
        // Every case must give rpc::ProtocolError and leave all outputs at their preset values.
        EXPECT_EQ(rc, rpc::ProtocolError) << c.what;
        EXPECT_EQ(size, sizeof text) << c.what;
        EXPECT_EQ(dataSize, sizeof data) << c.what;
        EXPECT_EQ(type, 99u) << c.what;
        EXPECT_EQ(out, HKeyNone) << c.what;
        server.override.clear();
    }
}

// Every answer cut short anywhere: the decoders notice, whatever the cut leaves.
TEST_F(SmbRegistryTest, EveryTruncatedAnswerIsAProtocolError) {
    const HKey key = create("SOFTWARE\\Calimor\\Sub");
    ASSERT_EQ(set(key, "v", reg::Sz, std::string("Text\0", 5)), 0);
    // Each call once as it is, its answer recorded, then with every shorter prefix of it.
    const std::vector<std::pair<std::uint16_t, std::function<int()>>> calls = {
        {winreg::op::OpenKey, [&] { HKey out = HKeyNone; return registry.openKey(hklm, "SOFTWARE", reg::KeyRead, &out); }},
        {winreg::op::CreateKey,
         [&] { HKey out = HKeyNone; return registry.createKey(hklm, "SOFTWARE\\Calimor", "", 0, reg::KeyRead, &out, nullptr); }},
        {winreg::op::EnumKey, [&] { char n[64]; std::uint32_t s = sizeof n; return registry.enumKey(hklm, 0, n, &s, nullptr); }},
        {winreg::op::EnumValue,
         [&] { char n[64]; std::uint8_t d[64]; std::uint32_t s = sizeof n, ds = sizeof d;
               return registry.enumValue(key, 0, n, &s, nullptr, d, &ds); }},
        {winreg::op::QueryValue,
         [&] { std::uint8_t d[64]; std::uint32_t ds = sizeof d; return registry.queryValue(key, "v", nullptr, d, &ds); }},
        {winreg::op::QueryInfoKey, [&] { RegKeyInfo info; return registry.queryInfoKey(key, &info); }},
        {winreg::op::SetValue, [&] { return set(key, "v", reg::Binary, "x"); }},
    };
    for (const auto& [opnum, call] : calls) {
        Bytes answer;
        // The real answer is served and its stub recorded, so the prefixes come from an answer the
        // client accepts.
        server.override[opnum] = [&, op = opnum](const Bytes& stub) {
            RpcReply reply = server.serve(op, stub);
            answer = reply.stub;
            return reply;
        };
        // The call must succeed unaltered first; otherwise the prefixes would prove nothing.
        ASSERT_EQ(call(), 0) << opnum;
        ASSERT_FALSE(answer.empty()) << opnum;
        // Every proper prefix is tried, starting with an empty stub.
        for (std::size_t length = 0; length < answer.size(); ++length) {
            const Bytes cut(answer.begin(), answer.begin() + std::ptrdiff_t(length));
            server.override[opnum] = [cut](const Bytes&) { return RpcReply{cut, {}, {}}; };
            EXPECT_EQ(call(), rpc::ProtocolError) << opnum << " cut at " << length;
        }
        server.override.clear();
    }
}

TEST_F(SmbRegistryTest, StringDataTheServerCannotHaveWrittenIsRefused) {
    const HKey key = create("SOFTWARE\\Calimor");
    ASSERT_EQ(set(key, "s", reg::Binary, "x"), 0);
    // "s" is the only value of the key, so it sits at index 0.
    auto& stored = server.keys["HKLM\\SOFTWARE\\CALIMOR"].values[0];
    stored.type = reg::Sz;
    stored.data = Bytes{0x00, 0xD8, 0x41, 0x00};  // a lone high surrogate
    std::uint32_t size = 0;
    // The call fails even when only the size is asked, so the text is converted before any size is
    // reported.
    EXPECT_EQ(registry.queryValue(key, "s", nullptr, nullptr, &size), 1113);
    // An odd byte at the end is no character: the whole ones are converted.
    stored.data = Bytes{0x41, 0x00, 0x00, 0x00, 0x42};
    std::uint8_t data[8];
    size = sizeof data;
    EXPECT_EQ(registry.queryValue(key, "s", nullptr, data, &size), 0);
    // The five bytes hold "A", a null and a stray byte; only "A\0" remains, 2 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), std::string("A\0", 2));
}

}  // namespace
}  // namespace calimor::platform::smb
