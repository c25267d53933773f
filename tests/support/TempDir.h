// SPDX-License-Identifier: MIT
#pragma once

// A fresh folder under $TMPDIR for one test, removed with everything in it
// when the test ends.

#include <string>

namespace tramo::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Whole content of a file in the folder ("" when it cannot be read).
  std::string Read(const std::string& name) const;
  void Write(const std::string& name, const std::string& bytes) const;
  // Names in the folder, sorted, without "." and "..".
  std::string Names() const;

 private:
  std::string path_;
};

}  // namespace tramo::test
