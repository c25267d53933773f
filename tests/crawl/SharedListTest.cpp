// SPDX-License-Identifier: MIT
#include "crawl/SharedList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>

namespace tramo::crawl {
namespace {

std::string Fold(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

TEST(SharedList, CaseInsensitiveFindAndOrder) {
  SharedList list;
  list.Add("http://h/b.jpg");
  list.Add("http://h/A.jpg");
  list.Add("http://h/c.jpg");
  EXPECT_EQ(list.Line(0), "http://h/A.jpg");
  EXPECT_EQ(list.Find("HTTP://H/a.JPG"), 0);
  EXPECT_EQ(list.Find("http://h/c.jpg"), 2);
  EXPECT_EQ(list.Find("http://h/c.jp"), -1);
  EXPECT_EQ(list.Find("http://h/c.jpg "), -1);
  // Bytes above 0x7F sort after ASCII and are compared exactly.
  list.Add("\x82\xA0");
  EXPECT_EQ(list.Line(list.Count() - 1), "\x82\xA0");
  EXPECT_EQ(list.Find("\x82\xA1"), -1);
}

TEST(SharedList, DuplicatesAllowedByAddAndAssignCopies) {
  SharedList a;
  a.Add("x");
  a.Add("X");
  EXPECT_EQ(a.Count(), 2);
  SharedList b;
  b.Add("old");
  b.Assign(a);
  EXPECT_EQ(b.Lines(), a.Lines());
  b.Delete(0);
  EXPECT_EQ(a.Count(), 2);
}

class CountingObserver : public SharedListObserver {
 public:
  void LineAboutToBeInserted(int index) override { events.push_back("+?" + std::to_string(index)); }
  void LineInserted(int index) override { events.push_back("+" + std::to_string(index)); }
  void LineAboutToBeRemoved(int index) override { events.push_back("-?" + std::to_string(index)); }
  void LineRemoved(int index) override { events.push_back("-" + std::to_string(index)); }
  void LinesAboutToBeReset() override { events.push_back("reset?"); }
  void LinesReset() override { events.push_back("reset"); }
  void Refreshed() override { events.push_back("refresh"); }
  std::vector<std::string> events;
};

TEST(SharedList, NotifiesItsView) {
  SharedList list;
  CountingObserver view;
  list.SetObserver(&view);
  list.Add("b");
  list.Add("a");
  list.Delete(1);
  list.Refresh();
  list.Clear();
  EXPECT_EQ(view.events, (std::vector<std::string>{"+?0", "+0", "+?0", "+0", "-?1", "-1", "refresh",
                                                   "reset?", "reset"}));
}

// A copy of the list kept only from the notices, the way a list model keeps
// its rows: each "about to" must come while the list is still as before,
// each "done" once the change is made, with the row that changed.
class MirroringObserver : public SharedListObserver {
 public:
  explicit MirroringObserver(const SharedList& list) : list_(list) {}
  void LineAboutToBeInserted(int index) override {
    Open(index, static_cast<int>(rows.size()));
    ExpectUnchanged();
  }
  void LineInserted(int index) override {
    Close(index);
    ASSERT_EQ(list_.Count(), static_cast<int>(rows.size()) + 1);
    rows.emplace(rows.begin() + index, list_.Line(index));
  }
  void LineAboutToBeRemoved(int index) override {
    Open(index, static_cast<int>(rows.size()) - 1);
    ExpectUnchanged();
  }
  void LineRemoved(int index) override {
    Close(index);
    ASSERT_EQ(list_.Count(), static_cast<int>(rows.size()) - 1);
    rows.erase(rows.begin() + index);
  }
  void LinesAboutToBeReset() override {
    Open(0, 0);
    ExpectUnchanged();
  }
  void LinesReset() override {
    Close(0);
    rows = list_.Lines();
  }
  void Refreshed() override {}

  std::vector<std::string> rows;

 private:
  void ExpectUnchanged() {
    EXPECT_EQ(list_.Count(), static_cast<int>(rows.size()));
    EXPECT_EQ(list_.Lines(), rows) << "the list changed before it was announced";
  }
  void Open(int index, int maxIndex) {
    EXPECT_EQ(pending_, -1) << "a change announced inside another";
    EXPECT_GE(index, 0);
    EXPECT_LE(index, std::max(maxIndex, 0));
    pending_ = index;
  }
  void Close(int index) {
    EXPECT_EQ(pending_, index) << "done for another row than announced";
    pending_ = -1;
  }
  const SharedList& list_;
  int pending_ = -1;
};

// The fast comparison against the plain definition: ASCII letters folded,
// then unsigned bytes, then length. Long shared prefixes take the
// eight-byte path, differences of letter case the slow one.
TEST(SharedList, CompareLinesMatchesFoldedOrder) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const std::string alphabet = "aAzZ09/._\x7f\x80\xff";
  const std::string prefixes[] = {"", "http://Site.example/", "http://site.example/pictures/"};
  auto randomLine = [&] {
    std::string s = prefixes[random() % 3];
    const int n = static_cast<int>(random() % 12);
    for (int i = 0; i < n; ++i) s += alphabet[random() % alphabet.size()];
    return s;
  };
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (int round = 0; round < 200000; ++round) {
    const std::string a = randomLine(), b = randomLine();
    const std::string fa = Fold(a), fb = Fold(b);
    const int expected = fa == fb ? 0
                         : std::lexicographical_compare(fa.begin(), fa.end(), fb.begin(), fb.end(),
                                                        [](char x, char y) {
                                                          return static_cast<unsigned char>(x) <
                                                                 static_cast<unsigned char>(y);
                                                        })
                             ? -1
                             : 1;
    ASSERT_EQ(sign(CompareLines(a, b)), expected) << "'" << a << "' against '" << b << "'";
  }
}

// Random operations against a sorted vector: same lines in the same order,
// and Find agrees with a linear search.
TEST(SharedList, MatchesSortedVectorModel) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // Short lines meet each other often. Lines behind a long shared prefix (in
  // either letter case) give the blocks long shared beginnings and keys that
  // decide or tie; NUL bytes meet the keys' zero padding.
  const std::string alphabet("aAbBzZ/._\x7f\x80\xff\0", 13);
  const std::string prefixes[] = {"", "", "http://Site.example/", "HTTP://site.EXAMPLE/dir/"};
  auto randomLine = [&] {
    std::string s = prefixes[random() % 4];
    const int n = static_cast<int>(random() % (s.empty() ? 4 : 12));
    for (int i = 0; i < n; ++i) s += alphabet[random() % alphabet.size()];
    return s;
  };
  SharedList list;
  MirroringObserver mirror(list);
  list.SetObserver(&mirror);
  SharedList other;
  other.Add("other");
  std::vector<std::string> model;
  auto less = [](const std::string& a, const std::string& b) {
    const std::string fa = Fold(a), fb = Fold(b);
    return std::lexicographical_compare(
        fa.begin(), fa.end(), fb.begin(), fb.end(), [](char x, char y) {
          return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
  };
  for (int step = 0; step < 20000; ++step) {
    const int op = static_cast<int>(random() % 10);
    if (op < 5) {
      const std::string line = randomLine();
      list.Add(line);
      model.insert(std::upper_bound(model.begin(), model.end(), line, less), line);
    } else if (op == 5) {
      const std::string line = randomLine();
      const bool present = std::any_of(model.begin(), model.end(),
                                       [&](const std::string& m) { return Fold(m) == Fold(line); });
      const int index = list.AddIfAbsent(line);
      ASSERT_EQ(index == -1, present) << "line '" << line << "' at step " << step;
      if (!present) {
        const auto at = std::upper_bound(model.begin(), model.end(), line, less);
        ASSERT_EQ(index, at - model.begin());
        model.insert(at, line);
      }
    } else if (op < 8 && !model.empty()) {
      const int index = static_cast<int>(random() % model.size());
      list.Delete(index);
      model.erase(model.begin() + index);
    } else if (op == 8) {
      const std::string line = randomLine();
      const int found = list.Find(line);
      const bool present = std::any_of(model.begin(), model.end(),
                                       [&](const std::string& m) { return Fold(m) == Fold(line); });
      ASSERT_EQ(found != -1, present) << "line '" << line << "' at step " << step;
      if (found != -1) {
        ASSERT_EQ(Fold(model[static_cast<size_t>(found)]), Fold(line));
      }
    } else if (random() % 2000 == 0) {  // rare, so the list grows past a few blocks
      list.Clear();
      model.clear();
    } else if (random() % 100 == 0) {
      list.Assign(other);
      model = other.Lines();
    } else if (random() % 100 == 0) {
      // Keep every other line, as a search-delete pass does.
      std::vector<std::string> kept;
      for (size_t i = 0; i < model.size(); i += 2) kept.push_back(model[i]);
      list.AssignSorted(kept);
      model = kept;
    }
    ASSERT_EQ(list.Count(), static_cast<int>(model.size())) << "step " << step;
    if (step % 500 == 0) {
      ASSERT_EQ(mirror.rows, model) << "step " << step;
    }
  }
  ASSERT_EQ(list.Lines(), model);
  ASSERT_EQ(mirror.rows, model);
}

// The list's order, letter case ignored, equal lines as they came: the same
// as a stable sort by CompareLines, for strings and for views.
TEST(SharedList, SortedLinesIsTheListsOrder) {
  const std::vector<std::string> lines = {"b",  "B", "a10", "A2", "a1",          "", "b", "Ab",
                                          "aB", "~", "Z",   "z",  "\xe3\x81\x82"};
  std::vector<std::string> expected = lines;
  std::stable_sort(
      expected.begin(), expected.end(),
      [](const std::string& a, const std::string& b) { return CompareLines(a, b) < 0; });
  EXPECT_EQ(SortedLines(lines), expected);
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  const std::vector<std::string_view> sorted = SortedLines(views);
  EXPECT_EQ(std::vector<std::string>(sorted.begin(), sorted.end()), expected);
  EXPECT_EQ(SortedLines(expected), expected);  // already sorted: as it is
}

}  // namespace
}  // namespace tramo::crawl
