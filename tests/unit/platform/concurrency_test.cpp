// Many threads on one lab at once: nothing lost, nothing mixed up.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/lab/lab_registry.h"
#include "test_lab.h"

using namespace calimor::platform;
using calimor::testing::TempDir;

TEST(LabConcurrency, FiftyThreadsWriteAndReadWithNothingLost) {
    TempDir dir;
    auto lab = calimor::testing::makeTestLab(dir.file("lab.db"));
    ASSERT_TRUE(lab);
    lab::LabRegistry registry(lab);
    constexpr int kThreads = 50, kValues = 40;
    const char* computers[] = {"PC1", "DC1", "LOCALPC"};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            HKey root = 0, own = 0, shared = 0;
            if (registry.connectRegistry(computers[t % 3], HKeyLocalMachine, &root) != 0) { ++failures; return; }
            // Every thread creates the shared key too: creation races must not fail.
            if (registry.createKey(root, "SOFTWARE\\Shared", "", 0, reg::KeyAllAccess, &shared, nullptr) != 0 ||
                registry.createKey(root, "SOFTWARE\\Thread" + std::to_string(t), "", 0, reg::KeyAllAccess, &own,
                                   nullptr) != 0) {
                ++failures;
                return;
            }
            for (int i = 0; i < kValues; ++i) {
                const std::uint32_t v = std::uint32_t(t * 1000 + i);
                const std::string name = "T" + std::to_string(t) + "V" + std::to_string(i);
                for (HKey key : {own, shared})
                    if (registry.setValue(key, name, reg::Dword, reinterpret_cast<const std::uint8_t*>(&v), 4) != 0)
                        ++failures;
                std::uint32_t back = 0, size = 4, type = 0;
                if (registry.queryValue(shared, name, &type, reinterpret_cast<std::uint8_t*>(&back), &size) != 0 ||
                    back != v || type != reg::Dword)
                    ++failures;
            }
            for (HKey key : {own, shared, root}) registry.closeKey(key);
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(registry.openHandles(), 0u);

    // Afterwards every value is there, once, with its own data.
    for (int c = 0; c < 3; ++c) {
        HKey root = 0, shared = 0;
        ASSERT_EQ(registry.connectRegistry(computers[c], HKeyLocalMachine, &root), 0);
        ASSERT_EQ(registry.openKey(root, "SOFTWARE\\Shared", reg::KeyRead, &shared), 0);
        RegKeyInfo info;
        ASSERT_EQ(registry.queryInfoKey(shared, &info), 0);
        int expected = 0;
        for (int t = c; t < kThreads; t += 3) expected += kValues;
        EXPECT_EQ(int(info.values), expected) << computers[c];
        for (int t = c; t < kThreads; t += 3) {
            HKey own = 0;
            ASSERT_EQ(registry.openKey(root, "SOFTWARE\\Thread" + std::to_string(t), reg::KeyRead, &own), 0);
            for (int i = 0; i < kValues; ++i) {
                std::uint32_t back = 0, size = 4;
                ASSERT_EQ(registry.queryValue(own, "T" + std::to_string(t) + "V" + std::to_string(i), nullptr,
                                              reinterpret_cast<std::uint8_t*>(&back), &size),
                          0);
                EXPECT_EQ(back, std::uint32_t(t * 1000 + i));
            }
            registry.closeKey(own);
        }
        registry.closeKey(shared);
        registry.closeKey(root);
    }
}
