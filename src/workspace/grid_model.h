#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "workspace/grid_cells.h"

namespace calimor {

// The cells of a workspace grid: rows of plain cell records, made for many thousands of rows.
// A row is one allocation (no object per cell); appending many rows is one insertion; while
// a batch is open, cell changes are told to the views as one change of the rows they touched.
//
// Roles: Qt::DisplayRole and Qt::EditRole give the text, Qt::CheckStateRole the box of a check
// cell, and the grid's cell roles (cellrole::Kind, Value, Picture, HintShown) the rest.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Cell {
        QString text;
        QVariant value;  // the value class of the kind
        int picture = -1;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        CellKind kind = CellKind::Text;
        bool hintShown = false;
        Qt::CheckState check = Qt::Unchecked;
    };
    // A row as long as it is in the model, whatever rows come and go around it.
    using RowKey = std::uint64_t;

    explicit GridModel(QObject* parent = nullptr);
    ~GridModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    // Stable, by the column's text (case-sensitive), as the view's header asks.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void setColumnCount(int columns);
    // Appends `count` rows of empty read-only text cells, in one insertion; gives the first.
    int appendRows(int count);

    // The cell, null outside the grid.
    const Cell* cell(int row, int column) const;
    // Changes a cell in place; the views hear of it at once, or when the batch ends.
    bool changeCell(int row, int column, const std::function<void(Cell&)>& change);

    RowKey keyOfRow(int row) const;
    // The row's place now, -1 once it has been removed.
    int rowOfKey(RowKey key) const;

    // Cell changes between beginBatch and endBatch reach the views as one change (batches
    // nest).
    void beginBatch();
    void endBatch();

private:
    struct Row {
        RowKey key = 0;
        mutable int place = 0;  // valid unless places_ are stale
        std::unique_ptr<Cell[]> cells;
    };
    void renumber() const;
    void touched(int row, int column);

    int columns_ = 0;
    std::vector<std::unique_ptr<Row>> rows_;
    std::unordered_map<RowKey, Row*> byKey_;
    RowKey nextKey_ = 1;
    mutable bool placesStale_ = false;
    std::vector<QHash<int, QVariant>> headers_;
    int batchDepth_ = 0;
    int batchFirst_ = -1, batchLast_ = -1;
};

}  // namespace calimor
