// SPDX-License-Identifier: MIT
#include "http/ResponseHeader.h"

#include <algorithm>
#include <iterator>

#include "platform/AsciiCase.h"
#include "platform/PercentCode.h"

namespace tramo::http {

// Scans the header one LF-ended line at a time and returns the first matching line, so a repeated
// field yields its first value. The result is a view into `header`, which must outlive it.
// Example: "Content-Type:  text/html \r" gives "text/html".
std::optional<std::string_view> ResponseHeaderValue(std::string_view header,
                                                    std::string_view upperName) {
  size_t start = 0;
  while (start < header.size()) {
    size_t end = header.find('\n', start);
    if (end == std::string_view::npos) end = header.size();
    std::string_view line = header.substr(start, end - start);
    start = end + 1;
    if (!platform::StartsWithAsciiUpper(line, upperName)) continue;
    line.remove_prefix(upperName.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    return line;
  }
  return std::nullopt;
}

// At most 18 digits keep the value below 10^18, inside int64_t, so the loop cannot overflow. A
// sign, an inner blank or any other byte gives -1: " 1024\t" is 1024, while "+5" and "1 024" are
// -1.
int64_t AnnouncedContentLength(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  if (value.empty() || value.size() > 18) return -1;
  int64_t length = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return -1;
    length = length * 10 + (c - '0');
  }
  return length;
}

// Skips to the first digit anywhere and reads that run of digits: "bytes 1234/5000" gives 1234.
// With no digit, `digits` is npos, the loop never runs and the result is 0.
int32_t ProgressLength(std::string_view value) {
  const size_t digits = value.find_first_of("0123456789");
  int64_t length = 0;
  for (size_t i = digits;
       i != std::string_view::npos && i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    // Clamping at each step keeps the value from growing past INT32_MAX, however long the run is.
    length = std::min<int64_t>(length * 10 + (value[i] - '0'), INT32_MAX);
  }
  return static_cast<int32_t>(length);
}

// Read by hand: strptime's day and month names follow the process's
// locale, which a window takes from the user.
std::optional<std::time_t> HttpDate(std::string_view text) {
  static constexpr std::string_view kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // "Sun, 06 Nov 1994 08:49:37 GMT": 29 bytes in fixed places.
  if (text.size() != 29 || text.substr(3, 2) != ", " || text[7] != ' ' || text[11] != ' ' ||
      text[16] != ' ' || text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT")
    return std::nullopt;
  if (std::find(std::begin(kDays), std::end(kDays), text.substr(0, 3)) == std::end(kDays))
    return std::nullopt;
  const auto month = std::find(std::begin(kMonths), std::end(kMonths), text.substr(8, 3));
  if (month == std::end(kMonths)) return std::nullopt;
  // Reads a fixed-width decimal field. -1 marks a non-digit, and the range check below rejects it;
  // for the year, -1 - 1900 falls below 0.
  const auto number = [&](size_t at, size_t length) -> int {
    int value = 0;
    for (size_t i = at; i < at + length; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  std::tm when{};
  when.tm_mday = number(5, 2);
  when.tm_mon = static_cast<int>(month - std::begin(kMonths));
  when.tm_year = number(12, 4) - 1900;
  when.tm_hour = number(17, 2);
  when.tm_min = number(20, 2);
  when.tm_sec = number(23, 2);
  // Day 31 passes for every month and second 60 passes for a leap second. timegm normalizes what
  // the month lacks, so "31 Feb" lands in March.
  if (when.tm_mday < 1 || when.tm_mday > 31 || when.tm_year < 0 || when.tm_hour < 0 ||
      when.tm_hour > 23 || when.tm_min < 0 || when.tm_min > 59 || when.tm_sec < 0 ||
      when.tm_sec > 60)
    return std::nullopt;
  // timegm reads the fields as UTC, which matches the fixed " GMT" suffix.
  return ::timegm(&when);
}

std::optional<std::chrono::seconds> RetryAfter(std::string_view header, std::time_t now) {
  const std::optional<std::string_view> value = ResponseHeaderValue(header, "RETRY-AFTER:");
  if (!value || value->empty()) return std::nullopt;
  // All digits means delta-seconds: "120" gives 120 s. More than nine digits are capped at 10^9
  // seconds, so stol never sees a value too large for it.
  if (value->find_first_not_of("0123456789") == std::string_view::npos) {
    if (value->size() > 9) return std::chrono::seconds(1000000000);
    return std::chrono::seconds(std::stol(std::string(*value)));
  }
  // An HTTP date: "Sun, 06 Nov 1994 08:49:37 GMT".
  const std::optional<std::time_t> at = HttpDate(*value);
  if (!at) return std::nullopt;
  // A date already past gives zero, never a negative wait.
  return std::chrono::seconds(*at > now ? *at - now : 0);
}

std::string MediaType(std::string_view header) {
  return MediaTypeOf(ResponseHeaderValue(header, "CONTENT-TYPE:").value_or(""));
}

std::string MediaTypeOf(std::string_view type) {
  // Cuts at the first ';' and drops trailing blanks: "Text/HTML ; charset=utf-8" gives
  // "text/html".
  type = type.substr(0, type.find(';'));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  return platform::AsciiLower(type);
}

namespace {

// The name's last segment: a name never chooses a folder.
std::string BaseName(std::string name) {
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  return name;
}

}  // namespace

// Parsing starts after each semicolon, so the disposition type before the first ';' is skipped. A
// later filename or filename* replaces an earlier one, and a non-empty decoded filename* wins over
// filename.
std::string DispositionFileName(std::string_view header) {
  const std::string_view value = ResponseHeaderValue(header, "CONTENT-DISPOSITION:").value_or("");
  std::string plain, extended;
  size_t at = 0;
  while (at < value.size()) {
    // One parameter: name, "=", a token or a quoted string.
    const size_t semicolon = value.find(';', at);
    at = semicolon == std::string_view::npos ? value.size() : semicolon + 1;
    if (semicolon == std::string_view::npos) break;
    while (at < value.size() && (value[at] == ' ' || value[at] == '\t')) ++at;
    const size_t equals = value.find('=', at);
    if (equals == std::string_view::npos) break;
    std::string_view name = value.substr(at, equals - at);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    std::string text;
    size_t p = equals + 1;
    while (p < value.size() && value[p] == ' ') ++p;
    if (p < value.size() && value[p] == '"') {
      for (++p; p < value.size() && value[p] != '"'; ++p) {
        // Inside quotes a backslash takes the next byte as it is: "a\"b" yields a"b.
        if (value[p] == '\\' && p + 1 < value.size()) ++p;
        text += value[p];
      }
      ++p;
    } else {
      while (p < value.size() && value[p] != ';' && value[p] != ' ') text += value[p++];
    }
    // Continues from the end of this value, so a ';' inside a quoted string does not start a new
    // parameter.
    at = p;
    if (platform::EqualsIgnoringAsciiCase(name, "filename")) {
      plain = text;
    } else if (platform::EqualsIgnoringAsciiCase(name, "filename*")) {
      // charset'language'percent-encoded
      const size_t quote = text.find('\'', text.find('\'') + 1);
      if (quote == std::string::npos) continue;
      std::string decoded;
      for (size_t i = quote + 1; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && platform::HexDigitValue(text[i + 1]) >= 0 &&
            platform::HexDigitValue(text[i + 2]) >= 0) {
          decoded += static_cast<char>(platform::HexDigitValue(text[i + 1]) * 16 +
                                       platform::HexDigitValue(text[i + 2]));
          i += 2;
        } else {
          decoded += text[i];
        }
      }
      extended = decoded;
    }
  }
  // BaseName drops everything through the last '/' or '\\', so "../../x" becomes "x".
  return BaseName(!extended.empty() ? extended : plain);
}

}  // namespace tramo::http
