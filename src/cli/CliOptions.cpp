// SPDX-License-Identifier: MIT
#include "cli/CliOptions.h"

#include "analysis/LinkRouting.h"
#include "crawl/OptionTable.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string_view>

namespace tramo::cli {

// Parses tramo-cli's arguments into CliOptions and builds the usage text around the option table's
// help rows. Arguments walks the list and splits "--name=value". ParseOne tries switches, file
// options, table options and --polite, then value options. A leftover argument that is not a dash
// followed by more is positional. ParseCliOptions records each crawl-shaping option given, then
// CheckCombination checks which options go together and sets the URL, unless help or version was
// asked.
const char* const kUsageHead =
    "usage: tramo-cli [options] URL                          crawl from URL\n"
    "       tramo-cli [options] --page FILE --page-url URL   analyse a saved page as if fetched "
    "from URL\n"
    "  -l, --level N        depth 1..20 (default 3)\n"
    "  -t, --timeout SEC    response time-out 60..320 (default 120)\n"
    "  -e, --ext LIST       comma list of file kinds for the analysis list (default jpg):\n"
    "                         all    every extension of 3 to 5 bytes with its dot\n"
    "                         jpg    .jpg .jpeg .png\n"
    "                         gif    .gif .bmp .pdf\n"
    "                         exe    .exe .lzh .zip\n"
    "                         htm    .htm .html .xls\n"
    "                         sound  .wav .mov .mp* .rm* .ra* .rp*\n"
    "                         wmv    .wmv\n"
    "                         none   no file kind (only pages are followed)\n"
    "                         .EXT   an added extension (a dot and 2 to 4 letters or\n"
    "                                digits: -e jpg,.webp,.avif)\n"
    "  -f, --forbid FILE    forbidden entries, one per line\n"
    "      --port N  --proxy HOST  --proxy-port N    ports 1..65535\n";
// After the option table's rows.
const char* const kUsageTail =
    "      --ca-file FILE   check https servers against the authorities in FILE (PEM)\n"
    "      --no-check-certificate  accept any certificate (unsafe)\n"
    "      --polite         --robots --wait 1 --per-host 2 --retry-rate-limited 2\n"
    "  -o, --output FILE    analysis list (default: standard output)\n"
    "      --next FILE      next-level list at the end of the run\n"
    "      --waiting FILE   waiting list at the end of the run\n"
    "      --aria2 FILE     the analysis list as an aria2 input file, each address\n"
    "                       with the page it was found on (referer)\n"
    "      --curl-config FILE  the same as a curl config file (curl --config FILE)\n"
    "      --tsv FILE       the same as a table: address, referer, level\n"
    "      --check          check the analysis list after the crawl: HEAD each address\n"
    "                       (status, type, size, final address; into --tsv)\n"
    "      --check-list FILE  check the lines of FILE instead of crawling\n"
    "      --drop-broken    leave addresses the check found broken out of -o and the exports\n"
    "      --session FILE   save the crawl into FILE as it goes (levels, every minute,\n"
    "                       the end, Ctrl-C), to resume it later\n"
    "      --resume FILE    continue a saved crawl (its address and options come from FILE)\n"
    "      --crlf           list files with CR LF line ends (default LF)\n"
    "  -q, --quiet          no progress and no summary on standard error\n"
    "  -v, --verbose        one line per page on standard error\n"
    "      --log FILE       the same lines per page into FILE\n"
    "      --version        print the version\n"
    "\n"
    "Exit status: 0 the run ended and at least one page was analysed from a 2xx\n"
    "answer; 1 an output could not be written; 2 bad arguments; 3 no page could be\n"
    "analysed; 4 interrupted.\n";

namespace {

bool ParseRange(const std::string& text, int low, int high, int& value) {
  // Digits only, so a sign, a blank or "0x" fails. Five digits at most keeps the value within int,
  // and "08" reads as 8.
  if (text.empty() || text.size() > 5 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  // Cannot throw: at most 99999 after the digit check.
  value = std::stoi(text);
  return value >= low && value <= high;
}

// The words -e accepts besides ".EXT". "none" is accepted but never stored.
const std::vector<std::string> kExtensionWords = {"all", "jpg",   "gif", "exe",
                                                  "htm", "sound", "wmv", "none"};

bool IsPort(const std::string& text) {
  int value = 0;
  // The port stays as the text given and only its range is checked: "080" passes and is kept as
  // "080".
  return text.size() <= 5 && ParseRange(text, 1, 65535, value);
}

}  // namespace

// A value given on the command line wins. Otherwise the table row's off value is used, and 0 for a
// flag the table lacks.
int32_t CliOptions::Option(std::string_view flag) const {
  if (const auto found = tableOptions.find(flag); found != tableOptions.end()) return found->second;
  const crawl::OptionRow* row = crawl::FindOptionByFlag(flag);
  return row != nullptr ? row->off : 0;
}

// The table's help rows sit between the fixed head and tail.
std::string Usage() { return std::string(kUsageHead) + crawl::OptionHelp() + kUsageTail; }

namespace {

// The arguments one after the other: an option's value follows it, or is
// given after "=" ("--level=2").
class Arguments {
 public:
  explicit Arguments(const std::vector<std::string>& args) : args_(args) {}
  // The next argument's name; false at the end.
  bool Next() {
    if (at_ >= args_.size()) return false;
    arg_ = args_[at_++];
    inline_.reset();
    // Only "--" options take "=", split at the first one: "--proxy=a=b" gives the value "a=b".
    // "-l=2" stays whole and is refused as an unknown option.
    if (arg_.rfind("--", 0) == 0 && arg_.find('=') != std::string::npos) {
      inline_ = arg_.substr(arg_.find('=') + 1);
      arg_ = arg_.substr(0, arg_.find('='));
    }
    return true;
  }
  const std::string& arg() const { return arg_; }
  std::string TakeValue(std::string& into) {
    // An inline value is used even when empty: "--proxy=" sets an empty proxy and does not consume
    // the next argument.
    if (inline_) {
      into = *inline_;
      return {};
    }
    // Otherwise the next argument is taken whatever it looks like, so "--proxy -q" sets the proxy
    // to "-q".
    if (at_ >= args_.size()) return "option " + arg_ + " needs a value";
    into = args_[at_++];
    return {};
  }
  // A file option with an empty name would fall back to standard output or
  // to nothing at all: refused instead.
  std::string TakeFile(std::string& into) {
    std::string error = TakeValue(into);
    if (error.empty() && into.empty()) error = "option " + arg_ + " needs a file name";
    return error;
  }

