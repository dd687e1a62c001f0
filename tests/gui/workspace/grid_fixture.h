#pragma once

#include <QString>
#include <QStandardItemModel>
#include <QStringList>
#include <memory>

#include "workspace/grid_owner.h"
#include "workspace/workspace_grid.h"

namespace calimor::test {

// An owner that writes down every call it gets, with the ids of its grid's selected rows at
// the moment of the call: "apply 17,37".
class RecordingOwner : public GridOwner {
public:
    WorkspaceGrid* grid = nullptr;
    QStringList calls;

    void apply() override { note("apply"); }
    void restore() override { note("restore"); }
    void check() override { note("check"); }
    void addToCurrentSelection() override { note("addToCurrentSelection"); }
    void addToNewSelection() override { note("addToNewSelection"); }
    void editComputers() override { note("editComputers"); }
    void loadComputers() override { note("loadComputers"); }
    void replaceComputers() override { note("replaceComputers"); }
    void save() override { note("save"); }
    void load() override { note("load"); }
    void deleteSelected() override { note("deleteSelected"); }
    void clear() override { note("clear"); }
    void startSearch() override { note("startSearch"); }
    void eraseAll() override { note("eraseAll"); }
    void createAction() override { note("createAction"); }
    void editAction() override { note("editAction"); }
    void statusCellEdited(int row) override { calls << QStringLiteral("statusCellEdited %1").arg(row); }
    void checkToggled(int row, int column, bool checked) override {
        calls << QStringLiteral("checkToggled %1 %2 %3").arg(row).arg(column).arg(checked);
    }
    void engineMessage(int message, int line) override {
        calls << QStringLiteral("engineMessage %1 %2").arg(message).arg(line);
    }

private:
    void note(const char* operation);
};

// A shown grid of `mode` with 8 columns and `rows` rows; row r has the id 10 * r + 7 so that
// ids and row indexes differ.
struct GridFixture {
    explicit GridFixture(int mode, int rows = 5);
    ~GridFixture();

    static int idOf(int row) { return 10 * row + 7; }
    void select(std::initializer_list<int> rows);

    RecordingOwner owner;
    std::unique_ptr<WorkspaceGrid> grid;
};

}  // namespace calimor::test
