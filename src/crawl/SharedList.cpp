// SPDX-License-Identifier: MIT
#include "crawl/SharedList.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace tramo::crawl {

namespace {
// Only A to Z are folded; every other byte, including those of multibyte text, maps to itself.
constexpr std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  }
  return table;
}
constexpr auto kFold = MakeFoldTable();
}  // namespace

// Orders by folded bytes, then puts the shorter line first. "ABC" and "abc" compare equal, "abc"
// sorts before "ABD" ('c' 99 minus 'd' 100 gives -1), and "ab" sorts before "abc". This is both
// the list's order and its duplicate test.
int CompareLines(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  // Lines of one list share long prefixes of the same letter case: those
  // are passed eight bytes at a time, and only bytes that differ are folded.
  while (i + 8 <= n) {
    // memcpy reads unaligned words. An unequal word stops the loop with i at its first byte, where
    // the byte loop resumes; equal raw bytes are equal once folded too.
    uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) break;
    i += 8;
  }
  for (; i < n; ++i) {
    // Identical bytes need no fold; only differing bytes may still be the same letter in two
    // cases.
    if (a[i] == b[i]) continue;
    const int x = kFold[static_cast<unsigned char>(a[i])];
    const int y = kFold[static_cast<unsigned char>(b[i])];
    if (x != y) return x - y;
  }
  // Every common byte folds equal, so the shorter line sorts first.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

namespace {
// A line as the list keeps it: its length, then its bytes, in one
// allocation. Blocks hold pointers to these, so an insert into a block moves
// pointers, not strings.
char* StoreLine(std::string_view line) {
  // The length sits ahead of the bytes in the host's size_t layout, and an empty line stores the
  // length only. The caller owns the allocation and frees it with delete[].
  const size_t size = line.size();
  char* stored = new char[sizeof size + size];
  std::memcpy(stored, &size, sizeof size);
  if (size != 0) std::memcpy(stored + sizeof size, line.data(), size);
  return stored;
}

std::string_view ViewOf(const char* stored) {
  size_t size = 0;
  std::memcpy(&size, stored, sizeof size);
  return {stored + sizeof size, size};
}

// Argument orders for lower_bound (stored element, searched line) and upper_bound (searched line,
// stored element).
bool StoredLess(const char* x, std::string_view y) { return CompareLines(ViewOf(x), y) < 0; }
bool LessStored(std::string_view x, const char* y) { return CompareLines(x, ViewOf(y)) < 0; }
}  // namespace

SharedList::~SharedList() { FreeAll(); }

void SharedList::FreeAll() {
  // Frees each stored line, then empties blocks_ together with the vectors that run parallel to
  // it: lasts_ (each block's last line) and firstIndex_ (each block's first index).
  for (const auto& block : blocks_) {
    for (char* stored : block) delete[] stored;
  }
  blocks_.clear();
  lasts_.clear();
  firstIndex_.clear();
  count_ = 0;
}

// Finds the block with the greatest first index not above `index`: with firstIndex_ {0, 5, 9},
// index 7 stops at 9, at position 2, and gives block 1. `index` must lie in [0, count_).
size_t SharedList::BlockOf(int index) const {
  return static_cast<size_t>(std::upper_bound(firstIndex_.begin(), firstIndex_.end(), index) -
                             firstIndex_.begin()) -
         1;
}

void SharedList::RenumberFrom(size_t block) {
  // The resize matches the block count after a split or a removed block. Blocks before `block`
  // must already be numbered, since counting resumes from the one before it.
  firstIndex_.resize(blocks_.size());
  int next = block == 0 ? 0 : firstIndex_[block - 1] + static_cast<int>(blocks_[block - 1].size());
  for (size_t b = block; b < blocks_.size(); ++b) {
    firstIndex_[b] = next;
    next += static_cast<int>(blocks_[b].size());
  }
}

std::string_view SharedList::Line(int index) const {
  const size_t b = BlockOf(index);
  // The view points into the stored line, so it lasts until that line is deleted or the list is
  // cleared or reassigned.
  return ViewOf(blocks_[b][static_cast<size_t>(index - firstIndex_[b])]);
}

std::vector<std::string> SharedList::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(count_));
  for (const auto& block : blocks_) {
    for (const char* stored : block) lines.emplace_back(ViewOf(stored));
  }
  return lines;
}

size_t SharedList::BlockFor(std::string_view line, bool after) const {
  // lasts_ is sorted with the lines, so a binary search finds the first block whose last line
  // sorts at or after `line` (after false) or strictly after it (after true). It gives
  // blocks_.size() when `line` sorts after every last line.
  return static_cast<size_t>(std::partition_point(lasts_.begin(), lasts_.end(),
                                                  [&](const char* last) {
                                                    const int order =
                                                        CompareLines(ViewOf(last), line);
                                                    return order < 0 || (after && order == 0);
                                                  }) -
                             lasts_.begin());
}

