// SPDX-License-Identifier: MIT
#include "files/SessionFile.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

#include "crawl/CrawlContext.h"
#include "crawl/CrawlView.h"
#include "crawl/Hensu.h"
#include "platform/LockedUiThread.h"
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
  s.caFile = "/etc/ca dir/ca.pem";
  for (const char* on : {"https", "same-host", "no-parent", "once", "modern-html", "robots"})
    s.options[on] = "1";
  s.options["wait-ms"] = "1500";
  s.options["per-host"] = "2";
  s.options["retry-rate-limited"] = "3";
  s.waiting = {"http://h/a.html", "http://h/\xe7\x94\xbb.html", ""};
  s.found = {"https://h/b.html"};
  s.analysis = {"http://h/x.jpg", "http://h/tab\there.jpg"};
  s.url = {"anything \x01 the user pasted"};
  s.fetched = {"http://h/index.html"};
  s.referrers = {{"http://h/x.jpg", "http://h/\x82\xa0/index.html", 1}};
  s.holds = {{"http://h:80", std::chrono::seconds(42), std::chrono::seconds(20), true}};
  s.noCheckCertificate = 1;
  s.forbidden = {"private/", "\x82\xa0"};
  s.retried = {{"http://h/busy.html", 2}};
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
// How a file is damaged: made from a good one.
struct DamageCase {
  const char* name;
  std::string (*damage)(std::string good);
  std::string reason;
};

class DamagedSessionFiles : public ::testing::TestWithParam<DamageCase> {};

// A damaged file is refused with its reason; nothing is read from it and
// it is left as it is.
TEST_P(DamagedSessionFiles, AreRefused) {
  const std::string bytes = GetParam().damage(SessionText(Rich()));
  testing::TempDir dir;
  dir.Write("s", bytes);
  SessionState state = Rich();
  state.start = "kept";
  EXPECT_EQ(ReadSessionFile(dir.path() + "/s", state), GetParam().reason);
  EXPECT_EQ(state.start, "kept");
  EXPECT_EQ(dir.Read("s"), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    , DamagedSessionFiles,
    ::testing::Values(
        DamageCase{"HalfCut", [](std::string good) { return good.substr(0, good.size() / 2); },
                   "the file is cut short"},
        DamageCase{"LastByteCut", [](std::string good) { return good.substr(0, good.size() - 1); },
                   "the file is cut short"},
        DamageCase{"Changed",
                   [](std::string good) {
                     good[good.find("x.jpg")] = 'y';
                     return good;
                   },
                   "the file was changed (its CRC-32 differs)"},
        DamageCase{"OtherVersion",
                   [](std::string good) { return good.replace(0, 15, "Tramo session 2"); },
                   "a session file of another version"},
        DamageCase{"SettingsFile", [](std::string) { return std::string("Tramo.ini\n"); },
                   "not a session file of this program"},
        DamageCase{"Empty", [](std::string) { return std::string(); },
                   "not a session file of this program"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SessionFile, Crc32CheckValue) {
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);  // the check value of CRC-32
}

// The same text with its CRC line made good again, as a damaged file that
// still passes the CRC would be.
std::string WithCrc(std::string text) {
  text = text.substr(0, text.rfind("crc32 "));
  char crc[32];
  std::snprintf(crc, sizeof crc, "crc32 %08x\n", static_cast<unsigned>(Crc32(text)));
  return text + crc;
}

// A value out of the range its option takes refuses the file, naming it.
TEST(SessionFile, ValuesOutOfRangeAreRefused) {
  struct Case {
    std::string setting, value, reason;
  };
  const Case cases[] = {
      {"time-out=200", "time-out=2147483647",
       "the setting time-out is out of range (60 to 320): 2147483647"},
      {"depth=5", "depth=0", "the setting depth is out of range (1 to 20): 0"},
      {"per-host=2", "per-host=9", "the setting per-host is out of range (1 to 5): 9"},
      {"wait-ms=1500", "wait-ms=-1",
       "the setting wait-ms is out of range (0, or 100 to 60000): -1"},
      {"wait-ms=1500", "wait-ms=50",
       "the setting wait-ms is out of range (0, or 100 to 60000): 50"},
      {"retry-rate-limited=3", "retry-rate-limited=11",
       "the setting retry-rate-limited is out of range (0 to 10): 11"},
      {"https=1", "https=2", "the setting https is out of range (0 to 1): 2"},
  };
  for (const Case& c : cases) {
    std::string text = SessionText(Rich());
    ASSERT_NE(text.find("\n" + c.setting + "\n"), std::string::npos) << c.setting;
    text.replace(text.find("\n" + c.setting + "\n") + 1, c.setting.size(), c.value);
    SessionState state;
    EXPECT_EQ(ParseSession(WithCrc(text), state), c.reason);
  }
}

// A file written before the forbidden entries, the retry counts and the
// certificate setting were saved reads as without them.
TEST(SessionFile, OlderFilesReadWithoutTheLaterParts) {
  SessionState older = Rich();
  older.noCheckCertificate = 0;
  older.forbidden.clear();
  older.retried.clear();
  std::string text = SessionText(older);
  text.replace(text.find("forbidden 0\nretried 0\n"), 22, "");
  for (const std::string line : {"no-check-certificate=0\n", "modern-urls=0\n", "sitemap=0\n",
                                 "keep-alive=0\n", "added-extensions=\n"})
    text.replace(text.find(line), line.size(), "");
  text.replace(text.find("settings 24\n"), 12, "settings 19\n");
  SessionState read;
  ASSERT_EQ(ParseSession(WithCrc(text), read), "");
  EXPECT_TRUE(read == older);
}

// What a crawl saves of its settings and tables comes back whole: the CA
// file as an absolute path (a resume may start in another folder), the
// unchecked certificates, the forbidden entries and the retry counts.
TEST(SessionFile, CaptureAndRestoreKeepTheCrawlsSettings) {
  Hensu hensu;
  CrawlState lists;
  platform::LockedUiThread ui;
  NullCrawlView view;
  ServerGate gate;
  CrawlContext ctx{hensu, lists, ui, view};
  ctx.gate = &gate;
  hensu.SetTls({true, "certs/ca.pem"});
  lists.ListBox2.AssignSorted({"private/"});
  gate.RateLimited("http://h:80", "http://h/busy.html", std::chrono::seconds(1));
  const SessionState saved = CaptureSession(ctx);
  char folder[4096];
  ASSERT_NE(::getcwd(folder, sizeof folder), nullptr);
  EXPECT_EQ(saved.caFile, std::string(folder) + "/certs/ca.pem");
  EXPECT_EQ(saved.forbidden, std::vector<std::string>{"private/"});
  EXPECT_EQ(saved.retried, (std::map<std::string, int>{{"http://h/busy.html", 1}}));

  SessionState other = saved;
  other.noCheckCertificate = 1;
  other.caFile.clear();
  Hensu hensu2;
  CrawlState lists2;
  ServerGate gate2;
  CrawlContext ctx2{hensu2, lists2, ui, view};
  ctx2.gate = &gate2;
  RestoreSession(ctx2, other);
  EXPECT_FALSE(hensu2.Tls().verify);
  EXPECT_EQ(lists2.ListBox2.Lines(), std::vector<std::string>{"private/"});
  EXPECT_EQ(gate2.RetryCounts(), saved.retried);
  CrawlState lists3;
  CrawlContext ctx3{hensu2, lists3, ui, view};
  RestoreSession(ctx3, other, RestoreForbidden::kNo);
  EXPECT_TRUE(lists3.ListBox2.Empty());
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
