// SPDX-License-Identifier: MIT
// Whole crawls by tramo-cli against nginx and tinyproxy started here on
// 127.0.0.1: the lists, the options, the outputs.

#include <fcntl.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "crawl/CrawlSession.h"
#include "crawl/CrawlView.h"
#include "crawl/Hensu.h"
#include "e2e/CliRun.h"
#include "http/ScriptedServer.h"
#include "platform/LockedUiThread.h"
#include "support/ExternalServer.h"
#include "support/NameServer.h"
#include "support/TestCertificates.h"

namespace tramo::e2e {
namespace {

// One crawl depth with the lists it must give: analysis is the expected stdout and next the
// expected --next file, both as names under the server's base address.
struct DepthCase {
  const char* name;
  int depth;
  Lines analysis;
  Lines next;
};
// Names a row by its name in gtest output.
void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

// Each depth as ever, and with kept connections: the same lists, over at
// most five connections (one per worker).
class CliCrawl : public ::testing::TestWithParam<std::tuple<DepthCase, bool>> {};

// Runs each depth with and without --keep-alive; the lists must be the same either way, and only
// the number of connections is checked in addition.
TEST_P(CliCrawl, ListsMatchTheSite) {
  const auto& [c, kept] = GetParam();
  Nginx nginx(TRAMO_E2E_SITE);
  TempDir out;
  // -q leaves only the analysis list on stdout; --waiting names a file for the waiting list so the
  // test can check that it is left empty.
  Lines args{"-q",
             "-l",
             std::to_string(c.depth),
             "--crlf",
             "--next",
             out.path() + "/next.txt",
             "--waiting",
             out.path() + "/waiting.txt",
             nginx.base() + "/index.html"};
  // Inserted at the front, so the start address stays the last argument.
  if (kept) args.insert(args.begin(), "--keep-alive");
  const ProgramResult r = Cli(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  if (kept) {
    std::set<std::string> connections;
    // The text from each log line's last space onward is taken as the mark of its connection; five
    // workers keeping their connections should leave at most five distinct marks.
    for (const std::string& line : nginx.AccessLog())
      connections.insert(line.substr(line.rfind(' ')));
    EXPECT_LE(connections.size(), 5u);
  }
  // The row's names, prefixed with the server's base address, must appear on stdout in that order.
  EXPECT_EQ(SplitLines(r.out), Prefixed(nginx.base(), c.analysis));
  // With --crlf, list files use CR LF, like the window's.
  EXPECT_EQ(SplitLines(ReadFile(out.path() + "/next.txt"), "\r\n"), Prefixed(nginx.base(), c.next));
  // The waiting file is written but empty: nothing is left waiting once the crawl has run to its
  // depth.
  EXPECT_EQ(ReadFile(out.path() + "/waiting.txt"), "");
  EXPECT_EQ(r.err, "");
}

// At depth 1 only index.html is analysed and its links fill the next list. At depth 2 the 404 page
// of missing.html and private/p.html add from404.jpg and private/secret.jpg. Depth 3 lists the
// same images, but its next list moves on to e.html, with lost.html still in it.
INSTANTIATE_TEST_SUITE_P(
    Table, CliCrawl,
    ::testing::Combine(
        ::testing::Values(
            DepthCase{
                "Depth1", 1, {"x.jpg"}, {"a.html", "b.html", "missing.html", "private/p.html"}},
            // The 404 page of missing.html is analysed like any page.
            DepthCase{"Depth2",
                      2,
                      {"a.jpg", "from404.jpg", "private/secret.jpg", "x.jpg"},
                      {"c.html", "d.html", "lost.html"}},
            DepthCase{"Depth3",
                      3,
                      {"a.jpg", "from404.jpg", "private/secret.jpg", "x.jpg"},
                      {"e.html", "lost.html"}}),
        ::testing::Bool()),
    [](const auto& row) {
      // Gives names such as Depth2 and Depth2KeptConnections.
      return std::string(std::get<0>(row.param).name) +
             (std::get<1>(row.param) ? "KeptConnections" : "");
    });

// Compared with the Depth2 row, forbidding private/ and missing drops private/secret.jpg and
// from404.jpg, and the server never sees a request for either page.
TEST(CliCrawl, ForbiddenEntriesKeepPagesOut) {
  Nginx nginx(TRAMO_E2E_SITE);
  TempDir dir;
  // The forbidden list is given with CR LF line ends, as the window's list is saved.
  dir.Write("forbid.txt", "private/\r\nmissing\r\n");
  const ProgramResult r =
      Cli({"-q", "-l", "2", "-f", dir.path() + "/forbid.txt", nginx.base() + "/index.html"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SplitLines(r.out), Prefixed(nginx.base(), {"a.jpg", "x.jpg"}));
  for (const std::string& line : nginx.AccessLog()) {
    EXPECT_EQ(line.find("private"), std::string::npos) << line;
    EXPECT_EQ(line.find("missing"), std::string::npos) << line;
  }
}

TEST(CliCrawl, ExtensionWordsChooseTheFiles) {
  Nginx nginx(TRAMO_E2E_SITE);
  // -e replaces the default choice of files: x.jpg drops out, the .html pages are listed as files
  // through the word htm, and photo.gif appears.
  const ProgramResult r = Cli({"-q", "-l", "1", "-e", "gif,htm", nginx.base() + "/index.html"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SplitLines(r.out), Prefixed(nginx.base(), {"a.html", "b.html", "missing.html",
                                                       "photo.gif", "private/p.html"}));
}

// Nothing could be analysed: status 3, and the summary says why.
TEST(CliCrawl, UnreachableStartPageIsStatus3) {
  const std::string url = "http://127.0.0.1:" + std::to_string(testing::FreePort()) + "/";
  const ProgramResult quiet = Cli({"-q", url});
  // With -q even this failure leaves stdout and stderr empty; only the status tells.
  EXPECT_EQ(quiet.exitCode, 3);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
  const ProgramResult told = Cli({url});
  EXPECT_EQ(told.exitCode, 3);
  EXPECT_NE(told.err.find("0 pages analysed, 1 failed (refused 1)"), std::string::npos) << told.err;
  // The summary still counts the one level that was attempted.
  EXPECT_NE(told.err.find("completed after 1 levels"), std::string::npos) << told.err;
}

// A start page that answers with an error is analysed, but nothing was
// found: status 3, and the summary's failed total is the sum of its kinds.
TEST(CliCrawl, StartPageAnsweringAnErrorIsStatus3) {
  // Serves a single scripted 404 reply whose body holds an image tag.
  http::testing::ScriptedServer server(
      {http::testing::Reply("HTTP/1.0 404 Not Found\r\n\r\n<img src=a.jpg>")});
  const ProgramResult r = Cli({server.base() + "/typo.html"});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  // The failed total of 1 equals the sum of its listed kinds, here http-error 1.
  EXPECT_NE(r.err.find("1 pages analysed, 1 failed (http-error 1)"), std::string::npos) << r.err;
}

// The per-level lines show the size of the next-level list, and -q
// silences the overflow notice too (the summary's status still says it).
TEST(CliCrawl, LevelLinesAndQuietOverflow) {
  Nginx nginx(TRAMO_E2E_SITE);
  TempDir out;
  const ProgramResult r =
      Cli({"-l", "2", "--next", out.path() + "/next.txt", nginx.base() + "/index.html"});
  const Lines next = SplitLines(ReadFile(out.path() + "/next.txt"));
  EXPECT_NE(r.err.find("level 2 done: "), std::string::npos) << r.err;
  // The number before " next" is the size of the next list that the file holds; for this site no
  // level line reports 0 next.
  EXPECT_NE(r.err.find(", " + std::to_string(next.size()) + " next\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(" 0 next\n"), std::string::npos) << r.err;

  std::string page;
  // Builds one page of 20002 image tags, i0.jpg to i20001.jpg, enough to reach the overflow limit,
  // as the last check shows.
  for (int i = 0; i <= 20001; ++i) page += "<img src=i" + std::to_string(i) + ".jpg>";
  out.Write("page.html", page);
  // --page analyses a saved file as if it had been fetched from --page-url, so no server is
  // needed.
  const Lines args = {"--page", out.path() + "/page.html", "--page-url", "http://h/"};
  Lines quiet = args;
  quiet.insert(quiet.begin(), "-q");
  // With -q the overflow notice is silenced along with everything else.
  EXPECT_EQ(Cli(quiet).err, "");
  EXPECT_NE(Cli(args).err.find("stopped at the overflow limit"), std::string::npos);
}

// A site of lazy and responsive images: with --modern-html the full-size
// images are listed; without it, exactly what the attribute scan finds.
TEST(CliCrawl, ModernHtmlListsTheFullSizeImages) {
  TempDir root;
  // The index page hides its large image in srcset and data-src; b.html hides two more in an
  // inline style and an og:image meta tag.
  root.Write("index.html",
             "<img src=\"thumb.jpg\" srcset=\"thumb.jpg 300w, full.jpg 1200w\">"
             "<img src=\"blank.gif\" data-src=\"lazy.jpg\"><a href=\"b.html\">b</a>");
  root.Write("b.html",
             "<div style=\"background-image: url('bg.jpg')\"></div>"
             "<meta property=\"og:image\" content=\"/share.png\">");
  Nginx nginx(root.path());
  const std::string base = nginx.base();
  // Without --modern-html only the plain src attribute counts, so thumb.jpg is the whole list.
  const ProgramResult off = Cli({"-q", "-l", "2", base + "/index.html"});
  EXPECT_EQ(off.exitCode, 0) << off.err;
  EXPECT_EQ(SplitLines(off.out), Lines{base + "/thumb.jpg"});
  const ProgramResult on = Cli({"-q", "-l", "2", "--modern-html", base + "/index.html"});
  EXPECT_EQ(on.exitCode, 0) << on.err;
  // The list is sorted, and /share.png resolves against the server's root.
  EXPECT_EQ(SplitLines(on.out), (Lines{base + "/bg.jpg", base + "/full.jpg", base + "/lazy.jpg",
                                       base + "/share.png", base + "/thumb.jpg"}));
}

// The hand-off on a guarded site: its images answer 403 unless the Referer
// names one of its pages. The plain list fed to aria2 fails on every file;
// the aria2 and curl exports bring every file, equal to the served one.
TEST(CliCrawl, ExportsCarryTheReferringPage) {
  // Both programs must be installed; a missing one fails the test rather than skipping it.
  const std::string aria2 = testing::FindProgram("aria2c");
  const std::string curl = testing::FindProgram("curl");
  ASSERT_FALSE(aria2.empty() || curl.empty()) << "aria2 and curl are needed";
  TempDir root;
  root.Write("index.html", "<img src=img/a.jpg><a href=sub/b.html>b</a>");
  root.Write("sub/b.html", "<img src=../img/b.png><img src=/img/c.jpg>");
  root.Write("img/a.jpg", "image a");
  // b.png holds a NUL and a 0xFF byte, so any text handling on the way would show as a difference.
  root.Write("img/b.png", std::string("image b \0\xff", 10));
  root.Write("img/c.jpg", std::string(100000, 'c'));
  Nginx nginx(root.path(),
              "    location /img/ {\n"
              "      valid_referers ~^127\\.0\\.0\\.1:[0-9]+/;\n"
              "      if ($invalid_referer) { return 403; }\n"
              "    }\n");
  TempDir out;
  // One crawl writes all four outputs: the plain list, an aria2 input file, a curl config and a
  // TSV table.
  const ProgramResult crawl =
      Cli({"-q", "-l", "2", "-e", "jpg", "-o", out.path() + "/list.txt", "--aria2",
           out.path() + "/list.aria2", "--curl-config", out.path() + "/list.curl", "--tsv",
           out.path() + "/list.tsv", nginx.base() + "/index.html"});
  ASSERT_EQ(crawl.exitCode, 0) << crawl.err;
  const std::string base = nginx.base();
  // The TSV gives each file its referring page and the level it was found at: a.jpg on index.html
  // at level 1, b.png and c.jpg on sub/b.html at level 2.
  EXPECT_EQ(ReadFile(out.path() + "/list.tsv"),
            "address\treferer\tlevel\n" + base + "/img/a.jpg\t" + base + "/index.html\t1\n" + base +
                "/img/b.png\t" + base + "/sub/b.html\t2\n" + base + "/img/c.jpg\t" + base +
                "/sub/b.html\t2\n");
  const Lines files = {"a.jpg", "b.png", "c.jpg"};

  TempDir plain;
  // The plain list carries no referrer, so every request gets 403 and aria2 exits with an error.
  const ProgramResult refused = RunProgram(
      {aria2, "-q", "--allow-overwrite=true", "-d", plain.path(), "-i", out.path() + "/list.txt"});
  EXPECT_NE(refused.exitCode, 0);
  for (const std::string& file : files) {
    EXPECT_NE(ReadFile(plain.path() + "/" + file), ReadFile(root.path() + "/img/" + file)) << file;
  }
  TempDir byAria2;
  // The aria2 export must carry the referrer, so aria2 fetches all three files.
  const ProgramResult fetched = RunProgram({aria2, "-q", "--allow-overwrite=true", "-d",
                                            byAria2.path(), "-i", out.path() + "/list.aria2"});
  EXPECT_EQ(fetched.exitCode, 0) << fetched.err << fetched.out;
  TempDir byCurl;
  // curl runs inside the output folder through a shell, since curl writes its files relative to
  // the current folder; -f turns a 403 into a failing exit, and exec makes curl's status the
  // shell's.
  const ProgramResult curled = RunProgram({"/bin/sh", "-c",
                                           "cd '" + byCurl.path() + "' && exec " + curl +
                                               " -sf --config '" + out.path() + "/list.curl'"});
  EXPECT_EQ(curled.exitCode, 0) << curled.err;
  for (const std::string& file : files) {
    const std::string served = ReadFile(root.path() + "/img/" + file);
    EXPECT_EQ(ReadFile(byAria2.path() + "/" + file), served) << file;
    EXPECT_EQ(ReadFile(byCurl.path() + "/" + file), served) << file;
  }
}

TEST(CliCrawl, ProxySettingRoutesTheCrawl) {
  Nginx nginx(TRAMO_E2E_SITE);
  // tinyproxy listens on a local port that the crawl is given by --proxy and --proxy-port.
  testing::TinyProxy proxy;
  const ProgramResult r = Cli({"-q", "-l", "2", "--proxy", "127.0.0.1", "--proxy-port",
                               std::to_string(proxy.port()), nginx.base() + "/index.html"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The same analysis as the Depth2 row without a proxy.
  EXPECT_EQ(SplitLines(r.out),
            Prefixed(nginx.base(), {"a.jpg", "from404.jpg", "private/secret.jpg", "x.jpg"}));
  const Lines log = nginx.AccessLog(5);
  ASSERT_EQ(log.size(), 5u);
  // The five page requests of depth 2 each show tinyproxy in nginx's log line, so none bypassed
  // the proxy.
  for (const std::string& line : log) EXPECT_NE(line.find("tinyproxy"), std::string::npos) << line;
}

TEST(CliCrawl, VerboseAndLogSayEachPagesOutcome) {
  Nginx nginx(TRAMO_E2E_SITE);
  TempDir out;
  const ProgramResult r =
      Cli({"-v", "-l", "2", "--log", out.path() + "/pages.log", nginx.base() + "/index.html"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Lines log = SplitLines(out.Read("pages.log"));
  ASSERT_EQ(log.size(), 5u);  // index, a, b, missing (404), private/p
  int notFound = 0;
  for (const std::string& line : log) {
    // Log lines are tab-separated: address, outcome and status code, then at least two more
    // fields.
    const Lines fields = SplitLines(line, "\t");
    ASSERT_GE(fields.size(), 5u) << line;
    if (fields[0] == nginx.base() + "/missing.html") {
      ++notFound;
      EXPECT_EQ(fields[1], "http-error");
      EXPECT_EQ(fields[2], "404");
    } else {
      EXPECT_EQ(fields[1], "fetched") << line;
      EXPECT_EQ(fields[2], "200") << line;
    }
    // Each line of the log file also appears verbatim on stderr under -v.
    EXPECT_NE(r.err.find(line), std::string::npos) << "-v shows the same line";
  }
  EXPECT_EQ(notFound, 1);
  // The 404 page counts both as analysed and as failed: 5 pages analysed, 1 failed.
  EXPECT_NE(r.err.find("completed after 2 levels: 5 pages analysed, 1 failed (http-error 1)"),
            std::string::npos)
      << r.err;
}

// A site whose start page links to another host (127.0.0.2, the same
// nginx), upward, downward and to itself.
struct ScopeCase {
  const char* name;
  // Extra command-line flags for the scope rule under test.
  Lines flags;
  Lines fetched;  // request paths, each as often as fetched
  Lines listed;   // file names of the analysis list
};
void PrintTo(const ScopeCase& c, std::ostream* os) { *os << c.name; }

class CliScope : public ::testing::TestWithParam<ScopeCase> {};

// Each row runs the same depth-2 crawl with its flags and compares the sorted request paths and
// the sorted file names listed.
TEST_P(CliScope, FollowsOnlyWhatTheRulesAllow) {
  TempDir root;
  Nginx nginx(root.path());
  // A second host name served by the same nginx, for links that leave the start host.
  const std::string other = nginx.otherHostBase();
  root.Write("docs/start.html", "<a href='page2.html'><a href='" + other +
                                    "/docs/far.html'><a href='../up.html'><a href='sub/deep.html'>"
                                    "<a href='start.html'><img src='" +
                                    other + "/pic.jpg'>");
  root.Write("docs/page2.html", "<img src=p2.jpg>");
  root.Write("docs/far.html", "<img src=far.jpg>");
  root.Write("docs/sub/deep.html", "<img src=deep.jpg>");
  root.Write("up.html", "<img src=up.jpg>");
  Lines args = {"-q", "-l", "2"};
  args.insert(args.end(), GetParam().flags.begin(), GetParam().flags.end());
  args.push_back(nginx.base() + "/docs/start.html");
  const ProgramResult r = Cli(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Lines fetched;
  // The log is asked for as many lines as the row expects; the request path is the second
  // space-separated field of each line.
  for (const std::string& line : nginx.AccessLog(GetParam().fetched.size()))
    fetched.push_back(SplitLines(line, " ").at(1));
  std::sort(fetched.begin(), fetched.end());
  EXPECT_EQ(fetched, GetParam().fetched);
  Lines listed;
  for (const std::string& line : SplitLines(r.out))
    listed.push_back(line.substr(line.rfind('/') + 1));
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, GetParam().listed);
}

// Default fetches start.html twice, once as the start and once through its link to itself.
// --same-host skips far.html yet still lists pic.jpg from the other host; --no-parent skips
// up.html; --once fetches start.html only once.
INSTANTIATE_TEST_SUITE_P(
    Table, CliScope,
    ::testing::Values(ScopeCase{"Default",
                                {},
                                {"/docs/far.html", "/docs/page2.html", "/docs/start.html",
                                 "/docs/start.html", "/docs/sub/deep.html", "/up.html"},
                                {"deep.jpg", "far.jpg", "p2.jpg", "pic.jpg", "up.jpg"}},
                      ScopeCase{"SameHostKeepsFilesOfOtherHosts",
                                {"--same-host"},
                                {"/docs/page2.html", "/docs/start.html", "/docs/start.html",
                                 "/docs/sub/deep.html", "/up.html"},
                                {"deep.jpg", "p2.jpg", "pic.jpg", "up.jpg"}},
                      ScopeCase{"NoParent",
                                {"--no-parent"},
                                {"/docs/page2.html", "/docs/start.html", "/docs/start.html",
                                 "/docs/sub/deep.html"},
                                {"deep.jpg", "p2.jpg", "pic.jpg"}},
                      ScopeCase{"Once",
                                {"--once"},
                                {"/docs/far.html", "/docs/page2.html", "/docs/start.html",
                                 "/docs/sub/deep.html", "/up.html"},
                                {"deep.jpg", "far.jpg", "p2.jpg", "pic.jpg", "up.jpg"}}),
    [](const auto& row) { return std::string(row.param.name); });

struct PageCase {
  const char* name;
  std::string page;
  Lines analysis;
  Lines next;
};
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class CliPage : public ::testing::TestWithParam<PageCase> {};

TEST_P(CliPage, AnalysesSavedPageAsIfFetched) {
  TempDir dir;
  dir.Write("page.html", GetParam().page);
  const ProgramResult r =
      Cli({"-q", "-e", "jpg,gif", "--page", dir.path() + "/page.html", "--page-url",
           "http://host/b/c.html", "--next", dir.path() + "/next.txt"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SplitLines(r.out), GetParam().analysis);
  EXPECT_EQ(SplitLines(ReadFile(dir.path() + "/next.txt")), GetParam().next);
}

// ../x.jpg resolves to /x.jpg; an unquoted value keeps its letter case and stops at the space
// before ALT; a link with a fragment goes to no list, nor does one that is only a fragment. In the
// ServerRoot row //cdn takes the page's http scheme, ../../../ stops at the root, and the mailto,
// https and ftp links go to neither list.
INSTANTIATE_TEST_SUITE_P(
    Table, CliPage,
    ::testing::Values(
        PageCase{"ParentAndNextLevel",
                 "<a href='page.html'><img src='../x.jpg'>",
                 {"http://host/x.jpg"},
                 {"http://host/b/page.html"}},
        PageCase{
            "UnquotedValue", "<IMG SRC=pic/photo.JPG ALT=x>", {"http://host/b/pic/photo.JPG"}, {}},
        PageCase{
            "OnlyFirstAttribute", "<img src='a.gif' lowsrc='b.gif'>", {"http://host/b/a.gif"}, {}},
        PageCase{"SearchRunsIntoNextTag",
                 "<a href>text</a><img src='x.gif'>",
                 {"http://host/b/x.gif"},
                 {}},
        PageCase{"FragmentsDropped", "<a href='page.html#sec'><a href='#top'>", {}, {}},
        PageCase{"ScriptComparisonNests",
                 "if (a < b) x = 1; <img src='c.jpg'>",
                 {"http://host/b/c.jpg"},
                 {}},
        PageCase{"ServerRootNetworkPathAndParents",
                 "<img src=/img/a.jpg><img src=//cdn/b.jpg><img src=../../../c.jpg>"
                 "<a href='mailto:x@y.z'><a href='https://s/p.html'><a href='ftp://f/d.zip'>",
                 {"http://cdn/b.jpg", "http://host/c.jpg", "http://host/img/a.jpg"},
                 {}},
        // The refresh value keeps its delay, and its extension makes it a page.
        PageCase{"RefreshValueKept",
                 "<meta http-equiv='Refresh' content='5;URL=next.html'>",
                 {},
                 {"http://host/b/5;URL=next.html"}}),
    [](const auto& row) { return std::string(row.param.name); });

// The forbidden entry host/b matches the page's own address, so nothing is analysed: status 3 and
// no output.
TEST(CliPage, ForbiddenPageAddressIsNotAnalysed) {
  TempDir dir;
  dir.Write("page.html", "<img src='x.jpg'>");
  dir.Write("forbid.txt", "host/b\n");
  const ProgramResult r = Cli({"-q", "--page", dir.path() + "/page.html", "--page-url",
                               "http://host/b/c.html", "-f", dir.path() + "/forbid.txt"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.out, "");
}

// ---- Stop through the core, while pages are in flight ----

// The link forms of today's sites, crawled at depth 2: every address listed
// exists on the server, and every page fetched is found.
TEST(CliCrawl, LinkFormsResolveToAddressesThatExist) {
  TempDir root;
  Nginx nginx(root.path());
  // A network-path prefix with this server's port, so such links reach the same nginx.
  const std::string server = "//127.0.0.1:" + std::to_string(nginx.port());
  // Links of many forms from one page: root-relative, network-path, parent paths that climb past
  // the root, and links that must lead nowhere: mailto, javascript, an https page and an ftp file.
  root.Write("docs/guide/index.html",
             "<img src=/img/logo.jpg><img src='" + server +
                 "/img/cdn.jpg'>"
                 "<img src=../../top.jpg><img src=../../../../../top2.jpg>"
                 "<a href='mailto:me@example.test'><a href=javascript:void(0)>"
                 "<a href='https://127.0.0.1/secure.html'><a href='ftp://127.0.0.1/file.zip'>"
                 "<a href='sub/page.html'><a href='/docs/other.html'>");
  root.Write("docs/guide/sub/page.html", "<img src=/img/deep.jpg><img src='../near.jpg'>");
  root.Write("docs/other.html", "<img src='" + server + "/docs/far.jpg'>");
  // Creates each image that the links should resolve to, so the list can be checked against files
  // that exist.
  for (const char* file : {"img/logo.jpg", "img/cdn.jpg", "top.jpg", "top2.jpg", "img/deep.jpg",
                           "docs/guide/near.jpg", "docs/far.jpg"}) {
    root.Write(file, "jpg");
  }
  const ProgramResult r = Cli({"-q", "-l", "2", nginx.base() + "/docs/guide/index.html"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // top2.jpg sits at the root, because the five ../ steps from /docs/guide/ stop there.
  EXPECT_EQ(SplitLines(r.out),
            Prefixed(nginx.base(), {"docs/far.jpg", "docs/guide/near.jpg", "img/cdn.jpg",
                                    "img/deep.jpg", "img/logo.jpg", "top.jpg", "top2.jpg"}));
  // Three pages are fetched: the start page, sub/page.html and /docs/other.html; each must have
  // answered 200, so every page link resolved to a real file.
  const Lines log = nginx.AccessLog(3);
  EXPECT_EQ(log.size(), 3u);
  for (const std::string& line : log) EXPECT_NE(line.find("\" 200 "), std::string::npos) << line;
}

}  // namespace
}  // namespace tramo::e2e