 private:
  // Held by reference: the vector must outlive this object.
  const std::vector<std::string>& args_;
  size_t at_ = 0;
  std::string arg_;
  std::optional<std::string> inline_;
};

struct SwitchOption {
  std::string_view shortName, longName;
  // A pointer to member lets one loop in ParseOne set any of these flags.
  bool CliOptions::*member;
};
// Switches take no value. In "--check=x" the switch is set and x is ignored.
constexpr SwitchOption kSwitches[] = {
    {"-h", "--help", &CliOptions::help},
    {"-q", "--quiet", &CliOptions::quiet},
    {"-v", "--verbose", &CliOptions::verbose},
    {"", "--version", &CliOptions::version},
    {"", "--crlf", &CliOptions::crlf},
    {"", "--no-check-certificate", &CliOptions::noCheckCertificate},
    {"", "--check", &CliOptions::check},
    {"", "--drop-broken", &CliOptions::dropBroken},
};

struct FileOption {
  std::string_view shortName, longName;
  std::string CliOptions::*member;
};
// Each of these goes through TakeFile, so an empty file name is refused for all of them.
constexpr FileOption kFiles[] = {
    {"-o", "--output", &CliOptions::output},
    {"", "--next", &CliOptions::next},
    {"", "--waiting", &CliOptions::waiting},
    {"", "--log", &CliOptions::log},
    {"", "--aria2", &CliOptions::aria2},
    {"", "--curl-config", &CliOptions::curlConfig},
    {"", "--tsv", &CliOptions::tsv},
    {"", "--check-list", &CliOptions::checkList},
    {"", "--session", &CliOptions::session},
    {"", "--resume", &CliOptions::resume},
    {"", "--page", &CliOptions::pageFile},
    {"", "--ca-file", &CliOptions::caFile},
    {"-f", "--forbid", &CliOptions::forbidFile},
};

bool Named(std::string_view arg, std::string_view shortName, std::string_view longName) {
  // An empty shortName never matches, so an empty argument cannot select an option that lacks a
  // short form.
  return arg == longName || (!shortName.empty() && arg == shortName);
}

std::string ParseExtensions(const std::string& text, CliOptions& options) {
  // Both lists are cleared first, so the last -e given replaces any earlier one.
  options.extensions.clear();
  options.addedExtensions.clear();
  std::stringstream words(text);
  std::string word;
  // "jpg,,gif" yields an empty word, refused as unknown. A trailing comma, as in "jpg,", yields no
  // extra word.
  while (std::getline(words, word, ',')) {
    if (!word.empty() && word.front() == '.') {
      // An added extension: a dot and 2 to 4 letters or digits.
      if (!analysis::IsAddedExtension(word))
        return "bad extension '" + word + "' (a dot and 2 to 4 letters or digits)";
      // Added extensions are kept as one space-separated string, for example ".webp .avif".
      options.addedExtensions += (options.addedExtensions.empty() ? "" : " ") + word;
      continue;
    }
    if (std::find(kExtensionWords.begin(), kExtensionWords.end(), word) == kExtensionWords.end())
      return "unknown extension word '" + word + "' (all,jpg,gif,exe,htm,sound,wmv,none,.EXT)";
    if (word != "none") options.extensions.push_back(word);
  }
  // Only the exact text "none" may leave both lists empty. "none,none" and an empty value are
  // refused.
  if (options.extensions.empty() && options.addedExtensions.empty() && text != "none")
    return "--ext needs at least one word (or none)";
  return {};
}

// An option of the option table, or --polite: handled and "" or the
// error; nothing when `arg` is none of them.
std::optional<std::string> ParseTableOption(Arguments& in, CliOptions& options) {
  const std::string& arg = in.arg();
  if (arg == "--polite") {
    // The set a careful user wants, raised to it where given lower.
    auto& o = options.tableOptions;
    // Each value is raised or lowered toward the careful one. "--wait 3000 --polite" keeps 3000,
    // and "--per-host 5 --polite" gives 2. An option given after --polite overrides it.
    o["robots"] = 1;
    o["wait"] = std::max(options.Option("wait"), 1000);
    o["per-host"] = std::min(options.Option("per-host"), 2);
    o["retry-rate-limited"] = std::max(options.Option("retry-rate-limited"), 2);
    return std::string();
  }
  const crawl::OptionRow* row =
      arg.rfind("--", 0) == 0 ? crawl::FindOptionByFlag(std::string_view(arg).substr(2)) : nullptr;
  if (row == nullptr) return std::nullopt;
  if (row->form == crawl::OptionForm::kSwitch) {
    // A switch row stores 1, and an inline "=value" is ignored.
    options.tableOptions[std::string(row->flag)] = 1;
    return std::string();
  }
  std::string text;
  if (std::string error = in.TakeValue(text); !error.empty()) return error;
  const std::optional<int32_t> parsed = crawl::ParseOptionText(*row, text);
  // A value that fails to parse or is out of the row's range is reported with the table's own
  // message.
  if (!parsed) return crawl::OptionRangeError(*row, text);
  options.tableOptions[std::string(row->flag)] = *parsed;
  return std::string();
}

// The options that take a checked value: "" or the error; nothing when
// `arg` is none of them.
std::optional<std::string> ParseValueOption(Arguments& in, CliOptions& options) {
  const std::string& arg = in.arg();
  std::string text;
  std::string error;
  if (Named(arg, "-l", "--level")) {
    // Marked as given even when the value is then refused, though the parse ends with that error
    // anyway.
    options.levelGiven = true;
    if ((error = in.TakeValue(text)).empty() && !ParseRange(text, 1, 20, options.level))
      error = "depth must be a number from 1 to 20: " + text;
  } else if (Named(arg, "-t", "--timeout")) {
    if ((error = in.TakeValue(text)).empty() && !ParseRange(text, 60, 320, options.timeout))
      error = "time-out must be a number of seconds from 60 to 320: " + text;
  } else if (Named(arg, "-e", "--ext")) {
    if ((error = in.TakeValue(text)).empty()) error = ParseExtensions(text, options);
  } else if (arg == "--port") {
    if ((error = in.TakeValue(options.port)).empty() && !IsPort(options.port))
      error = "port must be a number from 1 to 65535: " + options.port;
  } else if (arg == "--proxy-port") {
    if ((error = in.TakeValue(options.proxyPort)).empty() && !IsPort(options.proxyPort))
      error = "proxy port must be a number from 1 to 65535: " + options.proxyPort;
  } else if (arg == "--proxy") {
    // The proxy host is taken as written, with no check.
    error = in.TakeValue(options.proxy);
  } else if (arg == "--page-url") {
    error = in.TakeValue(options.pageUrl);
  } else {
    return std::nullopt;
  }
  return error;
}

// One argument: "" or the error.
std::string ParseOne(Arguments& in, CliOptions& options, std::vector<std::string>& positional) {
  const std::string& arg = in.arg();
  for (const SwitchOption& option : kSwitches) {
    if (!Named(arg, option.shortName, option.longName)) continue;
    options.*option.member = true;
    return {};
  }
  for (const FileOption& option : kFiles) {
    if (Named(arg, option.shortName, option.longName)) return in.TakeFile(options.*option.member);
  }
  if (std::optional<std::string> done = ParseTableOption(in, options)) return *done;
  if (std::optional<std::string> done = ParseValueOption(in, options)) return *done;
  // A lone "-" is positional, not an option.
  if (arg.size() > 1 && arg[0] == '-') return "unknown option " + arg;
  positional.push_back(arg);
  return {};
}

// How the options go together, and the address.
std::string CheckCombination(CliOptions& options, const std::vector<std::string>& positional) {
  if (!options.resume.empty()) {
    // Names the first refused crawl option in the order given.
    if (!options.crawlOptionsGiven.empty())
      return "--resume takes the address and the options from its file: " +
             options.crawlOptionsGiven.front() + " is refused";
    if (!positional.empty()) return "--resume takes the address from its file: no URL with it";
    return {};
  }
  // Checked only when not resuming. Option("https") counts both a given value and the table's off
  // value.
  if ((!options.caFile.empty() || options.noCheckCertificate) && options.Option("https") == 0)
    return "--ca-file and --no-check-certificate apply to --https";
  if (!options.caFile.empty() && options.noCheckCertificate)
    return "--ca-file and --no-check-certificate exclude each other";
  if (options.dropBroken && !options.check && options.checkList.empty())
    return "--drop-broken needs --check or --check-list";
  if (!options.checkList.empty()) {
    // A check list replaces the crawl, so no address or page may come with it.
    if (!positional.empty() || !options.pageFile.empty())
      return "--check-list checks a file's lines: no URL and no --page with it";
    if (options.check) return "--check and --check-list exclude each other";
    return {};
  }
  if (!options.pageFile.empty() || !options.pageUrl.empty()) {
    if (options.pageFile.empty() || options.pageUrl.empty())
      return "--page and --page-url go together";
    if (!positional.empty()) return "no URL with --page; the page's address is --page-url";
    // The saved page is analysed as if fetched from --page-url, which becomes the crawl address.
    options.url = options.pageUrl;
    return {};
  }
  if (positional.size() != 1) return positional.empty() ? "no URL given" : "one URL only";
  options.url = positional[0];
  return {};
}

}  // namespace

std::string ParseCliOptions(const std::vector<std::string>& args, CliOptions& options) {
  // What a resumed crawl may still be given: its outputs and how it reports.
  static const std::vector<std::string> kAlongsideResume = {
      "-o",       "--output", "--next", "--waiting", "--log", "--aria2",   "--curl-config",
      "--tsv",    "--crlf",   "-q",     "--quiet",   "-v",    "--verbose", "--session",
      "--resume", "-h",       "--help", "--version"};
  std::vector<std::string> positional;
  Arguments in(args);
  while (in.Next()) {
    // The first error ends parsing; later arguments are not read.
    if (std::string error = ParseOne(in, options, positional); !error.empty()) return error;
    const std::string& arg = in.arg();
    // Recorded by its name before any "=", so "--level=2" is listed as "--level". Positional
    // arguments are never recorded.
    if (arg.size() > 1 && arg[0] == '-' &&
        std::find(kAlongsideResume.begin(), kAlongsideResume.end(), arg) == kAlongsideResume.end())
      options.crawlOptionsGiven.push_back(arg);
  }
  // Help and version skip the combination checks, so "--help" alone gives no "no URL given" error.
  if (options.help || options.version) return {};
  return CheckCombination(options, positional);
}

}  // namespace tramo::cli
