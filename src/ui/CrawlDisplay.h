// SPDX-License-Identifier: MIT
#pragma once

// What the crawl shows in the main window: the level, the next-level and
// analysis counts, and the five worker rows (status, address, bar). A crawl
// changes them thousands of times a second; each change is kept and the
// widgets get the last of them at most every 50 ms, so the window does not
// repaint for every one. REQUIRES: used on the user-interface thread.

#include <QObject>
#include <QString>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "crawl/CrawlContext.h"

class QLabel;
class QProgressBar;
class QTimer;

namespace tramo::ui {

class CrawlDisplay final : public QObject {
 public:
  struct Widgets {
    QLabel* level = nullptr;     // StaticText1
    QLabel* next = nullptr;      // StaticText2
    QLabel* analysis = nullptr;  // StaticText3
    std::array<QLabel*, crawl::kWorkers> status{};
    std::array<QLabel*, crawl::kWorkers> address{};
    std::array<QProgressBar*, crawl::kWorkers> bars{};
  };

  explicit CrawlDisplay(QObject* parent);
  // REQUIRES: called once the widgets exist, before anything is shown.
  void SetWidgets(const Widgets& widgets) { widgets_ = widgets; }

  void SetLevelText(const std::string& text) { ShowSoon(widgets_.level, text); }
  void SetNextCountText(const std::string& text) { ShowSoon(widgets_.next, text); }
  void SetAnalysisCountText(const std::string& text) { ShowSoon(widgets_.analysis, text); }
  // `row` is 1..5; others are ignored.
  void SetWorkerStatus(int row, const std::string& text);
  void SetWorkerAddress(int row, const std::string& text);
  void SetWorkerProgress(int row, int position);
  void SetWorkerProgressMax(int row, int maximum);
  // Everything kept, into the widgets now (the end of a run).
  void Flush();

 private:
  void ShowSoon(QLabel* label, const std::string& text);
  void BarsChanged();

  Widgets widgets_;
  QTimer* timer_ = nullptr;
  std::vector<std::pair<QLabel*, QString>> texts_;           // pending, applied by timer_
  std::array<std::pair<int, int>, crawl::kWorkers> bars_{};  // value, maximum (-1: unchanged)
  bool barsPending_ = false;
};

}  // namespace tramo::ui
