// SPDX-License-Identifier: MIT
#pragma once

// One of the five crawl lists: byte strings kept sorted in case-insensitive
// order (ASCII letters folded, then unsigned byte order), so line 0 is the
// smallest. Find is an exact whole-line match ignoring letter case, by
// binary search. A view follows the list through SharedListObserver.
//
// The lines are kept in sorted blocks of kBlockLines to twice that, so a
// sorted insert into the 20,001-line analysis list moves a hundred or two
// pointers, not twenty thousand; a line's index is found from the blocks'
// first indexes.
//
// REQUIRES: every member is used on the user-interface thread only (from
// another thread, through UiThread::call). The list takes no lock.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tramo::crawl {

// Each change is announced before it is made and reported after, with the
// row it touches, so a list model can bracket it (begin/end insert, remove,
// reset). Between the two calls of a pair the observer must not change the list.
class SharedListObserver {
 public:
  virtual ~SharedListObserver() = default;
  // A line will be inserted at `index`: lines from `index` on move down one.
  virtual void LineAboutToBeInserted(int index) = 0;
  virtual void LineInserted(int index) = 0;
  // Line `index` will be removed; it is still readable.
  virtual void LineAboutToBeRemoved(int index) = 0;
  virtual void LineRemoved(int index) = 0;
  // The whole content will change (clear, assign).
  virtual void LinesAboutToBeReset() = 0;
  virtual void LinesReset() = 0;
  // The list asks to be repainted.
  virtual void Refreshed() = 0;
};

// <0, 0, >0 as a sorts before, with or after b, letter case ignored.
int CompareLines(std::string_view a, std::string_view b);
// `lines` in a list's order (equal lines as they came), for AssignSorted.
std::vector<std::string> SortedLines(std::vector<std::string> lines);
std::vector<std::string_view> SortedLines(std::vector<std::string_view> lines);

class SharedList {
 public:
  SharedList() = default;
  ~SharedList();
  SharedList(const SharedList&) = delete;
  SharedList& operator=(const SharedList&) = delete;

  int Count() const { return count_; }
  // Changes with every change of the content (not with Refresh).
  uint64_t Version() const { return version_; }
  bool Empty() const { return count_ == 0; }
  // Valid until the line is deleted or the list is cleared or assigned.
  // REQUIRES: 0 <= index < Count().
  std::string_view Line(int index) const;
  // A copy of every line, in order.
  std::vector<std::string> Lines() const;

  // Sorted insert of a copy after any equal lines; returns the new line's index.
  int Add(std::string_view line);
  // Find, then Add when not found, with one search; -1 when an equal line is there.
  int AddIfAbsent(std::string_view line);
  // Index of a line equal to `line` ignoring letter case, or -1.
  int Find(std::string_view line) const;
  // The index of the first line not ordered before `line` (Count() if none).
  int LowerBound(std::string_view line) const;
  // REQUIRES: 0 <= index < Count().
  void Delete(int index);
  void Clear();
  // Replaces the content with a copy of another list's lines.
  void Assign(const SharedList& other);
  // Replaces the content with `lines`, which are in the list's order (a
  // subset of its own lines, for instance), in one change.
  void AssignSorted(std::vector<std::string> lines);
  void AssignSortedViews(const std::vector<std::string_view>& lines);
  void Refresh();

  void SetObserver(SharedListObserver* observer) { observer_ = observer; }

 private:
  static constexpr size_t kBlockLines = 128;
  // The first block whose last line is not before `line` (`after`: after it);
  // blocks_.size() when there is none.
  size_t BlockFor(std::string_view line, bool after) const;
  // Inserts a copy of `line` at `offset` of block `b` (anywhere when the list is empty).
  int InsertAt(size_t b, size_t offset, std::string_view line);
  void FreeAll();
  // The block holding line `index`. REQUIRES: 0 <= index < Count().
  size_t BlockOf(int index) const;
  void RenumberFrom(size_t block);

  // Each non-empty; their concatenation is sorted. The lines are owned here:
  // each a length and its bytes in one allocation (see StoreLine).
  std::vector<std::vector<char*>> blocks_;
  std::vector<const char*> lasts_;  // the last line of each block, side by side for the search
  std::vector<int> firstIndex_;     // index of the first line of each block
  int count_ = 0;
  uint64_t version_ = 0;
  SharedListObserver* observer_ = nullptr;
};

}  // namespace tramo::crawl
