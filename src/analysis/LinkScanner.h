// SPDX-License-Identifier: MIT
#pragma once

// The page scan of one worker: reads a page once, byte by byte, opens a tag
// at every "<", reads tokens inside it, and for the first of the eight link
// attribute names in a tag takes the value, resolves it against the page's
// directory and hands the address to the router. It is a tokenizer over
// bytes, not an HTML parser: comments, scripts and character sets mean
// nothing to it. Malformed text is never an error.
//
// One object per worker; its state (the last token included) lives from one
// page to the next. Used by one thread at a time; touches nothing shared.
// Nested "<" levels are counted, not recursed into, so any page scans with
// constant stack.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/UrlResolution.h"

namespace tramo::analysis {

class LinkRouter;

class LinkScanner {
 public:
  explicit LinkScanner(LinkRouter& router) : router_(router) {}

  // Scans `PageText` of the page fetched from `pageUrl`; returns when the
  // text is exhausted. `pageText` must stay alive and unchanged meanwhile.
  void AnalysePage(std::string_view pageUrl, std::string_view pageText);

  const std::string& BaseDir() const { return BaseDir_; }
  // The tag shortcut changes speed only; the fuzzer compares both ways.
  void SetTagShortcut(bool enabled) { tagShortcut_ = enabled; }
  const std::string& CurToken() const { return CurToken_; }
  // A flag that, once set, ends the scan within the next 64 KiB read and
  // routes no further link (closing the program while a huge page is
  // analysed). Read from this thread; set from any. Null: never.
  void SetCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }
  // Whether the last AnalysePage ended early because the cancel flag was set.
  bool CutShort() const { return cancelled_; }
  // Which schemes name pages (https only with HTTPS pages on); set before AnalysePage.
  void SetSchemes(Schemes schemes) { schemes_ = schemes; }
  // With it on, AnalysePage adds a second pass for srcset, lazy-loading
  // attributes, page images and CSS url() (ModernSources.h) after the scan.
  void SetModernSources(bool on) { modernSources_ = on; }
  // With it on, a page that is a sitemap (Sitemap.h) gives its <loc> values as links.
  void SetSitemaps(bool on) { sitemaps_ = on; }
  // Whether a link's "/" at its end is kept (the rules of today's addresses).
  void SetTrailingSlash(TrailingSlash slash) { trailingSlash_ = slash; }

 private:
  // The attribute scan: the first of eight link attributes of each tag.
  void ScanAttributes(std::string_view pageUrl, std::string_view pageText);
  int NextChar();
  int NextToken();
  int SkipRun();
  int ReadQuoted();
  int ReadEntity();
  int ScanTag();
  void TakeValue();
  // Reads a run of word and ignored bytes into TokenBuf; stops before any other byte.
  void ReadWord();
  // Passes over a tag that the token reader would end at its ">" having
  // taken nothing, leaving the same state; false (nothing read) otherwise.
  bool SkipPlainTag();
  // True once the cancel flag was seen set; looks at it every kCancelCheckBytes.
  bool Cancelled();

  LinkRouter& router_;
  std::string_view PageText;
  size_t ReadPos = 0;  // bytes read so far: 1-based position of the byte last read
  size_t TextLen = 0;
  int32_t HoldChar = 0;
  unsigned char CurChar = 0;  // RunChar is the CurChar a blank run starts with
  std::string TokenBuf;
  std::string CurToken_;
  std::string BaseDir_;
  bool tagShortcut_ = true;
  Schemes schemes_ = Schemes::kHttpOnly;
  bool modernSources_ = false;
  bool sitemaps_ = false;
  TrailingSlash trailingSlash_ = TrailingSlash::kStrip;
  static constexpr size_t kCancelCheckBytes = 64u << 10;
  const std::atomic<bool>* cancel_ = nullptr;
  size_t nextCancelCheck_ = 0;
  bool cancelled_ = false;
};

}  // namespace tramo::analysis
