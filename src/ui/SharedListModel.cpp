// SPDX-License-Identifier: MIT
#include "ui/SharedListModel.h"

#include "ui/UiTexts.h"

namespace tramo::ui {

// Registering as observer makes every change to the list arrive here as paired begin/end row
// calls. The destructor unregisters so the list never calls a destroyed model.
SharedListModel::SharedListModel(crawl::SharedList& list, QObject* parent)
    : QAbstractListModel(parent), list_(list) {
  list_.SetObserver(this);
}

SharedListModel::~SharedListModel() { list_.SetObserver(nullptr); }

// A flat list: only the invisible root has children.
int SharedListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : list_.Count();
}

// A row beyond Count gives an empty value. Tooltips appear only once SetReferrers has been given a
// table, and every other role is empty.
QVariant SharedListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= list_.Count()) return {};
  if (role == Qt::ToolTipRole && referrers_ != nullptr) {
    const crawl::Referrer* from = referrers_->Find(list_.Line(index.row()));
    return from != nullptr ? QVariant(QStringLiteral("参照元: ") + FromBytes(from->page))
                           : QVariant();
  }
  if (role != Qt::DisplayRole) return {};
  return FromBytes(list_.Line(index.row()));
}

// Each insertion and removal is exactly one row, bracketed by its begin and end calls.
void SharedListModel::LineAboutToBeInserted(int index) {
  beginInsertRows(QModelIndex(), index, index);
}
void SharedListModel::LineInserted(int) { endInsertRows(); }
void SharedListModel::LineAboutToBeRemoved(int index) {
  beginRemoveRows(QModelIndex(), index, index);
}
void SharedListModel::LineRemoved(int) { endRemoveRows(); }
void SharedListModel::LinesAboutToBeReset() { beginResetModel(); }
void SharedListModel::LinesReset() { endResetModel(); }

}  // namespace tramo::ui
