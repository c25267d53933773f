// SPDX-License-Identifier: MIT
#include "files/SessionFile.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>

#include "crawl/CrawlContext.h"
#include "crawl/Hensu.h"
#include "crawl/OptionTable.h"
#include "platform/AtomicFile.h"
#include "platform/FileRead.h"
#include "platform/IntegerText.h"

namespace tramo::crawl {

namespace {

// CheckFrame tells this exact line from another "Tramo session " line, which is reported as
// another version.
constexpr std::string_view kFirstLine = "Tramo session 1";
// The largest session file read; ReadSessionFile passes it to the file read.
constexpr size_t kMaxSessionBytes = 512u << 20;

// 256 entries: the remainder of each byte value after eight shift-and-xor steps, used by Crc32 a
// byte at a time.
std::array<uint32_t, 256> CrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

// Written as "name N", then N lines, each ended by LF; a line must hold no LF, since Reader ends
// lines at LF and counts them against N.
void Section(std::string& out, const char* name, const std::vector<std::string>& lines) {
  out += name;
  out += ' ';
  out += std::to_string(lines.size());
  out += '\n';
  for (const std::string& line : lines) {
    out += line;
    out += '\n';
  }
}

// One setting of the file: a text, or a number with the range its option
// takes. `optional`: added after the first files, which lack it.
struct SettingRow {
  // Used as the key of its "name=value" line.
  const char* name;
  // Exactly one of `text` and `number` is set on a setting; both null marks the place of the
  // option table's rows.
  std::string SessionState::*text;
  int32_t SessionState::*number;
  // Checked only for number settings; ReadSettings rejects a value outside min to max.
  int32_t min, max;
  bool optional;
};

// The settings, in the file's order.
constexpr SettingRow kSettingRows[] = {
    {"start", &SessionState::start, nullptr, 0, 0, false},
    {"depth", nullptr, &SessionState::maxLevel, 1, 20, false},
    // (files of earlier versions could count levels beyond the depth)
    {"levels-done", nullptr, &SessionState::levelsDone, 0, 10000, false},
    {"overflow", nullptr, &SessionState::overflow, 0, 1, false},
    {"time-out", nullptr, &SessionState::timeOutSec, 60, 320, false},
    {"extensions", &SessionState::extensions, nullptr, 0, 0, false},
    {"port", &SessionState::port, nullptr, 0, 0, false},
    {"proxy", &SessionState::proxy, nullptr, 0, 0, false},
    {"proxy-port", &SessionState::proxyPort, nullptr, 0, 0, false},
    {"", nullptr, nullptr, 0, 0, false},  // the marker: here, the option table's rows
    {"ca-file", &SessionState::caFile, nullptr, 0, 0, false},
    {"no-check-certificate", nullptr, &SessionState::noCheckCertificate, 0, 1, true},
};

// The settings as "name=value" lines: the rows above, the option table's
// rows in the place of the marker.
std::vector<std::pair<std::string, std::string>> Settings(const SessionState& s) {
  // Each option the state does not hold is written with its off text, so every file names every
  // option.
  std::vector<std::pair<std::string, std::string>> settings;
  for (const SettingRow& row : kSettingRows) {
    if (row.text != nullptr) {
      settings.emplace_back(row.name, s.*row.text);
    } else if (row.number != nullptr) {
      settings.emplace_back(row.name, std::to_string(s.*row.number));
    } else {
      for (const OptionRow& option : OptionRows()) {
        const auto value = s.options.find(std::string(option.sessionKey));
        settings.emplace_back(option.sessionKey,
                              value != s.options.end() ? value->second : OptionOffText(option));
      }
    }
  }
  return settings;
}

// Reads the lines of the file one after the other.
class Reader {
 public:
  // `text` must outlive the Reader, and every view Line returns points into it.
  explicit Reader(std::string_view text) : text_(text) {}
  bool Line(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    const size_t end = text_.find('\n', pos_);
    // A last line with no LF is never returned; CheckFrame has already made sure the text ends
    // with one.
    if (end == std::string_view::npos) return false;  // every line ends with LF
    line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    return true;
  }
  bool AtEnd() const { return pos_ >= text_.size(); }
  // "name N": the count, or -1.
  int64_t Header(std::string_view name) {
    std::string_view line;
    if (!Line(line) || line.substr(0, name.size()) != name || line.size() <= name.size() + 1 ||
        line[name.size()] != ' ')
      return -1;
    const std::string_view digits = line.substr(name.size() + 1);
    if (digits.empty() || digits.size() > 10 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
      return -1;
    return std::stoll(std::string(digits));
  }
  bool Lines(std::string_view name, std::vector<std::string>& out) {
    const int64_t count = Header(name);
    if (count < 0) return false;
    // On failure `out` keeps the lines read so far; ParseSession reads into a state of its own, so
    // they never reach the caller.
    out.clear();
    for (int64_t i = 0; i < count; ++i) {
      std::string_view line;
      if (!Line(line)) return false;
      out.emplace_back(line);
    }
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// An empty optional when the text is not a 32-bit integer.
std::optional<int32_t> Number(const std::string& text) { return platform::ParseInt32(text); }

// A relative path from the current folder made absolute, so a resume from
// another folder names the same file.
std::string AbsolutePath(const std::string& path) {
  // With the current folder "/home/u", "certs/ca.pem" becomes "/home/u/certs/ca.pem"; in "/" no
  // second slash is added. If the folder cannot be read, the path stays as it was.
  if (path.empty() || path.front() == '/') return path;
  std::string folder(4096, '\0');
  if (::getcwd(folder.data(), folder.size()) == nullptr) return path;
  folder.resize(std::strlen(folder.c_str()));
  return folder + (folder.back() == '/' ? "" : "/") + path;
}

// The option table's values: each checked against the range its option
// takes; an option the file does not name (added after it was written) is off.
std::string ParseOptions(const std::map<std::string, std::string>& values,
                         std::map<std::string, std::string>& options) {
  Hensu probe;  // each value is tried on an object of its own
  // Stops at the first bad value; `options` then holds the rows before it.
  for (const OptionRow& row : OptionRows()) {
    const std::string key(row.sessionKey);
    const auto found = values.find(key);
    if (found == values.end()) {
      options[key] = OptionOffText(row);
      continue;
    }
    if (!SetOptionFromText(probe, row, found->second)) {
      // The message depends on the failure: a text option names extensions, a non-number makes the
      // settings unreadable, and a number gets its range.
      if (row.form == OptionForm::kText) {
        return std::string(kSessionSettingOutOfRange) + key +
               " is not a list of extensions: " + found->second;
      }
      if (!Number(found->second)) return "the settings are not readable";
      std::string range = std::to_string(row.min) + " to " + std::to_string(row.max);
      // When the off value lies outside the range it is named too: min 1, max 10 and off 0 give
      // "0, or 1 to 10".
      if (row.off < row.min || row.off > row.max) range = std::to_string(row.off) + ", or " + range;
      return std::string(kSessionSettingOutOfRange) + key + " is out of range (" + range +
             "): " + found->second;
    }
    options[key] = found->second;
  }
  return {};
}

}  // namespace

// One entry per option row, each with its off text.
std::map<std::string, std::string> SessionState::OptionsOff() {
  std::map<std::string, std::string> options;
  for (const OptionRow& row : OptionRows())
    options[std::string(row.sessionKey)] = OptionOffText(row);
  return options;
}

uint32_t Crc32(std::string_view bytes) {
  // Built once, on the first call.
  static const std::array<uint32_t, 256> kTable = CrcTable();
  uint32_t c = 0xFFFFFFFFu;
  // Each byte is taken as unsigned, so bytes from 0x80 up index the table correctly.
  for (const char b : bytes) c = kTable[(c ^ static_cast<unsigned char>(b)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

bool SessionState::operator==(const SessionState& o) const {
  // The settings are compared through Settings, where an option the state lacks counts as off;
  // referrers and holds are compared by length here and field by field below.
  if (Settings(*this) != Settings(o) || options != o.options || waiting != o.waiting ||
      found != o.found || analysis != o.analysis || url != o.url || fetched != o.fetched ||
      referrers.size() != o.referrers.size() || holds.size() != o.holds.size() ||
      forbidden != o.forbidden || retried != o.retried)
    return false;
  for (size_t i = 0; i < referrers.size(); ++i) {
    if (referrers[i].address != o.referrers[i].address ||
        referrers[i].page != o.referrers[i].page || referrers[i].level != o.referrers[i].level)
      return false;
  }
  for (size_t i = 0; i < holds.size(); ++i) {
    if (holds[i].server != o.holds[i].server || holds[i].remaining != o.holds[i].remaining ||
        holds[i].lastPause != o.holds[i].lastPause || holds[i].single != o.holds[i].single)
      return false;
  }
  return true;
}

// The sections must follow the order ParseSession reads them in: settings, waiting, found,
// analysis, url, fetched, referrers, holds, forbidden, retried.
std::string SessionText(const SessionState& state) {
  std::string out(kFirstLine);
  out += '\n';
  std::vector<std::string> settings;
  for (const auto& [name, value] : Settings(state)) settings.push_back(name + "=" + value);
  Section(out, "settings", settings);
  Section(out, "waiting", state.waiting);
  Section(out, "found", state.found);
  Section(out, "analysis", state.analysis);
  Section(out, "url", state.url);
  Section(out, "fetched", state.fetched);
  std::vector<std::string> referrers;
  for (const auto& r : state.referrers) {
    referrers.push_back(r.address);
    referrers.push_back(r.page);
    referrers.push_back(std::to_string(r.level));
  }
  // The count is of referrers, not of lines: each takes three lines (address, page, level), so
  // Section cannot be used here.
  out += "referrers " + std::to_string(state.referrers.size()) + "\n";
  for (const std::string& line : referrers) out += line + "\n";
  std::vector<std::string> holds;
  for (const auto& h : state.holds) {
    holds.push_back(h.server + "\t" + std::to_string(h.remaining.count()) + "\t" +
                    std::to_string(h.lastPause.count()) + "\t" + (h.single ? "1" : "0"));
  }
  Section(out, "holds", holds);
  Section(out, "forbidden", state.forbidden);
  std::vector<std::string> retried;
  for (const auto& [page, times] : state.retried)
    retried.push_back(std::to_string(times) + "\t" + page);
  Section(out, "retried", retried);
  char crc[32];
  // The CRC covers every byte before this line, the first line included; the line is "crc32 ",
  // eight lower-case hex digits and LF, 15 bytes.
  std::snprintf(crc, sizeof crc, "crc32 %08x\n", static_cast<unsigned>(Crc32(out)));
  return out + crc;
}

namespace {

// The file's frame: its first line and its CRC line. "" or why not.
std::string CheckFrame(std::string_view bytes, size_t& crcLine) {
  if (bytes.substr(0, kFirstLine.size()) != kFirstLine) {
    // "Tramo session " is 14 bytes: a file starting with it but not with this version's line is
    // reported as another version.
    return std::string(bytes.substr(0, 14) == "Tramo session " ? kSessionOtherVersion
                                                               : kSessionNotOurs);
  }
  // The CRC line closes the file: what is cut or changed shows there.
  crcLine = bytes.rfind("crc32 ");
  if (crcLine == std::string_view::npos || crcLine == 0 || bytes[crcLine - 1] != '\n' ||
      bytes.size() != crcLine + 15 || bytes.back() != '\n') {
    return std::string(kSessionCutShort);
  }
  char expected[16];
  std::snprintf(expected, sizeof expected, "%08x",
                static_cast<unsigned>(Crc32(bytes.substr(0, crcLine))));
  // Matches the eight lower-case digits SessionText writes.
  if (bytes.substr(crcLine + 6, 8) != expected) return std::string(kSessionChanged);
  // Only now is the first line checked to end right after kFirstLine: "Tramo session 10" passes
  // the prefix test and is refused here.
  if (bytes.substr(kFirstLine.size(), 1) != "\n") return std::string(kSessionNotOurs);
  return {};
}

// A duplicated name keeps its last value; the split is at the first '=', so a value may hold '=';
// names the rows do not know are ignored.
std::string ReadSettings(Reader& reader, SessionState& s) {
  std::vector<std::string> settings;
  if (!reader.Lines("settings", settings)) return "the settings are not readable";
  std::map<std::string, std::string> values;
  for (const std::string& setting : settings) {
    const size_t equals = setting.find('=');
    if (equals == std::string::npos) return "the settings are not readable";
    values[setting.substr(0, equals)] = setting.substr(equals + 1);
  }
  for (const SettingRow& row : kSettingRows) {
    if (row.text == nullptr && row.number == nullptr) {
      if (std::string error = ParseOptions(values, s.options); !error.empty()) return error;
      continue;
    }
    const auto found = values.find(row.name);
    if (found == values.end()) {
      // A required setting that is missing is reported by name.
      if (row.optional) continue;
      return std::string(kSessionSettingMissing) + row.name;
    }
    if (row.text != nullptr) {
      s.*row.text = found->second;
      continue;
    }
    const std::optional<int32_t> value = Number(found->second);
    if (!value) return "the settings are not readable";
    if (*value < row.min || *value > row.max) {
      return std::string(kSessionSettingOutOfRange) + row.name + " is out of range (" +
             std::to_string(row.min) + " to " + std::to_string(row.max) + "): " + found->second;
    }
    s.*row.number = *value;
  }
  // Seven flags of '0' or '1', as RestoreSession indexes seven extension flags.
  if (s.extensions.size() != 7 || s.extensions.find_first_not_of("01") != std::string::npos)
    return "the settings are not readable";
  return {};
}

std::string ReadTables(Reader& reader, SessionState& s) {
  const int64_t referrers = reader.Header("referrers");
  // Read one line at a time, with three lines per entry, matching SessionText.
  if (referrers < 0) return "the referring pages are not readable";
  for (int64_t i = 0; i < referrers; ++i) {
    std::string_view address, page, level;
    if (!reader.Line(address) || !reader.Line(page) || !reader.Line(level))
      return "the referring pages are not readable";
    const std::optional<int32_t> value = Number(std::string(level));
    // A level must be 1 to 21.
    if (!value || *value < 1 || *value > 21) return "the referring pages are not readable";
    s.referrers.push_back({std::string(address), std::string(page), *value});
  }
  std::vector<std::string> holds;
  if (!reader.Lines("holds", holds)) return "the server holds are not readable";
  for (const std::string& hold : holds) {
    // A hold needs at least three TABs: server, remaining seconds, last pause and single.
    const size_t a = hold.find('\t'), b = hold.find('\t', a + 1), c = hold.find('\t', b + 1);
    if (a == std::string::npos || b == std::string::npos || c == std::string::npos)
      return "the server holds are not readable";
    const auto remaining = Number(hold.substr(a + 1, b - a - 1));
    const auto lastPause = Number(hold.substr(b + 1, c - b - 1));
    // Both durations must be 0 to 300 seconds.
    if (!remaining || !lastPause || *remaining < 0 || *remaining > 300 || *lastPause < 0 ||
        *lastPause > 300)
      return "the server holds are not readable";
    // Any text after the third TAB other than exactly "1", further TABs included, reads as not
    // single.
    s.holds.push_back({hold.substr(0, a), std::chrono::seconds(*remaining),
                       std::chrono::seconds(*lastPause), hold.substr(c + 1) == "1"});
  }
  return {};
}

// The sections added later; an older file ends before them.
std::string ReadLaterSections(Reader& reader, SessionState& s) {
  // A file ending after the holds has neither later section; one ending after the forbidden
  // entries has no retry counts.
  if (!reader.AtEnd() && !reader.Lines("forbidden", s.forbidden))
    return "the forbidden entries are not readable";
  if (reader.AtEnd()) return {};
  std::vector<std::string> retried;
  if (!reader.Lines("retried", retried)) return "the retry counts are not readable";
  for (const std::string& entry : retried) {
    const size_t tab = entry.find('\t');
    const auto times = tab == std::string::npos ? std::nullopt : Number(entry.substr(0, tab));
    // A count must be 1 to 11 and must come before a TAB; a repeated page keeps its last count.
    if (!times || *times < 1 || *times > 11) return "the retry counts are not readable";
    s.retried[entry.substr(tab + 1)] = *times;
  }
  return {};
}

}  // namespace

std::string ParseSession(std::string_view bytes, SessionState& state) {
  size_t crcLine = 0;
  if (std::string error = CheckFrame(bytes, crcLine); !error.empty()) return error;
  // Everything is read into `s`, and `state` is replaced only after every check passes, so a
  // failed read leaves the caller's state as it was.
  SessionState s;
  // The Reader stops before the CRC line, so the CRC line is never taken as a section.
  Reader reader(bytes.substr(0, crcLine));
  std::string_view line;
  // Its content was checked by CheckFrame.
  reader.Line(line);  // the first line
  if (std::string error = ReadSettings(reader, s); !error.empty()) return error;
  if (!reader.Lines("waiting", s.waiting) || !reader.Lines("found", s.found) ||
      !reader.Lines("analysis", s.analysis) || !reader.Lines("url", s.url) ||
      !reader.Lines("fetched", s.fetched)) {
    return "a list is not readable";
  }
  if (std::string error = ReadTables(reader, s); !error.empty()) return error;
  if (std::string error = ReadLaterSections(reader, s); !error.empty()) return error;
  // Any line after the last section is refused.
  if (reader.Line(line)) return "the file holds more than its sections";
  state = std::move(s);
  return {};
}

std::string WriteSessionFile(const std::string& path, const SessionState& state) {
  return platform::WriteFileAtomically(path, SessionText(state));
}

std::string ReadSessionFile(const std::string& path, SessionState& state) {
  std::string bytes;
  // Only a regular file: a device such as /dev/zero is refused before a byte is read.
  if (std::string error = platform::ReadRegularFile(
          path, kMaxSessionBytes, std::chrono::steady_clock::time_point::max(), bytes);
      !error.empty())
    return error;
  // Bytes that were read but do not parse leave `state` unchanged.
  return ParseSession(bytes, state);
}

SessionState CaptureSession(const CrawlContext& ctx) {
  const Hensu& h = ctx.hensu;
  const CrawlState& lists = ctx.lists;
  SessionState s;
  s.start = lists.StartAddress;
  s.maxLevel = h.MaxLevel;
  s.levelsDone = h.LevelCount;
  s.overflow = h.OverFlag;
  s.timeOutSec = h.TimeOutSec;
  s.extensions.clear();
  for (const auto* flag : h.ExtensionFlagsInBoxOrder())
    s.extensions += flag->load() != 0 ? '1' : '0';
  const ConnectionTexts texts = h.Connection();
  s.port = texts.PortText;
  s.proxy = texts.ProxyText;
  s.proxyPort = texts.ProxyPortText;
  for (const OptionRow& row : OptionRows())
    s.options[std::string(row.sessionKey)] = OptionValueText(h, row);
  const http::TlsSettings tls = h.Tls();
  // Made absolute now, so a later resume from another folder finds the same file.
  s.caFile = AbsolutePath(tls.caFile);
  // Stored as the inverse of verify: 1 means certificates are not checked.
  s.noCheckCertificate = tls.verify ? 0 : 1;
  s.waiting = lists.AnaList.Lines();
  // Pages in flight are not done: they wait again.
  s.waiting.insert(s.waiting.end(), lists.InFlight.begin(), lists.InFlight.end());
  s.found = lists.AnserList.Lines();
  s.analysis = lists.ListBox3.Lines();
  s.url = lists.ListBox1.Lines();
  s.fetched = lists.Scope.Fetched();
  // Only addresses still in the analysis list carry their referrer into the file.
  for (const std::string& address : s.analysis) {
    if (const Referrer* from = lists.Referrers.Find(address))
      s.referrers.push_back({address, from->page, from->level});
  }
  s.forbidden = lists.ListBox2.Lines();
  // Without a gate the holds and retry counts stay empty.
  if (ctx.gate != nullptr) {
    s.holds = ctx.gate->Holds();
    s.retried = ctx.gate->RetryCounts();
  }
  return s;
}

void RestoreSession(CrawlContext& ctx, const SessionState& s, RestoreForbidden forbidden) {
  Hensu& h = ctx.hensu;
  CrawlState& lists = ctx.lists;
  h.MaxLevel = s.maxLevel;
  h.LevelCount = s.levelsDone;
  h.OverFlag = s.overflow;
  h.TimeOutSec = s.timeOutSec;
  const auto flags = h.ExtensionFlagsInBoxOrder();
  // REQUIRES: s.extensions holds seven characters, as ReadSettings checks.
  for (size_t i = 0; i < 7; ++i) *flags[i] = s.extensions[i] == '1' ? 1 : 0;
  h.SetConnection({s.port, s.proxy, s.proxyPort});
  for (const OptionRow& row : OptionRows()) {
    const auto value = s.options.find(std::string(row.sessionKey));
    // A missing value, or one the option does not take, sets the option to off.
    if (value == s.options.end() || !SetOptionFromText(h, row, value->second)) SetOptionOff(h, row);
  }
  // The certificate check is on exactly when noCheckCertificate is 0.
  h.SetTls({s.noCheckCertificate == 0, s.caFile});
  const auto assign = [](SharedList& list, std::vector<std::string> lines) {
    // Sorted once and taken whole: 100,000 waiting pages are not 100,000 inserts.
    list.AssignSorted(SortedLines(std::move(lines)));
    list.Refresh();
  };
  assign(lists.AnaList, s.waiting);
  assign(lists.AnserList, s.found);
  assign(lists.ListBox3, s.analysis);
  assign(lists.ListBox1, s.url);
  // Otherwise the forbidden list keeps its current lines.
  if (forbidden == RestoreForbidden::kYes) assign(lists.ListBox2, s.forbidden);
  // Pages that were in flight are already among the waiting lines, so none stay in flight.
  lists.InFlight.clear();
  lists.StartAddress = s.start;
  lists.Scope.BeginRun(s.start);
  lists.Scope.Restore(s.fetched);
  lists.Referrers.Clear();
  lists.PageReferrers.clear();
  // Entries are inserted, then pruned to the lines of the analysis list.
  for (const auto& r : s.referrers) lists.Referrers.Insert(r.address, r.page, r.level);
  lists.Referrers.Prune(lists.ListBox3);
  if (ctx.gate != nullptr) {
    // Cleared first, so only the file's holds and retry counts remain.
    ctx.gate->Clear();
    ctx.gate->Restore(s.holds);
    ctx.gate->RestoreRetryCounts(s.retried);
  }
}

bool SessionEnded(const SessionState& state) {
  // Either ends it: with maxLevel 3 and levelsDone 3 the session has ended even with pages still
  // waiting.
  return state.levelsDone >= state.maxLevel || state.waiting.empty();
}

}  // namespace tramo::crawl
