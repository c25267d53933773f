// SPDX-License-Identifier: MIT
#include "crawl/ForbiddenMatcher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "crawl/SharedList.h"

namespace tramo::crawl {
namespace {

// The forbidden rule as written: some non-empty entry occurs in the address.
bool Reference(const std::vector<std::string>& entries, const std::string& address) {
  // Empty entries are skipped, as the EmptyEntryForbidsNothing row expects; find compares bytes,
  // so NUL and high bytes count like any other.
  for (const std::string& entry : entries) {
    if (!entry.empty() && address.find(entry) != std::string::npos) return true;
  }
  return false;
}

// The views point into entries, which every caller here keeps alive for as long as the matcher
// built from them is used.
std::vector<std::string_view> Views(const std::vector<std::string>& entries) {
  return {entries.begin(), entries.end()};
}

struct MatchCase {
  const char* name;
  std::vector<std::string> entries;
  std::string address;
  bool forbidden;
};

class ForbiddenMatcherRows : public ::testing::TestWithParam<MatchCase> {};

// Each row builds its own matcher and checks a single address.
TEST_P(ForbiddenMatcherRows, Decide) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(ForbiddenMatcher(Views(c.entries)).Matches(c.address), c.forbidden);
}

INSTANTIATE_TEST_SUITE_P(
    , ForbiddenMatcherRows,
    ::testing::Values(
        MatchCase{"NoEntries", {}, "http://h/", false},
        MatchCase{"EmptyEntryForbidsNothing", {""}, "http://h/", false},
        MatchCase{"EntryInTheAddress", {"ads"}, "http://h/ads/x.html", true},
        MatchCase{"LetterCaseCounts", {"ADS"}, "http://h/ads/x.html", false},
        MatchCase{"FoundThroughTheFailureLink", {"abcd", "bc"}, "xabcx", true},
        MatchCase{"SecondEntryAfterAPartialFirst", {"abcd", "bcx"}, "xabcx", true},
        MatchCase{"NeitherEntry", {"abcd", "bcy"}, "xabcx", false},
        MatchCase{"RepeatedLetters", {"aab"}, "aaab", true},
        MatchCase{"NulInside", {std::string("a\0b", 3)}, std::string("xa\0bx", 5), true},
        MatchCase{"Utf8Bytes", {"\xe7\x94\xbb"}, "http://h/\xe7\x94\xbb.jpg", true},
        MatchCase{"LongerThanTheAddress", {"http://h/a/", "http://h/ab"}, "http://h/a", false}),
    [](const auto& row) { return std::string(row.param.name); });

// Random entries and addresses over a small alphabet (NUL included) and
// with long shared prefixes, against the plain scan.
TEST(ForbiddenMatcher, AgreesWithThePlainScan) {
  // A fixed seed makes a failing round repeatable, and the message names the round and address.
  std::mt19937 random(20261213);
  // Few letters make overlaps and shared prefixes between entries frequent, and NUL and 0xff check
  // that bytes 0 and 255 are matched like the rest.
  const std::string alphabet = std::string("ab/.\0", 5) + "\xff";
  const auto text = [&](size_t maxLength) {
    // One draw in three starts with a common scheme-and-host prefix, giving entries and addresses
    // long shared beginnings.
    std::string out = random() % 3 == 0 ? "http://host/" : "";
    const size_t length = random() % (maxLength + 1);
    for (size_t i = 0; i < length; ++i) out += alphabet[random() % alphabet.size()];
    return out;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> entries;
    // Zero to eleven entries, each up to six random bytes after the optional prefix, so empty and
    // repeated entries occur.
    const size_t count = random() % 12;
    for (size_t i = 0; i < count; ++i) entries.push_back(text(6));
    // One matcher answers 50 addresses per round, so state left over from one Matches call would
    // change a later answer.
    const ForbiddenMatcher matcher(Views(entries));
    for (int i = 0; i < 50; ++i) {
      const std::string address = text(30);
      ASSERT_EQ(matcher.Matches(address), Reference(entries, address))
          << "round " << round << " address " << address;
    }
  }
}

// The cache gives the same matcher until the list changes, then a new one.
TEST(ForbiddenMatcher, CacheFollowsTheList) {
  // first is kept across the change to show that an existing matcher is not rebuilt in place.
  SharedList list;
  ForbiddenCache cache;
  list.Add("ads");
  const auto first = cache.For(list);
  EXPECT_EQ(cache.For(list), first);
  EXPECT_TRUE(first->Matches("http://h/ads/"));
  // Delete then Add changes the contents; the cache must notice and build a new matcher.
  list.Delete(0);
  list.Add("track");
  const auto second = cache.For(list);
  EXPECT_NE(second, first);
  EXPECT_FALSE(second->Matches("http://h/ads/"));
  EXPECT_TRUE(second->Matches("http://h/track/"));
  EXPECT_TRUE(first->Matches("http://h/ads/"));  // the old one is never changed
}

}  // namespace
}  // namespace tramo::crawl
