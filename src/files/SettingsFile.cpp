// SPDX-License-Identifier: MIT
#include "files/SettingsFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "crawl/Hensu.h"
#include "crawl/OptionTable.h"
#include "files/ListFile.h"
#include "files/RichText.h"
#include "platform/AtomicFile.h"
#include "platform/FileRead.h"
#include "platform/IntegerText.h"
#include "platform/Utf8.h"

namespace tramo::crawl {

namespace {

// The settings file's first twelve lines, then the added options: HTTPS pages, same
// host only, no parent folder, fetch each page once, the CA file, modern
// image sources, the wait per server (ms), requests at once per server,
// robots.txt, retries after 429 or 503, today's addresses, sitemaps, the
// added extensions, kept connections.
constexpr size_t kSettingsLines = 26;
// The one added line that is a text, not an option of the option table.
constexpr size_t kCaFileLine = 16;

// Far more than twelve short values; a larger file is not ours.
constexpr size_t kMaxSettingsBytes = 1u << 20;

// Creates `folder` and the folders above it; returns what went wrong, or "".
std::string MakeFolders(const std::string& folder) {
  for (size_t slash = 1; slash <= folder.size(); ++slash) {
    if (slash != folder.size() && folder[slash] != '/') continue;
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return std::strerror(errno);
  }
  return {};
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

std::optional<int> LineInteger(const std::string& line) { return platform::ParseInt32(line); }

// A read that failed because there is no file there: nothing to lose.
bool IsMissing(const std::string& error) {
  return error == std::strerror(ENOENT) || error == std::strerror(ENOTDIR);
}

// Why a settings file whose values are not numbers where numbers belong was refused.
constexpr char kMalformedSettings[] = "the values are not as this program writes them";

// UTF-16 (little- or big-endian, without its byte-order mark) as UTF-8; a
// lone surrogate or an odd last byte becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  const auto unit = [&](size_t i) -> uint32_t {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (first << 8 | second) : (second << 8 | first);
  };
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    uint32_t code = unit(i);
    if (code >= 0xD800 && code <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
        unit(i + 2) <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    platform::AppendUtf8(out, code);
  }
  if (i < bytes.size()) platform::AppendUtf8(out, 0xFFFD);
  return out;
}

}  // namespace

std::string SettingsFilePath(const std::string& systemDir) { return systemDir + "/Tramo.ini"; }

std::string ForbiddenListPath(const std::string& systemDir) { return systemDir + "UnLink.ini"; }

std::vector<std::string> SettingsParagraphs(std::string_view bytes) {
  const size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
  if (bytes.substr(0, 5) == "{\\rtf") return RichTextParagraphs(bytes);
  return SplitListText(bytes);
}

std::string LoadSettings(Hensu& hensu) {
  std::string bytes;
  const std::string path = SettingsFilePath(hensu.SystemDir);
  if (std::string error = platform::ReadFileBytes(path, kMaxSettingsBytes, bytes); !error.empty()) {
    hensu.SetDefaults();
    return IsMissing(error) ? std::string() : error;
  }
  const auto refused = [&hensu] {
    hensu.SetDefaults();
    return std::string(kMalformedSettings);
  };
  std::vector<std::string> lines = SettingsParagraphs(bytes);
  lines.resize(kSettingsLines);  // a line the file lacks reads as empty
  // The options come after the first twelve lines, in the order they were
  // added: a file without them, or with a value that is not a number, leaves
  // them off (and an older file without the CA file keeps the system's).
  // A value out of its option's range, or not a number, reads as off.
  for (const OptionRow& row : OptionRows()) {
    const std::string& line = lines[static_cast<size_t>(row.settingsLine)];
    if (row.form == OptionForm::kText) {
      if (!SetOptionFromText(hensu, row, line)) SetOptionOff(hensu, row);
      continue;
    }
    const std::optional<int> value = LineInteger(line);
    int32_t taken = row.off;
    if (value && row.form == OptionForm::kSwitch) {
      taken = *value != 0 ? 1 : 0;
    } else if (value && OptionValueValid(row, *value)) {
      taken = *value;
    }
    hensu.*row.member = taken;
  }
  hensu.SetTls({true, lines[kCaFileLine]});
  // In the file's order: a failure restores the defaults, and only what was
  // stored before it (the connection texts come after the depth) survives.
  int flags[6];
  for (size_t i = 0; i < 6; ++i) {
    const std::optional<int> value = LineInteger(lines[i]);
    if (!value) return refused();
    flags[i] = *value;
  }
  const std::optional<int> timeOut = LineInteger(lines[6]);
  if (!timeOut) return refused();
  hensu.TimeOutSec = *timeOut;
  const std::optional<int> level = LineInteger(lines[7]);
  if (!level) return refused();
  hensu.MaxLevel = *level;
  hensu.SetConnection({lines[8], lines[9], lines[10]});
  const std::optional<int> wmv = LineInteger(lines[11]);
  if (!wmv) return refused();
  const auto set = [](int value) -> uint8_t { return value != 0 ? 1 : 0; };
  hensu.ExtAll = set(flags[0]);
  hensu.ExtSound = set(flags[1]);
  hensu.ExtHtmXls = set(flags[2]);
  hensu.ExtExeLzhZip = set(flags[3]);
  hensu.ExtGifBmpPdf = set(flags[4]);
  hensu.ExtJpgPng = set(flags[5]);
  hensu.ExtWmv = set(*wmv);
  return {};
}

