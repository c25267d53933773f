// SPDX-License-Identifier: MIT
// The search-delete of the analysis list and of the editing list: the line
// filter dialog sets the rule, then one pass removes the lines it names.

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <map>

#include "crawl/LineFilter.h"
#include "ui/MainForm.h"
#include "ui/MessageBoxes.h"
#include "ui/PicUp.h"
#include "ui/UiTexts.h"

namespace tramo::ui {

void TFormCrt::FilterList(crawl::SharedList& list, const crawl::LineFilterRule& rule) {
  // The window stays usable: events are processed every 20 ms of work,
  // not once per line.
  std::vector<std::string> lines = list.Lines();
  std::vector<std::string> kept;
  std::map<std::string, int> removed;  // the pass's verdicts, line by line
  bool yielded = false;
  QElapsedTimer slice;
  slice.start();
  for (std::string& line : lines) {
    if (crawl::KeepsLine(rule, line)) {
      kept.push_back(std::move(line));
    } else {
      ++removed[std::move(line)];
    }
    if (slice.elapsed() >= 20) {
      QApplication::processEvents();
      yielded = true;
      slice.restart();
    }
  }
  if (yielded) {
    // The user may have changed the list while the pass yielded: its
    // verdicts apply to the list as it is now, so those edits stay.
    kept.clear();
    for (std::string& line : list.Lines()) {
      const auto found = removed.find(line);
      if (found != removed.end() && found->second > 0) {
        --found->second;
      } else {
        kept.push_back(std::move(line));
      }
    }
  }
  list.AssignSorted(std::move(kept));  // the kept lines are in the list's order already
  list.Refresh();
}

void TFormCrt::Label6Click() {
  if (hensu_.FilterBusy == 1) return;
  hensu_.FilterBusy = 1;
  if (lists_.ListBox3.Empty()) {
    ShowMessage(this, texts::kNoData, texts::kConfirm);
    hensu_.FilterBusy = 0;
    return;
  }
  if (hensu_.RunFlag == 1) {
    ShowMessage(this, texts::kCannotEditDuringCrawl, texts::kConfirm);
    hensu_.FilterBusy = 0;
    return;
  }
  const crawl::LineFilterRule rule = Form1->ShowModal();
  StaticText19->setText(texts::kSearchDeleteRunning);
  if (hensu_.RunFlag == 0 && !lists_.ListBox3.Empty() && rule.FilterScope != 0) {
    FilterList(lists_.ListBox3, rule);
    ShowAnalysisCount();
  }
  hensu_.FilterBusy = 0;
  lists_.ListBox3.Refresh();
  StaticText19->setText(QStringLiteral(" "));
}

void TFormCrt::N17Click() {
  if (RefuseDuringCrawl()) return;
  Label6Click();
}

void TFormCrt::N11Click() {
  if (hensu_.FilterBusy == 1) return;
  hensu_.FilterBusy = 1;
  if (lists_.ListBox1.Empty()) {
    ShowMessage(this, texts::kNoData, texts::kConfirm);
    hensu_.FilterBusy = 0;
    return;
  }
  const crawl::LineFilterRule rule = Form1->ShowModal();
  StaticText20->setText(texts::kSearchDeleteRunning);
  if (hensu_.RunFlag == 0 && !lists_.ListBox1.Empty() && rule.FilterScope != 0) {
    FilterList(lists_.ListBox1, rule);
  }
  hensu_.FilterBusy = 0;
  lists_.ListBox1.Refresh();
  ListGyo();
  StaticText20->setText(QString());
}

}  // namespace tramo::ui
