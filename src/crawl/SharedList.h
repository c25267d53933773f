// SPDX-License-Identifier: MIT
#pragma once

// One of the five crawl lists: byte strings kept sorted in case-insensitive
// order (ASCII letters folded, then unsigned byte order), so line 0 is the
// smallest. Find is an exact whole-line match ignoring letter case, by
// binary search. A view follows the list through SharedListObserver.
//
// REQUIRES: every member is used on the user-interface thread only (from
// another thread, through UiThread::call). The list takes no lock.

#include <string>
#include <string_view>
#include <vector>

namespace tramo::crawl {

class SharedListObserver {
 public:
  virtual ~SharedListObserver() = default;
  virtual void LineInserted(int index) = 0;
  virtual void LineRemoved(int index) = 0;
  // The whole content changed (clear, assign).
  virtual void LinesReset() = 0;
  // The list asks to be repainted.
  virtual void Refreshed() = 0;
};

// <0, 0, >0 as a sorts before, with or after b, letter case ignored.
int CompareLines(std::string_view a, std::string_view b);

class SharedList {
 public:
  int Count() const { return static_cast<int>(lines_.size()); }
  bool Empty() const { return lines_.empty(); }
  // REQUIRES: 0 <= index < Count().
  const std::string& Line(int index) const { return lines_[static_cast<size_t>(index)]; }
  const std::vector<std::string>& Lines() const { return lines_; }

  // Sorted insert after any equal lines; returns the new line's index.
  int Add(std::string line);
  // Index of a line equal to `line` ignoring letter case, or -1.
  int Find(std::string_view line) const;
  // REQUIRES: 0 <= index < Count().
  void Delete(int index);
  void Clear();
  // Replaces the content with a copy of another list's lines.
  void Assign(const SharedList& other);
  void Refresh();

  void SetObserver(SharedListObserver* observer) { observer_ = observer; }

 private:
  std::vector<std::string> lines_;
  SharedListObserver* observer_ = nullptr;
};

}  // namespace tramo::crawl
