// SPDX-License-Identifier: MIT
#pragma once

// The window's check before download ("リンク確認" in the analysis and
// editing lists' menus): one check at a time, in its own window, with the
// crawl's five clients (borrowed while no crawl runs).
//
// REQUIRES: used on the user-interface thread only.

#include <memory>

namespace tramo::crawl {
class SharedList;
}

namespace tramo::ui {

class LinkCheckWindow;
class TFormCrt;

class LinkCheckCommands {
 public:
  explicit LinkCheckCommands(TFormCrt& form);
  ~LinkCheckCommands();

  // Checks `list` in a new window; a check that runs ends first, and its
  // window goes before the new one starts.
  void Start(crawl::SharedList& list);
  // Ends a check that runs (Stop, Start, ReStart, opening a session): they
  // share the clients. Its window stays.
  void End();
  // Ends the check and closes its window (the program's close).
  void Close();

 private:
  TFormCrt& form_;
  std::unique_ptr<LinkCheckWindow> window_;  // the last check, while its window lives
};

}  // namespace tramo::ui
