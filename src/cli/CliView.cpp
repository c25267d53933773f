// SPDX-License-Identifier: MIT
#include "cli/CliView.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "crawl/CrawlContext.h"
#include "crawl/SharedList.h"

namespace tramo::cli {

CliView::CliView(bool quiet, bool terminal, std::FILE* pageLines, std::FILE* logLines,
                 const crawl::SharedList* nextLevel)
    : quiet_(quiet),
      terminal_(terminal),
      pageLines_(pageLines),
      logLines_(logLines),
      nextLevel_(nextLevel),
      endedFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      levelFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CliView::~CliView() {
  ::close(endedFd_);
  ::close(levelFd_);
}

// The text "0" stands for no completed level, so it neither signals levelFd nor prints anything.
// Any other text wakes the main thread through levelFd and refreshes "next" from the next-level
// list before reporting. For example, "2" with 14 entries in that list, on a non-terminal, prints
// "level 2 done: … 14 next".
void CliView::SetLevelText(const std::string& text) {
  level_ = text;
  if (text != "0") {
    const uint64_t one = 1;
    (void)!::write(levelFd_, &one, sizeof one);
  }
  if (nextLevel_ != nullptr) next_ = std::to_string(nextLevel_->Count());
  if (quiet_ || text == "0") return;
  if (terminal_) {
    Draw(true);
  } else {
    std::fprintf(stderr, "level %s done: %ld pages, %s in the analysis list, %s next\n",
                 level_.c_str(), pages_, analysis_.c_str(), next_.c_str());
  }
}

// level_ holds the levels already done, and the message shows the next one (levelsDone + 1). Both
// counts are stored before the quiet check, so Level() and the drawn line are right under -q too.
void CliView::CrawlResumed(int32_t levelsDone, int32_t analysis, int32_t waiting) {
  level_ = std::to_string(levelsDone);
  analysis_ = std::to_string(analysis);
  if (quiet_) return;
  FinishLine();
  std::fprintf(stderr, "tramo-cli: resumed at level %d: analysis list %d, waiting %d\n",
               levelsDone + 1, analysis, waiting);
}

void CliView::SetNextCountText(const std::string& text) {
  // The controller's count runs on across levels; the list's size is what is next.
  next_ = nextLevel_ != nullptr ? std::to_string(nextLevel_->Count()) : text;
}

void CliView::SetAnalysisCountText(const std::string& text) {
  analysis_ = text;
  // This redraw is throttled to 100 ms, so a burst of count changes costs one write.
  Draw(false);
}

void CliView::SetWorkerStatus(int row, const std::string& text) {
  // Rows are 1-based and out-of-range rows are ignored. Any status other than download or
  // analysing shows as '-'. For example, row 3 downloading sets workers_[2] to 'D'.
  if (row < 1 || row > crawl::kWorkers) return;
  workers_[static_cast<size_t>(row - 1)] = text == crawl::kStatusDownload    ? 'D'
                                           : text == crawl::kStatusAnalysing ? 'A'
                                                                             : '-';
  Draw(false);
}

void CliView::SetWorkerAddress(int, const std::string& text) {
  // Each non-empty address handed to a worker adds one to the pages shown; an empty text adds
  // nothing.
  if (!text.empty()) ++pages_;
}

void CliView::ShowOverflowNotice(const std::string& text) {
  FinishLine();
  overflowed_ = true;  // the summary's status says it under -q too
  if (quiet_) return;
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fprintf(
      stderr,
      "tramo-cli: the analysis list passed its limit of lines; no further page is fetched\n");
}

void CliView::PageFinished(const crawl::PageReport& report) {
  // report.outcome indexes outcomes_, so it must be below kPageOutcomes. Only a fetched page with
  // a 2xx status counts as a success, which main's exit status relies on.
  ++outcomes_[static_cast<size_t>(report.outcome)];
  if (report.outcome == crawl::PageOutcome::kFetched && report.status >= 200 &&
      report.status <= 299) {
    ++successes_;
  }
  for (std::FILE* out : {pageLines_, logLines_}) {
    if (out == nullptr) continue;
    // On stderr the redrawn status line is closed first, so the page line starts on a line of its
    // own. The error column is added only when there is an error.
    if (out == stderr) FinishLine();
    std::fprintf(out, "%s\t%s\t%d\t%lld\t%lld%s%s\n", report.address.c_str(),
                 crawl::PageOutcomeName(report.outcome), report.status,
                 static_cast<long long>(report.bytes), static_cast<long long>(report.milliseconds),
                 report.error.empty() ? "" : "\t", report.error.c_str());
  }
}

long CliView::PagesAnalysed() const {
  // Fetched and http-error pages both count as analysed, whatever their status.
  return outcomes_[static_cast<size_t>(crawl::PageOutcome::kFetched)] +
         outcomes_[static_cast<size_t>(crawl::PageOutcome::kHttpError)];
}

std::string CliView::FailureSummary() const {
  long failed = 0;
  std::string kinds, notPages;
  for (size_t i = 0; i < outcomes_.size(); ++i) {
    const auto outcome = static_cast<crawl::PageOutcome>(i);
    // Fetched pages and outcomes with a zero count are left out of both lists.
    if (outcome == crawl::PageOutcome::kFetched || outcomes_[i] == 0) continue;
    const std::string count =
        std::string(crawl::PageOutcomeName(outcome)) + " " + std::to_string(outcomes_[i]);
    // Answers that were not pages (today's addresses) did not fail.
    if (outcome == crawl::PageOutcome::kFile || outcome == crawl::PageOutcome::kNotPage ||
        outcome == crawl::PageOutcome::kOffSite) {
      notPages += (notPages.empty() ? "" : ", ") + count;
      continue;
    }
    // For example, 10 fetched, 2 http-error and 3 off-site give "12 pages analysed, 2 failed", the
    // http-error count in brackets, then the off-site count after "not pages".
    failed += outcomes_[i];  // http-error pages too: the total is the sum of its kinds
    kinds += (kinds.empty() ? "" : ", ") + count;
  }
  return std::to_string(PagesAnalysed()) + " pages analysed, " + std::to_string(failed) +
         " failed" + (kinds.empty() ? "" : " (" + kinds + ")") +
         (notPages.empty() ? "" : "; not pages: " + notPages);
}

void CliView::ShowNextLevelNotice(const std::string& text) {
  if (quiet_) return;
  FinishLine();
  std::fprintf(stderr, "%s\n", text.c_str());
}

void CliView::CrawlEnded() {
  // A forced final draw shows the last counts. The line is then closed so later output starts
  // cleanly, and only after that is endedFd signalled.
  if (!quiet_ && terminal_) Draw(true);
  FinishLine();
  const uint64_t one = 1;
  (void)!::write(endedFd_, &one, sizeof one);
}

void CliView::FinishLine() {
  // Only Draw opens the line, and it leaves the cursor at the end without a newline.
  if (!lineOpen_) return;
  std::fputc('\n', stderr);
  lineOpen_ = false;
}

void CliView::Draw(bool force) {
  if (quiet_ || !terminal_) return;
  // Redrawing for every link would cost more than the crawl itself.
  const auto now = std::chrono::steady_clock::now();
  // Unforced redraws within 100 ms of the last one are skipped; forced ones always draw.
  if (!force && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  // "\r\x1b[K" rewrites the same terminal line. "%.5s" reads at most five characters, so workers_
  // needs no terminating zero.
  std::fprintf(stderr, "\r\x1b[Klevel %s  pages %ld  list %s  next %s  workers %.5s",
               level_.c_str(), pages_, analysis_.c_str(), next_.c_str(), workers_.data());
  std::fflush(stderr);
  lineOpen_ = true;
}

}  // namespace tramo::cli
