// SPDX-License-Identifier: MIT
#include "cli/CliOptions.h"

#include "crawl/OptionTable.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <sstream>

namespace tramo::cli {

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
  if (text.empty() || text.size() > 5 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  value = std::stoi(text);
  return value >= low && value <= high;
}

const std::vector<std::string> kExtensionWords = {"all", "jpg",   "gif", "exe",
                                                  "htm", "sound", "wmv", "none"};

bool IsPort(const std::string& text) {
  int value = 0;
  return text.size() <= 5 && ParseRange(text, 1, 65535, value);
}

}  // namespace

int32_t CliOptions::Option(std::string_view flag) const {
  if (const auto found = tableOptions.find(flag); found != tableOptions.end()) return found->second;
  const crawl::OptionRow* row = crawl::FindOptionByFlag(flag);
  return row != nullptr ? row->off : 0;
}

std::string Usage() { return std::string(kUsageHead) + crawl::OptionHelp() + kUsageTail; }

std::string ParseCliOptions(const std::vector<std::string>& args, CliOptions& options) {
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool hasInlineValue = false;
    if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
      value = arg.substr(arg.find('=') + 1);
      arg = arg.substr(0, arg.find('='));
      hasInlineValue = true;
    }
    auto takeValue = [&](std::string& into) -> std::string {
      if (hasInlineValue) {
        into = value;
        return {};
      }
      if (i + 1 >= args.size()) return "option " + arg + " needs a value";
      into = args[++i];
      return {};
    };
    // A file option with an empty name would fall back to standard output
    // or to nothing at all: refused instead.
    auto takeFile = [&](std::string& into) -> std::string {
      std::string error = takeValue(into);
      if (error.empty() && into.empty()) error = "option " + arg + " needs a file name";
      return error;
    };
    std::string error;
    std::string text;
    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "-q" || arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "-v" || arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--crlf") {
      options.crlf = true;
    } else if (arg == "--polite") {
      // The set a careful user wants, raised to it where given lower.
      auto& o = options.tableOptions;
      o["robots"] = 1;
      o["wait"] = std::max(options.Option("wait"), 1000);
      o["per-host"] = std::min(options.Option("per-host"), 2);
      o["retry-rate-limited"] = std::max(options.Option("retry-rate-limited"), 2);
    } else if (const crawl::OptionRow* row =
                   arg.rfind("--", 0) == 0 ? crawl::FindOptionByFlag(arg.substr(2)) : nullptr) {
      if (row->form == crawl::OptionForm::kSwitch) {
        options.tableOptions[std::string(row->flag)] = 1;
      } else if ((error = takeValue(text)).empty()) {
        const std::optional<int32_t> parsed = crawl::ParseOptionText(*row, text);
        if (parsed) {
          options.tableOptions[std::string(row->flag)] = *parsed;
        } else {
          error = crawl::OptionRangeError(*row, text);
        }
      }
    } else if (arg == "--no-check-certificate") {
      options.noCheckCertificate = true;
    } else if (arg == "--ca-file") {
      error = takeFile(options.caFile);
    } else if (arg == "--log") {
      error = takeFile(options.log);
    } else if (arg == "-l" || arg == "--level") {
      if ((error = takeValue(text)).empty() && !ParseRange(text, 1, 20, options.level)) {
        error = "depth must be a number from 1 to 20: " + text;
      }
      options.levelGiven = true;
    } else if (arg == "-t" || arg == "--timeout") {
      if ((error = takeValue(text)).empty() && !ParseRange(text, 60, 320, options.timeout)) {
        error = "time-out must be a number of seconds from 60 to 320: " + text;
      }
    } else if (arg == "-e" || arg == "--ext") {
      if ((error = takeValue(text)).empty()) {
        options.extensions.clear();
        std::stringstream words(text);
        std::string word;
        while (std::getline(words, word, ',')) {
          if (std::find(kExtensionWords.begin(), kExtensionWords.end(), word) ==
              kExtensionWords.end()) {
            error = "unknown extension word '" + word + "' (all,jpg,gif,exe,htm,sound,wmv,none)";
            break;
          }
          if (word != "none") options.extensions.push_back(word);
        }
        if (error.empty() && options.extensions.empty() && text != "none") {
          error = "--ext needs at least one word (or none)";
        }
      }
    } else if (arg == "-f" || arg == "--forbid") {
      error = takeFile(options.forbidFile);
    } else if (arg == "--port") {
      if ((error = takeValue(options.port)).empty() && !IsPort(options.port)) {
        error = "port must be a number from 1 to 65535: " + options.port;
      }
    } else if (arg == "--proxy") {
      error = takeValue(options.proxy);
    } else if (arg == "--proxy-port") {
      if ((error = takeValue(options.proxyPort)).empty() && !IsPort(options.proxyPort)) {
        error = "proxy port must be a number from 1 to 65535: " + options.proxyPort;
      }
    } else if (arg == "-o" || arg == "--output") {
      error = takeFile(options.output);
    } else if (arg == "--next") {
      error = takeFile(options.next);
    } else if (arg == "--waiting") {
      error = takeFile(options.waiting);
    } else if (arg == "--aria2") {
      error = takeFile(options.aria2);
    } else if (arg == "--curl-config") {
      error = takeFile(options.curlConfig);
    } else if (arg == "--tsv") {
      error = takeFile(options.tsv);
    } else if (arg == "--check") {
      options.check = true;
    } else if (arg == "--check-list") {
      error = takeFile(options.checkList);
    } else if (arg == "--drop-broken") {
      options.dropBroken = true;
    } else if (arg == "--session") {
      error = takeFile(options.session);
    } else if (arg == "--resume") {
      error = takeFile(options.resume);
    } else if (arg == "--page") {
      error = takeFile(options.pageFile);
    } else if (arg == "--page-url") {
      error = takeValue(options.pageUrl);
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + arg;
    } else {
      positional.push_back(arg);
    }
    if (!error.empty()) return error;
    // What a resumed crawl may still be given: its outputs and how it reports.
    static const std::vector<std::string> kAlongsideResume = {
        "-o",       "--output", "--next", "--waiting", "--log", "--aria2",   "--curl-config",
        "--tsv",    "--crlf",   "-q",     "--quiet",   "-v",    "--verbose", "--session",
        "--resume", "-h",       "--help", "--version"};
    if (arg.size() > 1 && arg[0] == '-' &&
        std::find(kAlongsideResume.begin(), kAlongsideResume.end(), arg) == kAlongsideResume.end())
      options.crawlOptionsGiven.push_back(arg);
  }
  if (options.help || options.version) return {};
  if (!options.resume.empty()) {
    if (!options.crawlOptionsGiven.empty())
      return "--resume takes the address and the options from its file: " +
             options.crawlOptionsGiven.front() + " is refused";
    if (!positional.empty()) return "--resume takes the address from its file: no URL with it";
    return {};
  }
  if ((!options.caFile.empty() || options.noCheckCertificate) && options.Option("https") == 0)
    return "--ca-file and --no-check-certificate apply to --https";
  if (!options.caFile.empty() && options.noCheckCertificate)
    return "--ca-file and --no-check-certificate exclude each other";
  if (options.dropBroken && !options.check && options.checkList.empty())
    return "--drop-broken needs --check or --check-list";
  if (!options.checkList.empty()) {
    if (!positional.empty() || !options.pageFile.empty())
      return "--check-list checks a file's lines: no URL and no --page with it";
    if (options.check) return "--check and --check-list exclude each other";
    return {};
  }
  if (!options.pageFile.empty() || !options.pageUrl.empty()) {
    if (options.pageFile.empty() || options.pageUrl.empty())
      return "--page and --page-url go together";
    if (!positional.empty()) return "no URL with --page; the page's address is --page-url";
    options.url = options.pageUrl;
    return {};
  }
  if (positional.size() != 1) return positional.empty() ? "no URL given" : "one URL only";
  options.url = positional[0];
  return {};
}

}  // namespace tramo::cli
