#include "workspace/grid_model.h"

#include <QFont>
#include <algorithm>

namespace calimor {

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}
GridModel::~GridModel() = default;

int GridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

const GridModel::Cell* GridModel::cell(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0 || column >= columns_) return nullptr;
    return &rows_[std::size_t(row)]->cells[std::size_t(column)];
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    const Cell* c = index.isValid() ? cell(index.row(), index.column()) : nullptr;
    if (!c) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return c->text;
    case Qt::CheckStateRole: return c->kind == CellKind::Check ? QVariant(int(c->check)) : QVariant();
    case cellrole::Kind: return static_cast<int>(c->kind);
    case cellrole::Value: return c->value;
    case cellrole::Picture: return c->picture;
    case cellrole::HintShown: return c->hintShown;
    default: return {};
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid()) return false;
    return changeCell(index.row(), index.column(), [&](Cell& c) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: c.text = value.toString(); break;
        case Qt::CheckStateRole: c.check = static_cast<Qt::CheckState>(value.toInt()); break;
        case cellrole::Kind: c.kind = static_cast<CellKind>(value.toInt()); break;
        case cellrole::Value: c.value = value; break;
        case cellrole::Picture: c.picture = value.isValid() ? value.toInt() : -1; break;
        case cellrole::HintShown: c.hintShown = value.toBool(); break;
        default: break;
        }
    });
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    const Cell* c = index.isValid() ? cell(index.row(), index.column()) : nullptr;
    return c ? c->flags : Qt::NoItemFlags;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= static_cast<int>(headers_.size())) return {};
        const int key = role == Qt::EditRole ? int(Qt::DisplayRole) : role;
        return headers_[std::size_t(section)].value(key);
    }
    return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
}

bool GridModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_) return false;
    headers_[std::size_t(section)][role == Qt::EditRole ? int(Qt::DisplayRole) : role] = value;
    emit headerDataChanged(orientation, section, section);
    return true;
}

void GridModel::setColumnCount(int columns) {
    columns = std::max(0, columns);
    if (columns == columns_) return;
    beginResetModel();
    for (auto& row : rows_) {
        std::unique_ptr<Cell[]> cells(new Cell[std::size_t(columns)]);
        for (int c = 0; c < std::min(columns, columns_); ++c) cells[std::size_t(c)] = std::move(row->cells[std::size_t(c)]);
        row->cells = std::move(cells);
    }
    columns_ = columns;
    headers_.resize(std::size_t(columns));
    endResetModel();
}

int GridModel::appendRows(int count) {
    const int first = static_cast<int>(rows_.size());
    if (count <= 0) return first;
    beginInsertRows(QModelIndex(), first, first + count - 1);
    rows_.reserve(rows_.size() + std::size_t(count));
    for (int i = 0; i < count; ++i) {
        auto row = std::make_unique<Row>();
        row->key = nextKey_++;
        row->place = first + i;
        row->cells.reset(new Cell[std::size_t(std::max(1, columns_))]);
        byKey_.emplace(row->key, row.get());
        rows_.push_back(std::move(row));
    }
    endInsertRows();
    return first;
}

bool GridModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count <= 0 || row + count > static_cast<int>(rows_.size())) return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    for (int r = row; r < row + count; ++r) byKey_.erase(rows_[std::size_t(r)]->key);
    rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
    if (row < static_cast<int>(rows_.size())) placesStale_ = true;
    endRemoveRows();
    return true;
}

void GridModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columns_ || rows_.size() < 2) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    renumber();
    const QModelIndexList before = persistentIndexList();
    auto text = [column](const std::unique_ptr<Row>& r) -> const QString& { return r->cells[std::size_t(column)].text; };
    if (order == Qt::AscendingOrder)
        std::stable_sort(rows_.begin(), rows_.end(), [&](const auto& a, const auto& b) { return text(a) < text(b); });
    else
        std::stable_sort(rows_.begin(), rows_.end(), [&](const auto& a, const auto& b) { return text(b) < text(a); });
    // The old places, read before renumbering, give each persistent index its new row.
    std::vector<int> newPlace(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) newPlace[std::size_t(rows_[i]->place)] = int(i);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(this->index(newPlace[std::size_t(index.row())], index.column()));
    changePersistentIndexList(before, after);
    placesStale_ = true;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool GridModel::changeCell(int row, int column, const std::function<void(Cell&)>& change) {
    if (!cell(row, column)) return false;
    change(rows_[std::size_t(row)]->cells[std::size_t(column)]);
    touched(row, column);
    return true;
}

void GridModel::touched(int row, int column) {
    if (batchDepth_ == 0) {
        const QModelIndex at = index(row, column);
        emit dataChanged(at, at);
        return;
    }
    batchFirst_ = batchFirst_ < 0 ? row : std::min(batchFirst_, row);
    batchLast_ = std::max(batchLast_, row);
}

void GridModel::beginBatch() { ++batchDepth_; }

void GridModel::endBatch() {
    if (batchDepth_ == 0 || --batchDepth_ > 0) return;
    if (batchFirst_ < 0) return;
    const int last = std::min(batchLast_, static_cast<int>(rows_.size()) - 1);
    if (batchFirst_ <= last && columns_ > 0) emit dataChanged(index(batchFirst_, 0), index(last, columns_ - 1));
    batchFirst_ = batchLast_ = -1;
}

GridModel::RowKey GridModel::keyOfRow(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[std::size_t(row)]->key : 0;
}

int GridModel::rowOfKey(RowKey key) const {
    auto it = byKey_.find(key);
    if (it == byKey_.end()) return -1;
    if (placesStale_) renumber();
    return it->second->place;
}

void GridModel::renumber() const {
    for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i]->place = int(i);
    placesStale_ = false;
}

}  // namespace calimor
