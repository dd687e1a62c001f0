// Many changes of one thread in one transaction: all of them or none, an operation that fails
// inside it undoes only itself, and other threads see nothing before the commit.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "platform/lab/demo_network.h"
#include "platform/lab/lab.h"
#include "test_lab.h"

using namespace calimor::platform;
using calimor::testing::TempDir;

namespace {

lab::ComputerRecord computer(const std::string& name, const std::string& address = "") {
    lab::ComputerRecord c;
    c.name = name;
    c.domain = "BULK";
    c.address = address;
    return c;
}

TEST(BulkWriteTest, KeepsEverythingOnCommitAndNothingWithout) {
    TempDir dir;
    std::string error;
    auto lab = lab::Lab::open(dir.file("lab.db"), true, &error);
    ASSERT_TRUE(lab) << error;
    ASSERT_TRUE(lab->addDomain("BULK", &error)) << error;
    {
        lab::LabDatabase::BulkWrite bulk(lab->db());
        ASSERT_TRUE(bulk.ok());
        auto a = computer("A1");
        ASSERT_TRUE(lab->addComputer(a, &error)) << error;
        ASSERT_TRUE(lab->setValue("A1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\X", "V", reg::Sz, std::string("1\0", 2), &error));
        // A failing operation inside the bulk write undoes its own change only.
        auto twin = computer("a1");
        EXPECT_FALSE(lab->addComputer(twin, &error));
        // Another thread sees nothing yet.
        std::size_t seen = 99;
        std::thread([&] { seen = lab->computers().size(); }).join();
        EXPECT_EQ(seen, 0u);
        // No commit: everything goes.
    }
    EXPECT_TRUE(lab->computers().empty());
    {
        lab::LabDatabase::BulkWrite bulk(lab->db());
        ASSERT_TRUE(bulk.ok());
        for (const char* name : {"B1", "B2"}) {
            auto c = computer(name);
            ASSERT_TRUE(lab->addComputer(c, &error)) << error;
        }
        auto twin = computer("b2");
        EXPECT_FALSE(lab->addComputer(twin, &error));
        ASSERT_TRUE(lab->setValue("B2", "HKEY_LOCAL_MACHINE\\SOFTWARE\\X", "V", reg::Sz, std::string("2\0", 2), &error));
        EXPECT_TRUE(bulk.commit());
    }
    const auto all = lab->computers();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, "B1");
    EXPECT_EQ(all[1].name, "B2");
    // The rolled-back twin took none of its registry with it, nor left any of its own.
    auto c = lab->db().connection();
    auto keys = c->prepare("SELECT count(*) FROM keys WHERE parent_id < 0");
    ASSERT_TRUE(keys.step());
    EXPECT_EQ(keys.integer(0), 4);  // HKLM and HKU of each
}

// Writers of other threads wait for a bulk write in turn and then write: none fails, none is
// lost, and none waits for ever.
TEST(BulkWriteTest, OtherThreadsWriteAfterTheBulkWrite) {
    TempDir dir;
    std::string error;
    auto lab = lab::Lab::open(dir.file("lab.db"), true, &error);
    ASSERT_TRUE(lab && lab->addDomain("BULK", &error)) << error;
    auto first = computer("FIRST");
    ASSERT_TRUE(lab->addComputer(first, &error)) << error;
    std::vector<std::thread> writers;
    std::atomic<int> written{0};
    {
        lab::LabDatabase::BulkWrite bulk(lab->db());
        ASSERT_TRUE(bulk.ok());
        for (int i = 0; i < 4; ++i) {
            writers.emplace_back([&, i] {
                std::string why;
                if (lab->setValue("FIRST", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Waiting", "V" + std::to_string(i),
                                  reg::Dword, std::string(4, char(i)), &why))
                    ++written;
                else
                    ADD_FAILURE() << why;
            });
        }
        auto second = computer("SECOND");
        ASSERT_TRUE(lab->addComputer(second, &error)) << error;
        EXPECT_EQ(written.load(), 0);
        ASSERT_TRUE(bulk.commit());
    }
    for (auto& w : writers) w.join();
    EXPECT_EQ(written.load(), 4);
    EXPECT_EQ(lab->computers().size(), 2u);
    auto c = lab->db().connection();
    auto values = c->prepare("SELECT count(*) FROM reg_values v JOIN keys k ON k.id=v.key_id WHERE k.name='Waiting'");
    ASSERT_TRUE(values.step());
    EXPECT_EQ(values.integer(0), 4);
}

