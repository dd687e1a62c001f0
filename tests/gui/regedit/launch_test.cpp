#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "gui_harness.h"
#include "network/registry_launch.h"
#include "regedit_fixture.h"

namespace calimor::test {
namespace {

// The program's side: the library is loaded from the program's folder at the first launch
// only, and its editor runs modally over the caller with the computer and key given.
TEST(RegistryLaunch, LoadsTheLibraryOnceAndRunsTheEditorModally) {
    RegeditFixture f;
    f.set("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\X", "v", platform::reg::Sz, std::string("x\0", 2));
    RegistryEditorLaunch launch(ROVANE_FOLDER, f.platform.get());
    QWidget owner;
    for (int run = 0; run < 2; ++run) {
        QString title;
        QStringList roots;
        harness::onNextModal([&](QWidget* modal) {
            title = modal->windowTitle();
            if (auto* tree = modal->findChild<QTreeWidget*>())
                for (int i = 0; i < tree->topLevelItemCount(); ++i) roots << tree->topLevelItem(i)->text(0);
            static_cast<QDialog*>(modal)->reject();
        });
        ASSERT_TRUE(launch.launch(&owner, "\\\\PC1 (Windows XP)", "HKEY_LOCAL_MACHINE\\SOFTWARE\\X"));
        EXPECT_EQ(title, "Registry [PC1], HKEY_LOCAL_MACHINE\\SOFTWARE");
        EXPECT_EQ(roots, QStringList{"X"});
    }
    EXPECT_EQ(launch.loads(), 1);
    EXPECT_NE(fCLRegistry, nullptr);
}

TEST(RegistryLaunch, AMissingLibraryIsReportedNotCalled) {
    RegeditFixture f;
    QTemporaryDir empty;
    RegistryEditorLaunch launch(empty.path().toStdString(), f.platform.get());
    EXPECT_FALSE(launch.launch(nullptr, "PC1", {}));
    EXPECT_FALSE(launch.error().isEmpty());
    EXPECT_EQ(launch.loads(), 0);
}

}  // namespace
}  // namespace calimor::test
