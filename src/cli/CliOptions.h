// SPDX-License-Identifier: MIT
#pragma once

// The command line of tramo-cli, parsed and checked. Pure; no I/O.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tramo::cli {

struct CliOptions {
  int level = 3;  // 1..20
  bool levelGiven = false;
  int timeout = 120;                           // seconds, 60..320
  std::vector<std::string> extensions{"jpg"};  // empty after "-e none"
  std::string addedExtensions;                 // "-e .webp,.avif": ".webp .avif"
  std::string forbidFile;
  std::string port, proxy, proxyPort;  // ports checked to lie in 1..65535
  std::string output, next, waiting, log;
  bool crlf = false;  // list files with CR LF, as the window writes them
  bool quiet = false;
  bool verbose = false;
  bool help = false;
  bool version = false;
  // The option table's options given, by flag ("same-host", "wait"...);
  // an option not given is off. Option() reads one.
  std::map<std::string, int32_t, std::less<>> tableOptions;
  int32_t Option(std::string_view flag) const;
  std::string aria2, curlConfig, tsv;  // exports of the analysis list
  bool check = false;                  // check the analysis list after the crawl
  std::string checkList;               // check these lines instead of crawling
  bool dropBroken = false;             // leave what the check found broken out of the outputs
  std::string session;                 // written as the crawl goes, to resume it later
  std::string resume;                  // a saved crawl to continue
  std::vector<std::string> crawlOptionsGiven;  // options a resumed crawl takes from its file
  // A private certificate authority for HTTPS pages, or no checking at all.
  std::string caFile;
  bool noCheckCertificate = false;
  std::string pageFile, pageUrl;
  std::string url;
};

// Fills `options`; returns an empty string, or one line saying what is wrong.
std::string ParseCliOptions(const std::vector<std::string>& args, CliOptions& options);

// tramo-cli's --help.
std::string Usage();

}  // namespace tramo::cli
