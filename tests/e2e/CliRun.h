// SPDX-License-Identifier: MIT
#pragma once

// tramo-cli run by an end-to-end test, and the small readers of its output.

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/ExternalServer.h"

namespace tramo::e2e {

using Lines = std::vector<std::string>;
using testing::Nginx;
using testing::ProgramResult;
using testing::RunProgram;
using testing::TempDir;

// A trailing separator adds no empty last entry, and empty text gives no lines: "a\nb\n" becomes
// {"a", "b"}.
inline Lines SplitLines(const std::string& text, const std::string& separator = "\n") {
  Lines lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + separator.size();
  }
  return lines;
}

// Reads the whole file as bytes; a file that cannot be opened reads as an empty string.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Puts the program path in front as the first argument; started is handed on to RunProgram
// unchanged.
inline testing::ProgramResult Cli(Lines args, const std::function<void(pid_t)>& started = {}) {
  args.insert(args.begin(), TRAMO_CLI_PATH);
  return testing::RunProgram(args, started);
}

// Joins base and each name with one slash, keeping the order of names.
inline Lines Prefixed(const std::string& base, const Lines& names) {
  Lines out;
  for (const auto& name : names) out.push_back(base + "/" + name);
  return out;
}

}  // namespace tramo::e2e
