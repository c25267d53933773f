// SPDX-License-Identifier: MIT
#include "crawl/OptionTable.h"

#include <charconv>

#include "crawl/Hensu.h"
#include "platform/IntegerText.h"

namespace tramo::crawl {

namespace {

// clang-format off
constexpr OptionRow kRows[] = {
    {"https", "https", &Hensu::HttpsPages, OptionForm::kSwitch, 0, 1, 0, 12, "",
     "fetch and follow https pages too (TLS, checked against the\n"
     "system's certificate authorities)",
     "CheckBoxHttps", "HTTPSのページも解析する",
     "https:// のページも取得して解析します（証明書はシステムの認証局で確認します）"},
    {"same-host", "same-host", &Hensu::SameHost, OptionForm::kSwitch, 0, 1, 0, 13, "",
     "follow only pages on the start address's host",
     "CheckBoxSameHost", "開始アドレスと同じホストだけをたどる",
     "他のホストのページは取得しません（ファイルのアドレスは集めます）"},
    {"no-parent", "no-parent", &Hensu::NoParent, OptionForm::kSwitch, 0, 1, 0, 14, "",
     "follow only pages at or below the start address's folder",
     "CheckBoxNoParent", "開始アドレスのフォルダより上はたどらない",
     "開始アドレスのフォルダとその下のページだけを取得します"},
    {"once", "once", &Hensu::FetchOnce, OptionForm::kSwitch, 0, 1, 0, 15, "",
     "fetch each page once per run, not again at a later level",
     "CheckBoxOnce", "各ページを一度だけ取得する",
     "後の階層で再び見つかったページは、もう一度取得しません"},
    {"modern-html", "modern-html", &Hensu::ModernSources, OptionForm::kSwitch, 0, 1, 0, 17, "",
     "also take srcset, data-src and other lazy-loading\n"
     "attributes, og:image and CSS url() from each page",
     "CheckBoxModern", "srcset・data-src・CSSの画像も解析する",
     "srcset の大きい画像、遅延読み込みの data-src、og:image、CSS の url() も集めます"},
    {"wait", "wait-ms", &Hensu::WaitMs, OptionForm::kMilliseconds, 100, 60000, 0, 18, "SEC",
     "at least SEC (0.1..60) between two requests to one server", "", "", ""},
    {"per-host", "per-host", &Hensu::PerHost, OptionForm::kNumber, 1, 5, 5, 19, "N",
     "at most N (1..5) requests at once to one server", "", "", ""},
    {"robots", "robots", &Hensu::Robots, OptionForm::kSwitch, 0, 1, 0, 20, "",
     "obey each server's robots.txt; send User-Agent: Tramo/VERSION", "", "", ""},
    {"retry-rate-limited", "retry-rate-limited", &Hensu::RetryRateLimited, OptionForm::kNumber,
     0, 10, 0, 21, "N",
     "on 429 or 503, wait (Retry-After) and fetch again,\nup to N (0..10) times", "", "", ""},
    {"modern-urls", "modern-urls", &Hensu::ModernUrls, OptionForm::kSwitch, 0, 1, 0, 22, "",
     "also follow addresses without an extension, ending in /,\n"
     "or with a query (same server only); know files by their type",
     "CheckBoxModernUrls", "拡張子のないページや ? 付きのアドレスもたどる",
     "/blog/post/ や ?p=7、.php などのページも同じサーバー内でたどり、画像などは応答の種類で見分けます"},
    {"sitemap", "sitemap", &Hensu::Sitemap, OptionForm::kSwitch, 0, 1, 0, 23, "",
     "also start from the start server's /sitemap.xml (and, with\n"
     "--robots, the Sitemap lines of its robots.txt)",
     "CheckBoxSitemap", "サイトマップから始める",
     "開始サーバーの /sitemap.xml（と robots.txt の Sitemap 行）も最初の階層で読みます"},
    {"keep-alive", "keep-alive", &Hensu::KeepAlive, OptionForm::kSwitch, 0, 1, 0, 25, "",
     "speak HTTP/1.1 and keep each connection to a server for\n"
     "its next requests (fewer round trips on a real network)",
     "CheckBoxKeepAlive", "接続を再利用する（HTTP/1.1）",
     "HTTP/1.1 で同じサーバーへの接続を使い回し、接続のたびの往復を省きます"},
    // Given to tramo-cli as "-e jpg,.webp".
    {"", "added-extensions", nullptr, OptionForm::kText, 0, 0, 0, 24, "", "",
     "EditAddedExtensions", "追加の拡張子",
     "解析リストに加える拡張子（例: .webp .avif）。ドットと英数字2〜4文字、空白かコンマで区切ります",
     &Hensu::AddedExtensionsText, &Hensu::SetAddedExtensions},
};
// clang-format on

}  // namespace

// The span views the file's static table, so it stays valid for the whole run and gives the rows
// in table order, the flagless text row included.
std::span<const OptionRow> OptionRows() { return kRows; }

// A linear scan in table order; the flag must match byte for byte, letter case included, and null
// comes back when no row has it.
const OptionRow* FindOptionByFlag(std::string_view flag) {
  for (const OptionRow& row : kRows) {
    if (row.flag == flag) return &row;
  }
  return nullptr;
}

// The off value counts even outside the range: for wait (off 0, range 100..60000), 0 and 1500 pass
// but 50 does not; for per-host the off value 5 lies inside 1..5 anyway.
bool OptionValueValid(const OptionRow& row, int32_t value) {
  return value == row.off || (value >= row.min && value <= row.max);
}

// The whole text must parse. An empty text, trailing bytes or a value outside [min, max] give
// nothing, so wait's off value 0 cannot be given this way ("0" becomes 0.5 ms, below 100).
std::optional<int32_t> ParseOptionText(const OptionRow& row, std::string_view text) {
  // A switch's text is never read: naming the flag turns it on.
  if (row.form == OptionForm::kSwitch) return 1;
  if (row.form == OptionForm::kMilliseconds) {
    // Seconds with a point, whatever the process's locale.
    double seconds = -1;
    // Fixed format only, so "1e3" stops at the 'e' and then fails the whole-text test below.
    const auto [last, error] =
        std::from_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed);
    if (text.empty() || error != std::errc() || last != text.data() + text.size()) return {};
    // Half a millisecond is added so the truncating cast below rounds: "0.0996" gives 100.1 and is
    // stored as 100, and "0.25" gives 250.5 and is stored as 250.
    const double ms = seconds * 1000 + 0.5;
    // Written as a negation so NaN, which fails every comparison, is refused, as are infinity and
    // negatives. The upper test keeps anything that rounds down to max: "60.0004" gives 60000.9
    // and is stored as 60000.
    if (!(ms >= row.min && ms < row.max + 1)) return {};
    return static_cast<int32_t>(ms);
  }
  int32_t value = 0;
  // A text longer than five characters is refused before parsing. from_chars takes a leading minus
  // but no plus sign or space, and "007" reads as 7.
  if (text.empty() || text.size() > 5) return {};
  const auto [last, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || last != text.data() + text.size()) return {};
  // Unlike OptionValueValid, the off value passes here only when it lies in range, as 0 does for
  // retry-rate-limited.
  if (value < row.min || value > row.max) return {};
  return value;
}

