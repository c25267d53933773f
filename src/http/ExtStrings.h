// SPDX-License-Identifier: MIT
#pragma once

// A list of header lines ("Name: value"), the request header being built.
// One thread at a time.

#include <string>
#include <string_view>
#include <vector>

namespace tramo::http {

class TExStringList {
 public:
  // Index of the first line whose text before its first ":" equals `name`,
  // letter case ignored; lines without ":" never match; -1 when none does.
  int FindHeader(std::string_view name) const;
  // Sets line `name` to "name: value" (appended when missing); an empty
  // value deletes the line.
  void SetHeader(std::string_view name, std::string_view value);

  void Add(std::string line) { lines_.push_back(std::move(line)); }
  void Clear() { lines_.clear(); }
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& operator[](int index) const { return lines_[static_cast<size_t>(index)]; }
  // Every line followed by CR LF.
  std::string Text() const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace tramo::http
