// SPDX-License-Identifier: MIT
#pragma once

// The command line of tramo-cli, parsed and checked. Pure; no I/O.

#include <string>
#include <vector>

namespace tramo::cli {

struct CliOptions {
  int level = 3;  // 1..20
  bool levelGiven = false;
  int timeout = 120;                           // seconds, 60..320
  std::vector<std::string> extensions{"jpg"};  // empty after "-e none"
  std::string forbidFile;
  std::string port, proxy, proxyPort;  // ports checked to lie in 1..65535
  std::string output, next, waiting, log;
  bool crlf = false;  // list files with CR LF, as the window writes them
  bool quiet = false;
  bool verbose = false;
  bool help = false;
  bool version = false;
  bool sameHost = false, noParent = false, once = false;
  // HTTPS pages; a private certificate authority, or no checking at all.
  bool https = false;
  bool modernHtml = false;
  // Politeness: ms between starts to one server, requests at once, robots.txt, retries.
  int waitMs = 0, perHost = 5, retries = 0;
  bool robots = false;
  std::string aria2, curlConfig, tsv;  // exports of the analysis list
  bool check = false;                  // check the analysis list after the crawl
  std::string checkList;               // check these lines instead of crawling
  bool dropBroken = false;             // leave what the check found broken out of the outputs
  std::string session;                 // written as the crawl goes, to resume it later
  std::string resume;                  // a saved crawl to continue
  std::vector<std::string> crawlOptionsGiven;  // options a resumed crawl takes from its file
  std::string caFile;
  bool noCheckCertificate = false;
  std::string pageFile, pageUrl;
  std::string url;
};

// Fills `options`; returns an empty string, or one line saying what is wrong.
std::string ParseCliOptions(const std::vector<std::string>& args, CliOptions& options);

extern const char* const kUsage;

}  // namespace tramo::cli
