// SPDX-License-Identifier: MIT
#include "ui/CrawlDisplay.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>

#include "ui/UiTexts.h"

namespace tramo::ui {

// A single-shot 50 ms timer gathers updates into one repaint. A -1 in bars_ means nothing is
// pending for that value.
CrawlDisplay::CrawlDisplay(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  timer_->setInterval(50);
  connect(timer_, &QTimer::timeout, this, &CrawlDisplay::Flush);
  for (auto& bar : bars_) bar = {-1, -1};
}

// Within one batch only the latest text for each label is kept. The first pending update starts
// the timer.
void CrawlDisplay::ShowSoon(QLabel* label, const std::string& bytes) {
  const QString text = FromBytes(bytes);
  for (auto& pending : texts_) {
    if (pending.first == label) {
      pending.second = text;
      return;
    }
  }
  texts_.emplace_back(label, text);
  if (!timer_->isActive()) timer_->start();
}

void CrawlDisplay::SetWorkerStatus(int row, const std::string& text) {
  // Rows are 1-based, from 1 to crawl::kWorkers; other rows are ignored.
  if (row >= 1 && row <= crawl::kWorkers)
    ShowSoon(widgets_.status[static_cast<size_t>(row - 1)], text);
}

void CrawlDisplay::SetWorkerAddress(int row, const std::string& text) {
  if (row >= 1 && row <= crawl::kWorkers)
    ShowSoon(widgets_.address[static_cast<size_t>(row - 1)], text);
}

void CrawlDisplay::SetWorkerProgress(int row, int position) {
  if (row < 1 || row > crawl::kWorkers) return;
  bars_[static_cast<size_t>(row - 1)].first = position;
  BarsChanged();
}

void CrawlDisplay::SetWorkerProgressMax(int row, int maximum) {
  if (row < 1 || row > crawl::kWorkers) return;
  bars_[static_cast<size_t>(row - 1)].second = maximum;
  BarsChanged();
}

void CrawlDisplay::BarsChanged() {
  barsPending_ = true;
  if (!timer_->isActive()) timer_->start();
}

// Also called directly, for example when a crawl ends. Stopping the timer first prevents a second
// flush of the same batch.
void CrawlDisplay::Flush() {
  timer_->stop();
  for (const auto& [label, text] : texts_) label->setText(text);
  texts_.clear();
  if (!barsPending_) return;
  barsPending_ = false;
  for (size_t n = 0; n < bars_.size(); ++n) {
    QProgressBar* bar = widgets_.bars[n];
    auto& [value, maximum] = bars_[n];
    // Without an announced length the maximum is 0 (the bar shows it is busy).
    if (maximum >= 0) bar->setMaximum(maximum);
    // The maximum is set first, so the value is clamped to the new range. Example: a value of 150
    // on a bar with maximum 100 shows 100.
    if (value >= 0) bar->setValue(std::min(std::max(value, bar->minimum()), bar->maximum()));
    // Reset to -1 so the next flush changes only what was set again.
    value = maximum = -1;
  }
}

}  // namespace tramo::ui
