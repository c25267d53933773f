// SPDX-License-Identifier: MIT
#pragma once

// A list pane's model: one SharedList shown line by line. The list tells
// the model before and after each change, so views and selections follow
// row by row; a line is read by its index, never by walking the list.
//
// REQUIRES: created, used and destroyed on the user-interface thread, the
// thread that changes the list. The list must outlive the model.

#include <QAbstractListModel>

#include "crawl/ReferrerTable.h"
#include "crawl/SharedList.h"

namespace tramo::ui {

class SharedListModel final : public QAbstractListModel, public crawl::SharedListObserver {
 public:
  explicit SharedListModel(crawl::SharedList& list, QObject* parent = nullptr);
  ~SharedListModel() override;

  crawl::SharedList& list() { return list_; }
  // A line's tooltip is the page it was found on, when `referrers` knows it.
  void SetReferrers(const crawl::ReferrerTable* referrers) { referrers_ = referrers; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  void LineAboutToBeInserted(int index) override;
  void LineInserted(int index) override;
  void LineAboutToBeRemoved(int index) override;
  void LineRemoved(int index) override;
  void LinesAboutToBeReset() override;
  void LinesReset() override;
  void Refreshed() override {}

 private:
  crawl::SharedList& list_;
  const crawl::ReferrerTable* referrers_ = nullptr;
};

}  // namespace tramo::ui
