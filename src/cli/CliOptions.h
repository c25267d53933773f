// SPDX-License-Identifier: MIT
#pragma once

// The command line of tramo-cli, parsed and checked. Pure; no I/O.

#include <string>
#include <vector>

namespace tramo::cli {

struct CliOptions {
  int level = 3;      // 1..20
  int timeout = 120;  // seconds, 60..320
  std::vector<std::string> extensions{"jpg"};
  std::string forbidFile;
  std::string port, proxy, proxyPort;  // as typed, like the option page
  std::string output, next, waiting;
  bool quiet = false;
  bool help = false;
  std::string pageFile, pageUrl;
  std::string url;
};

// Fills `options`; returns an empty string, or one line saying what is wrong.
std::string ParseCliOptions(const std::vector<std::string>& args, CliOptions& options);

extern const char* const kUsage;

}  // namespace tramo::cli
