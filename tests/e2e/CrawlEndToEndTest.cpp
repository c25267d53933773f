// SPDX-License-Identifier: MIT
// Whole crawls: tramo-cli against nginx and tinyproxy started here on
// 127.0.0.1, and the core's Stop against a scripted slow server.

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
#include <thread>

#include "crawl/CrawlSession.h"
#include "crawl/CrawlView.h"
#include "crawl/Hensu.h"
#include "http/ScriptedServer.h"
#include "platform/LockedUiThread.h"
#include "support/ExternalServer.h"
#include "support/NameServer.h"
#include "support/TestCertificates.h"

namespace tramo {
namespace {

using Lines = std::vector<std::string>;
using testing::Nginx;
using testing::ProgramResult;
using testing::RunProgram;
using testing::TempDir;

// A trailing separator leaves no empty last entry and empty text gives an empty list, so an empty
// stdout compares equal to Lines{} and "x\r\n" split on "\r\n" is {"x"}.
Lines SplitLines(const std::string& text, const std::string& separator = "\n") {
  Lines lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + separator.size();
  }
  return lines;
}

// Reads all bytes. A file that cannot be opened gives "", so the checks below treat a missing file
// and an empty one alike, and a file aria2 never wrote still differs from a non-empty served one.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs tramo-cli with args after the program path; tests that must signal the child pass a started
// callback, which receives its pid.
ProgramResult Cli(Lines args, const std::function<void(pid_t)>& started = {}) {
  args.insert(args.begin(), TRAMO_CLI_PATH);
  return RunProgram(args, started);
}

Lines Prefixed(const std::string& base, const Lines& names) {
  Lines out;
  for (const auto& name : names) out.push_back(base + "/" + name);
  return out;
}

// One row of the depth table: name labels the test, depth goes to -l, and analysis and next hold
// the expected stdout lines and next.txt lines, relative to the server's base.
struct DepthCase {
  const char* name;
  int depth;
  Lines analysis;
  Lines next;
};
// Makes gtest print only the row name when a parameterised case fails, instead of the raw bytes of
// the struct.
void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class CliCrawl : public ::testing::TestWithParam<DepthCase> {};

TEST_P(CliCrawl, ListsMatchTheSite) {
  const DepthCase& c = GetParam();
  Nginx nginx(TRAMO_E2E_SITE);
  TempDir out;
  // With -q, stdout carries only the analysis list and stderr stays empty, which the last check
  // relies on.
  const ProgramResult r =
      Cli({"-q", "-l", std::to_string(c.depth), "--crlf", "--next", out.path() + "/next.txt",
           "--waiting", out.path() + "/waiting.txt", nginx.base() + "/index.html"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SplitLines(r.out), Prefixed(nginx.base(), c.analysis));
  // With --crlf, list files use CR LF, like the window's.
  EXPECT_EQ(SplitLines(ReadFile(out.path() + "/next.txt"), "\r\n"), Prefixed(nginx.base(), c.next));
  // The crawl must leave nothing waiting; through ReadFile an empty file and an absent one both
  // pass.
  EXPECT_EQ(ReadFile(out.path() + "/waiting.txt"), "");
  EXPECT_EQ(r.err, "");
}

// At depth 1 only index.html is analysed, so its links stay in the next list; the depth 2 and
// depth 3 rows expect the same analysis list but different next lists.
INSTANTIATE_TEST_SUITE_P(
    Table, CliCrawl,
    ::testing::Values(
        DepthCase{"Depth1", 1, {"x.jpg"}, {"a.html", "b.html", "missing.html", "private/p.html"}},
        // The 404 page of missing.html is analysed like any page.
        DepthCase{"Depth2",
                  2,
                  {"a.jpg", "from404.jpg", "private/secret.jpg", "x.jpg"},
                  {"c.html", "d.html", "lost.html"}},
        DepthCase{"Depth3",
                  3,
                  {"a.jpg", "from404.jpg", "private/secret.jpg", "x.jpg"},
                  {"e.html", "lost.html"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CliCrawl, ForbiddenEntriesKeepPagesOut) {
  Nginx nginx(TRAMO_E2E_SITE);
  TempDir dir;
  // Forbid entries are separated by CR LF here; with missing.html kept out, from404.jpg, which the
  // Depth2 row lists, is gone too.
  dir.Write("forbid.txt", "private/\r\nmissing\r\n");
  const ProgramResult r =
      Cli({"-q", "-l", "2", "-f", dir.path() + "/forbid.txt", nginx.base() + "/index.html"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SplitLines(r.out), Prefixed(nginx.base(), {"a.jpg", "x.jpg"}));
  // The server's log is checked, not only stdout: a forbidden page must never be requested, not
  // merely left out of the lists.
  for (const std::string& line : nginx.AccessLog()) {
    EXPECT_EQ(line.find("private"), std::string::npos) << line;
    EXPECT_EQ(line.find("missing"), std::string::npos) << line;
  }
}

TEST(CliCrawl, ExtensionWordsChooseTheFiles) {
  Nginx nginx(TRAMO_E2E_SITE);
  // With -e gif,htm only those kinds are listed: photo.gif and the .html pages appear, while
  // x.jpg, listed by default, does not.
  const ProgramResult r = Cli({"-q", "-l", "1", "-e", "gif,htm", nginx.base() + "/index.html"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SplitLines(r.out), Prefixed(nginx.base(), {"a.html", "b.html", "missing.html",
                                                       "photo.gif", "private/p.html"}));
}

// Nothing could be analysed: status 3, and the summary says why.
TEST(CliCrawl, UnreachableStartPageIsStatus3) {
  // The test relies on nothing listening on this port, so the one request is refused, as the
  // expected summary says.
  const std::string url = "http://127.0.0.1:" + std::to_string(testing::FreePort()) + "/";
  // With -q even the summary is silenced; the status alone tells the outcome.
  const ProgramResult quiet = Cli({"-q", url});
  EXPECT_EQ(quiet.exitCode, 3);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
  const ProgramResult told = Cli({url});
  EXPECT_EQ(told.exitCode, 3);
  // The summary gives the totals and, in parentheses, each kind of failure with its count.
  EXPECT_NE(told.err.find("0 pages analysed, 1 failed (refused 1)"), std::string::npos) << told.err;
  EXPECT_NE(told.err.find("completed after 1 levels"), std::string::npos) << told.err;
}

// A start page that answers with an error is analysed, but nothing was
// found: status 3, and the summary's failed total is the sum of its kinds.
TEST(CliCrawl, StartPageAnsweringAnErrorIsStatus3) {
  // One connection script: the reply is a 404 whose body still holds an image tag.
  http::testing::ScriptedServer server(
      {http::testing::Reply("HTTP/1.0 404 Not Found\r\n\r\n<img src=a.jpg>")});
  const ProgramResult r = Cli({server.base() + "/typo.html"});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_NE(r.err.find("1 pages analysed, 1 failed (http-error 1)"), std::string::npos) << r.err;
}

// The per-level lines show the size of the next-level list, and -q
// silences the overflow notice too (the summary's status still says it).
TEST(CliCrawl, LevelLinesAndQuietOverflow) {
  Nginx nginx(TRAMO_E2E_SITE);
  TempDir out;
  // Without -q the per-level lines reach stderr; next.txt is written with LF here, since --crlf is
  // absent.
  const ProgramResult r =
      Cli({"-l", "2", "--next", out.path() + "/next.txt", nginx.base() + "/index.html"});
  const Lines next = SplitLines(ReadFile(out.path() + "/next.txt"));
  EXPECT_NE(r.err.find("level 2 done: "), std::string::npos) << r.err;
  // The level line's count must equal the lines in next.txt; the following check keeps this from
  // passing with ", 0 next" on an empty file.
  EXPECT_NE(r.err.find(", " + std::to_string(next.size()) + " next\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(" 0 next\n"), std::string::npos) << r.err;

  std::string page;
  // Writes 20002 image tags (i from 0 to 20001), a page the test expects to pass the overflow
  // limit.
  for (int i = 0; i <= 20001; ++i) page += "<img src=i" + std::to_string(i) + ".jpg>";
  out.Write("page.html", page);
  const Lines args = {"--page", out.path() + "/page.html", "--page-url", "http://h/"};
  // The same arguments run once with -q in front and once without; only the loud run may print the
  // overflow notice.
  Lines quiet = args;
  quiet.insert(quiet.begin(), "-q");
  EXPECT_EQ(Cli(quiet).err, "");
  EXPECT_NE(Cli(args).err.find("stopped at the overflow limit"), std::string::npos);
}

// A site of lazy and responsive images: with --modern-html the full-size
// images are listed; without it, exactly what the attribute scan finds.
TEST(CliCrawl, ModernHtmlListsTheFullSizeImages) {
  TempDir root;
  // index.html offers the full-size image only through srcset and the lazy one only through
  // data-src; b.html, reached at level 2, holds a CSS url() and an og:image meta tag.
  root.Write("index.html",
             "<img src=\"thumb.jpg\" srcset=\"thumb.jpg 300w, full.jpg 1200w\">"
             "<img src=\"blank.gif\" data-src=\"lazy.jpg\"><a href=\"b.html\">b</a>");
  root.Write("b.html",
             "<div style=\"background-image: url('bg.jpg')\"></div>"
             "<meta property=\"og:image\" content=\"/share.png\">");
  Nginx nginx(root.path());
  const std::string base = nginx.base();
  // Without --modern-html only the src attributes count. blank.gif is listed in neither run, and
  // thumb.jpg appears once in the second run although both src and srcset name it.
  const ProgramResult off = Cli({"-q", "-l", "2", base + "/index.html"});
  EXPECT_EQ(off.exitCode, 0) << off.err;
  EXPECT_EQ(SplitLines(off.out), Lines{base + "/thumb.jpg"});
  const ProgramResult on = Cli({"-q", "-l", "2", "--modern-html", base + "/index.html"});
  EXPECT_EQ(on.exitCode, 0) << on.err;
  // The expected order is byte order, not the order of finding: bg.jpg from the second page comes
  // first.
  EXPECT_EQ(SplitLines(on.out), (Lines{base + "/bg.jpg", base + "/full.jpg", base + "/lazy.jpg",
                                       base + "/share.png", base + "/thumb.jpg"}));
}

// The hand-off on a guarded site: its images answer 403 unless the Referer
// names one of its pages. The plain list fed to aria2 fails on every file;
// the aria2 and curl exports bring every file, equal to the served one.
TEST(CliCrawl, ExportsCarryTheReferringPage) {
  const std::string aria2 = testing::FindProgram("aria2c");
  const std::string curl = testing::FindProgram("curl");
  // An empty path from FindProgram stops the test with the reason.
  ASSERT_FALSE(aria2.empty() || curl.empty()) << "aria2 and curl are needed";
  TempDir root;
  root.Write("index.html", "<img src=img/a.jpg><a href=sub/b.html>b</a>");
  root.Write("sub/b.html", "<img src=../img/b.png><img src=/img/c.jpg>");
  root.Write("img/a.jpg", "image a");
  // The explicit length 10 keeps the NUL and 0xff bytes; the literal alone would end at the NUL.
  // The byte comparisons below then cover binary content.
  root.Write("img/b.png", std::string("image b \0\xff", 10));
  root.Write("img/c.jpg", std::string(100000, 'c'));
  Nginx nginx(root.path(),
              "    location /img/ {\n"
              "      valid_referers ~^127\\.0\\.0\\.1:[0-9]+/;\n"
              "      if ($invalid_referer) { return 403; }\n"
              "    }\n");
  TempDir out;
  // -e jpg lists b.png as well, since the jpg word covers .jpg, .jpeg and .png, as the help text
  // checked further down shows.
  const ProgramResult crawl =
      Cli({"-q", "-l", "2", "-e", "jpg", "-o", out.path() + "/list.txt", "--aria2",
           out.path() + "/list.aria2", "--curl-config", out.path() + "/list.curl", "--tsv",
           out.path() + "/list.tsv", nginx.base() + "/index.html"});
  ASSERT_EQ(crawl.exitCode, 0) << crawl.err;
  const std::string base = nginx.base();
  // A header, then each file with its referring page and that page's level: a.jpg from index.html
  // at 1, b.png and c.jpg from sub/b.html at 2, where ../img/b.png and /img/c.jpg both resolve
  // under /img/.
  EXPECT_EQ(ReadFile(out.path() + "/list.tsv"),
            "address\treferer\tlevel\n" + base + "/img/a.jpg\t" + base + "/index.html\t1\n" + base +
                "/img/b.png\t" + base + "/sub/b.html\t2\n" + base + "/img/c.jpg\t" + base +
                "/sub/b.html\t2\n");
  const Lines files = {"a.jpg", "b.png", "c.jpg"};

  TempDir plain;
  const ProgramResult refused = RunProgram(
      {aria2, "-q", "--allow-overwrite=true", "-d", plain.path(), "-i", out.path() + "/list.txt"});
  EXPECT_NE(refused.exitCode, 0);
  for (const std::string& file : files) {
    // Whether aria2 left no file (read as "") or an error body, the content must differ from the
    // served bytes.
    EXPECT_NE(ReadFile(plain.path() + "/" + file), ReadFile(root.path() + "/img/" + file)) << file;
  }
  TempDir byAria2;
  const ProgramResult fetched = RunProgram({aria2, "-q", "--allow-overwrite=true", "-d",
                                            byAria2.path(), "-i", out.path() + "/list.aria2"});
  EXPECT_EQ(fetched.exitCode, 0) << fetched.err << fetched.out;
  TempDir byCurl;
  // curl runs through sh so it starts in byCurl, where files it saves by relative name land; exec
  // makes curl's exit status the shell's, and -f turns an HTTP error into a failing status.
  const ProgramResult curled = RunProgram({"/bin/sh", "-c",
                                           "cd '" + byCurl.path() + "' && exec " + curl +
                                               " -sf --config '" + out.path() + "/list.curl'"});
  EXPECT_EQ(curled.exitCode, 0) << curled.err;
  // Both exports must bring each file byte for byte.
  for (const std::string& file : files) {
    const std::string served = ReadFile(root.path() + "/img/" + file);
    EXPECT_EQ(ReadFile(byAria2.path() + "/" + file), served) << file;
    EXPECT_EQ(ReadFile(byCurl.path() + "/" + file), served) << file;
  }
}

TEST(CliCrawl, ProxySettingRoutesTheCrawl) {
  Nginx nginx(TRAMO_E2E_SITE);
  testing::TinyProxy proxy;
  // The proxy host and its port are given apart; the crawl at depth 2 must list the same files as
  // the Depth2 row.
  const ProgramResult r = Cli({"-q", "-l", "2", "--proxy", "127.0.0.1", "--proxy-port",
                               std::to_string(proxy.port()), nginx.base() + "/index.html"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SplitLines(r.out),
            Prefixed(nginx.base(), {"a.jpg", "from404.jpg", "private/secret.jpg", "x.jpg"}));
  const Lines log = nginx.AccessLog(5);
  ASSERT_EQ(log.size(), 5u);
  // The test takes the mention of tinyproxy in each of the five logged requests as proof that it
  // came through the proxy.
  for (const std::string& line : log) EXPECT_NE(line.find("tinyproxy"), std::string::npos) << line;
}

TEST(CliCrawl, VerboseAndLogSayEachPagesOutcome) {
  Nginx nginx(TRAMO_E2E_SITE);
  TempDir out;
  // -v copies each page line to stderr while --log writes the same lines to a file.
  const ProgramResult r =
      Cli({"-v", "-l", "2", "--log", out.path() + "/pages.log", nginx.base() + "/index.html"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Lines log = SplitLines(out.Read("pages.log"));
  ASSERT_EQ(log.size(), 5u);  // index, a, b, missing (404), private/p
  int notFound = 0;
  for (const std::string& line : log) {
    // Fields are tab-separated: address, outcome, HTTP status and at least two more; only the
    // first three are checked.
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
    // Each log line must also appear verbatim in the -v output.
    EXPECT_NE(r.err.find(line), std::string::npos) << "-v shows the same line";
  }
  EXPECT_EQ(notFound, 1);
  EXPECT_NE(r.err.find("completed after 2 levels: 5 pages analysed, 1 failed (http-error 1)"),
            std::string::npos)
      << r.err;
}

TEST(CliCrawl, InterruptEndsPromptlyAndStillWrites) {
  // The server reads the request and then says nothing for 60 seconds, so the CLI is waiting for
  // an answer when the signal comes.
  http::testing::ScriptedServer silent(
      {{http::testing::ReadRequest(), http::testing::Sleep(60000)}});
  TempDir out;
  std::atomic<pid_t> child{-1};
  // The pid is stored from the started callback and read on this thread, hence the atomic; the
  // signal is sent only once the server has seen the connection.
  std::thread interrupter([&] {
    silent.WaitConnections(1);
    ::kill(child.load(), SIGINT);
  });
  const auto start = std::chrono::steady_clock::now();
  const ProgramResult r = Cli({"-q", "--waiting", out.path() + "/waiting.txt", silent.base() + "/"},
                              [&](pid_t pid) { child = pid; });
  interrupter.join();
  EXPECT_EQ(r.exitCode, 4) << r.err;
  // Five seconds against a 60-second silence shows the interrupt did not wait for the reply.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // The waiting list is still written on interrupt; only its existence is checked.
  EXPECT_TRUE(std::ifstream(out.path() + "/waiting.txt").good());
}

// The main thread of `pid` waits in the system call `number` (as
// /proc/PID/syscall shows it); false once the process has gone.
bool WaitsInSyscall(pid_t pid, long number) {
  // The file's first field is the syscall number while the thread is blocked; when it runs the
  // file starts with the word running, reading a long fails and the result is false, as it is when
  // the file cannot be opened.
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long current = -1;
  return static_cast<bool>(in >> current) && current == number;
}

// Ctrl-C, SIGTERM and SIGHUP end tramo-cli at any moment with status 4, also
// while a local file blocks it (a FIFO that nobody writes or reads), before
// the crawl and after it, and leave no temporary file behind.
TEST(CliCrawl, SignalsEndTheProgramWhileAFileBlocks) {
  // The site answers with one image, so the -o case has a list to write after the crawl.
  http::testing::ScriptedServer site(
      {http::testing::Reply("HTTP/1.0 200 OK\r\n\r\n<img src=a.jpg>")});
  struct Case {
    const char* name;
    int signal;
    std::function<Lines(const std::string& fifo)> args;
  };
  // Each case hands a FIFO to an option that opens a file; opening a FIFO blocks until its other
  // end is opened, which nothing here does. The forbid, page, CA and log files are opened before
  // the crawl ends, -o only after it.
  const Case cases[] = {
      {"forbid file", SIGINT,
       [&](const std::string& f) {
         return Lines{"-f", f, site.base() + "/"};
       }},
      {"page file", SIGTERM,
       [&](const std::string& f) {
         return Lines{"--page", f, "--page-url", "http://h/"};
       }},
      {"CA file", SIGHUP,
       [&](const std::string& f) {
         return Lines{"--https", "--ca-file", f, site.base() + "/"};
       }},
      {"log file", SIGINT,
       [&](const std::string& f) {
         return Lines{"-q", "--log", f, site.base() + "/"};
       }},
      {"output after the crawl", SIGINT,
       [&](const std::string& f) {
         return Lines{"-q", "-o", f, site.base() + "/"};
       }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string fifo = dir.path() + "/fifo";
    // A fresh folder per case, so the check at the end sees only this case's leftovers.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool rescued = false;
    std::thread signaller;
    // The signaller starts from the started callback, once the pid is known, and is joined after
    // Cli returns; setting done then wakes it out of either wait.
    const ProgramResult r = Cli(c.args(fifo), [&](pid_t pid) {
      signaller = std::thread([&, pid] {
        // Until it waits in the FIFO's open, then the signal.
        while (!WaitsInSyscall(pid, SYS_openat)) {
          std::unique_lock lock(mutex);
          // Polls every 5 ms; if the program ended without ever blocking, done ends the loop and
          // no signal is sent.
          if (changed.wait_for(lock, std::chrono::milliseconds(5), [&] { return done; })) return;
        }
        ::kill(pid, c.signal);
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(5), [&] { return done; })) {
          // Still blocked: free it, so the test fails instead of hanging.
          rescued = true;
          ::close(::open(fifo.c_str(), O_RDWR | O_NONBLOCK));
          ::kill(pid, SIGKILL);
        }
      });
    });
    {
      std::lock_guard lock(mutex);
      done = true;
    }
    changed.notify_all();
    signaller.join();
    EXPECT_FALSE(rescued) << c.name << ": the signal did not end it";
    EXPECT_EQ(r.exitCode, 4) << c.name << ": " << r.err;
    // Only the FIFO may remain: a temporary file left by an interrupted write would show up here.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      EXPECT_EQ(entry.path().filename(), "fifo") << c.name;
  }
}

// Under a file-size limit a list that does not fit is an output error (status
// 1, a message), not death by SIGXFSZ: the old file stays, no temporary file is left.
TEST(CliCrawl, FileSizeLimitIsAnOutputError) {
  // prlimit sets RLIMIT_FSIZE to 1000 bytes for the CLI alone, and 200 image addresses far exceed
  // that.
  const std::string prlimit = testing::FindProgram("prlimit");
  ASSERT_FALSE(prlimit.empty()) << "prlimit (util-linux) is needed";
  std::string page = "HTTP/1.0 200 OK\r\n\r\n";
  for (int i = 0; i < 200; ++i) page += "<img src=image" + std::to_string(i) + ".jpg>";
  http::testing::ScriptedServer site({http::testing::Reply(page)});
  TempDir dir;
  dir.Write("list.txt", "old\n");
  // Past the limit a write raises SIGXFSZ by default; the test expects the CLI to see EFBIG
  // instead, whose text is "File too large", and to end with status 1.
  const ProgramResult r = RunProgram({prlimit, "--fsize=1000", TRAMO_CLI_PATH, "-q", "-o",
                                      dir.path() + "/list.txt", site.base() + "/"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("cannot write " + dir.path() + "/list.txt: File too large"),
            std::string::npos)
      << r.err;
  // The old list must survive whole, and exactly one entry may be left in the folder.
  EXPECT_EQ(ReadFile(dir.path() + "/list.txt"), "old\n");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

// One refused command line: its arguments, and a part of the single stderr line expected for it.
struct BadArgs {
  const char* name;
  Lines args;
  const char* message;
};
void PrintTo(const BadArgs& c, std::ostream* os) { *os << c.name; }

class CliArguments : public ::testing::TestWithParam<BadArgs> {};

TEST_P(CliArguments, RefusedWithOneLineAndStatus2) {
  const ProgramResult r = Cli(GetParam().args);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  // Exactly one line on stderr, nothing on stdout, status 2: the arguments are refused before any
  // work.
  EXPECT_EQ(SplitLines(r.err).size(), 1u) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

// The rows probe edges: -l 21 just past 1 to 20, -t 59 just under 60 to 320, ports 0 and 65536
// just outside 1 to 65535, /dev/zero as a forbid file reaching the size cap, "--next=" giving an
// empty name through the equals form, and TLS options that need --https or exclude each other.
INSTANTIATE_TEST_SUITE_P(
    Table, CliArguments,
    ::testing::Values(
        BadArgs{"CapitalScheme", {"HTTP://host/"}, "http://が有りません"},
        BadArgs{"LeadingSpace", {" http://host/"}, "http://が有りません"},
        BadArgs{"UnknownExtension", {"-e", "jpg,mp3", "http://h/"}, "mp3"},
        BadArgs{"DepthTooDeep", {"-l", "21", "http://h/"}, "1 to 20"},
        BadArgs{"TimeOutTooShort", {"-t", "59", "http://h/"}, "60 to 320"},
        BadArgs{"UnreadableForbidFile", {"-f", "/nonexistent/forbid", "http://h/"}, "forbid"},
        BadArgs{"NoUrl", {"-q"}, "no URL"},
        BadArgs{"ForbidFileIsFolder", {"-f", "/tmp", "http://h/"}, "Is a directory"},
        BadArgs{"PageIsFolder", {"--page", "/tmp", "--page-url", "http://h/"}, "Is a directory"},
        BadArgs{"ForbidFileEndless", {"-f", "/dev/zero", "http://h/"}, "larger than 16777216"},
        BadArgs{"PortZero", {"--port", "0", "http://h/"}, "1 to 65535"},
        BadArgs{"PortTooLarge", {"--port", "65536", "http://h/"}, "1 to 65535"},
        BadArgs{"ProxyPortNotANumber", {"--proxy-port", "x8o", "http://h/"}, "1 to 65535"},
        BadArgs{"SameFileTwice",
                {"-o", "/tmp/tramo-same.txt", "--next", "/tmp/tramo-same.txt", "http://h/"},
                "two outputs"},
        BadArgs{"ReasonInEnglish", {"ftp://h/"}, "the address must begin with http://"},
        BadArgs{"PageWithoutUrl", {"--page", "/dev/null"}, "--page-url"},
        BadArgs{"HttpsWithoutTheOption", {"https://h/"}, "(https:// needs --https)"},
        BadArgs{"EmptyOutputName", {"-o", "", "http://h/"}, "-o needs a file name"},
        BadArgs{"EmptyNextName", {"--next=", "http://h/"}, "--next needs a file name"},
        BadArgs{"NoHost", {"http://"}, "names no host"},
        BadArgs{"NoHostButAPath", {"http:///a.html"}, "names no host"},
        BadArgs{"NoHostButAPort", {"--https", "https://:8443/"}, "names no host"},
        BadArgs{"CaFileWithoutHttps", {"--ca-file", "/dev/null", "http://h/"}, "--https"},
        BadArgs{"NoCheckWithoutHttps", {"--no-check-certificate", "http://h/"}, "--https"},
        BadArgs{"CaFileAndNoCheck",
                {"--https", "--ca-file", "/etc/hostname", "--no-check-certificate", "http://h/"},
                "exclude each other"},
        BadArgs{"UnreadableCaFile",
                {"--https", "--ca-file", "/nonexistent/ca.crt", "https://h/"},
                "cannot read CA file"},
        BadArgs{"CaFileWithoutCertificate",
                {"--https", "--ca-file", "/dev/null", "https://h/"},
                "no PEM certificate"}),
    [](const auto& row) { return std::string(row.param.name); });

// path may start with DIR, which the test replaces by a fresh folder; reason is part of the
// expected message.
struct OutputCase {
  const char* name;
  std::string path;  // "DIR" stands for a fresh folder
  const char* reason;
};
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class CliOutputs : public ::testing::TestWithParam<OutputCase> {};

// An output that cannot be written is found before the first request.
TEST_P(CliOutputs, CheckedBeforeTheCrawl) {
  TempDir dir;
  http::testing::ScriptedServer server({http::testing::Reply("HTTP/1.0 200 OK\r\n\r\n")});
  std::string path = GetParam().path;
  // rfind at 0 is a prefix test: "DIR/missing/next.txt" becomes the folder's path plus
  // "/missing/next.txt", and "DIR" alone becomes the folder itself.
  if (path.rfind("DIR", 0) == 0) path = dir.path() + path.substr(3);
  const ProgramResult r = Cli({"-q", "--next", path, server.base() + "/"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(SplitLines(r.err).size(), 1u) << r.err;
  EXPECT_NE(r.err.find(GetParam().reason), std::string::npos) << r.err;
  // No connection may be made: the output is checked before the first request.
  EXPECT_EQ(server.connections(), 0);
}

// /proc takes no new files, so the ReadOnlyPlace path cannot be created.
INSTANTIATE_TEST_SUITE_P(Table, CliOutputs,
                         ::testing::Values(OutputCase{"Folder", "DIR", "Is a directory"},
                                           OutputCase{"MissingFolder", "DIR/missing/next.txt",
                                                      "No such file"},
                                           OutputCase{"ReadOnlyPlace", "/proc/tramo-next.txt",
                                                      "cannot write /proc/tramo-next.txt"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CliCrawl, WordsNumbersAndHangUp) {
  // --version must begin with "tramo-cli "; the help must list the kinds of the jpg word and the
  // meaning of status 4.
  EXPECT_EQ(Cli({"--version"}).out.rfind("tramo-cli ", 0), 0u);
  const std::string help = Cli({"--help"}).out;
  EXPECT_NE(help.find("jpg    .jpg .jpeg .png"), std::string::npos);
  EXPECT_NE(help.find("4 interrupted"), std::string::npos);

  Nginx nginx(TRAMO_E2E_SITE);
  // -e none lists no file kind, yet the crawl still fetches the five pages, as the access log
  // shows.
  const ProgramResult none = Cli({"-q", "-l", "2", "-e", "none", nginx.base() + "/index.html"});
  EXPECT_EQ(none.exitCode, 0) << none.err;
  EXPECT_EQ(none.out, "");  // no file kind, but the pages were followed
  EXPECT_EQ(nginx.AccessLog(5).size(), 5u);

  TempDir dir;
  dir.Write("page.html", "<img src=x.jpg>");
  const ProgramResult page =
      Cli({"-q", "-l", "3", "--page", dir.path() + "/page.html", "--page-url", "http://h/p.html"});
  EXPECT_EQ(page.exitCode, 0);
  EXPECT_EQ(page.err, "tramo-cli: --page analyses one page; the depth does not apply\n");

  // SIGHUP, like Ctrl-C: the lists are written and the status says interrupted.
  http::testing::ScriptedServer silent(
      {{http::testing::ReadRequest(), http::testing::Sleep(60000)}});
  std::atomic<pid_t> child{-1};
  // As in the interrupt test, the pid comes from the started callback and the signal waits until
  // the server has seen the connection.
  std::thread hangUp([&] {
    silent.WaitConnections(1);
    ::kill(child.load(), SIGHUP);
  });
  const ProgramResult r = Cli({"-q", "--waiting", dir.path() + "/waiting.txt", silent.base() + "/"},
                              [&](pid_t pid) { child = pid; });
  hangUp.join();
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_TRUE(std::ifstream(dir.path() + "/waiting.txt").good());
}

// A site whose start page links to another host (127.0.0.2, the same
// nginx), upward, downward and to itself.
struct ScopeCase {
  // flags are added after -q -l 2; fetched and listed are compared after sorting, so each must be
  // written sorted in the table.
  const char* name;
  Lines flags;
  Lines fetched;  // request paths, each as often as fetched
  Lines listed;   // file names of the analysis list
};
void PrintTo(const ScopeCase& c, std::ostream* os) { *os << c.name; }

class CliScope : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(CliScope, FollowsOnlyWhatTheRulesAllow) {
  TempDir root;
  Nginx nginx(root.path());
  const std::string other = nginx.otherHostBase();
  // start.html links a sibling page, a page on the other host, one upward, one downward and
  // itself, and shows an image from the other host.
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

// Default fetches start.html twice, its link to itself again at level 2, and --once drops that
// repeat. --same-host still lists pic.jpg from the other host but skips far.html; --no-parent
// skips up.html and far.html.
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
  // -e jpg,gif chooses the kinds, so .gif images count as files here.
  const ProgramResult r =
      Cli({"-q", "-e", "jpg,gif", "--page", dir.path() + "/page.html", "--page-url",
           "http://host/b/c.html", "--next", dir.path() + "/next.txt"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SplitLines(r.out), GetParam().analysis);
  EXPECT_EQ(SplitLines(ReadFile(dir.path() + "/next.txt")), GetParam().next);
}

// '../x.jpg' leaves /b/ for the root; only the first of src and lowsrc counts; a link with a
// fragment is dropped whole, not cut to page.html; three ../ from /b/ stop at the root; mailto,
// https and ftp links add nothing to either list.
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

TEST(CliPage, ForbiddenPageAddressIsNotAnalysed) {
  TempDir dir;
  dir.Write("page.html", "<img src='x.jpg'>");
  // The forbid entry host/b covers the page URL itself, so nothing is analysed and the status is
  // 3.
  dir.Write("forbid.txt", "host/b\n");
  const ProgramResult r = Cli({"-q", "--page", dir.path() + "/page.html", "--page-url",
                               "http://host/b/c.html", "-f", dir.path() + "/forbid.txt"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.out, "");
}

// ---- Stop through the core, while pages are in flight ----

class CountingView : public crawl::NullCrawlView {
 public:
  // Counts CrawlEnded calls, so a test can check the run ended exactly once.
  void CrawlEnded() override { ++ended; }
  int ended = 0;
};

// A front end of the core without a window, showing through `View`.
template <typename View>
struct Front {
  // Members are built in declaration order, so ctx binds to hensu, lists, ui and view after they
  // exist, and session after ctx; destruction runs in reverse, session first.
  crawl::Hensu hensu;
  crawl::CrawlState lists;
  platform::LockedUiThread ui;
  View view;
  crawl::CrawlContext ctx{hensu, lists, ui, view};
  crawl::CrawlSession session{ctx};
};

TEST(CrawlSession, StopEndsRunAfterPagesInFlight) {
  using namespace http::testing;
  std::string start = "HTTP/1.0 200 OK\r\n\r\n";
  // The start page links a.html through h.html: eight pages.
  for (char c = 'a'; c <= 'h'; ++c) start += std::string("<a href='") + c + ".html'>";
  // The start page's reply, then a script that reads a request, holds until Release, and sends one
  // page link and one image.
  ScriptedServer server({Reply(start),
                         {ReadRequest(), Hold(),
                          Send("HTTP/1.0 200 OK\r\n\r\n<a href=z.html><img src=z.jpg>"), Close()}});
  Front<CountingView> f;
  f.ui.call([&] { f.session.Start(server.base() + "/index.html"); });
  // Five held connections mean five pages in flight; the other three are never requested.
  server.WaitConnections(6);  // the start page, then five pages held in flight
  // Stop is asked while all five are held; Release then lets them finish.
  f.ui.call([&] { f.session.RequestStop(); });
  server.Release();
  f.session.WaitForRun();
  f.ui.call([&] {
    EXPECT_EQ(f.lists.AnaList.Count(), 3);  // never fetched, still waiting
    // All five pages send the same z.html and z.jpg, so the next list and the file list each gain
    // one entry.
    EXPECT_EQ(f.lists.AnserList.Count(), 1);
    EXPECT_EQ(f.lists.ListBox3.Count(), 1);  // the five finished pages were analysed
    EXPECT_EQ(f.view.ended, 1);
  });
  // No connection after the stop: the three waiting pages were never fetched, and the run ended at
  // level 1 with RunFlag back at 0.
  EXPECT_EQ(server.connections(), 6);
  EXPECT_EQ(f.hensu.LevelCount.load(), 1);
  EXPECT_EQ(f.hensu.RunFlag.load(), 0);
}

// A TLS peer that stalls or a proxy that opens the tunnel and then says
// nothing runs out the time-out: the page ends "time-out", not "cancelled",
// which only the user's Stop, Close or Ctrl-C gives.
TEST(CrawlSession, TlsStallsEndAsTimeOutNotCancelled) {
  using namespace http::testing;
  class ReportingView : public CountingView {
   public:
    void PageFinished(const crawl::PageReport& report) override { reports.push_back(report); }
    std::vector<crawl::PageReport> reports;
  };
  const Script stalls[] = {
      {Sleep(30000)},  // silent after the connection
      {Sleep(100), Send("\x16\x03\x03\x00\x50\x02\x00"), Sleep(30000)},  // a record cut short
  };
  for (const Script& stall : stalls) {
    ScriptedServer server({stall});
    Front<ReportingView> f;
    // HttpsPages allows the https start page, and the one-second time-out lets each stall end the
    // page quickly.
    f.hensu.HttpsPages = 1;
    f.hensu.TimeOutSec = 1;
    f.ui.call([&] { f.session.Start("https://127.0.0.1:" + std::to_string(server.port()) + "/"); });
    f.session.WaitForRun();
    f.ui.call([&] {
      ASSERT_EQ(f.view.reports.size(), 1u);
      EXPECT_STREQ(crawl::PageOutcomeName(f.view.reports[0].outcome), "time-out");
      EXPECT_EQ(f.view.reports[0].error, "TLS handshake timed out");
    });
  }
  // The proxy accepts the tunnel and then stays silent, so the TLS handshake inside it never
  // completes.
  ScriptedServer proxy(
      {{ReadRequest(), Send("HTTP/1.0 200 Connection established\r\n\r\n"), Sleep(30000)}});
  Front<ReportingView> f;
  f.hensu.HttpsPages = 1;
  f.hensu.TimeOutSec = 1;
  f.hensu.SetConnection({"", "127.0.0.1", std::to_string(proxy.port())});
  f.ui.call([&] { f.session.Start("https://127.0.0.1:1/"); });
  f.session.WaitForRun();
  f.ui.call([&] {
    ASSERT_EQ(f.view.reports.size(), 1u);
    EXPECT_STREQ(crawl::PageOutcomeName(f.view.reports[0].outcome), "time-out");
  });
}

// A page whose body stops short of its Content-Length ends "short", and
// none of the links in the part that came are filed.
TEST(CrawlSession, PageCutShortOfItsLengthIsNotAnalysed) {
  using namespace http::testing;
  class ReportingView : public CountingView {
   public:
    void PageFinished(const crawl::PageReport& report) override { reports.push_back(report); }
    std::vector<crawl::PageReport> reports;
  };
  ScriptedServer server(
      {Reply("HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n<img src=x.jpg><a href=b.html>")});
  Front<ReportingView> f;
  f.ui.call([&] { f.session.Start(server.base() + "/index.html"); });
  f.session.WaitForRun();
  f.ui.call([&] {
    ASSERT_EQ(f.view.reports.size(), 1u);
    EXPECT_STREQ(crawl::PageOutcomeName(f.view.reports[0].outcome), "short");
    EXPECT_EQ(f.lists.ListBox3.Count(), 0);
    EXPECT_EQ(f.lists.AnaList.Count(), 0);
  });
}

// An error inside the page analysis must not hold the run: the worker goes idle.
TEST(CrawlSession, AnalysisErrorLetsTheRunEnd) {
  using namespace http::testing;
  class ThrowingView : public CountingView {
   public:
    // Throws only at the analysing status, so the page is fetched and the error arises inside its
    // analysis.
    void SetWorkerStatus(int, const std::string& text) override {
      if (text == crawl::kStatusAnalysing) throw std::runtime_error("display failed");
    }
  };
  ScriptedServer server({Reply("HTTP/1.0 200 OK\r\n\r\n<img src=x.jpg><a href=b.html>")});
  Front<ThrowingView> f;
  f.ui.call([&] { f.session.Start(server.base() + "/index.html"); });
  f.session.WaitForRun();
  f.ui.call([&] {
    EXPECT_EQ(f.view.ended, 1);
    EXPECT_EQ(f.lists.ListBox3.Count(), 0);  // the page was not analysed
  });
  // The run still ends at level 1, with CrawlEnded called once.
  EXPECT_EQ(f.hensu.LevelCount.load(), 1);
}

}  // namespace
}  // namespace tramo

namespace tramo {
namespace {

// A port text that is not a number resets port, proxy and proxy port: the
// page is fetched directly.
TEST(CrawlSession, BadProxyPortResetsAllThreeAndFetchesDirectly) {
  using namespace http::testing;
  ScriptedServer direct({Reply("HTTP/1.0 200 OK\r\n\r\n<img src=d.jpg>")});
  Front<CountingView> f;
  f.hensu.SetConnection({"", "127.0.0.1", "x8o"});
  f.ui.call([&] { f.session.Start(direct.base() + "/index.html"); });
  f.session.WaitForRun();
  // The direct server must see the one request, and its d.jpg must be listed.
  EXPECT_EQ(direct.connections(), 1);
  f.ui.call([&] { EXPECT_EQ(f.lists.ListBox3.Lines(), Lines{direct.base() + "/d.jpg"}); });
}

// Emptying the proxy option takes the proxy out of use for the next run.
TEST(CrawlSession, EmptiedProxyOptionClearsTheProxy) {
  using namespace http::testing;
  ScriptedServer proxy({Reply("HTTP/1.0 200 OK\r\n\r\n<img src=p.jpg>")});
  ScriptedServer direct({Reply("HTTP/1.0 200 OK\r\n\r\n<img src=d.jpg>")});
  Front<CountingView> f;
  // The first run goes through the scripted proxy, which answers with a page of its own.
  f.hensu.SetConnection({"", "127.0.0.1", std::to_string(proxy.port())});
  f.ui.call([&] { f.session.Start(direct.base() + "/index.html"); });
  f.session.WaitForRun();
  ASSERT_EQ(proxy.connections(), 1);
  // The proxy field is now empty while its port stays: the second run must not use the proxy.
  f.hensu.SetConnection({"", "", std::to_string(proxy.port())});
  f.ui.call([&] { f.session.Start(direct.base() + "/index.html"); });
  f.session.WaitForRun();
  EXPECT_EQ(proxy.connections(), 1);
  EXPECT_EQ(direct.connections(), 1);
  // Only d.jpg is listed after the second run, so the first run's p.jpg did not carry over.
  f.ui.call([&] { EXPECT_EQ(f.lists.ListBox3.Lines(), Lines{direct.base() + "/d.jpg"}); });
}

}  // namespace
}  // namespace tramo

namespace tramo {
namespace {

using testing::NameServer;
using testing::NameServerOverride;

// A name server that never answers holds neither Ctrl-C nor the end of the
// program: the lookup is cancelled with everything else.
TEST(CliCrawl, InterruptDuringSilentLookupEndsAtOnce) {
  // The name server takes queries and never answers; the override sends the CLI's lookups to it.
  NameServer names(NameServer::Mode::kSilent);
  NameServerOverride use(names.Address());
  TempDir out;
  std::atomic<pid_t> child{-1};
  // The time is taken just before the signal, so the one-second bound measures only the time from
  // Ctrl-C to exit.
  std::chrono::steady_clock::time_point interrupted;
  std::thread interrupter([&] {
    names.WaitQueries(1);
    interrupted = std::chrono::steady_clock::now();
    ::kill(child.load(), SIGINT);
  });
  // The .test top-level domain is reserved, so the name resolves nowhere and only the silent
  // server is asked.
  const ProgramResult r =
      Cli({"-q", "--waiting", out.path() + "/waiting.txt", "http://never.answers.test/"},
          [&](pid_t pid) { child = pid; });
  const auto ended = std::chrono::steady_clock::now();
  interrupter.join();
  EXPECT_EQ(r.exitCode, 4) << r.err;
  EXPECT_LT(ended - interrupted, std::chrono::seconds(1));
  EXPECT_TRUE(std::ifstream(out.path() + "/waiting.txt").good());
}

TEST(CrawlSession, DestructionDuringSilentLookupEndsAtOnce) {
  NameServer names(NameServer::Mode::kSilent);
  NameServerOverride use(names.Address());
  // Held in a unique_ptr so the test chooses the moment of destruction: while the lookup is still
  // pending.
  auto f = std::make_unique<Front<CountingView>>();
  f->ui.call([&] { f->session.Start("http://never.answers.test/"); });
  names.WaitQueries(1);
  const auto start = std::chrono::steady_clock::now();
  // Destroying the front end must cancel the lookup and return within a second.
  f.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// Closing while a huge page is analysed stops the analysis too, while Stop
// alone lets the page in hand finish.
TEST(CrawlSession, CancelStopsAnalysisOfHugePage) {
  std::string page;
  constexpr int kLinks = 200000;
  // 200000 links on one page make an analysis long enough to be cut partway.
  for (int i = 0; i < kLinks; ++i) page += "<a href=p" + std::to_string(i) + ".html>";
  class CancellingView : public CountingView {
   public:
    // The next-list count text reaches "1000" partway through the analysis; the cancel then stops
    // the run and its fetches from inside it.
    void SetNextCountText(const std::string& text) override {
      if (text == "1000" && cancel) cancel();
    }
    void PageFinished(const crawl::PageReport& report) override {
      outcomes.push_back(report.outcome);
    }
    std::function<void()> cancel;
    std::vector<crawl::PageOutcome> outcomes;
  };
  Front<CancellingView> f;
  f.hensu.MaxLevel = 1;  // the found pages stay in the next-level list
  f.view.cancel = [&] {
    f.session.RequestStop();
    f.session.CancelFetches();
  };
  // The page text is handed to Start with its address, so the analysis works on that text.
  f.ui.call([&] { f.session.Start("http://h/index.html", &page); });
  f.session.WaitForRun();
  f.ui.call([&] {
    // The analysis stops soon after 1000: at least 1000 pages are filed and fewer than 1000 +
    // 65536 / 16 = 5096, far below 200000.
    EXPECT_GE(f.lists.AnserList.Count(), 1000);
    EXPECT_LT(f.lists.AnserList.Count(), 1000 + 65536 / 16);
    EXPECT_EQ(f.view.ended, 1);
    // Not done: it waits again (in a saved crawl) and says so.
    EXPECT_EQ(f.view.outcomes, std::vector<crawl::PageOutcome>{crawl::PageOutcome::kCancelled});
    EXPECT_EQ(f.lists.InFlight, std::vector<std::string>{"http://h/index.html"});
  });
}

// A closed standard output is an output error, after the list files.
TEST(CliCrawl, ClosedStandardOutputIsAnErrorAfterTheFiles) {
  TempDir dir;
  dir.Write("page.html", "<img src=a.jpg><a href=b.html>");
  const ProgramResult r =
      RunProgram({"/bin/sh", "-c", "exec \"$0\" \"$@\" >&-", TRAMO_CLI_PATH, "-q", "--next",
                  dir.path() + "/next.txt", "--page", dir.path() + "/page.html", "--page-url",
                  "http://h/index.html"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("standard output"), std::string::npos) << r.err;
  // next.txt is still written, with LF line ends since --crlf is absent.
  EXPECT_EQ(dir.Read("next.txt"), "http://h/b.html\n");
}

}  // namespace
}  // namespace tramo

namespace tramo {
namespace {

// The link forms of today's sites, crawled at depth 2: every address listed
// exists on the server, and every page fetched is found.
TEST(CliCrawl, LinkFormsResolveToAddressesThatExist) {
  TempDir root;
  Nginx nginx(root.path());
  // A network-path prefix without a scheme, so the links keep the page's scheme.
  const std::string server = "//127.0.0.1:" + std::to_string(nginx.port());
  // From /docs/guide/, ../../top.jpg resolves to /top.jpg and the five ../ of top2.jpg stop at the
  // root; the mailto, javascript, https and ftp links bring nothing.
  root.Write("docs/guide/index.html",
             "<img src=/img/logo.jpg><img src='" + server +
                 "/img/cdn.jpg'>"
                 "<img src=../../top.jpg><img src=../../../../../top2.jpg>"
                 "<a href='mailto:me@example.test'><a href=javascript:void(0)>"
                 "<a href='https://127.0.0.1/secure.html'><a href='ftp://127.0.0.1/file.zip'>"
                 "<a href='sub/page.html'><a href='/docs/other.html'>");
  root.Write("docs/guide/sub/page.html", "<img src=/img/deep.jpg><img src='../near.jpg'>");
  root.Write("docs/other.html", "<img src='" + server + "/docs/far.jpg'>");
  // Every expected file is written, so each listed address names a file the server has.
  for (const char* file : {"img/logo.jpg", "img/cdn.jpg", "top.jpg", "top2.jpg", "img/deep.jpg",
                           "docs/guide/near.jpg", "docs/far.jpg"}) {
    root.Write(file, "jpg");
  }
  const ProgramResult r = Cli({"-q", "-l", "2", nginx.base() + "/docs/guide/index.html"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SplitLines(r.out),
            Prefixed(nginx.base(), {"docs/far.jpg", "docs/guide/near.jpg", "img/cdn.jpg",
                                    "img/deep.jpg", "img/logo.jpg", "top.jpg", "top2.jpg"}));
  // Three pages are fetched, the start page, sub/page.html and /docs/other.html, and each must be
  // answered 200.
  const Lines log = nginx.AccessLog(3);
  EXPECT_EQ(log.size(), 3u);
  for (const std::string& line : log) EXPECT_NE(line.find("\" 200 "), std::string::npos) << line;
}

}  // namespace
}  // namespace tramo

namespace tramo {
namespace {

// With --https: a TLS site (127.0.0.1) beside a plain one, links between
// them both ways, a redirection from https to http, and three TLS servers
// that must be refused (a certificate of another authority, an expired one,
// and a name the certificate does not hold: the site's own server reached as
// 127.0.0.2). Each refused page fails with its reason; the crawl goes on.
TEST(CliHttps, CrawlsMixedSitesAndRefusesBadCertificates) {
  testing::TestCertificates certificates;
  testing::TestCertificates otherAuthority;
  // Issue returns a base path; the expired certificate's files are that path plus .crt and .key.
  const std::string expired = certificates.Issue("expired", -1);
  TempDir secureRoot, plainRoot, badRoot;
  Nginx plain(plainRoot.path());
  // The secure site answers moved.html with a 302 to the plain site's landed.html.
  Nginx secure(secureRoot.path(),
               "    location = /moved.html { return 302 " + plain.base() + "/landed.html; }\n",
               certificates.certificateFile(), certificates.keyFile());
  Nginx untrusted(badRoot.path(), "", otherAuthority.certificateFile(), otherAuthority.keyFile());
  Nginx outdated(badRoot.path(), "", expired + ".crt", expired + ".key");
  const std::string s = secure.tlsBase();
  const std::string mismatch = "https://127.0.0.2:" + std::to_string(secure.port());
  badRoot.Write("bad.html", "<img src=bad.jpg>");
  secureRoot.Write(
      "index.html",
      "<img src=x.jpg><a href=a.html><a href='//127.0.0.1:" + std::to_string(secure.port()) +
          "/b.html'><a href='" + plain.base() + "/plain.html'><a href='" + mismatch +
          "/a.html'><a href='" + untrusted.tlsBase() + "/bad.html'><a href='" + outdated.tlsBase() +
          "/bad.html'><a href=moved.html>");
  secureRoot.Write("a.html", "<img src=a.jpg>");
  secureRoot.Write("b.html", "<img src=/img/b.jpg>");
  // http and https addresses of the same file are different lines.
  plainRoot.Write("plain.html",
                  "<img src=p.jpg><img src='https://127.0.0.1:" + std::to_string(plain.port()) +
                      "/p.jpg'><a href='" + s + "/c.html'>");
  plainRoot.Write("landed.html", "<img src='" + plain.base() + "/landed.jpg'>");

  TempDir out;
  // -v gives the per-page lines; --ca-file makes the test authority trusted, while
  // otherAuthority's stays unknown.
  const ProgramResult r = Cli({"-v", "-l", "2", "--https", "--ca-file", certificates.caFile(),
                               "--next", out.path() + "/next.txt", s + "/index.html"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Lines listed = SplitLines(r.out);
  std::sort(listed.begin(), listed.end());
  Lines expected = {s + "/a.jpg",
                    s + "/img/b.jpg",
                    s + "/x.jpg",
                    plain.base() + "/p.jpg",
                    "https://127.0.0.1:" + std::to_string(plain.port()) + "/p.jpg",
                    plain.base() + "/landed.jpg"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
  // c.html, linked from plain.html at level 2, is not fetched at -l 2 and stays in the next list.
  EXPECT_EQ(SplitLines(out.Read("next.txt")), Lines{s + "/c.html"});

  // One line per page: the refused ones with their reasons, the rest fetched.
  std::map<std::string, std::string> outcomes;
  // Only lines with at least five tab-separated fields are page lines; a sixth field holds a
  // refusal's reason, so each value is "fetched" or "certificate" followed by the reason.
  for (const std::string& line : SplitLines(r.err)) {
    const Lines fields = SplitLines(line, "\t");
    if (fields.size() >= 5)
      outcomes[fields[0]] = fields[1] + (fields.size() > 5 ? " " + fields[5] : "");
  }
  // landed.html has no line of its own: the redirected page is reported as moved.html, fetched.
  const std::map<std::string, std::string> expectedOutcomes = {
      {s + "/index.html", "fetched"},
      {s + "/a.html", "fetched"},
      {s + "/b.html", "fetched"},
      {s + "/moved.html", "fetched"},
      {plain.base() + "/plain.html", "fetched"},
      {mismatch + "/a.html", "certificate Certificate host name mismatch"},
      {untrusted.tlsBase() + "/bad.html", "certificate Certificate not trusted"},
      {outdated.tlsBase() + "/bad.html", "certificate Certificate expired"}};
  EXPECT_EQ(outcomes, expectedOutcomes) << r.err;
  // No request reaches a refused server.
  EXPECT_EQ(untrusted.AccessLog(), Lines{});
  EXPECT_EQ(outdated.AccessLog(), Lines{});
}

// --no-check-certificate takes any certificate, and says so once.
TEST(CliHttps, NoCheckAcceptsAnyCertificateWithOneWarning) {
  testing::TestCertificates certificates;  // an authority the system does not know
  TempDir root;
  root.Write("index.html", "<img src=x.jpg><a href=a.html>");
  root.Write("a.html", "<img src=a.jpg>");
  Nginx secure(root.path(), "", certificates.certificateFile(), certificates.keyFile());
  // Without --ca-file only the system's authorities are trusted, so no page passes and the status
  // is 3.
  const ProgramResult checked = Cli({"-q", "--https", secure.tlsBase() + "/index.html"});
  EXPECT_EQ(checked.exitCode, 3) << "no page passes the system's check";
  const ProgramResult r =
      Cli({"--https", "--no-check-certificate", "-l", "2", secure.tlsBase() + "/index.html"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SplitLines(r.out), Prefixed(secure.tlsBase(), {"a.jpg", "x.jpg"}));
  size_t warnings = 0;
  // Counts every occurrence of "warning", searching again from one past each match.
  for (size_t at = r.err.find("warning"); at != std::string::npos;
       at = r.err.find("warning", at + 1))
    ++warnings;
  EXPECT_EQ(warnings, 1u) << r.err;
}

}  // namespace
}  // namespace tramo
