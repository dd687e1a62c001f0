/*
 * Tests the registry key browser CSelBDR over a lab registry. SetUp creates keys on LOCALPC, wraps
 * the lab in a platform and gives the browser a JobQueue whose handler calls each job's work.
 * open() builds the browser for a computer name and an optional registry override. Tests open a
 * key with a click and the Right key, then wait for reading() to turn false before inspecting its
 * children. The last test reaches the browser from the editor's pages through nested modal
 * handlers.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include "actions/action_list.h"
#include "app/main_frame.h"
#include "app/program_values.h"
#include "app/tool_windows.h"
#include "editor/dialog_creat_option.h"
#include "engine/job_queue.h"
#include "forwarding_registry.h"
#include "network/sel_bdr.h"
#include "platform/lab/lab_platform.h"
#include "temp_folder.h"
#include "test_lab.h"
#include "wizard_driver.h"

namespace calimor::test {
namespace {

class KeyBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        Messages::reset();
        lab = testing::makeTestLab(labDir.file("lab.db"));
        ASSERT_TRUE(lab);
        std::string error;
        // Made out of order and in mixed case: the tree shows them sorted by name.
        for (const char* key : {"SOFTWARE\\Zeta", "SOFTWARE\\alpha", "SOFTWARE\\Beta\\Inner", "SYSTEM"})
            ASSERT_TRUE(lab->ensureKey("LOCALPC", std::string("HKEY_LOCAL_MACHINE\\") + key, &error)) << error;
        labPlatform = platform::lab::makeLabPlatform(lab);
        // A job without work is skipped.
        queue = std::make_unique<engine::JobQueue>([](const engine::JobPtr& job) {
            if (job->work) job->work(*job);
        });
    }
    void TearDown() override {
        harness::cancelWatchers();
        // The browser was built over *queue, so it is destroyed before the queue is shut down.
        browser.reset();
        queue->shutdown();
    }
    void open(const QString& computer = {}, platform::Registry* registry = nullptr) {
        // An empty computer name is the default; a given registry replaces the lab's own, as the
        // bounded test does.
        browser = std::make_unique<CSelBDR>(registry ? *registry : labPlatform->registry(), *queue, computer,
                                            "Registry on [LOCALPC]");
        browser->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(browser.get()));
    }
    QTreeWidgetItem* item(const QString& path) const {
        // Walks every tree item and keeps the first whose keyPath matches. The result is null for
        // keys not yet read or not present.
        QTreeWidgetItem* found = nullptr;
        QTreeWidget* tree = browser->tree();
        for (QTreeWidgetItemIterator it(tree); *it && !found; ++it)
            if (CSelBDR::keyPath(*it) == path) found = *it;
        return found;
    }
    // Clicks the key and opens it with the Right key, as a user would; waits for its sub-keys.
    void openKey(const QString& path) {
        QTreeWidgetItem* key = item(path);
        ASSERT_TRUE(key) << path.toStdString();
        QTreeWidget* tree = browser->tree();
        tree->scrollToItem(key);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(key).center());
        QTest::keyClick(tree, Qt::Key_Right);
        ASSERT_TRUE(harness::waitFor([this] { return !browser->reading(); }, 15000));
    }
    QStringList children(const QString& path) const {
        QStringList names;
        // An absent key gives an empty list rather than a failure.
        if (QTreeWidgetItem* key = item(path))
            for (int i = 0; i < key->childCount(); ++i) names << key->child(i)->text(0);
        return names;
    }

    testing::TempDir labDir;
    std::shared_ptr<platform::lab::Lab> lab;
    std::unique_ptr<platform::Platform> labPlatform;
    std::unique_ptr<engine::JobQueue> queue;
    std::unique_ptr<CSelBDR> browser;
};

TEST_F(KeyBrowser, OpensKeysSortedReadsEachOnceAndSelectGivesThePath) {
    open();
    EXPECT_EQ(browser->windowTitle(), "Registry on [LOCALPC]");
    QStringList roots;
    for (int i = 0; i < browser->tree()->topLevelItemCount(); ++i) roots << browser->tree()->topLevelItem(i)->text(0);
    // The five roots come out in alphabetical order, and Select starts disabled with nothing
    // chosen.
    EXPECT_EQ(roots, (QStringList{"HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_USER",
                                  "HKEY_LOCAL_MACHINE", "HKEY_USERS"}));
    EXPECT_FALSE(browser->selectButton()->isEnabled());

    openKey("HKEY_LOCAL_MACHINE");
    EXPECT_TRUE(children("HKEY_LOCAL_MACHINE").contains("SYSTEM"));
    openKey("HKEY_LOCAL_MACHINE\\SOFTWARE");
    QStringList software = children("HKEY_LOCAL_MACHINE\\SOFTWARE");
    software.removeAll("Classes");  // the lab's own
    // ASCII order would give Beta, Zeta, alpha; alpha coming first shows the sort ignores case.
    EXPECT_EQ(software, (QStringList{"alpha", "Beta", "Zeta"}));
    // One read per key opened: HKEY_LOCAL_MACHINE and SOFTWARE.
    EXPECT_EQ(browser->readsStarted(), 2);
    EXPECT_EQ(browser->loadedCount(), 2);

    // Closed and opened again: not read again.
    QTreeWidgetItem* machine = item("HKEY_LOCAL_MACHINE");
    machine->setExpanded(false);
    openKey("HKEY_LOCAL_MACHINE");
    // Collapsing and reopening a key already read starts no new read.
    EXPECT_EQ(browser->readsStarted(), 2);
    // A key that cannot be opened shows no sub-keys.
    std::string error;
    ASSERT_TRUE(lab->setProtection("LOCALPC", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Beta", 2, &error)) << error;
    openKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Beta");
    EXPECT_TRUE(children("HKEY_LOCAL_MACHINE\\SOFTWARE\\Beta").isEmpty());

    // Clicking a key fills the path field and enables Select; Select then accepts with that path.
    QTreeWidgetItem* software0 = item("HKEY_LOCAL_MACHINE\\SOFTWARE");
    QTest::mouseClick(browser->tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      browser->tree()->visualItemRect(software0).center());
    EXPECT_EQ(browser->pathText()->text(), "HKEY_LOCAL_MACHINE\\SOFTWARE");
    ASSERT_TRUE(browser->selectButton()->isEnabled());
    QTest::mouseClick(browser->selectButton(), Qt::LeftButton);
    EXPECT_EQ(browser->result(), QDialog::Accepted);
    EXPECT_EQ(browser->resultPath(), "HKEY_LOCAL_MACHINE\\SOFTWARE");
}

// A computer that lists a key's sub-keys only up to a bound of its own: the keys read are
// shown, sorted as always, and one message says the list is not whole.
TEST_F(KeyBrowser, AKeyListedOnlyUpToTheComputersBoundShowsWhatWasReadAndSaysSo) {
    // Wraps the lab registry so that each listing stops after 3 sub-keys.
    calimor::testing::CuttingRegistry server(labPlatform->registry(), 3);
    open({}, &server);
    // More answers are queued than messages are expected; this fixture's TearDown does not check
    // leftovers.
    for (int i = 0; i < 3; ++i) Messages::setNextAnswer(QMessageBox::Ok);
    openKey("HKEY_LOCAL_MACHINE");  // two sub-keys: whole
    EXPECT_TRUE(Messages::asked().isEmpty());
    openKey("HKEY_LOCAL_MACHINE\\SOFTWARE");
    // SOFTWARE holds alpha, Beta, Classes and Zeta. Only the first three, sorted, are shown, and
    // Zeta is left out.
    EXPECT_EQ(children("HKEY_LOCAL_MACHINE\\SOFTWARE"), (QStringList{"alpha", "Beta", "Classes"}));
    ASSERT_EQ(Messages::asked().size(), 1);
    EXPECT_EQ(Messages::asked()[0].text,
              "The key HKEY_LOCAL_MACHINE\\SOFTWARE holds more sub-keys than can be listed at once: only the first "
              "3 are shown.");
    EXPECT_EQ(Messages::asked()[0].icon, QMessageBox::Information);
    // Beta has one sub-key, within the bound, so no second message appears.
    openKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Beta");
    EXPECT_EQ(children("HKEY_LOCAL_MACHINE\\SOFTWARE\\Beta"), QStringList{"Inner"});
    EXPECT_EQ(Messages::asked().size(), 1);
}

// A slow computer (the browser given another computer's name reads it through the network):
// the window keeps answering while its keys are read, under the hourglass.
TEST_F(KeyBrowser, WindowAnswersWhileASlowComputerIsRead) {
    std::string error;
    ASSERT_TRUE(lab->ensureKey("PC1", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Slow", &error)) << error;
    // 1500 ms of latency on PC1 makes each read slow.
    ASSERT_TRUE(lab->setComputerField("PC1", "latency", "1500", &error)) << error;
    open("PC1");
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // Ticks every 20 ms count how often the event loop ran during the read.
    ticker.start(20);
    QTreeWidgetItem* machine = item("HKEY_LOCAL_MACHINE");
    QTest::mouseClick(browser->tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      browser->tree()->visualItemRect(machine).center());
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(browser->tree(), Qt::Key_Right);
    // The key press returns within 500 ms even though the read takes at least 1500 ms.
    EXPECT_LT(clock.elapsed(), 500) << "the window waited for the computer";
    EXPECT_TRUE(browser->reading());
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ASSERT_TRUE(harness::waitFor([this] { return !browser->reading(); }, 15000));
    // More than 20 ticks means at least about 400 ms of ticking while the read was waited on.
    EXPECT_GT(ticks, 20);
    // The wait cursor is removed once the read ends.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(children("HKEY_LOCAL_MACHINE").contains("SOFTWARE"));
}

// Page 3's "Search a registry key" opens the browser on this computer and puts the chosen path
// in the key field.
TEST(KeyBrowserFromThePages, ChosenKeyReplacesTheKeyField) {
    Messages::reset();
    TempFolder profile, program;
    testing::TempDir labDir;
    // No fixture here, so the profile is set by hand. The frame lives in the inner block so it is
    // destroyed before the variable is unset.
    qputenv("CALIMOR_PROFILE", QByteArray::fromStdString(profile.path()));
    ProgramValues values = establishProgramValues(program.path(), "LOCALPC");
    auto lab = testing::makeTestLab(labDir.file("lab.db"));
    ASSERT_TRUE(lab);
    auto labPlatform = platform::lab::makeLabPlatform(lab);
    CListeOption actions;
    {
        CMainFrame frame(values, actions, labPlatform.get());
        ToolWindows* tools = ToolWindows::install(frame);
        frame.show();
        CDialogCreatOption* editor = tools->actionsEditor();
        ASSERT_TRUE(editor);
        QString caption, keyField;
        // The outer handler drives the pages; the inner one is registered before browse6021 is
        // clicked, because the browser opens modally from there.
        harness::onNextModal([&](QWidget* modal) {
            WizardDriver w{qobject_cast<CMyResizablePropertySheet*>(modal)};
            ASSERT_TRUE(w.sheet);
            w.type("title1000", "T");
            w.next();
            w.next();
            harness::onNextModal([&](QWidget* inner) {
                auto* browser = qobject_cast<CSelBDR*>(inner);
                if (!browser) {
                    inner->close();
                    return;
                }
                caption = browser->windowTitle();
                QTreeWidget* tree = browser->tree();
                // Index 4 is HKEY_USERS, given the sorted root order checked in the first test.
                QTreeWidgetItem* users = tree->topLevelItem(4);
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(users).center());
                QTest::mouseClick(browser->selectButton(), Qt::LeftButton);
            });
            w.click("browse6021");
            // Read after the browser has closed, so the field already holds the chosen path.
            keyField = w.get<QLineEdit>("key6066")->text();
            w.click("cancel");
        });
        // The same command that opens "Creating a new action" in the editor tests; the handlers
        // above run inside it.
        ASSERT_TRUE(harness::triggerCommand(editor->toolBar(), 5091));
        EXPECT_EQ(caption, "Registry on [LOCALPC]");
        EXPECT_EQ(keyField, "HKEY_USERS");
        harness::cancelWatchers();
        frame.close();
    }
    qunsetenv("CALIMOR_PROFILE");
}

}  // namespace
}  // namespace calimor::test
