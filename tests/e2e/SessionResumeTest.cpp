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
    while (!blocked()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(pid, SIGTERM);
  });
  if (old != nullptr) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(config.Read("tramo/system/Tramo.ini").find("{\\rtf1"), std::string::npos);
}
#endif

}  // namespace
}  // namespace tramo
