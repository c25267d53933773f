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
#include <QTableWidget>
#include <QVBoxLayout>

#include "crawl/ListExport.h"
#include "crawl/SharedList.h"
#include "ui/MessageBoxes.h"
#include "ui/UiTexts.h"

namespace tramo::ui {

namespace {

// A cell that sorts by `key` (a number) rather than by its text.
class NumberItem final : public QTableWidgetItem {
 public:
  NumberItem(const QString& text, qint64 key) : QTableWidgetItem(text), key_(key) {}
  bool operator<(const QTableWidgetItem& other) const override {
    const auto* number = dynamic_cast<const NumberItem*>(&other);
    return number != nullptr ? key_ < number->key_ : QTableWidgetItem::operator<(other);
  }

 private:
  qint64 key_;
};

enum Column { kAddress, kStatus, kType, kSize, kFinal, kReferer, kColumns };
constexpr int kIndexRole = Qt::UserRole + 1;  // the item's place in the check

}  // namespace

LinkCheckWindow::LinkCheckWindow(crawl::CrawlContext ctx, std::vector<http::THttpClient*> clients,
                                 crawl::SharedList& list, std::function<void()> deleted,
                                 QWidget* parent)
    : QWidget(parent, Qt::Window), list_(list), deleted_(std::move(deleted)) {
  setObjectName(QStringLiteral("LinkCheckWindow"));
  setWindowTitle(QStringLiteral("リンク確認"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  resize(900, 440);
  auto* layout = new QVBoxLayout(this);
  table_ = new QTableWidget(0, kColumns, this);
  table_->setObjectName(QStringLiteral("CheckTable"));
  table_->setHorizontalHeaderLabels({QStringLiteral("アドレス"), QStringLiteral("状態"),
                                     QStringLiteral("種類"), QStringLiteral("サイズ"),
                                     QStringLiteral("最終アドレス"), QStringLiteral("参照元")});
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->setDefaultSectionSize(16);
  const int widths[kColumns] = {250, 70, 90, 60, 250, 250};
  for (int c = 0; c < kColumns; ++c) table_->setColumnWidth(c, widths[c]);
  table_->verticalHeader()->hide();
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

  items_ = crawl::CheckItems(ctx, list.Lines());
  results_.resize(items_.size());
  table_->setRowCount(static_cast<int>(items_.size()));
  for (size_t i = 0; i < items_.size(); ++i) {
    auto* address = new QTableWidgetItem(FromBytes(items_[i].address));
    address->setData(kIndexRole, static_cast<qulonglong>(i));
    table_->setItem(static_cast<int>(i), kAddress, address);
    table_->setItem(static_cast<int>(i), kReferer,
                    new QTableWidgetItem(FromBytes(items_[i].referer)));
  }
  table_->setSortingEnabled(true);
  table_->sortByColumn(kAddress, Qt::AscendingOrder);
  progress_->setRange(0, static_cast<int>(items_.size()));
  check_ =
      std::make_unique<crawl::LinkCheck>(ctx, std::move(clients), items_, [this](size_t index) {
        // On a check thread: shown on the window's thread, dropped if the window has gone.
        QMetaObject::invokeMethod(
            this, [this, index] { ShowResult(index); }, Qt::QueuedConnection);
      });
  running_ = !items_.empty();
  ShowProgress();
  if (running_) check_->Start();
}

LinkCheckWindow::~LinkCheckWindow() { Cancel(); }

void LinkCheckWindow::Cancel() {
  if (!check_) return;
  check_->Cancel();
  check_->Wait();
  running_ = false;
  ShowProgress();
}

void LinkCheckWindow::closeEvent(QCloseEvent* event) {
  Cancel();
  event->accept();
}

void LinkCheckWindow::ShowResult(size_t index) {
  const crawl::CheckResult& result = check_->Result(index);
  results_[index] = result;
  ++shown_;
  // Rows move when sorted: the row is found by its item's place.
  int row = -1;
  for (int r = 0; r < table_->rowCount(); ++r) {
    if (table_->item(r, kAddress)->data(kIndexRole).toULongLong() == index) {
      row = r;
      break;
    }
  }
  if (row >= 0) {
    table_->setSortingEnabled(false);
    table_->setItem(row, kStatus,
                    new NumberItem(QString::fromStdString(result.StatusText()),
                                   result.failure.empty() ? result.status : 1000));
    table_->setItem(row, kType, new QTableWidgetItem(FromBytes(result.type)));
    table_->setItem(
        row, kSize,
        new NumberItem(result.size >= 0 ? QString::number(result.size) : QString(), result.size));
    table_->setItem(row, kFinal, new QTableWidgetItem(FromBytes(result.finalAddress)));
    if (!result.Ok()) {
      for (int c = 0; c < kColumns; ++c) {
        if (QTableWidgetItem* item = table_->item(row, c)) item->setForeground(QColor(128, 0, 0));
      }
    }
    table_->setSortingEnabled(true);
  }
  if (shown_ == items_.size()) running_ = false;
  ShowProgress();
}

void LinkCheckWindow::ShowProgress() {
  progress_->setValue(static_cast<int>(shown_));
  size_t ok = 0;
  for (const crawl::CheckResult& result : results_) ok += result.Ok() ? 1 : 0;
  state_->setText(QStringLiteral("%1 %2 / %3  （正常 %4、失敗 %5）")
                      .arg(running_ ? QStringLiteral("確認中") : QStringLiteral("確認済み"))
                      .arg(shown_)
                      .arg(items_.size())
                      .arg(ok)
                      .arg(shown_ - ok));
}

void LinkCheckWindow::DeleteFailed() {
  std::vector<std::string> failed;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (results_[i].done && !results_[i].Ok()) failed.push_back(items_[i].address);
  }
  if (failed.empty()) return;
  if (!AskYesNo(this,
                QStringLiteral("確認で失敗した %1 行をリストから削除しますか？").arg(failed.size()),
                texts::kConfirm)) {
    return;
  }
  for (const std::string& address : failed) {
    // Exactly that line: the list's own search ignores letter case.
    for (int at = list_.Find(address); at >= 0 && at < list_.Count(); ++at) {
      if (list_.Line(at) == address) {
        list_.Delete(at);
        break;
      }
      if (crawl::CompareLines(list_.Line(at), address) != 0) break;
    }
  }
  list_.Refresh();
  if (deleted_) deleted_();
}

void LinkCheckWindow::CopyTable() {
  QApplication::clipboard()->setText(FromBytes(crawl::CheckTableText(items_, results_)));
}

}  // namespace tramo::ui
