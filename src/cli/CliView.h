// SPDX-License-Identifier: MIT
#pragma once

// The crawl display of tramo-cli, on standard error: on a terminal one line
// that keeps being redrawn (level, pages fetched, analysis-list count, what
// each worker does); otherwise a plain line per completed level. The
// overflow notices go out unless quiet. Each page's outcome is counted for the
// summary, and with -v (or --log) written as one line: address, outcome,
// status, bytes, milliseconds, tab-separated. The end of the crawl wakes
// the main thread through an eventfd. -q silences everything but the page
// lines asked for.
//
// REQUIRES: called on the (headless) user-interface thread, like any view.

#include <array>
#include <chrono>
#include <cstdio>
#include <string>

#include "crawl/CrawlContext.h"
#include "crawl/CrawlView.h"

namespace tramo::cli {

class CliView final : public crawl::CrawlView {
 public:
  // `pageLines` gets a line per page when not null (-v: stderr; --log: a file).
  // `nextLevel`, when given, is the next-level list whose size "next" shows.
  CliView(bool quiet, bool terminal, std::FILE* pageLines = nullptr, std::FILE* logLines = nullptr,
          const crawl::SharedList* nextLevel = nullptr);
  ~CliView() override;

  void SetLevelText(const std::string& text) override;
  void SetNextCountText(const std::string& text) override;
  void SetAnalysisCountText(const std::string& text) override;
  void SetWorkerStatus(int row, const std::string& text) override;
  void SetWorkerAddress(int row, const std::string& text) override;
  void SetWorkerProgress(int, int) override {}
  void SetWorkerProgressMax(int, int) override {}
  void ShowOverflowNotice(const std::string& text) override;
  void ShowNextLevelNotice(const std::string& text) override;
  void CrawlEnded() override;
  void PageFinished(const crawl::PageReport& report) override;
  void CrawlResumed(int32_t levelsDone, int32_t analysis, int32_t waiting) override;

  // Pages analysed (fetched, whatever their status) and failed, by outcome.
  long PagesAnalysed() const;
  // Pages that ended `outcome`.
  long PagesEnded(crawl::PageOutcome outcome) const {
    return outcomes_[static_cast<size_t>(outcome)];
  }
  // Pages analysed from a 2xx answer.
  long PagesAnalysedFromSuccess() const { return successes_; }
  std::string FailureSummary() const;
  bool Overflowed() const { return overflowed_; }
  const std::string& Level() const { return level_; }

  // Readable once the crawl has ended.
  int endedFd() const { return endedFd_; }
  // Readable after a level has been completed (until read).
  int levelFd() const { return levelFd_; }
  // Ends the updating line before other output.
  void FinishLine();

 private:
  void Draw(bool force);

  bool quiet_;
  bool terminal_;
  std::FILE* pageLines_;
  std::FILE* logLines_;
  const crawl::SharedList* nextLevel_;
  bool overflowed_ = false;
  long successes_ = 0;
  std::array<long, crawl::kPageOutcomes> outcomes_{};  // by PageOutcome
  int endedFd_;
  int levelFd_;
  std::string level_ = "0";
  std::string next_ = "0";
  std::string analysis_ = "0";
  long pages_ = 0;
  std::array<char, crawl::kWorkers> workers_{'-', '-', '-', '-', '-'};
  bool lineOpen_ = false;
  std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace tramo::cli
