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
//   forbidden N         the forbidden entries in effect
//   retried N           "times<TAB>address": pages answered 429 or 503 so far
//   crc32 XXXXXXXX      of every byte before this line
//
// Lines end with LF and are bytes, as in the lists (Shift_JIS or anything
// but CR, LF and NUL). A file that is cut, edited or of another version is
// refused with one reason and left as it is, and so is a setting out of the
// range its option takes (the reason names it). Settings and sections added
// after the first files (no-check-certificate, forbidden, retried) may be
// missing: an older file reads as without them. Written whole or not at all.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "polite/ServerGate.h"

namespace tramo::crawl {

struct CrawlContext;

// Why a file is refused (the beginning of the reason, for the last two).
inline constexpr std::string_view kSessionNotOurs = "not a session file of this program";
inline constexpr std::string_view kSessionOtherVersion = "a session file of another version";
inline constexpr std::string_view kSessionCutShort = "the file is cut short";
inline constexpr std::string_view kSessionChanged = "the file was changed (its CRC-32 differs)";
inline constexpr std::string_view kSessionSettingMissing = "a setting is missing: ";
inline constexpr std::string_view kSessionSettingOutOfRange = "the setting ";

struct SessionState {
  // The run's settings.
  std::string start;
  int32_t maxLevel = 3, levelsDone = 0, overflow = 0, timeOutSec = 120;
  std::string extensions = "0100000";  // all, jpg, gif, exe, htm, sound, wmv
  std::string port, proxy, proxyPort, caFile;
  int32_t noCheckCertificate = 0;
  // The option table's options, by session key ("same-host", "wait-ms"...);
  // every row's off value unless set.
  std::map<std::string, std::string> options = OptionsOff();
  // The lists and tables.
  std::vector<std::string> waiting, found, analysis, url, fetched;
  struct Referrer {
    std::string address, page;
    int32_t level = 0;
  };
  std::vector<Referrer> referrers;
  std::vector<ServerGate::Hold> holds;
  std::vector<std::string> forbidden;
  std::map<std::string, int> retried;  // page → times answered 429 or 503

  bool operator==(const SessionState&) const;
  static std::map<std::string, std::string> OptionsOff();
};

std::string SessionText(const SessionState& state);
// "" when `bytes` is a whole session file of this version (then `state`
// holds it), else why not.
std::string ParseSession(std::string_view bytes, SessionState& state);

// Each returns "" or what went wrong; a refused file is left as it is.
std::string WriteSessionFile(const std::string& path, const SessionState& state);
std::string ReadSessionFile(const std::string& path, SessionState& state);

// The crawl as it stands, for saving: the settings (a CA file as an
// absolute path), the lists (pages in flight back in the waiting list), the
// forbidden entries and the tables. A copy: the lists are held no longer
// than that takes. REQUIRES: the user-interface thread.
SessionState CaptureSession(const CrawlContext& ctx);
// Puts a saved crawl back: settings, lists, tables and holds, ready for
// CrawlSession::Resume; the forbidden entries only with `forbidden` (the
// window asks first: its list is the user's own file). REQUIRES: the
// user-interface thread, no run.
enum class RestoreForbidden { kNo, kYes };
void RestoreSession(CrawlContext& ctx, const SessionState& state,
                    RestoreForbidden forbidden = RestoreForbidden::kYes);
// Whether the saved crawl had already ended: every level done, or nothing
// left to fetch.
bool SessionEnded(const SessionState& state);

// CRC-32 (the ISO-HDLC one, as zip and PNG use).
uint32_t Crc32(std::string_view bytes);

}  // namespace tramo::crawl
