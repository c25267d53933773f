// SPDX-License-Identifier: MIT
#include "cli/CliOptions.h"

#include <algorithm>
#include <sstream>

namespace tramo::cli {

const char* const kUsage =
    "usage: tramo-cli [options] URL                          crawl from URL\n"
    "       tramo-cli [options] --page FILE --page-url URL   analyse a saved page as if fetched "
    "from URL\n"
    "  -l, --level N        depth 1..20 (default 3)\n"
    "  -t, --timeout SEC    response time-out 60..320 (default 120)\n"
    "  -e, --ext LIST       comma list of all,jpg,gif,exe,htm,sound,wmv (default jpg)\n"
    "  -f, --forbid FILE    forbidden entries, one per line\n"
    "      --port N  --proxy HOST  --proxy-port N\n"
    "  -o, --output FILE    analysis list (default: standard output)\n"
    "      --next FILE      next-level list at the end of the run\n"
    "      --waiting FILE   waiting list at the end of the run\n"
    "  -q, --quiet          no progress on standard error\n";

namespace {

bool ParseRange(const std::string& text, int low, int high, int& value) {
  if (text.empty() || text.size() > 4 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  value = std::stoi(text);
  return value >= low && value <= high;
}

const std::vector<std::string> kExtensionWords = {"all", "jpg",   "gif", "exe",
                                                  "htm", "sound", "wmv"};

}  // namespace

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
    std::string error;
    std::string text;
    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "-q" || arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "-l" || arg == "--level") {
      if ((error = takeValue(text)).empty() && !ParseRange(text, 1, 20, options.level)) {
        error = "depth must be a number from 1 to 20: " + text;
      }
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
            error = "unknown extension word '" + word + "' (all,jpg,gif,exe,htm,sound,wmv)";
            break;
          }
          options.extensions.push_back(word);
        }
        if (error.empty() && options.extensions.empty()) error = "--ext needs at least one word";
      }
    } else if (arg == "-f" || arg == "--forbid") {
      error = takeValue(options.forbidFile);
    } else if (arg == "--port") {
      error = takeValue(options.port);
    } else if (arg == "--proxy") {
      error = takeValue(options.proxy);
    } else if (arg == "--proxy-port") {
      error = takeValue(options.proxyPort);
    } else if (arg == "-o" || arg == "--output") {
      error = takeValue(options.output);
    } else if (arg == "--next") {
      error = takeValue(options.next);
    } else if (arg == "--waiting") {
      error = takeValue(options.waiting);
    } else if (arg == "--page") {
      error = takeValue(options.pageFile);
    } else if (arg == "--page-url") {
      error = takeValue(options.pageUrl);
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + arg;
    } else {
      positional.push_back(arg);
    }
    if (!error.empty()) return error;
  }
  if (options.help) return {};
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
