// SPDX-License-Identifier: MIT
#pragma once

// A fresh folder under $TMPDIR for one test, removed with everything in it
// when the object goes away. Readable by all, so servers that drop to an
// unprivileged user can still read their files.

#include <string>

namespace tramo::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Writes a file, creating the folders of `relative` on the way.
  void Write(const std::string& relative, const std::string& content) const;
  // Whole content of a file ("" when it cannot be read).
  std::string Read(const std::string& relative) const;
  // Names in the folder itself, sorted, separated by spaces.
  std::string Names() const;

 private:
  std::string path_;
};

}  // namespace tramo::testing
