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
    if (batch.empty()) return;
    // The batch is appended in one insertion, then merged into place by the computer column in
    // one change of layout: a view relays the list out once per batch, never once per row.
    std::vector<Row> added;
    added.reserve(batch.size());
    for (const WalkRow& r : batch) {
        Row row;
        row.texts[ComputerColumn] = QString::fromStdString(r.computer);
        row.texts[KeyColumn] = QString::fromStdString(r.key);
        row.texts[ValueColumn] = QString::fromStdString(r.value);
        row.texts[DataColumn] = QString::fromStdString(r.data);
        row.insertion = inserted_++;
        added.push_back(std::move(row));
    }
    const auto byComputer = [](const Row& a, const Row& b) {
        return lessNoCase(a.texts[ComputerColumn], b.texts[ComputerColumn]);
    };
    std::stable_sort(added.begin(), added.end(), byComputer);
    const std::size_t old = rows_.size();
    beginInsertRows({}, int(old), int(old + added.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    endInsertRows();
    if (old == 0 || !byComputer(rows_[old], rows_[old - 1])) return;  // already in order
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> insertionOf;
    for (const QModelIndex& index : before) insertionOf.push_back(rows_[std::size_t(index.row())].insertion);
    // Rows already there come before the new ones of the same computer.
    std::inplace_merge(rows_.begin(), rows_.begin() + std::ptrdiff_t(old), rows_.end(), byComputer);
    remapPersistent(before, insertionOf);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void WalkResultModel::remapPersistent(const QModelIndexList& before, const std::vector<int>& insertionOf) {
    if (before.isEmpty()) return;
    std::vector<int> rowOfInsertion(std::size_t(inserted_), -1);
    for (std::size_t r = 0; r < rows_.size(); ++r) rowOfInsertion[std::size_t(rows_[r].insertion)] = int(r);
    QModelIndexList after;
    for (qsizetype k = 0; k < before.size(); ++k)
        after << index(rowOfInsertion[std::size_t(insertionOf[std::size_t(k)])], before[k].column());
    changePersistentIndexList(before, after);
}

void WalkResultModel::sortByColumn(int column, bool ascending) {
    if (column < 0 || column >= ColumnCount) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> insertionOf;
    for (const QModelIndex& index : before) insertionOf.push_back(rows_[std::size_t(index.row())].insertion);
    std::stable_sort(rows_.begin(), rows_.end(), [column, ascending](const Row& a, const Row& b) {
        return ascending ? lessNoCase(a.texts[column], b.texts[column]) : lessNoCase(b.texts[column], a.texts[column]);
    });
    // Persistent indexes (the selection) follow their rows.
    remapPersistent(before, insertionOf);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace calimor::regedit