TEST(BulkWriteTest, ComputersAreFoundByNameBeforeAddress) {
    TempDir dir;
    std::string error;
    auto lab = lab::Lab::open(dir.file("lab.db"), true, &error);
    ASSERT_TRUE(lab && lab->addDomain("BULK", &error)) << error;
    // One computer's address is another's name.
    auto first = computer("10.0.0.2", "10.0.0.1");
    auto second = computer("PC2", "10.0.0.2");
    ASSERT_TRUE(lab->addComputer(first, &error) && lab->addComputer(second, &error)) << error;
    auto c = lab->db().connection();
    lab::ComputerRecord found;
    ASSERT_TRUE(lab->findComputer(*c, "\\\\10.0.0.2", &found));
    EXPECT_EQ(found.name, "10.0.0.2");
    ASSERT_TRUE(lab->findComputer(*c, "10.0.0.1", &found));
    EXPECT_EQ(found.name, "10.0.0.2");
    ASSERT_TRUE(lab->findComputer(*c, "pc2", &found));
    EXPECT_EQ(found.name, "PC2");
    EXPECT_FALSE(lab->findComputer(*c, "10.0.0.9", &found));
}

// A computer's registry as lines: each key by its path with its protection, then its values in
// the order they were made, sub-keys in name order.
std::vector<std::string> registryOf(lab::Lab& lab, const std::string& name) {
    auto c = lab.db().connection();
    lab::ComputerRecord computer;
    EXPECT_TRUE(lab.findComputer(*c, name, &computer));
    std::vector<std::string> out;
    std::function<void(std::int64_t, const std::string&)> walk = [&](std::int64_t id, const std::string& path) {
        std::vector<std::pair<std::int64_t, std::string>> children;
        {
            auto k = c->prepare("SELECT protection FROM keys WHERE id=?");
            k.bind(1, id);
            out.push_back(path + " protection " + std::to_string(k.step() ? k.integer(0) : -1));
            auto v = c->prepare("SELECT name, type, hex(data) FROM reg_values WHERE key_id=? ORDER BY id");
            v.bind(1, id);
            while (v.step()) out.push_back(path + " : " + v.text(0) + " " + std::to_string(v.integer(1)) + " " + v.text(2));
            auto sub = c->prepare("SELECT id, name FROM keys WHERE parent_id=? ORDER BY upper(name)");
            sub.bind(1, id);
            while (sub.step()) children.emplace_back(sub.integer(0), sub.text(1));
        }
        for (auto& [child, childName] : children) walk(child, path + "\\" + childName);
    };
    walk(-computer.id, "");
    return out;
}