std::string OptionRangeError(const OptionRow& row, std::string_view text) {
  if (row.form == OptionForm::kMilliseconds) {
    // Whole seconds plus only the tenths digit: 100 gives "0.1", 60000 gives "60", and 1050 would
    // print "1.0".
    const auto seconds = [](int32_t ms) {
      std::string s = std::to_string(ms / 1000);
      if (ms % 1000 != 0) s += "." + std::to_string(ms % 1000 / 100);
      return s;
    };
    // For wait this reads "wait must be a number of seconds from 0.1 to 60: 0.05", quoting the
    // text as given.
    return std::string(row.flag) + " must be a number of seconds from " + seconds(row.min) +
           " to " + seconds(row.max) + ": " + std::string(text);
  }
  // For example "per-host must be a number from 1 to 5: 9".
  return std::string(row.flag) + " must be a number from " + std::to_string(row.min) + " to " +
         std::to_string(row.max) + ": " + std::string(text);
}

std::string OptionHelp() {
  // "      --flag ARG" then the help from column 23, or on the next line.
  constexpr size_t kColumn = 23;
  std::string help;
  for (const OptionRow& row : kRows) {
    // Rows without a flag, like the added-extensions text, are left out of the help.
    if (row.flag.empty()) continue;
    std::string head = "      --" + std::string(row.flag);
    if (!row.argument.empty()) head += " " + std::string(row.argument);
    // Pads to column 23 when at least one space fits. "      --per-host N" is 18 long and gets 5
    // spaces; "      --retry-rate-limited N" is 28 long and gets two spaces, so its help starts
    // past the column on the same line.
    head += head.size() + 1 <= kColumn ? std::string(kColumn - head.size(), ' ') : "  ";
    help += head;
    for (const char c : row.help) {
      help += c;
      // Each newline inside the help text is followed by 23 spaces, so a second line starts under
      // the first line's help column.
      if (c == '\n') help += std::string(kColumn, ' ');
    }
    // The help strings carry no final newline, so each row's block is ended here.
    help += '\n';
  }
  return help;
}

// Text rows call their getter through the member-function pointer. Numeric rows load the atomic
// and print it in decimal, in the stored unit: wait at 1.5 seconds writes "1500".
std::string OptionValueText(const Hensu& hensu, const OptionRow& row) {
  if (row.form == OptionForm::kText) return (hensu.*row.getText)();
  return std::to_string(hensu.*row.member);
}

// A text row's off value is the empty text; the others print row.off, such as "0" for a switch or
// "5" for per-host.
std::string OptionOffText(const OptionRow& row) {
  return row.form == OptionForm::kText ? std::string() : std::to_string(row.off);
}

bool SetOptionFromText(Hensu& hensu, const OptionRow& row, std::string_view text,
                       std::string* bad) {
  // Text rows leave both the parsing and the report of the bad part to their setter.
  if (row.form == OptionForm::kText) return (hensu.*row.setText)(text, bad);
  const std::optional<int32_t> value = platform::ParseInt32(text);
  // File values, unlike tramo-cli's text, are plain integers in the row's own unit. A switch takes
  // only 0 or 1, and other rows take their range or their off value, so wait accepts "1500" and
  // "0" but refuses "50".
  const bool valid = value && (row.form == OptionForm::kSwitch ? *value == 0 || *value == 1
                                                               : OptionValueValid(row, *value));
  if (!valid) {
    // The whole text is reported, and the member is left as it was.
    if (bad != nullptr) *bad = std::string(text);
    return false;
  }
  // One atomic store; no other row or field is touched.
  hensu.*row.member = *value;
  return true;
}

void SetOptionOff(Hensu& hensu, const OptionRow& row) {
  // A text row is turned off by giving its setter the empty text; its result is not kept.
  if (row.form == OptionForm::kText) {
    (hensu.*row.setText)("", nullptr);
  } else {
    hensu.*row.member = row.off;
  }
}

}  // namespace tramo::crawl
