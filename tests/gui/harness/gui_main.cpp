// The main of every GUI test program: the environment, one application in Fusion, GoogleTest.
// A test during which the user-interface thread reached a computer over the network fails.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyleFactory>
#include <cstdio>

#include "gui_harness.h"
#include "platform/interface_thread.h"

namespace {

class NoNetworkOnInterfaceThread : public ::testing::EmptyTestEventListener {
public:
    bool failed = false;

private:
    void OnTestStart(const ::testing::TestInfo&) override {
        before_ = calimor::platform::interfaceThreadNetworkCalls();
    }
    void OnTestEnd(const ::testing::TestInfo& test) override {
        const auto calls = calimor::platform::interfaceThreadNetworkCalls() - before_;
        if (calls == 0) return;
        failed = true;
        std::fprintf(stderr, "FAILED: %s.%s made %llu network call(s) on the user-interface thread\n",
                     test.test_suite_name(), test.name(), static_cast<unsigned long long>(calls));
    }
    std::uint64_t before_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    harness::prepareEnvironment();
    QApplication app(argc, argv);
    // Fusion, whose combo box lists toggle check items on their own.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    calimor::platform::markInterfaceThread();
    ::testing::InitGoogleTest(&argc, argv);
    auto* guard = new NoNetworkOnInterfaceThread;
    ::testing::UnitTest::GetInstance()->listeners().Append(guard);
    const int result = RUN_ALL_TESTS();
    return result != 0 || guard->failed ? 1 : 0;
}
