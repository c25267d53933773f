// SPDX-License-Identifier: MIT
#include "ui/LinkCheckWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "crawl/Hensu.h"
#include "crawl/SharedList.h"
#include "files/ListExport.h"
#include "ui/CheckTableModel.h"
#include "ui/MessageBoxes.h"
#include "ui/UiTexts.h"

namespace tramo::ui {

namespace {
constexpr int kDrainMs = 100;  // results are shown in batches at most this often
}  // namespace

LinkCheckWindow::LinkCheckWindow(crawl::CrawlContext ctx, std::vector<http::THttpClient*> clients,
                                 crawl::SharedList& list, std::function<void()> deleted,
                                 QWidget* parent)
    : QWidget(parent, Qt::Window), ctx_(ctx), list_(list), deleted_(std::move(deleted)) {
  setObjectName(QStringLiteral("LinkCheckWindow"));
  setWindowTitle(QStringLiteral("リンク確認"));
  // Closing only hides the window; LinkCheckCommands owns it through a unique_ptr, so Qt must not
  // delete it as well.
  setAttribute(Qt::WA_DeleteOnClose, false);
  resize(900, 440);
  auto* layout = new QVBoxLayout(this);
  // The items are taken from the list once, so later edits to the list do not change the table;
  // total_ is the count the bar fills to.
  std::vector<crawl::CheckItem> items = crawl::CheckItems(ctx, list.Lines());
  total_ = items.size();
  model_ = new CheckTableModel(items, this);
  proxy_ = new QSortFilterProxyModel(this);
  proxy_->setSourceModel(model_);
  // The proxy sorts by the model's sort role, not by the shown text.
  proxy_->setSortRole(CheckTableModel::kSortRole);
  table_ = new QTableView(this);
  table_->setObjectName(QStringLiteral("CheckTable"));
  table_->setModel(proxy_);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->setDefaultSectionSize(16);
  table_->verticalHeader()->hide();
  // One width per column, in the model's column order; kColumns must be six to match.
  const int widths[CheckTableModel::kColumns] = {250, 90, 90, 60, 250, 250};
  for (int c = 0; c < CheckTableModel::kColumns; ++c) table_->setColumnWidth(c, widths[c]);
  table_->setSortingEnabled(true);
  table_->sortByColumn(CheckTableModel::kAddress, Qt::AscendingOrder);
  layout->addWidget(table_);
  auto* bottom = new QHBoxLayout;
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("CheckProgress"));
  state_ = new QLabel(this);
  state_->setObjectName(QStringLiteral("CheckState"));
  bottom->addWidget(progress_, 1);
  bottom->addWidget(state_, 1);
  const auto button = [&](const char* name, const QString& caption, void (LinkCheckWindow::*f)()) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, this, f);
    bottom->addWidget(b);
  };
  button("DeleteFailed", QStringLiteral("失敗を削除"), &LinkCheckWindow::DeleteFailed);
  button("CopyTable", QStringLiteral("コピー"), &LinkCheckWindow::CopyTable);
  auto* close = new QPushButton(QStringLiteral("閉じる"), this);
  close->setObjectName(QStringLiteral("CloseCheck"));
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  bottom->addWidget(close);
  layout->addLayout(bottom);

  progress_->setRange(0, static_cast<int>(total_));
  check_ = std::make_unique<crawl::LinkCheck>(
      ctx, std::move(clients), std::move(items), [this](size_t index) {
        // On a check thread: queued here, shown in the next batch on the window's thread.
        {
          // Check threads fill queue_ and Drain swaps it out, both under this mutex.
          std::lock_guard lock(queueMutex_);
          queue_.push_back(index);
        }
        // Only the thread that flips drainPlanned_ from false to true plans a Drain, so a burst of
        // results costs one timer. The queued call starts that 100 ms single shot on the window's
        // thread.
        if (!drainPlanned_.exchange(true)) {
          QMetaObject::invokeMethod(
              this, [this] { QTimer::singleShot(kDrainMs, this, &LinkCheckWindow::Drain); },
              Qt::QueuedConnection);
        }
      });
  // An empty list never starts the check and shows as done at once.
  running_ = total_ > 0;
  ShowProgress();
  if (running_) check_->Start();
}

