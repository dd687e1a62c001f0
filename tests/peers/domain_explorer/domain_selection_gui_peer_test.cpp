// The computer selection dialog over the SMB backend against the Samba test domain: its domain
// list and the domain's computers read on workers, one of them moved to the selection with a
// click and the button, as a user does.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include "domain_env.h"
#include "engine/job_queue.h"
#include "gui_harness.h"
#include "network/sel_ordi.h"

namespace calimor::peers {
namespace {

QStringList texts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; list && i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

QList<int> pictures(const QListWidget* list) {
    QList<int> out;
    for (int i = 0; list && i < list->count(); ++i) out << list->item(i)->data(Qt::UserRole).toInt();
    return out;
}

TEST(DomainSelection, TheDomainAndItsComputersAreOffered) {
    const DomainEnv& env = testDomain();
    auto platform = makeDomainPlatform(env);
    engine::JobQueue jobs([](const engine::JobPtr& job) {
        if (job->work) job->work(*job);
    });
    QTemporaryDir folder;
    {
        CSelOrdi dialog(*platform, jobs, folder.path().toStdString(), QString(), QString(), QString());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ASSERT_TRUE(harness::waitFor([&] { return dialog.pendingCalls() == 0; }, 60000));

        auto* domains = dialog.findChild<QComboBox*>(QStringLiteral("combo6031"));
        auto* available = dialog.findChild<QListWidget*>(QStringLiteral("list1004"));
        auto* selected = dialog.findChild<QListWidget*>(QStringLiteral("list1006"));
        ASSERT_TRUE(domains && available && selected);
        ASSERT_EQ(domains->count(), 1);
        EXPECT_EQ(domains->currentText(), "CALAD");
        // Every computer of the directory, by name: the controller, the member server and the
        // two workstation accounts (one of them off: it is offered all the same).
        EXPECT_EQ(texts(available), (QStringList{QString::fromStdString(env.controller), "CALSRV01", "CALWS01",
                                                 "CALWS02"}));
        EXPECT_EQ(pictures(available), (QList<int>{CSelOrdi::kBrowsePicture, CSelOrdi::kBrowsePicture,
                                                   CSelOrdi::kBrowsePicture, CSelOrdi::kBrowsePicture}));

        QListWidgetItem* member = available->findItems(QStringLiteral("CALSRV01"), Qt::MatchExactly).value(0);
        ASSERT_TRUE(member);
        QTest::mouseClick(available->viewport(), Qt::LeftButton, Qt::NoModifier,
                          available->visualItemRect(member).center());
        auto* add = dialog.findChild<QAbstractButton*>(QStringLiteral("button6021"));
        ASSERT_TRUE(add && add->isEnabled());
        QTest::mouseClick(add, Qt::LeftButton, Qt::NoModifier, add->rect().center());
        EXPECT_EQ(texts(selected), (QStringList{"CALSRV01"}));
        EXPECT_FALSE(texts(available).contains("CALSRV01"));
    }
    jobs.shutdown();
}

}  // namespace
}  // namespace calimor::peers
