// SPDX-License-Identifier: MIT
#include "crawl/SessionFile.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace tramo::crawl {
namespace {

SessionState Rich() {
  SessionState s;
  s.start = "http://h/\x82\xa0/index.html";
  s.maxLevel = 5;
  s.levelsDone = 2;
  s.overflow = 1;
  s.timeOutSec = 200;
  s.extensions = "1010101";
  s.port = "8080";
  s.proxy = "proxy=x";  // an "=" in a value
  s.proxyPort = "3128";
  s.https = 1;
  s.caFile = "/etc/ca dir/ca.pem";
  s.sameHost = s.noParent = s.once = s.modern = s.robots = 1;
  s.waitMs = 1500;
  s.perHost = 2;
  s.retries = 3;
  s.waiting = {"http://h/a.html", "http://h/\xe7\x94\xbb.html", ""};
  s.found = {"https://h/b.html"};
  s.analysis = {"http://h/x.jpg", "http://h/tab\there.jpg"};
  s.url = {"anything \x01 the user pasted"};
  s.fetched = {"http://h/index.html"};
  s.referrers = {{"http://h/x.jpg", "http://h/\x82\xa0/index.html", 1}};
  s.holds = {{"http://h:80", std::chrono::seconds(42), std::chrono::seconds(20), true}};
  return s;
}

TEST(SessionFile, RoundTrip) {
  const SessionState cases[] = {SessionState{}, Rich()};
  for (const SessionState& state : cases) {
    const std::string text = SessionText(state);
    EXPECT_EQ(text.rfind("Tramo session 1\n", 0), 0u);
    SessionState read;
    ASSERT_EQ(ParseSession(text, read), "") << text;
    EXPECT_TRUE(read == state) << text;
  }
  testing::TempDir dir;
  ASSERT_EQ(WriteSessionFile(dir.path() + "/s", Rich()), "");
  SessionState read;
  ASSERT_EQ(ReadSessionFile(dir.path() + "/s", read), "");
  EXPECT_TRUE(read == Rich());
}

// A cut file, a changed byte and another version are refused with a reason,
// and left as they are.
TEST(SessionFile, DamagedFilesAreRefused) {
  const std::string good = SessionText(Rich());
  std::string changed = good;
  changed[good.find("x.jpg")] = 'y';
  std::string otherVersion = good;
  otherVersion.replace(0, 15, "Tramo session 2");
  struct Case {
    std::string bytes;
    std::string reason;
  };
  const Case cases[] = {
      {good.substr(0, good.size() / 2), "the file is cut short"},
      {good.substr(0, good.size() - 1), "the file is cut short"},
      {changed, "the file was changed (its CRC-32 differs)"},
      {otherVersion, "a session file of another version"},
      {"Tramo.ini\n", "not a session file of this program"},
      {"", "not a session file of this program"},
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    dir.Write("s", c.bytes);
    SessionState state = Rich();
    state.start = "kept";
    EXPECT_EQ(ReadSessionFile(dir.path() + "/s", state), c.reason);
    EXPECT_EQ(state.start, "kept");  // nothing read into it
    EXPECT_EQ(dir.Read("s"), c.bytes);
  }
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);  // the check value of CRC-32
}

// A device that never ends is refused before anything is read from it.
TEST(SessionFile, OnlyARegularFileIsRead) {
  SessionState state;
  EXPECT_EQ(ReadSessionFile("/dev/zero", state), "not a regular file");
  testing::TempDir dir;
  EXPECT_EQ(ReadSessionFile(dir.path(), state), "not a regular file");
}

}  // namespace
}  // namespace tramo::crawl
