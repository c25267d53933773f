// SPDX-License-Identifier: MIT
#include "ui/CheckTableModel.h"

#include <QColor>

#include <algorithm>

#include "ui/UiTexts.h"

namespace tramo::ui {

// Each row keeps its item's position in `items` as its index. SetResults addresses rows by that
// position, which stays valid after rows are removed.
CheckTableModel::CheckTableModel(std::vector<crawl::CheckItem> items, QObject* parent)
    : QAbstractTableModel(parent) {
  rows_.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) rows_.push_back({i, std::move(items[i]), {}});
  IndexRows();
}

// Rebuilds rowOf_ after the rows change. Removed places stay -1 because the vector never shrinks.
// Example: 3 rows, the one with index 2 removed, so places is 2, the size stays 3 and rowOf_
// becomes {0, 1, -1}.
void CheckTableModel::IndexRows() {
  size_t places = 0;
  for (const Row& row : rows_) places = std::max(places, row.index + 1);
  rowOf_.assign(std::max(places, rowOf_.size()), -1);
  for (size_t r = 0; r < rows_.size(); ++r) rowOf_[rows_[r].index] = static_cast<int>(r);
}

int CheckTableModel::rowCount(const QModelIndex& parent) const {
  // The table is flat, so a valid parent has no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CheckTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant CheckTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const QString kNames[kColumns] = {
      QStringLiteral("アドレス"), QStringLiteral("状態"),         QStringLiteral("種類"),
      QStringLiteral("サイズ"),   QStringLiteral("最終アドレス"), QStringLiteral("参照元")};
  return section >= 0 && section < kColumns ? QVariant(kNames[section]) : QVariant();
}

QVariant CheckTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const Row& row = rows_[static_cast<size_t>(index.row())];
  const crawl::CheckResult& result = row.result;
  if (role == Qt::ForegroundRole) {
    // Only addresses that were checked and failed get dark red text.
    return result.done && !result.Ok() ? QVariant(QColor(128, 0, 0)) : QVariant();
  }
  if (role == kSortRole) {
    if (index.column() == kStatus) {
      // Numbers first by status, then the failures, then what was not checked.
      return !result.done ? 2000 : result.failure.empty() ? result.status : 1000;
    }
    // The size is sorted as a number, not as its text. Any other column under kSortRole falls
    // through to the display text below.
    if (index.column() == kSize) return static_cast<qlonglong>(result.size);
  }
  if (role != Qt::DisplayRole && role != kSortRole) return {};
  switch (index.column()) {
    case kAddress:
      return FromBytes(row.item.address);
    case kStatus:
      return texts::CheckStatusText(result);
    case kType:
      return FromBytes(result.type);
    case kSize:
      // An unchecked row, or a negative size, shows an empty cell.
      return result.done && result.size >= 0 ? QString::number(result.size) : QString();
    case kFinal:
      return FromBytes(result.finalAddress);
    case kReferer:
      return FromBytes(row.item.referer);
    default:
      return {};
  }
}

void CheckTableModel::SetResults(const std::vector<size_t>& indexes,
                                 const std::vector<crawl::CheckResult>& results) {
  std::vector<int> changed;
  changed.reserve(indexes.size());
  // Stops at the shorter of the two vectors. Places past rowOf_, or of removed rows, are skipped.
  for (size_t k = 0; k < indexes.size() && k < results.size(); ++k) {
    const size_t place = indexes[k];
    if (place >= rowOf_.size() || rowOf_[place] < 0) continue;
    rows_[static_cast<size_t>(rowOf_[place])].result = results[k];
    changed.push_back(rowOf_[place]);
  }
  // One signal per run of adjacent rows: a batch is mostly one run.
  std::sort(changed.begin(), changed.end());
  // Groups the sorted rows into runs. Example: {3, 4, 4, 5, 9} gives signals for rows 3–5 and 9–9.
  // The `<=` keeps duplicates inside a run.
  for (size_t a = 0; a < changed.size();) {
    size_t b = a;
    while (b + 1 < changed.size() && changed[b + 1] <= changed[b] + 1) ++b;
    // Covers the columns from kStatus to kFinal, the ones a result fills. The address and referer
    // columns never change here.
    emit dataChanged(index(changed[a], kStatus), index(changed[b], kFinal));
    a = b + 1;
  }
}

std::vector<std::string> CheckTableModel::Failed() const {
  std::vector<std::string> failed;
  for (const Row& row : rows_) {
    if (row.result.done && !row.result.Ok()) failed.push_back(row.item.address);
  }
  return failed;
}

std::vector<std::string> CheckTableModel::RemoveFailed() {
  std::vector<std::string> removed;
  // A full reset is used rather than removeRows, since the failed rows may be scattered.
  beginResetModel();
  std::vector<Row> kept;
  kept.reserve(rows_.size());
  for (Row& row : rows_) {
    if (row.result.done && !row.result.Ok()) {
      removed.push_back(row.item.address);
    } else {
      kept.push_back(std::move(row));
    }
  }
  rows_ = std::move(kept);
  // Must run after the move, so that rowOf_ points at the rows' new positions.
  IndexRows();
  endResetModel();
  return removed;
}

CheckTableModel::Counts CheckTableModel::counts() const {
  Counts counts;
  counts.rows = rows_.size();
  for (const Row& row : rows_) {
    if (!row.result.done) continue;
    ++counts.checked;
    // Each checked row counts as either ok or failed, so ok + failed == checked.
    ++(row.result.Ok() ? counts.ok : counts.failed);
  }
  return counts;
}

// Follows the current row order. Rows removed by RemoveFailed are absent.
std::vector<crawl::CheckItem> CheckTableModel::Items() const {
  std::vector<crawl::CheckItem> items;
  items.reserve(rows_.size());
  for (const Row& row : rows_) items.push_back(row.item);
  return items;
}

std::vector<crawl::CheckResult> CheckTableModel::Results() const {
  std::vector<crawl::CheckResult> results;
  results.reserve(rows_.size());
  for (const Row& row : rows_) results.push_back(row.result);
  return results;
}

}  // namespace tramo::ui
