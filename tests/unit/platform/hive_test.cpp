// Branch save and restore as Windows hive files, checked with an independent reader.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "platform/lab/hive_file.h"
#include "platform/lab/lab_registry.h"
#include "test_lab.h"

using namespace calimor::platform;
using calimor::testing::TempDir;

namespace {

std::string run(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        *status = -1;
        return out;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    *status = ::pclose(pipe);
    return out;
}

class HiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        lab = calimor::testing::makeTestLab(dir.file("lab.db"));
        ASSERT_TRUE(lab);
        registry = std::make_unique<lab::LabRegistry>(lab);
        const std::string base = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Nordval\\Policies";
        for (const auto& v : values) ASSERT_TRUE(lab->setValue("PC1", base + v.key, v.name, v.type, v.data, nullptr));
        ASSERT_TRUE(lab->ensureKey("PC1", base + "\\Empty", nullptr));
    }

    struct Value {
        std::string key, name;
        std::uint32_t type;
        std::string data;
    };
    const std::vector<Value> values = {
        {"", "", reg::Sz, std::string("default text\0", 13)},
        {"", "NoRun", reg::Dword, std::string("\x01\x00\x00\x00", 4)},
        {"", "Servers", reg::MultiSz, std::string("FS01\0DC01\0\0", 11)},
        {"", "Blob", reg::Binary, std::string("\x00\xFF\x10\x00\x20", 5)},
        {"", "Order", reg::DwordBigEndian, std::string("\x01\x02\x03\x04", 4)},
        {"", "Path", reg::ExpandSz, std::string("%SystemRoot%\\x\0", 15)},
        {"\\Explorer", "NoDrives", reg::Dword, std::string("\xFF\xFF\xFF\x03", 4)},
        {"\\Explorer\\Deep\\Deeper", "Leaf", reg::Sz, std::string("caf\xC3\xA9\0", 6)},
        {"\\Explorer\\Deep\\Deeper", "Raw", reg::None, std::string("\0\0\1", 3)},
        // Types libhivex has no name for, as real hives hold them: kept as they are.
        {"\\Explorer", "Odd", 0x20, "x"},
        {"\\Explorer", "High", 0xFFFF0010u, "yz"},
    };

    HKey open(const char* computer, const std::string& path, bool create = false) {
        HKey root = 0, key = 0;
        EXPECT_EQ(registry->connectRegistry(computer, HKeyLocalMachine, &root), 0);
        int rc = create ? registry->createKey(root, path, "", 0, reg::KeyAllAccess, &key, nullptr)
                        : registry->openKey(root, path, reg::KeyAllAccess, &key);
        EXPECT_EQ(rc, 0) << path;
        registry->closeKey(root);
        return key;
    }

    // Every key below `key` as "path|name|type|bytes" lines, in enumeration order.
    void dump(HKey key, const std::string& path, std::vector<std::string>* out) {
        char name[512];
        std::uint8_t data[4096];
        for (std::uint32_t i = 0;; ++i) {
            std::uint32_t nameSize = sizeof name, dataSize = sizeof data, type = 0;
            if (registry->enumValue(key, i, name, &nameSize, &type, data, &dataSize) != 0) break;
            out->push_back(path + "|" + std::string(name, nameSize) + "|" + std::to_string(type) + "|" +
                           std::string(reinterpret_cast<char*>(data), dataSize));
        }
        std::vector<std::string> children;
        for (std::uint32_t i = 0;; ++i) {
            std::uint32_t nameSize = sizeof name;
            if (registry->enumKey(key, i, name, &nameSize, nullptr) != 0) break;
            children.emplace_back(name, nameSize);
        }
        for (const auto& child : children) {
            out->push_back(path + "\\" + child);
            HKey sub = 0;
            ASSERT_EQ(registry->openKey(key, child, reg::KeyRead, &sub), 0);
            dump(sub, path + "\\" + child, out);
            registry->closeKey(sub);
        }
    }

    TempDir dir;
    std::shared_ptr<lab::Lab> lab;
    std::unique_ptr<lab::LabRegistry> registry;
};

