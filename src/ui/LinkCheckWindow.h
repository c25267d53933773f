// SPDX-License-Identifier: MIT
#pragma once

// The window of the check before download: a table of the list's addresses
// (address, status, type, size, final address, referring page), sortable
// by each column, filled as the check goes, with its progress; "失敗を削除"
// removes from the list every line whose check did not end in a 2xx answer
// of a type other than an HTML page (after a question with the count),
// "コピー" puts the table on the clipboard as TSV, "閉じる" closes it.
// Closing it, the window's Stop and closing the program end the check at
// once. Non-modal. REQUIRES: used on the user-interface thread.

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "crawl/CrawlContext.h"
#include "crawl/LinkCheck.h"

class QLabel;
class QProgressBar;
class QTableWidget;

namespace tramo::ui {

class LinkCheckWindow final : public QWidget {
 public:
  // Checks `list`'s lines now with `clients` (borrowed while no crawl runs);
  // `deleted` runs after a deletion from the list (the counts to refresh).
  LinkCheckWindow(crawl::CrawlContext ctx, std::vector<http::THttpClient*> clients,
                  crawl::SharedList& list, std::function<void()> deleted, QWidget* parent);
  ~LinkCheckWindow() override;

  // Ends the check at once (what was checked stays in the table).
  void Cancel();
  bool Running() const { return running_; }

  // The buttons' commands.
  void DeleteFailed();
  void CopyTable();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowResult(size_t index);
  void ShowProgress();

  crawl::SharedList& list_;
  std::function<void()> deleted_;
  std::vector<crawl::CheckItem> items_;
  std::unique_ptr<crawl::LinkCheck> check_;
  std::vector<crawl::CheckResult> results_;  // as shown, index by index
  size_t shown_ = 0;
  bool running_ = false;
  QTableWidget* table_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* state_ = nullptr;
};

}  // namespace tramo::ui
