// SPDX-License-Identifier: MIT
#pragma once

// Everything a crawl run borrows from its front end: the shared state, the
// five lists, the user-interface thread and the display. The front end owns
// them all and keeps them alive for as long as any run's threads exist.

#include "crawl/ForbiddenMatcher.h"
#include "crawl/ReferrerTable.h"
#include "crawl/ScopeRules.h"
#include "crawl/SharedList.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace tramo::platform {
class UiThread;
}

namespace tramo::crawl {

class CrawlView;
class Hensu;

// Pages fetched at a time: workers, HTTP clients and rows of the display.
inline constexpr int kWorkers = 5;

// What a crawl holds beside its settings: the five lists of the main
// window, the tables kept with them (scope, compiled forbidden list,
// referring pages), the pages in flight and the start address.
struct CrawlState {
  SharedList AnaList;        // pages waiting at the current level
  SharedList AnserList;      // pages found for the next level
  SharedList ListBox3;       // the analysis list: the crawl's result
  SharedList ListBox2;       // forbidden entries
  SharedList ListBox1;       // the user's editing list; the crawl never touches it
  ScopeRules Scope;          // the run's optional scope rules (UI thread, like the lists)
  ForbiddenCache Forbidden;  // ListBox2 compiled for the forbidden test (UI thread)
  ReferrerTable Referrers;   // where each ListBox3 address was found (UI thread)
  // Where each page followed by the rules of today's addresses alone was
  // found, while it waits: such a page may answer with a file, which is
  // filed with that referring page (UI thread).
  std::unordered_map<std::string, Referrer> PageReferrers;
  // Pages handed to a worker and not yet done, and the run's start address:
  // what a saved crawl needs beside the lists (UI thread).
  std::vector<std::string> InFlight;
  std::string StartAddress;
};

class ServerGate;

struct CrawlContext {
  Hensu& hensu;
  CrawlState& lists;
  platform::UiThread& ui;
  CrawlView& view;
  // The pace per server; the session fills it in with its own.
  ServerGate* gate = nullptr;
};

// Texts of the worker rows.
inline constexpr const char* kStatusDownload = " ﾀﾞｳﾝﾛｰﾄﾞ";
inline constexpr const char* kStatusAnalysing = " 解析中";

}  // namespace tramo::crawl
