#include "grid_fixture.h"

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTest>

#include "gui_harness.h"
#include "workspace/file_dialogs.h"
#include "workspace/messages.h"

namespace calimor::test {

void RecordingOwner::note(const char* operation) {
    QStringList ids;
    if (grid) {
        for (int id : grid->selectedIds()) ids << QString::number(id);
    }
    calls << QStringLiteral("%1 %2").arg(QLatin1String(operation), ids.join(QLatin1Char(','))).trimmed();
}

GridFixture::GridFixture(int mode, int rows) {
    Messages::reset();
    FileDialogs::reset();
    grid = std::make_unique<WorkspaceGrid>(mode, &owner);
    owner.grid = grid.get();
    grid->setColumns({{QStringLiteral("ID"), 0}, {QStringLiteral("Action"), 120},
                      {QStringLiteral("Description"), 80}, {QStringLiteral("Favorite"), 50},
                      {QStringLiteral("OS concerned"), 60}, {QStringLiteral("Computers"), 110},
                      {QStringLiteral("Users"), 110}, {QStringLiteral("Status"), 120}});
    for (int r = 0; r < rows; ++r) {
        const int row = grid->appendRow(idOf(r));
        grid->setText(row, 1, QStringLiteral("Action %1").arg(r));
        grid->setText(row, 2, QStringLiteral("Description %1").arg(r));
    }
    grid->resize(800, 400);
    grid->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
}

GridFixture::~GridFixture() {
    harness::cancelWatchers();
    Messages::reset();
    FileDialogs::reset();
}

void GridFixture::select(std::initializer_list<int> rows) {
    grid->clearSelection();
    for (int row : rows) {
        grid->selectionModel()->select(grid->cells()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

}  // namespace calimor::test
