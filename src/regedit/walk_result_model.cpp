#include "regedit/walk_result_model.h"

#include <QApplication>
#include <QStyle>
#include <algorithm>

#include "regedit/rovane_strings.h"

namespace calimor::regedit {
namespace {

constexpr int kTitles[] = {16, 17, 18, 32860};  // Computer, Key, Value, Data

bool lessNoCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

}  // namespace

WalkResultModel::WalkResultModel(QObject* parent)
    : QAbstractTableModel(parent), icon_(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon)) {}

int WalkResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int WalkResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant WalkResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const Row& row = rows_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: return row.texts[index.column()];
    case Qt::DecorationRole: return index.column() == ComputerColumn ? QVariant(icon_) : QVariant();
    case InsertionRole: return row.insertion;
    default: return {};
    }
}

QVariant WalkResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount) return {};
    return rs(kTitles[section]);
}

QString WalkResultModel::text(int row, int column) const {
    if (row < 0 || row >= int(rows_.size()) || column < 0 || column >= ColumnCount) return {};
    return rows_[std::size_t(row)].texts[column];
}

void WalkResultModel::clear() {
    beginResetModel();
    rows_.clear();
    inserted_ = 0;
    endResetModel();
}

void WalkResultModel::addRows(const std::vector<WalkRow>& batch) {
    // Runs of one computer go in at once, behind the rows of that computer already there.
    std::size_t i = 0;
    while (i < batch.size()) {
        std::size_t end = i + 1;
        while (end < batch.size() && batch[end].computer == batch[i].computer) ++end;
        const QString computer = QString::fromStdString(batch[i].computer);
        const auto at = std::upper_bound(rows_.begin(), rows_.end(), computer, [](const QString& c, const Row& r) {
            return lessNoCase(c, r.texts[ComputerColumn]);
        });
        const int first = int(at - rows_.begin());
        std::vector<Row> run;
        run.reserve(end - i);
        for (std::size_t k = i; k < end; ++k) {
            Row row;
            row.texts[ComputerColumn] = computer;
            row.texts[KeyColumn] = QString::fromStdString(batch[k].key);
            row.texts[ValueColumn] = QString::fromStdString(batch[k].value);
            row.texts[DataColumn] = QString::fromStdString(batch[k].data);
            row.insertion = inserted_++;
            run.push_back(std::move(row));
        }
        beginInsertRows({}, first, first + int(run.size()) - 1);
        rows_.insert(rows_.begin() + first, std::make_move_iterator(run.begin()), std::make_move_iterator(run.end()));
        endInsertRows();
        i = end;
    }
}

void WalkResultModel::sortByColumn(int column, bool ascending) {
    if (column < 0 || column >= ColumnCount) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> oldRows;
    for (const QModelIndex& index : before) oldRows.push_back(rows_[std::size_t(index.row())].insertion);
    std::stable_sort(rows_.begin(), rows_.end(), [column, ascending](const Row& a, const Row& b) {
        return ascending ? lessNoCase(a.texts[column], b.texts[column]) : lessNoCase(b.texts[column], a.texts[column]);
    });
    // Persistent indexes (the selection) follow their rows.
    std::vector<int> rowOfInsertion(std::size_t(inserted_), -1);
    for (std::size_t r = 0; r < rows_.size(); ++r) rowOfInsertion[std::size_t(rows_[r].insertion)] = int(r);
    QModelIndexList after;
    for (qsizetype k = 0; k < before.size(); ++k)
        after << index(rowOfInsertion[std::size_t(oldRows[std::size_t(k)])], before[k].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace calimor::regedit
