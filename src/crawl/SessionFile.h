// SPDX-License-Identifier: MIT
#pragma once

// A crawl saved to resume later: a versioned text file of our own.
//
//   Tramo session 1
//   settings N          then N lines "name=value" (the run's settings)
//   waiting N           the waiting list, pages in flight put back in it
//   found N             the next-level list
//   analysis N          the analysis list
//   url N               the URL list (the editing list)
//   fetched N           the pages fetched so far (fetch each page once)
//   referrers N         N entries of three lines: address, page, level
//   holds N             "server<TAB>seconds left<TAB>last pause<TAB>one at a time"
//   crc32 XXXXXXXX      of every byte before this line
//
// Lines end with LF and are bytes, as in the lists (Shift_JIS or anything
// but CR, LF and NUL). A file that is cut, edited or of another version is
// refused with one reason and left as it is. Written whole or not at all.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crawl/ServerGate.h"

namespace tramo::crawl {

struct CrawlContext;

struct SessionState {
  // The run's settings.
  std::string start;
  int32_t maxLevel = 3, levelsDone = 0, overflow = 0, timeOutSec = 120;
  std::string extensions = "0100000";  // all, jpg, gif, exe, htm, sound, wmv
  std::string port, proxy, proxyPort, caFile;
  int32_t https = 0, sameHost = 0, noParent = 0, once = 0, modern = 0;
  int32_t waitMs = 0, perHost = 5, robots = 0, retries = 0;
  // The lists and tables.
  std::vector<std::string> waiting, found, analysis, url, fetched;
  struct Referrer {
    std::string address, page;
    int32_t level = 0;
  };
  std::vector<Referrer> referrers;
  std::vector<ServerGate::Hold> holds;

  bool operator==(const SessionState&) const;
};

std::string SessionText(const SessionState& state);
// "" when `bytes` is a whole session file of this version (then `state`
// holds it), else why not.
std::string ParseSession(std::string_view bytes, SessionState& state);

// Each returns "" or what went wrong; a refused file is left as it is.
std::string WriteSessionFile(const std::string& path, const SessionState& state);
std::string ReadSessionFile(const std::string& path, SessionState& state);

// The crawl as it stands, for saving: the settings, the lists (pages in
// flight back in the waiting list) and the tables. A copy: the lists are
// held no longer than that takes. REQUIRES: the user-interface thread.
SessionState CaptureSession(const CrawlContext& ctx);
// Puts a saved crawl back: settings, lists, tables and holds, ready for
// CrawlSession::Resume. REQUIRES: the user-interface thread, no run.
void RestoreSession(CrawlContext& ctx, const SessionState& state);

// CRC-32 (the ISO-HDLC one, as zip and PNG use).
uint32_t Crc32(std::string_view bytes);

}  // namespace tramo::crawl
