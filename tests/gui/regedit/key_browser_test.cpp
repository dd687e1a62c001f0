// The key browser of the search and replace windows when a computer lists a key's sub-keys
// only up to a bound of its own.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "forwarding_registry.h"
#include "regedit/dialog_parcourir_bdr.h"
#include "regedit/reg_messages.h"
#include "regedit_fixture.h"

namespace calimor::test {
namespace {

using regedit::CDialogParcourirBdr;
using regedit::RegMessages;

// Opens the current item's next level with the keyboard and moves down to `name` below it.
void openTo(QTreeWidget* tree, const QString& name) {
    QTest::keyClick(tree, Qt::Key_Right);
    QTest::keyClick(tree, Qt::Key_Right);
    while (tree->currentItem() && tree->currentItem()->text(0) != name) QTest::keyClick(tree, Qt::Key_Down);
}

QStringList childrenOf(const QTreeWidgetItem* item) {
    QStringList names;
    for (int i = 0; i < item->childCount(); ++i) names << item->child(i)->text(0);
    return names;
}

TEST(KeyBrowser, AKeyListedOnlyUpToTheComputersBoundShowsWhatWasReadAndSaysSo) {
    RegeditFixture f;
    for (const char* name : {"k1", "k2", "k3\\inner"}) f.ensureKey("PC1", std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\Many\\") + name);
    // The computer answers "more data" from the third name of any key on.
    calimor::testing::CuttingRegistry server(f.platform->registry(), 2);
    CDialogParcourirBdr browser(server, "CONSOLE", "PC1", "Registry on [PC1]");
    browser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
    QTreeWidget* tree = browser.tree();
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Home);  // HKEY_LOCAL_MACHINE
    openTo(tree, "SOFTWARE");
    RegMessages::reset();
    for (int i = 0; i < 3; ++i) RegMessages::setNextAnswer(QMessageBox::Ok);
    openTo(tree, "Many");
    ASSERT_TRUE(tree->currentItem());
    QTest::keyClick(tree, Qt::Key_Right);
    QTreeWidgetItem* many = tree->currentItem();
    ASSERT_EQ(many->text(0), "Many");
    EXPECT_EQ(childrenOf(many), (QStringList{"k1", "k2"}));
    ASSERT_EQ(RegMessages::asked().size(), 1);  // SOFTWARE itself holds fewer than two keys
    EXPECT_EQ(RegMessages::asked()[0].text,
              "The key HKEY_LOCAL_MACHINE\\SOFTWARE\\Many holds more sub-keys than can be listed at once: only "
              "the first 2 are shown.");
    EXPECT_EQ(RegMessages::asked()[0].icon, QMessageBox::Information);
    // A key listed whole says nothing; the keys shown can be chosen as any other.
    QTest::keyClick(tree, Qt::Key_Down);
    QTest::keyClick(tree, Qt::Key_Right);
    EXPECT_EQ(RegMessages::asked().size(), 1);
    browser.findChild<QPushButton*>("selectButton")->click();
    EXPECT_EQ(browser.selectedPath(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Many\\k1");
}

}  // namespace
}  // namespace calimor::test