// The check is ended and waited for before the members it calls back into go away.
LinkCheckWindow::~LinkCheckWindow() { Cancel(); }

void LinkCheckWindow::Cancel() {
  if (!check_) return;
  check_->Cancel();
  // Waiting before Drain lets the last Drain collect every index queued before the end.
  check_->Wait();
  Drain();  // what came before the end, cancelled rows included
  running_ = false;
  ShowProgress();
}

void LinkCheckWindow::closeEvent(QCloseEvent* event) {
  Cancel();
  event->accept();
}

void LinkCheckWindow::Drain() {
  // Cleared before the queue is taken, so a result queued during this Drain plans a new one and is
  // not left behind.
  drainPlanned_ = false;
  std::vector<size_t> indexes;
  {
    std::lock_guard lock(queueMutex_);
    indexes.swap(queue_);
  }
  if (indexes.empty()) return;
  std::vector<crawl::CheckResult> results;
  results.reserve(indexes.size());
  // Indexes arrive in the order checks finish, not in table order; each result is read from the
  // check by its index.
  for (const size_t index : indexes) results.push_back(check_->Result(index));
  model_->SetResults(indexes, results);
  received_ += indexes.size();
  // The check counts as ended once as many results have arrived as there were items.
  if (received_ >= total_) running_ = false;
  ShowProgress();
}

void LinkCheckWindow::ShowProgress() {
  // min keeps the value within the bar's range.
  progress_->setValue(static_cast<int>(std::min(received_, total_)));
  const CheckTableModel::Counts counts = model_->counts();
  QString text = QStringLiteral("%1 %2 / %3  （正常 %4、失敗 %5")
                     .arg(running_ ? QStringLiteral("確認中") : QStringLiteral("確認済み"))
                     .arg(counts.checked)
                     .arg(counts.rows)
                     .arg(counts.ok)
                     .arg(counts.failed);
  // Unchecked rows are counted only after the check has ended, because while it runs they are
  // still pending.
  if (!running_ && counts.checked < counts.rows)
    text += QStringLiteral("、未確認 %1").arg(counts.rows - counts.checked);
  state_->setText(text + QStringLiteral("）"));
}

void LinkCheckWindow::DeleteFailed() {
  // A nonzero RunFlag refuses the deletion while a crawl runs.
  if (ctx_.hensu.RunFlag != 0) {
    ShowMessage(this, texts::kRefusedDuringCrawl, texts::kStopCaption);
    return;
  }
  const std::vector<std::string> failed = model_->Failed();
  if (failed.empty()) return;
  if (!AskYesNo(this,
                QStringLiteral("確認で失敗した %1 行をリストから削除しますか？").arg(failed.size()),
                texts::kConfirm)) {
    return;
  }
  // RemoveFailed takes the rows out of the table and returns their addresses; each address is
  // removed from the list once.
  for (const std::string& address : model_->RemoveFailed()) {
    // Exactly that line: the list's own search ignores letter case.
    for (int at = list_.Find(address); at >= 0 && at < list_.Count(); ++at) {
      if (list_.Line(at) == address) {
        list_.Delete(at);
        break;
      }
      if (crawl::CompareLines(list_.Line(at), address) != 0) break;
    }
  }
  // One Refresh after all the deletions.
  list_.Refresh();
  ShowProgress();
  if (deleted_) deleted_();
}

void LinkCheckWindow::CopyTable() {
  // CheckTableText builds the TSV as bytes from the items and results, and FromBytes turns it into
  // the clipboard's QString.
  QApplication::clipboard()->setText(
      FromBytes(crawl::CheckTableText(model_->Items(), model_->Results())));
}

}  // namespace tramo::ui
