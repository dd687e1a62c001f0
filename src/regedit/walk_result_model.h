#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <vector>

#include "regedit/registry_walk.h"

namespace calimor::regedit {

// The rows of a search or replace result list: computer, key, value and data. Rows are kept
// in ascending order of the computer column (without regard to case) as they come in, rows of
// one computer in the order they were found; a batch of rows costs one insertion and one change
// of layout, so long lists fill without slowing the window.
class WalkResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ComputerColumn, KeyColumn, ValueColumn, DataColumn, ColumnCount };
    static constexpr int InsertionRole = Qt::UserRole;  // the row's insertion number

    explicit WalkResultModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void clear();
    void addRows(const std::vector<WalkRow>& rows);
    // Orders the rows by the texts of a column, without regard to case; rows with equal texts
    // keep their order.
    void sortByColumn(int column, bool ascending);
    QString text(int row, int column) const;

private:
    void remapPersistent(const QModelIndexList& before, const std::vector<int>& insertionOf);
    struct Row {
        QString texts[ColumnCount];
        int insertion = 0;
    };
    std::vector<Row> rows_;
    int inserted_ = 0;
    QIcon icon_;
};

}  // namespace calimor::regedit