// Duplicates are kept: a line goes after every equal one, so equal lines stay in the order they
// were added.
int SharedList::Add(std::string_view line) {
  if (blocks_.empty()) return InsertAt(0, 0, line);
  // After any equal lines: the first block whose last line sorts after it, or the last block.
  size_t b = BlockFor(line, true);
  // A line past every other goes at the end of the last block, where upper_bound lands.
  if (b == blocks_.size()) --b;
  const std::vector<char*>& block = blocks_[b];
  const auto at = std::upper_bound(block.begin(), block.end(), line, LessStored);
  return InsertAt(b, static_cast<size_t>(at - block.begin()), line);
}

int SharedList::AddIfAbsent(std::string_view line) {
  if (blocks_.empty()) return InsertAt(0, 0, line);
  // One search serves both: where an equal line would be, and where this one goes.
  const size_t b = BlockFor(line, false);
  // A line sorting after every other cannot have an equal, so it is appended to the last block.
  if (b == blocks_.size()) return InsertAt(b - 1, blocks_[b - 1].size(), line);
  const std::vector<char*>& block = blocks_[b];
  const auto at = std::lower_bound(block.begin(), block.end(), line, StoredLess);
  if (at != block.end() && CompareLines(ViewOf(*at), line) == 0) return -1;
  return InsertAt(b, static_cast<size_t>(at - block.begin()), line);
}

int SharedList::InsertAt(size_t b, size_t offset, std::string_view line) {
  if (blocks_.empty()) {
    // The observer hears the index before and after each change, and version_ grows by one with
    // each.
    if (observer_ != nullptr) observer_->LineAboutToBeInserted(0);
    blocks_.emplace_back().push_back(StoreLine(line));
    lasts_.assign(1, blocks_[0].back());
    firstIndex_.assign(1, 0);
    count_ = 1;
    ++version_;
    if (observer_ != nullptr) observer_->LineInserted(0);
    return 0;
  }
  std::vector<char*>& block = blocks_[b];
  const int index = firstIndex_[b] + static_cast<int>(offset);
  if (observer_ != nullptr) observer_->LineAboutToBeInserted(index);
  block.insert(block.begin() + static_cast<std::ptrdiff_t>(offset), StoreLine(line));
  ++count_;
  // A block past twice kBlockLines splits: its first kBlockLines lines stay, and the rest
  // (kBlockLines plus one) become a new block right after it, with its own entry in lasts_.
  if (block.size() > 2 * kBlockLines) {
    std::vector<char*> upper(block.begin() + kBlockLines, block.end());
    block.resize(kBlockLines);
    lasts_.insert(lasts_.begin() + static_cast<std::ptrdiff_t>(b) + 1, upper.back());
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(upper));
  }
  // After a split this is the lower half's new last line; otherwise it is the inserted line when
  // that went at the end.
  lasts_[b] = blocks_[b].back();
  // Lines before the insert keep their indexes, so block b's first index stands; numbering
  // restarts after it, covering any new block.
  RenumberFrom(b + 1);
  ++version_;
  if (observer_ != nullptr) observer_->LineInserted(index);
  return index;
}

int SharedList::Find(std::string_view line) const {
  // With duplicates from Add, the first block ending at or after the line, and lower_bound within
  // it, give the first of the equal lines.
  const size_t b = BlockFor(line, false);
  if (b == blocks_.size()) return -1;
  const std::vector<char*>& block = blocks_[b];
  const auto at = std::lower_bound(block.begin(), block.end(), line, StoredLess);
  if (at == block.end() || CompareLines(ViewOf(*at), line) != 0) return -1;
  return firstIndex_[b] + static_cast<int>(at - block.begin());
}

int SharedList::LowerBound(std::string_view line) const {
  const size_t b = BlockFor(line, false);
  // Every line sorts before `line`, so the end index is returned.
  if (b == blocks_.size()) return count_;
  const std::vector<char*>& block = blocks_[b];
  const auto at = std::lower_bound(block.begin(), block.end(), line, StoredLess);
  return firstIndex_[b] + static_cast<int>(at - block.begin());
}

void SharedList::Delete(int index) {
  // `index` must lie in [0, count_); the observer is told first, while the line still exists.
  if (observer_ != nullptr) observer_->LineAboutToBeRemoved(index);
  const size_t b = BlockOf(index);
  std::vector<char*>& block = blocks_[b];
  const auto at = block.begin() + (index - firstIndex_[b]);
  const char* gone = *at;
  block.erase(at);
  delete[] gone;
  --count_;
  // An emptied block is removed with its lasts_ entry, so no empty block remains; b then names the
  // following block, and RenumberFrom(b) counts on from the one before.
  if (block.empty()) {
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
    lasts_.erase(lasts_.begin() + static_cast<std::ptrdiff_t>(b));
  } else {
    lasts_[b] = block.back();
  }
  RenumberFrom(b);
  ++version_;
  if (observer_ != nullptr) observer_->LineRemoved(index);
}