TEST_F(HiveTest, SavedBranchReadsInHivexregeditAndRestoresElsewhere) {
    const std::string hive = dir.file("policies.hiv");
    HKey source = open("PC1", "SOFTWARE\\Nordval\\Policies");
    ASSERT_EQ(registry->saveKey(source, hive), 0);
    EXPECT_EQ(registry->saveKey(source, hive), err::AlreadyExists);

    int status = 0;
    const std::string text = run("hivexregedit --export '" + hive + "' '\\' 2>&1", &status);
    ASSERT_EQ(status, 0) << "hivexregedit (package libwin-hivex-perl) could not read the hive:\n" << text;
    for (const char* expected : {"[\\]", "@=hex(1):64,00,65,00,66,00,61,00,75,00,6c,00,74,00,20,00", "\"NoRun\"=dword:00000001", "[\\Explorer]",
                                 "\"NoDrives\"=dword:03ffffff", "[\\Explorer\\Deep\\Deeper]", "\"Blob\"=hex(3):00,ff,10,00,20",
                                 "\"Leaf\"=hex(1):63,00,61,00,66,00,e9,00,00,00",
                                 "\"Order\"=hex(5):01,02,03,04", "[\\Empty]"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " not in:\n" << text;
    // Strings are stored as Windows keeps them, in UTF-16LE ("Leaf" above is "café").
    EXPECT_NE(text.find("\"Servers\"=hex(7):46,00,53,00,30,00,31,00,00,00,44,00"), std::string::npos) << text;

    HKey target = open("DC1", "SOFTWARE\\Restored", true);
    registry->closeKey(open("DC1", "SOFTWARE\\Restored\\Stale", true));
    ASSERT_EQ(registry->restoreKey(target, hive, reg::ForceRestore), 0);
    std::vector<std::string> original, restored;
    dump(source, "", &original);
    dump(target, "", &restored);
    EXPECT_EQ(restored, original) << "the restored branch is the saved one, byte for byte, the old content gone";
    EXPECT_EQ(original.size(), values.size() + 4);
    registry->closeKey(source);
    registry->closeKey(target);
}

TEST_F(HiveTest, DamagedFilesAreRefusedAndChangeNothing) {
    const std::string good = dir.file("good.hiv");
    HKey source = open("PC1", "SOFTWARE\\Nordval\\Policies");
    ASSERT_EQ(registry->saveKey(source, good), 0);
    registry->closeKey(source);
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GE(bytes.size(), 8192u);  // the base block and at least one bin

    const struct {
        const char* name;
        std::string content;
    } bad[] = {
        {"empty", ""},
        {"text", "Windows Registry Editor Version 5.00\r\n"},
        {"truncated", bytes.substr(0, 5000)},
        {"bad-checksum", std::string(bytes).replace(0x1FC, 4, "\x01\x02\x03\x04")},
        {"garbled-bins", bytes.substr(0, 4096) + std::string(bytes.size() - 4096, '\x5A')},
    };
    HKey target = open("DC1", "SOFTWARE\\Keep", true);
    const std::string keep("unchanged\0", 10);
    ASSERT_EQ(registry->setValue(target, "v", reg::Sz, reinterpret_cast<const std::uint8_t*>(keep.data()), 10), 0);
    for (const auto& b : bad) {
        const std::string path = dir.file(b.name);
        std::ofstream(path, std::ios::binary) << b.content;
        EXPECT_EQ(registry->restoreKey(target, path, 0), err::NotRegistryFile) << b.name;
    }
    EXPECT_EQ(registry->restoreKey(target, dir.file("missing.hiv"), 0), err::FileNotFound);
    std::uint8_t data[64];
    std::uint32_t size = sizeof data;
    ASSERT_EQ(registry->queryValue(target, "v", nullptr, data, &size), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), keep);
    registry->closeKey(target);
}

TEST_F(HiveTest, MutatedHivesNeverCrashAndLeaveValidKeys) {
    const std::string good = dir.file("good.hiv");
    HKey source = open("PC1", "SOFTWARE\\Nordval\\Policies");
    ASSERT_EQ(registry->saveKey(source, good), 0);
    registry->closeKey(source);
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    HKey target = open("DC1", "SOFTWARE\\Fuzz", true);
    std::mt19937 random(20261213);  // fixed, so a failure repeats
    int accepted = 0;
    for (int round = 0; round < 150; ++round) {
        std::string mutated = bytes;
        const int flips = 1 + int(random() % 8);
        for (int i = 0; i < flips; ++i) {
            // Mostly inside the bins, where the keys and values are.
            std::size_t at = 4096 + random() % (mutated.size() - 4096);
            mutated[at] = char(random());
        }
        const std::string path = dir.file("m" + std::to_string(round));
        std::ofstream(path, std::ios::binary) << mutated;
        int rc = registry->restoreKey(target, path, 0);
        ASSERT_TRUE(rc == 0 || rc == err::NotRegistryFile) << "round " << round << ": " << rc;
        if (rc == 0) ++accepted;
    }
    // Whatever was accepted is a branch that can be walked and saved again.
    std::vector<std::string> walked;
    dump(target, "", &walked);
    EXPECT_EQ(registry->saveKey(target, dir.file("again.hiv")), 0);
    registry->closeKey(target);
    RecordProperty("accepted", accepted);
}

TEST_F(HiveTest, ProtectedKeysAreNeitherSavedNorReplaced) {
    ASSERT_TRUE(lab->setProtection("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Nordval", lab::kProtectReadOnly, nullptr));
    HKey root = 0, key = 0;
    ASSERT_EQ(registry->connectRegistry("PC1", HKeyLocalMachine, &root), 0);
    ASSERT_EQ(registry->openKey(root, "SOFTWARE\\Nordval\\Policies", reg::KeyRead, &key), 0);
    const std::string hive = dir.file("p.hiv");
    EXPECT_EQ(registry->saveKey(key, hive), 0) << "reading is allowed";
    EXPECT_EQ(registry->restoreKey(key, hive, 0), err::AccessDenied);
    registry->closeKey(key);
    ASSERT_TRUE(lab->setProtection("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Nordval", lab::kProtectDenied, nullptr));
    EXPECT_EQ(registry->openKey(root, "SOFTWARE\\Nordval\\Policies", reg::KeyRead, &key), err::AccessDenied);
    registry->closeKey(root);
}

}  // namespace

namespace {

// A damaged lab whose keys form a cycle: saving stops at the depth limit, restoring ends.
TEST_F(HiveTest, KeyCyclesInADamagedLabEnd) {
    HKey a = open("PC1", "SOFTWARE\\Cycle\\A", true);
    registry->closeKey(open("PC1", "SOFTWARE\\Cycle\\A\\B", true));
    auto c = lab->db().connection();
    ASSERT_TRUE(c->exec("UPDATE keys SET parent_id=(SELECT id FROM keys WHERE name='B') WHERE name='A'"));
    EXPECT_EQ(registry->saveKey(a, dir.file("cycle.hiv")), err::CantRead);
    HKey source = open("PC1", "SOFTWARE\\Nordval\\Policies");
    ASSERT_EQ(registry->saveKey(source, dir.file("good.hiv")), 0);
    registry->closeKey(source);
    EXPECT_EQ(registry->restoreKey(a, dir.file("good.hiv"), 0), 0);
    RegKeyInfo info;
    ASSERT_EQ(registry->queryInfoKey(a, &info), 0) << "the key itself stays";
    EXPECT_EQ(info.subKeys, 2u);  // "Empty" and "Explorer" of the hive
    registry->closeKey(a);
}

}  // namespace