// The first twelve lines.
std::vector<std::string> FirstSettingsValues(const Hensu& hensu) {
  const auto flag = [](const std::atomic<uint8_t>& f) {
    return std::string(f.load() != 0 ? "1" : "0");
  };
  const ConnectionTexts connection = hensu.Connection();
  return {flag(hensu.ExtAll),
          flag(hensu.ExtSound),
          flag(hensu.ExtHtmXls),
          flag(hensu.ExtExeLzhZip),
          flag(hensu.ExtGifBmpPdf),
          flag(hensu.ExtJpgPng),
          std::to_string(hensu.TimeOutSec.load()),
          std::to_string(hensu.MaxLevel.load()),
          connection.PortText,
          connection.ProxyText,
          connection.ProxyPortText,
          flag(hensu.ExtWmv)};
}

std::vector<std::string> SettingsValues(const Hensu& hensu) {
  std::vector<std::string> lines = FirstSettingsValues(hensu);
  lines.resize(kSettingsLines);
  for (const OptionRow& row : OptionRows())
    lines[static_cast<size_t>(row.settingsLine)] = OptionValueText(hensu, row);
  lines[kCaFileLine] = hensu.Tls().caFile;
  return lines;
}

std::string SaveSettings(const Hensu& hensu) {
  std::string error = MakeFolders(hensu.SystemDir);
  if (!error.empty()) return error;
  return platform::WriteFileAtomically(SettingsFilePath(hensu.SystemDir),
                                       RichTextDocument(SettingsValues(hensu)));
}

std::vector<std::string> ForbiddenListEntries(std::string_view bytes) {
  std::string decoded;
  if (bytes.size() >= 2 &&
      ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
    decoded = Utf16ToUtf8(bytes.substr(2), bytes[0] == '\xFE');
    bytes = decoded;
  }
  std::vector<std::string> entries;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    // A stray NUL ends its line: the lines after it are still entries.
    if (const size_t nul = line.find('\0'); nul != std::string_view::npos)
      line = line.substr(0, nul);
    entries.emplace_back(line);
    if (end == bytes.size()) break;
    start = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
  }
  return entries;
}

std::string LoadForbiddenList(const std::string& systemDir, std::vector<std::string>& entries) {
  entries.clear();
  const std::string path = ForbiddenListPath(systemDir);
  std::string bytes;
  if (std::string error = platform::ReadFileBytes(path, kMaxListFileBytes, bytes); !error.empty())
    return IsMissing(error) ? std::string() : error;
  entries = ForbiddenListEntries(bytes);
  return {};
}

std::string SaveForbiddenList(const std::string& systemDir,
                              const std::vector<std::string>& entries) {
  const std::string path = ForbiddenListPath(systemDir);
  const std::string folder = ParentOf(path);
  if (!folder.empty()) {
    if (std::string error = MakeFolders(folder); !error.empty()) return error;
  }
  return WriteListFile(path, entries, LineEnd::kCrLf);
}

}  // namespace tramo::crawl