TEST(BulkWriteTest, RegistryWriterWritesWhatTheLabsOwnOperationsWrite) {
    TempDir dir;
    std::string error;
    auto lab = lab::Lab::open(dir.file("lab.db"), true, &error);
    ASSERT_TRUE(lab && lab->addDomain("BULK", &error)) << error;
    auto byLab = computer("BYLAB");
    auto byWriter = computer("BYWRITER");
    ASSERT_TRUE(lab->addComputer(byLab, &error) && lab->addComputer(byWriter, &error)) << error;
    const std::string one("1\0", 2), two("2\0", 2), dword("\x91\0\0\0", 4);
    // Paths that meet again in other letter cases, a value set twice, a key made only as a key,
    // and protections on a key that exists and on one that does not yet.
    struct Op { char kind; const char* path; const char* name; std::uint32_t type; const std::string* data; };
    const Op ops[] = {
        {'v', "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App", "Version", reg::Sz, &one},
        {'v', "HKEY_LOCAL_MACHINE\\software\\VENDOR\\app\\Sub", "Count", reg::Dword, &dword},
        {'k', "HKEY_LOCAL_MACHINE\\Software\\Vendor\\Other", nullptr, 0, nullptr},
        {'v', "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App", "version", reg::Sz, &two},
        {'v', "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App", "Second", reg::Sz, &one},
        {'p', "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Other", nullptr, lab::kProtectReadOnly, nullptr},
        {'p', "HKEY_LOCAL_MACHINE\\SAM\\SAM", nullptr, lab::kProtectDenied, nullptr},
        {'v', "HKEY_USERS\\.DEFAULT\\Control Panel\\Desktop", "Wallpaper", reg::Sz, &two},
    };
    {
        lab::LabDatabase::BulkWrite bulk(lab->db());
        ASSERT_TRUE(bulk.ok());
        lab::Lab::RegistryWriter writer(*lab, "bywriter", &error);
        ASSERT_TRUE(writer.ok()) << error;
        for (const Op& op : ops) {
            bool done = false;
            if (op.kind == 'v') {
                done = lab->setValue("BYLAB", op.path, op.name, op.type, *op.data, &error) &&
                       writer.setValue(op.path, op.name, op.type, *op.data);
            } else if (op.kind == 'k') {
                done = lab->ensureKey("BYLAB", op.path, &error) && writer.ensureKey(op.path);
            } else {
                done = lab->setProtection("BYLAB", op.path, int(op.type), &error) &&
                       writer.setProtection(op.path, int(op.type));
            }
            ASSERT_TRUE(done) << op.path << ": " << error;
        }
        ASSERT_TRUE(writer.commit()) << error;
        ASSERT_TRUE(bulk.commit());
    }
    const auto expected = registryOf(*lab, "BYLAB");
    EXPECT_EQ(registryOf(*lab, "BYWRITER"), expected);
    EXPECT_GT(expected.size(), 10u);

    // A writer that is not committed leaves nothing; one that meets an unknown root stops there
    // with the lab's own message; an unknown computer is told at once.
    {
        lab::Lab::RegistryWriter writer(*lab, "BYWRITER", &error);
        ASSERT_TRUE(writer.ok()) << error;
        EXPECT_TRUE(writer.setValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone", "V", reg::Sz, one));
        EXPECT_FALSE(writer.setValue("HKEY_NOWHERE\\X", "V", reg::Sz, one));
        EXPECT_EQ(error, "no root HKEY_NOWHERE on this computer");
        EXPECT_FALSE(writer.ok());
        EXPECT_FALSE(writer.ensureKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\After"));
        EXPECT_FALSE(writer.commit());
    }
    EXPECT_EQ(registryOf(*lab, "BYWRITER"), expected);
    lab::Lab::RegistryWriter nobody(*lab, "NOBODY", &error);
    EXPECT_FALSE(nobody.ok());
    EXPECT_EQ(error, "no computer named NOBODY");
    // The lab is free for writers of other threads again.
    std::thread([&] { EXPECT_TRUE(lab->ensureKey("BYLAB", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Later", &error)) << error; })
        .join();
}

TEST(BulkWriteTest, GeneratedNetworkTellsItsProgress) {
    TempDir dir;
    std::string error;
    auto lab = lab::Lab::open(dir.file("lab.db"), true, &error);
    ASSERT_TRUE(lab) << error;
    std::vector<int> heard;
    ASSERT_TRUE(lab::seedGeneratedNetwork(*lab, 2500, "HOST", &error, [&](int made) { heard.push_back(made); }))
        << error;
    EXPECT_EQ(heard, (std::vector<int>{1000, 2000}));
    EXPECT_EQ(lab->computers().size(), 2501u);
    // A second network in the same lab fails on its domain and changes nothing.
    EXPECT_FALSE(lab::seedGeneratedNetwork(*lab, 3, "HOST2", &error));
    EXPECT_EQ(lab->computers().size(), 2501u);
}

}  // namespace
