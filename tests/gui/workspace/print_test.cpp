// Print and print preview of the rows.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "grid_fixture.h"
#include "gui_harness.h"

namespace calimor::test {
namespace {

TEST(GridPrint, TheRowsPrintToAPdfFile) {
    GridFixture f(gridmode::Log, 120);
    ProgressCell progress;
    progress.percent = 80;
    progress.text = QStringLiteral("Retrieving the value: successful");
    f.grid->setProgress(3, 4, progress);
    f.grid->setCheck(4, 3, true, 2);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("rows.pdf"));

    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    const int pages = f.grid->printRows(&printer);
    EXPECT_GT(pages, 1);  // 120 rows do not fit on one page
    EXPECT_GT(QFileInfo(file).size(), 1000);
}

TEST(GridPrint, PreviewCommandRendersThePagesInEveryMode) {
    for (int mode = 0; mode < 5; ++mode) {
        SCOPED_TRACE(mode);
        GridFixture f(mode, 10);
        QSignalSpy printed(f.grid.get(), &WorkspaceGrid::rowsPrinted);
        bool previewShown = false;
        harness::onNextModal([&previewShown](QWidget* modal) {
            previewShown = qobject_cast<QPrintPreviewDialog*>(modal) != nullptr;
            modal->close();
        });
        EXPECT_TRUE(f.grid->runCommand(57609));
        EXPECT_TRUE(previewShown);
        ASSERT_GE(printed.count(), 1);
        EXPECT_EQ(printed.constFirst().constFirst().toInt(), 1);
        EXPECT_TRUE(f.owner.calls.isEmpty());
    }
}

TEST(GridPrint, CancellingThePrintDialogPrintsNothing) {
    GridFixture f(gridmode::SelectionTab, 3);
    QSignalSpy printed(f.grid.get(), &WorkspaceGrid::rowsPrinted);
    bool dialogShown = false;
    harness::onNextModal([&dialogShown](QWidget* modal) {
        dialogShown = true;
        static_cast<QDialog*>(modal)->reject();
    });
    EXPECT_TRUE(f.grid->runCommand(57607));
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(printed.count(), 0);
}

}  // namespace
}  // namespace calimor::test
