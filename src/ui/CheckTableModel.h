// SPDX-License-Identifier: MIT
#pragma once

// The rows of the check window: each address of the check with its
// referring page and, once it came, its result. Owns the rows; a row is
// found by the address's place in the check, also after rows were removed.
// Results arrive in batches (SetResults), each a few dataChanged signals.
// Sorted through a QSortFilterProxyModel on kSortRole (numbers for the
// status and the size, the text otherwise).
// REQUIRES: used on the user-interface thread.

#include <QAbstractTableModel>

#include <cstddef>
#include <vector>

#include "check/LinkCheck.h"

namespace tramo::ui {

class CheckTableModel final : public QAbstractTableModel {
 public:
  enum Column { kAddress, kStatus, kType, kSize, kFinal, kReferer, kColumns };
  static constexpr int kSortRole = Qt::UserRole + 1;

  struct Counts {
    size_t rows = 0, checked = 0, ok = 0, failed = 0;
  };

  explicit CheckTableModel(std::vector<crawl::CheckItem> items, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // The results of the check's addresses `indexes`, in any order.
  void SetResults(const std::vector<size_t>& indexes,
                  const std::vector<crawl::CheckResult>& results);
  // Removes the rows of addresses that were checked and failed; returns them.
  std::vector<std::string> RemoveFailed();
  // The addresses that were checked and failed.
  std::vector<std::string> Failed() const;
  Counts counts() const;
  // The rows as they stand, in the check's order, for the TSV.
  std::vector<crawl::CheckItem> Items() const;
  std::vector<crawl::CheckResult> Results() const;

 private:
  struct Row {
    size_t index;  // the address's place in the check
    crawl::CheckItem item;
    crawl::CheckResult result;
  };
  void IndexRows();

  std::vector<Row> rows_;
  std::vector<int> rowOf_;  // by place in the check; -1 once removed
};

}  // namespace tramo::ui
