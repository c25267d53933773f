// SPDX-License-Identifier: MIT
// A crawl saved as it goes and resumed: tramo-cli with --session stopped
// by SIGINT at several moments, then --resume, ends with the same analysis
// and next-level lists as the same crawl run without a stop.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/ExternalServer.h"
#include "support/SiteServer.h"
#include "support/TempDir.h"

namespace tramo {
namespace {

using testing::Ok;
using testing::SiteServer;
using Lines = std::set<std::string>;

Lines ReadLines(const std::string& path) {
  std::ifstream in(path);
  Lines lines;
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

// Three levels: index, three pages, six pages (each with its image), and
// the pages the last level finds; every page takes a moment to answer.
std::map<std::string, std::vector<SiteServer::Reply>> Site() {
  const std::chrono::milliseconds delay(80);
  std::map<std::string, std::vector<SiteServer::Reply>> site;
  site["/index.html"] = {
      {Ok("<img src=i.jpg><a href=a1.html><a href=a2.html><a href=a3.html>"), delay}};
  for (int a = 1; a <= 3; ++a) {
    const std::string n = std::to_string(a);
    site["/a" + n + ".html"] = {
        {Ok("<img src=a" + n + ".jpg><a href=b" + n + "1.html><a href=b" + n + "2.html>"), delay}};
    for (int b = 1; b <= 2; ++b) {
      const std::string m = n + std::to_string(b);
      site["/b" + m + ".html"] = {{Ok("<img src=b" + m + ".jpg><a href=c" + m + ".html>"), delay}};
    }
  }
  return site;
}

TEST(SessionResume, InterruptedAndResumedCrawlEndsAsTheWholeOne) {
  testing::TempDir dir;
  SiteServer whole("127.0.0.1", Site());
  const std::string cli = TRAMO_CLI_PATH;
  const testing::ProgramResult plain =
      testing::RunProgram({cli, "-q", "-l", "3", "-o", dir.path() + "/out", "--next",
                           dir.path() + "/next", whole.base() + "/index.html"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  // Paths only: each run has a server of its own.
  const auto paths = [](const Lines& lines, const std::string& base) {
    Lines out;
    for (const std::string& line : lines) out.insert(line.substr(base.size()));
    return out;
  };
  const Lines analysis = paths(ReadLines(dir.path() + "/out"), whole.base());
  const Lines next = paths(ReadLines(dir.path() + "/next"), whole.base());
  ASSERT_EQ(analysis.size(), 10u);
  ASSERT_EQ(next.size(), 6u);

  // Stopped when the server has seen this many requests: the start page in
  // flight, the second level in flight, the third level begun, near its end.
  for (const size_t seen : {1u, 4u, 5u, 9u}) {
    SiteServer site("127.0.0.1", Site());
    const std::string session = dir.path() + "/session-" + std::to_string(seen);
    std::thread interrupter;
    const testing::ProgramResult stopped = testing::RunProgram(
        {cli, "-v", "-l", "3", "--session", session, site.base() + "/index.html"}, [&](pid_t pid) {
          interrupter = std::thread([&site, pid, seen] {
            site.WaitRequests(seen);
            ::kill(pid, SIGINT);
          });
        });
    interrupter.join();
    EXPECT_EQ(stopped.exitCode, 4) << seen << ": " << stopped.err;
    const testing::ProgramResult resumed =
        testing::RunProgram({cli, "-v", "--resume", session, "--session", session, "-o",
                             dir.path() + "/out2", "--next", dir.path() + "/next2"});
    EXPECT_EQ(resumed.exitCode, 0) << seen << ": " << resumed.err;
    EXPECT_EQ(paths(ReadLines(dir.path() + "/out2"), site.base()), analysis)
        << seen << "\n"
        << stopped.err << resumed.err;  // the pages' lines say what happened
    EXPECT_EQ(paths(ReadLines(dir.path() + "/next2"), site.base()), next) << seen;
  }
}

// The forbidden entries in effect travel in the file: the resumed crawl
// keeps out what the first run kept out. Its first line says what it took up.
TEST(SessionResume, ForbiddenEntriesTravelInTheFile) {
  testing::TempDir dir;
  dir.Write("forbid", "a2\n");
  SiteServer site("127.0.0.1", Site());
  const std::string cli = TRAMO_CLI_PATH;
  const std::string session = dir.path() + "/session";
  std::thread interrupter;
  const testing::ProgramResult stopped =
      testing::RunProgram({cli, "-q", "-l", "3", "-f", dir.path() + "/forbid", "--session", session,
                           site.base() + "/index.html"},
                          [&](pid_t pid) {
                            interrupter = std::thread([&site, pid] {
                              site.WaitRequests(1);
                              ::kill(pid, SIGINT);
                            });
                          });
  interrupter.join();
  ASSERT_EQ(stopped.exitCode, 4) << stopped.err;
  const testing::ProgramResult resumed = testing::RunProgram(
      {cli, "--resume", session, "--session", session, "-o", dir.path() + "/out"});
  ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
  EXPECT_EQ(resumed.err.rfind("tramo-cli: resumed at level 1: analysis list 0, waiting 1\n", 0), 0u)
      << resumed.err;
  for (const auto& request : site.requests())
    EXPECT_EQ(request.path.find("a2"), std::string::npos) << request.path;
  const Lines out = ReadLines(dir.path() + "/out");
  EXPECT_EQ(out.count(site.base() + "/a1.jpg"), 1u);
  EXPECT_EQ(out.count(site.base() + "/a2.jpg"), 0u);
  EXPECT_EQ(out.size(), 7u);  // i, a1, a3, b11, b12, b31, b32
}

// A finished crawl resumed: one line, status 0, nothing fetched, the file as it was.
TEST(SessionResume, AFinishedCrawlIsNotResumedAgain) {
  testing::TempDir dir;
  SiteServer site("127.0.0.1", Site());
  const std::string cli = TRAMO_CLI_PATH;
  const std::string session = dir.path() + "/session";
  ASSERT_EQ(
      testing::RunProgram({cli, "-q", "-l", "1", "--session", session, site.base() + "/index.html"})
          .exitCode,
      0);
  const std::string saved = dir.Read("session");
  const size_t requests = site.requests().size();
  for (int i = 0; i < 2; ++i) {
    const testing::ProgramResult again = testing::RunProgram(
        {cli, "--resume", session, "--session", session, "-o", dir.path() + "/out"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.err, "tramo-cli: the saved crawl had already ended\n");
    EXPECT_EQ(dir.Read("session"), saved);
    EXPECT_EQ(site.requests().size(), requests);
    EXPECT_EQ(ReadLines(dir.path() + "/out"), Lines{site.base() + "/i.jpg"});
  }
}

// A second process given the same session file is refused with one line.
TEST(SessionResume, ASessionFileServesOneProcess) {
  testing::TempDir dir;
  SiteServer site("127.0.0.1", {{"/index.html", {{""}}}});  // silent until stopped
  const std::string cli = TRAMO_CLI_PATH;
  const std::string session = dir.path() + "/session";
  std::thread second;
  testing::ProgramResult refused;
  const testing::ProgramResult first = testing::RunProgram(
      {cli, "-q", "--session", session, site.base() + "/index.html"}, [&](pid_t pid) {
        second = std::thread([&, pid] {
          site.WaitRequests(1);
          refused = testing::RunProgram({cli, "-q", "--session", session, site.base() + "/x.html"});
          ::kill(pid, SIGINT);
        });
      });
  second.join();
  EXPECT_EQ(first.exitCode, 4) << first.err;
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.err,
            "tramo-cli: the session file " + session + " is in use by another tramo-cli\n");
  EXPECT_EQ(dir.Names(), "session");  // the lock file goes with its process
}

TEST(SessionResume, ResumeRefusesOptionsAndDamagedFiles) {
  testing::TempDir dir;
  dir.Write("bad", "Tramo session 1\nsettings 0\n");
  const std::string cli = TRAMO_CLI_PATH;
  const testing::ProgramResult damaged =
      testing::RunProgram({cli, "--resume", dir.path() + "/bad"});
  EXPECT_EQ(damaged.exitCode, 2);
  EXPECT_NE(damaged.err.find("cannot resume " + dir.path() + "/bad: the file is cut short"),
            std::string::npos)
      << damaged.err;
  EXPECT_EQ(dir.Read("bad"), "Tramo session 1\nsettings 0\n");
  const testing::ProgramResult options =
      testing::RunProgram({cli, "--resume", dir.path() + "/bad", "-l", "2"});
  EXPECT_EQ(options.exitCode, 2);
  EXPECT_NE(options.err.find("-l is refused"), std::string::npos) << options.err;
  const testing::ProgramResult certificate =
      testing::RunProgram({cli, "--resume", dir.path() + "/bad", "--no-check-certificate"});
  EXPECT_NE(certificate.err.find("--no-check-certificate is refused"), std::string::npos)
      << certificate.err;
}

#ifdef TRAMO_WINDOW_PATH
// SIGTERM (a logout, say) ends the window as a close does, without its
// question, and what a close saves is saved: status 0 and the settings file.
TEST(SessionResume, WindowEndsOnSigtermAndSaves) {
  testing::TempDir config;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  const testing::ProgramResult r = testing::RunProgram({TRAMO_WINDOW_PATH}, [](pid_t pid) {
    // Sent once the window has blocked the signal for its own handling.
    const auto blocked = [pid] {
      std::ifstream status("/proc/" + std::to_string(pid) + "/status");
      for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigBlk:", 0) == 0)
          return (std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGTERM - 1))) != 0;
      }
      return false;
    };
    // (a deadline: a window that never blocks the signal fails the test, not CI)
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!blocked() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(pid, SIGTERM);
  });
  if (old != nullptr) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(config.Read("tramo/system/Tramo.ini").find("{\\rtf1"), std::string::npos);
}
#endif

}  // namespace
}  // namespace tramo