void SharedList::Clear() {
  if (observer_ != nullptr) observer_->LinesAboutToBeReset();
  FreeAll();
  ++version_;
  if (observer_ != nullptr) observer_->LinesReset();
}

void SharedList::Assign(const SharedList& other) {
  if (observer_ != nullptr) observer_->LinesAboutToBeReset();
  // Assigning a list to itself keeps its lines but still bumps version_ and reports a reset.
  if (&other != this) {
    FreeAll();
    blocks_.reserve(other.blocks_.size());
    for (const auto& block : other.blocks_) {
      std::vector<char*>& copy = blocks_.emplace_back();
      copy.reserve(block.size());
      // Each line goes into a new allocation made here. other's blocks are never empty, so back()
      // exists.
      for (const char* stored : block) copy.push_back(StoreLine(ViewOf(stored)));
      lasts_.push_back(copy.back());
    }
    // Block sizes are copied unchanged, so other's first indexes hold as they are.
    firstIndex_ = other.firstIndex_;
    count_ = other.count_;
  }
  ++version_;
  if (observer_ != nullptr) observer_->LinesReset();
}

namespace {
bool LineLess(std::string_view a, std::string_view b) { return CompareLines(a, b) < 0; }

// The list's order of `lines`, stable: their indexes. The lines are folded
// once into one buffer, so the sort compares with memcmp.
std::vector<uint32_t> ListOrder(const std::vector<std::string_view>& lines) {
  // keys view the one folded buffer, which outlives the sort. string_view compares bytes as
  // unsigned char and puts a prefix first, the same order CompareLines gives. The stable sort
  // keeps lines that differ only in letter case in input order.
  size_t total = 0;
  for (const std::string_view line : lines) total += line.size();
  std::string folded(total, '\0');
  std::vector<std::string_view> keys;
  keys.reserve(lines.size());
  char* out = folded.data();
  for (const std::string_view line : lines) {
    keys.emplace_back(out, line.size());
    for (const char c : line) *out++ = static_cast<char>(kFold[static_cast<unsigned char>(c)]);
  }
  std::vector<uint32_t> order(lines.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&keys](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  return order;
}
}  // namespace

std::vector<std::string_view> SortedLines(std::vector<std::string_view> lines) {
  // Input already in list order comes back as is, skipping the fold and the sort.
  if (std::is_sorted(lines.begin(), lines.end(), LineLess)) return lines;
  std::vector<std::string_view> sorted;
  sorted.reserve(lines.size());
  for (const uint32_t i : ListOrder(lines)) sorted.push_back(lines[i]);
  return sorted;
}

std::vector<std::string> SortedLines(std::vector<std::string> lines) {
  // The views are taken, and the order computed, before any string is moved out of `lines`.
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  if (std::is_sorted(views.begin(), views.end(), LineLess)) return lines;
  std::vector<std::string> sorted;
  sorted.reserve(lines.size());
  for (const uint32_t i : ListOrder(views)) sorted.push_back(std::move(lines[i]));
  return sorted;
}

void SharedList::AssignSorted(std::vector<std::string> lines) {
  // `lines` must already be in list order; nothing here sorts or checks it. The views point into
  // `lines`, which lives until the call returns, and each line is copied.
  AssignSortedViews(std::vector<std::string_view>(lines.begin(), lines.end()));
}

void SharedList::AssignSortedViews(const std::vector<std::string_view>& lines) {
  if (observer_ != nullptr) observer_->LinesAboutToBeReset();
  FreeAll();
  // Blocks of kBlockLines lines each, the last possibly shorter; an empty input leaves no block at
  // all.
  for (size_t start = 0; start < lines.size(); start += kBlockLines) {
    const size_t end = std::min(lines.size(), start + kBlockLines);
    std::vector<char*>& block = blocks_.emplace_back();
    block.reserve(end - start);
    for (size_t i = start; i < end; ++i) block.push_back(StoreLine(lines[i]));
    lasts_.push_back(block.back());
  }
  count_ = static_cast<int>(lines.size());
  RenumberFrom(0);
  ++version_;
  if (observer_ != nullptr) observer_->LinesReset();
}

void SharedList::Refresh() {
  // Only the observer is told; the lines and version_ stay as they are.
  if (observer_ != nullptr) observer_->Refreshed();
}

}  // namespace tramo::crawl
