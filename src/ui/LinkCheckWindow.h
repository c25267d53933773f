// SPDX-License-Identifier: MIT
#pragma once

// The window of the check before download: a table of the list's addresses
// (address, status, type, size, final address, referring page), sortable
// by each column, filled as the check goes, with its progress; "失敗を削除"
// removes from the list every line whose check ended and did not end in a
// 2xx answer with something to download of a type other than an HTML page
// (after a question with the count; refused while a crawl runs), "コピー"
// puts the table on the clipboard as TSV, "閉じる" closes it. Closing it,
// the window's Stop and closing the program end the check at once; the
// addresses it never asked stay 未確認, neither checked nor failed.
//
// The table is a CheckTableModel behind a sort proxy; the check's threads
// hand over results through a queue that the window drains in batches, a
// few times a second, so 20,000 results cost no more than a few repaints.
// Non-modal. REQUIRES: used on the user-interface thread.

#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "check/LinkCheck.h"
#include "crawl/CrawlContext.h"

class QLabel;
class QProgressBar;
class QSortFilterProxyModel;
class QTableView;

namespace tramo::ui {

class CheckTableModel;

class LinkCheckWindow final : public QWidget {
 public:
  // Checks `list`'s lines now with `clients` (borrowed: no crawl runs, no
  // other check holds them); `deleted` runs after a deletion from the list
  // (the counts to refresh).
  LinkCheckWindow(crawl::CrawlContext ctx, std::vector<http::THttpClient*> clients,
                  crawl::SharedList& list, std::function<void()> deleted, QWidget* parent);
  ~LinkCheckWindow() override;

  // Ends the check at once (what was checked stays in the table). Once the
  // check has ended, the clients are no longer touched.
  void Cancel();
  bool Running() const { return running_; }

  // The buttons' commands.
  void DeleteFailed();
  void CopyTable();

  CheckTableModel& model() { return *model_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Applies the results the check's threads have queued.
  void Drain();
  void ShowProgress();

  crawl::CrawlContext ctx_;
  crawl::SharedList& list_;
  std::function<void()> deleted_;
  std::unique_ptr<crawl::LinkCheck> check_;
  size_t total_ = 0;
  size_t received_ = 0;
  bool running_ = false;
  std::mutex queueMutex_;
  std::vector<size_t> queue_;              // guarded by queueMutex_
  std::atomic<bool> drainPlanned_{false};  // a Drain is on its way
  CheckTableModel* model_ = nullptr;
  QSortFilterProxyModel* proxy_ = nullptr;
  QTableView* table_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* state_ = nullptr;
};

}  // namespace tramo::ui
