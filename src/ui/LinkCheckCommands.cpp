// SPDX-License-Identifier: MIT
#include "ui/LinkCheckCommands.h"

#include "crawl/CrawlSession.h"
#include "ui/LinkCheckWindow.h"
#include "ui/MainForm.h"
#include "ui/MessageBoxes.h"
#include "ui/UiTexts.h"

namespace tramo::ui {

LinkCheckCommands::LinkCheckCommands(TFormCrt& form) : form_(form) {}

LinkCheckCommands::~LinkCheckCommands() = default;

void LinkCheckCommands::Start(crawl::SharedList& list) {
  // Refused while a crawl runs, since the check borrows the same clients.
  if (form_.RefuseDuringCrawl()) return;
  if (list.Empty()) {
    ShowMessage(&form_, texts::kNoData, texts::kConfirm);
    return;
  }
  // End cancels the running check and waits for it before its window is destroyed.
  End();
  window_.reset();
  form_.session().WaitForEndedRun();  // the crawl's workers are done with the clients
  crawl::CrawlContext ctx = form_.Context();
  std::vector<http::THttpClient*> clients;
  // Worker numbers are 1-based, so n runs from 1 to kWorkers.
  for (int n = 1; n <= crawl::kWorkers; ++n) clients.push_back(&form_.session().Http(n));
  crawl::CrawlState& lists = form_.lists();
  window_ = std::make_unique<LinkCheckWindow>(
      ctx, std::move(clients), list,
      [this, &list, &lists] {
        if (&list == &lists.ListBox3) form_.ShowAnalysisCount();
        form_.ListGyo();
      },
      &form_);
  window_->show();
}

void LinkCheckCommands::End() {
  if (window_) window_->Cancel();
}

void LinkCheckCommands::Close() { window_.reset(); }

}  // namespace tramo::ui
