// SPDX-License-Identifier: MIT
// The exports read by the real curl and aria2c: a hostile page's links and a
// hostile list's lines bring each listed file once, and nothing else.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "e2e/CliRun.h"
#include "support/ExternalServer.h"
#include "support/SiteServer.h"
#include "support/TempDir.h"

namespace tramo::e2e {
namespace {

using testing::Nginx;
using testing::ProgramResult;
using testing::RunProgram;
using testing::TempDir;

// Files whose names curl would read as globs, or that would end its line.
const Lines kHostileNames = {"big[1-3].jpg", "brace{1}.jpg", "x[x].jpg",
                             "sp ace.jpg",   "a<b>^`|.jpg",  "\xe7\x94\xbb.jpg"};

// How many GET lines of nginx's log name `path` (as requested, encoded).
size_t Gets(const Lines& log, const std::string& needle) {
  return std::count_if(log.begin(), log.end(), [&](const std::string& line) {
    return line.rfind("\"GET " + needle + " ", 0) == 0;
  });
}

TEST(ExportDownload, CurlFetchesEachHostileLinkOnceAndNothingElse) {
  const std::string curl = testing::FindProgram("curl");
  ASSERT_FALSE(curl.empty()) << "curl is needed";
  TempDir root;
  std::string page;
  for (const std::string& name : kHostileNames) {
    page += "<img src=\"" + name + "\">";
    root.Write(name, "file " + name);
  }
  root.Write("index.html", page + "<img src=\"gone.jpg\">");
  Nginx nginx(root.path());
  TempDir out;
  const ProgramResult crawl = Cli(
      {"-q", "-l", "1", "--curl-config", out.path() + "/list.curl", nginx.base() + "/index.html"});
  ASSERT_EQ(crawl.exitCode, 0) << crawl.err;
  ASSERT_EQ(nginx.AccessLog(1).size(), 1u);

  TempDir scratch;
  std::filesystem::create_directory(scratch.path() + "/dl");
  const ProgramResult curled = RunProgram({"/bin/sh", "-c",
                                           "cd '" + scratch.path() + "/dl' && exec " + curl +
                                               " -sS --config '" + out.path() + "/list.curl'"});
  // gone.jpg answers 404: "fail" makes curl say so instead of saving the error page.
  EXPECT_NE(curled.err.find("404"), std::string::npos) << curled.err;
  const Lines log = nginx.AccessLog(1 + kHostileNames.size() + 1);
  EXPECT_EQ(log.size(), 1 + kHostileNames.size() + 1) << ::testing::PrintToString(log);
  EXPECT_EQ(Gets(log, "/big%5B1-3%5D.jpg"), 1u);
  EXPECT_EQ(Gets(log, "/brace%7B1%7D.jpg"), 1u);
  EXPECT_EQ(Gets(log, "/x%5Bx%5D.jpg"), 1u);
  EXPECT_EQ(Gets(log, "/sp%20ace.jpg"), 1u);
  EXPECT_EQ(Gets(log, "/a%3Cb%3E%5E%60%7C.jpg"), 1u);
  EXPECT_EQ(Gets(log, "/%E7%94%BB.jpg"), 1u);
  size_t saved = 0;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path() + "/dl")) {
    ++saved;
    EXPECT_NE(entry.path().filename().string(), "gone.jpg");
  }
  EXPECT_EQ(saved, kHostileNames.size());
  EXPECT_EQ(scratch.Names(), "dl");
}

TEST(ExportDownload, Aria2ReadsNoOptionFromAListLine) {
  const std::string aria2 = testing::FindProgram("aria2c");
  ASSERT_FALSE(aria2.empty()) << "aria2 is needed";
  TempDir root;
  root.Write("a.jpg", "image a");
  root.Write("b.jpg", "image b");
  Nginx nginx(root.path());
  TempDir scratch;
  TempDir out;
  // Lines of a pasted or saved list that an aria2 input file would take as
  // options of the address above them.
  out.Write("list.txt", nginx.base() + "/a.jpg\n  dir=" + scratch.path() + "/evil\n" +
                            "\tout=../../stolen.jpg\n  " + nginx.base() + "/b.jpg  \n");
  const ProgramResult exported =
      Cli({"-q", "--check-list", out.path() + "/list.txt", "--aria2", out.path() + "/list.aria2"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  EXPECT_EQ(ReadFile(out.path() + "/list.aria2"),
            nginx.base() + "/a.jpg\n" + nginx.base() + "/b.jpg\n");

  const ProgramResult dry = RunProgram(
      {aria2, "--dry-run", "-q", "-d", scratch.path() + "/dl", "-i", out.path() + "/list.aria2"});
  EXPECT_EQ(dry.exitCode, 0) << dry.err << dry.out;
  const ProgramResult fetched =
      RunProgram({aria2, "-q", "-d", scratch.path() + "/dl", "-i", out.path() + "/list.aria2"});
  EXPECT_EQ(fetched.exitCode, 0) << fetched.err << fetched.out;
  EXPECT_EQ(scratch.Names(), "dl");
  EXPECT_EQ(ReadFile(scratch.path() + "/dl/a.jpg"), "image a");
  EXPECT_EQ(ReadFile(scratch.path() + "/dl/b.jpg"), "image b");
}

// The referring page is the page as finally fetched, after its
// redirections: what a browser would send as Referer.
TEST(ExportDownload, ReferringPageIsThePageAsFetched) {
  testing::SiteServer site(
      "127.0.0.1",
      {{"/start.html", {{"HTTP/1.0 302 Found\r\nLocation: /gallery/index.html\r\n\r\n"}}},
       {"/gallery/index.html", {{testing::Ok("<img src=/a.jpg>")}}}});
  TempDir out;
  const ProgramResult crawl =
      Cli({"-q", "-l", "1", "--tsv", out.path() + "/list.tsv", site.base() + "/start.html"});
  ASSERT_EQ(crawl.exitCode, 0) << crawl.err;
  EXPECT_EQ(ReadFile(out.path() + "/list.tsv"), "address\treferer\tlevel\n" + site.base() +
                                                    "/a.jpg\t" + site.base() +
                                                    "/gallery/index.html\t1\n");
}

}  // namespace
}  // namespace tramo::e2e
