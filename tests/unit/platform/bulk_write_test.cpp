// Many changes of one thread in one transaction: all of them or none, an operation that fails
// inside it undoes only itself, and other threads see nothing before the commit.

#include <gtest/gtest.h>

#include <thread>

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
