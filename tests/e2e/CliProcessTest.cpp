// SPDX-License-Identifier: MIT
// tramo-cli as a process: Ctrl-C and the other signals, bad arguments and
// outputs, file-size limits, closed outputs, exit statuses.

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
#include "e2e/CliRun.h"
#include "http/ScriptedServer.h"
#include "platform/LockedUiThread.h"
#include "support/ExternalServer.h"
#include "support/NameServer.h"
#include "support/TestCertificates.h"

namespace tramo::e2e {
namespace {

TEST(CliCrawl, InterruptEndsPromptlyAndStillWrites) {
  http::testing::ScriptedServer silent(
      {{http::testing::ReadRequest(), http::testing::Sleep(60000)}});
  TempDir out;
  // Set by the spawn callback and read by the interrupter thread, so it is atomic; the interrupter
  // reads it only after the server has seen a connection, which the started child makes.
  std::atomic<pid_t> child{-1};
  // The signal is sent only once the server holds the request, so the program is surely inside a
  // fetch that will get no reply.
  std::thread interrupter([&] {
    silent.WaitConnections(1);
    ::kill(child.load(), SIGINT);
  });
  // Timed to show that the interrupt ends the run within five seconds, well before the silent
  // server would reply.
  const auto start = std::chrono::steady_clock::now();
  const ProgramResult r = Cli({"-q", "--waiting", out.path() + "/waiting.txt", silent.base() + "/"},
                              [&](pid_t pid) { child = pid; });
  // Joined before the checks so that the thread never outlives the locals it captured by
  // reference.
  interrupter.join();
  // Status 4 is "interrupted", as the help text checked further down says.
  EXPECT_EQ(r.exitCode, 4) << r.err;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // The waiting list is still written although the crawl was cut short.
  EXPECT_TRUE(std::ifstream(out.path() + "/waiting.txt").good());
}

// The main thread of `pid` waits in the system call `number` (as
// /proc/PID/syscall shows it); false once the process has gone.
bool WaitsInSyscall(pid_t pid, long number) {
  // The first field of /proc/PID/syscall is the number of the call the thread blocks in, or the
  // word "running"; that word, or a file that cannot be opened because the process has ended,
  // makes the read fail, so the result is false.
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long current = -1;
  return static_cast<bool>(in >> current) && current == number;
}

// Ctrl-C, SIGTERM and SIGHUP end tramo-cli at any moment with status 4, also
// while a local file blocks it (a FIFO that nobody writes or reads), before
// the crawl and after it, and leave no temporary file behind.
TEST(CliCrawl, SignalsEndTheProgramWhileAFileBlocks) {
  // One page with one image, for the cases that get past their blocked file and reach the server.
  http::testing::ScriptedServer site(
      {http::testing::Reply("HTTP/1.0 200 OK\r\n\r\n<img src=a.jpg>")});
  // Each case builds a command line around the FIFO path and names the signal that must end it.
  struct Case {
    const char* name;
    int signal;
    std::function<Lines(const std::string& fifo)> args;
  };
  // Each case puts the FIFO where the program must open a file (forbid list, page, CA file, log,
  // output list); opening a FIFO blocks until the other side opens it, so the program stalls
  // there.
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
    // A fresh FIFO per case, inside the case's own folder, so that the folder check at the end
    // sees only this file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::mutex mutex;
    std::condition_variable changed;
    // Set by the main thread once Cli has returned; the signaller polls it so that it stops if the
    // program ends on its own.
    bool done = false;
    // Records that the test had to free the program by force, which fails the case.
    bool rescued = false;
    std::thread signaller;
    // The signaller is started from the spawn callback because it needs the pid; it captures the
    // loop's locals by reference, which is why it is joined before the iteration ends.
    const ProgramResult r = Cli(c.args(fifo), [&](pid_t pid) {
      signaller = std::thread([&, pid] {
        // Until it waits in the FIFO's open, then the signal.
        while (!WaitsInSyscall(pid, SYS_openat)) {
          std::unique_lock lock(mutex);
          // Polls every 5 ms; if the program has already ended, it returns without sending any
          // signal, and the status check then fails the case.
          if (changed.wait_for(lock, std::chrono::milliseconds(5), [&] { return done; })) return;
        }
        ::kill(pid, c.signal);
        std::unique_lock lock(mutex);
        // Waits up to five seconds for the program to end. If it is still blocked, opening the
        // FIFO read-write without blocking counts as both reader and writer, which releases an
        // open on either side, and SIGKILL then ends the program.
        if (!changed.wait_for(lock, std::chrono::seconds(5), [&] { return done; })) {
          // Still blocked: free it, so the test fails instead of hanging.
          rescued = true;
          ::close(::open(fifo.c_str(), O_RDWR | O_NONBLOCK));
          ::kill(pid, SIGKILL);
        }
      });
    });
    {
      // done is set under the lock, so a signaller waiting on the condition cannot miss the
      // notification.
      std::lock_guard lock(mutex);
      done = true;
    }
    changed.notify_all();
    signaller.join();
    EXPECT_FALSE(rescued) << c.name << ": the signal did not end it";
    EXPECT_EQ(r.exitCode, 4) << c.name << ": " << r.err;
    // Any entry besides the FIFO would be a leftover temporary file.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      EXPECT_EQ(entry.path().filename(), "fifo") << c.name;
  }
}

// Under a file-size limit a list that does not fit is an output error (status
// 1, a message), not death by SIGXFSZ: the old file stays, no temporary file is left.
TEST(CliCrawl, FileSizeLimitIsAnOutputError) {
  // FindProgram gives an empty string when the program is not found.
  const std::string prlimit = testing::FindProgram("prlimit");
  ASSERT_FALSE(prlimit.empty()) << "prlimit (util-linux) is needed";
  std::string page = "HTTP/1.0 200 OK\r\n\r\n";
  // 200 image addresses make a list of several thousand bytes, far above the 1000-byte limit set
  // below.
  for (int i = 0; i < 200; ++i) page += "<img src=image" + std::to_string(i) + ".jpg>";
  http::testing::ScriptedServer site({http::testing::Reply(page)});
  TempDir dir;
  dir.Write("list.txt", "old\n");
  // prlimit sets the file-size limit of the program it runs; a write past it raises SIGXFSZ, which
  // kills by default, so status 1 shows that the program handles the failed write itself.
  const ProgramResult r = RunProgram({prlimit, "--fsize=1000", TRAMO_CLI_PATH, "-q", "-o",
                                      dir.path() + "/list.txt", site.base() + "/"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("cannot write " + dir.path() + "/list.txt: File too large"),
            std::string::npos)
      << r.err;
  // The failed write leaves the earlier list untouched.
  EXPECT_EQ(ReadFile(dir.path() + "/list.txt"), "old\n");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++files;
  }
  // Only list.txt remains, so no temporary file was left.
  EXPECT_EQ(files, 1);
}

// name titles the test instance, and message is a substring that stderr must contain.
struct BadArgs {
  const char* name;
  Lines args;
  const char* message;
};
// Makes gtest print the case's name instead of the struct's bytes.
void PrintTo(const BadArgs& c, std::ostream* os) { *os << c.name; }

class CliArguments : public ::testing::TestWithParam<BadArgs> {};

// Every refusal gives status 2, nothing on stdout and exactly one line on stderr.
TEST_P(CliArguments, RefusedWithOneLineAndStatus2) {
  const ProgramResult r = Cli(GetParam().args);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(SplitLines(r.err).size(), 1u) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

// The last argument names each instance after its name field, so names must be unique identifiers.
// The /dev/zero case never reaches end of file, so only the 16777216-byte cap can end the read.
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

struct OutputCase {
  const char* name;
  // Only a leading "DIR" is replaced, e.g. "DIR/missing/next.txt" becomes the temporary folder
  // followed by "/missing/next.txt".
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
  // rfind at position 0 is a prefix test.
  if (path.rfind("DIR", 0) == 0) path = dir.path() + path.substr(3);
  const ProgramResult r = Cli({"-q", "--next", path, server.base() + "/"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(SplitLines(r.err).size(), 1u) << r.err;
  EXPECT_NE(r.err.find(GetParam().reason), std::string::npos) << r.err;
  // No connection shows that the output was checked before the first request.
  EXPECT_EQ(server.connections(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, CliOutputs,
                         ::testing::Values(OutputCase{"Folder", "DIR", "Is a directory"},
                                           OutputCase{"MissingFolder", "DIR/missing/next.txt",
                                                      "No such file"},
                                           OutputCase{"ReadOnlyPlace", "/proc/tramo-next.txt",
                                                      "cannot write /proc/tramo-next.txt"}),
                         [](const auto& row) { return std::string(row.param.name); });

// Covers --version, --help, -e none, --page with a depth, and SIGHUP in one test.
TEST(CliCrawl, WordsNumbersAndHangUp) {
  EXPECT_EQ(Cli({"--version"}).out.rfind("tramo-cli ", 0), 0u);
  const std::string help = Cli({"--help"}).out;
  EXPECT_NE(help.find("jpg    .jpg .jpeg .png"), std::string::npos);
  EXPECT_NE(help.find("4 interrupted"), std::string::npos);

  Nginx nginx(TRAMO_E2E_SITE);
  // With -e none, no address is listed, but the pages are still followed, as the five logged
  // requests show.
  const ProgramResult none = Cli({"-q", "-l", "2", "-e", "none", nginx.base() + "/index.html"});
  EXPECT_EQ(none.exitCode, 0) << none.err;
  EXPECT_EQ(none.out, "");  // no file kind, but the pages were followed
  EXPECT_EQ(nginx.AccessLog(5).size(), 5u);

  TempDir dir;
  dir.Write("page.html", "<img src=x.jpg>");
  const ProgramResult page =
      Cli({"-q", "-l", "3", "--page", dir.path() + "/page.html", "--page-url", "http://h/p.html"});
  EXPECT_EQ(page.exitCode, 0);
  // A depth given with --page only warns, and the status stays 0.
  EXPECT_EQ(page.err, "tramo-cli: --page analyses one page; the depth does not apply\n");

  // SIGHUP, like Ctrl-C: the lists are written and the status says interrupted.
  http::testing::ScriptedServer silent(
      {{http::testing::ReadRequest(), http::testing::Sleep(60000)}});
  std::atomic<pid_t> child{-1};
  // As with SIGINT above, the signal waits until the silent server holds the request.
  std::thread hangUp([&] {
    silent.WaitConnections(1);
    ::kill(child.load(), SIGHUP);
  });
  const ProgramResult r = Cli({"-q", "--waiting", dir.path() + "/waiting.txt", silent.base() + "/"},
                              [&](pid_t pid) { child = pid; });
  hangUp.join();
  // SIGHUP gives the same status 4 as Ctrl-C.
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_TRUE(std::ifstream(dir.path() + "/waiting.txt").good());
}

using testing::NameServer;
using testing::NameServerOverride;

// A name server that never answers holds neither Ctrl-C nor the end of the
// program: the lookup is cancelled with everything else.
TEST(CliCrawl, InterruptDuringSilentLookupEndsAtOnce) {
  // A name server that receives queries but never answers, so the lookup of the crawl's host never
  // ends on its own.
  NameServer names(NameServer::Mode::kSilent);
  NameServerOverride use(names.Address());
  TempDir out;
  std::atomic<pid_t> child{-1};
  std::chrono::steady_clock::time_point interrupted;
  std::thread interrupter([&] {
    // The signal waits until a query has arrived, so it lands while the lookup is pending.
    names.WaitQueries(1);
    interrupted = std::chrono::steady_clock::now();
    ::kill(child.load(), SIGINT);
  });
  const ProgramResult r =
      Cli({"-q", "--waiting", out.path() + "/waiting.txt", "http://never.answers.test/"},
          [&](pid_t pid) { child = pid; });
  const auto ended = std::chrono::steady_clock::now();
  interrupter.join();
  EXPECT_EQ(r.exitCode, 4) << r.err;
  // Under one second from the signal to the end of the program shows that the pending lookup was
  // cancelled, not waited out.
  EXPECT_LT(ended - interrupted, std::chrono::seconds(1));
  EXPECT_TRUE(std::ifstream(out.path() + "/waiting.txt").good());
}

// A closed standard output is an output error, after the list files.
TEST(CliCrawl, ClosedStandardOutputIsAnErrorAfterTheFiles) {
  TempDir dir;
  dir.Write("page.html", "<img src=a.jpg><a href=b.html>");
  // The shell runs the program with "$0" as the path and "$@" as its arguments; >&- closes
  // descriptor 1 before exec, so the program starts with no standard output.
  const ProgramResult r =
      RunProgram({"/bin/sh", "-c", "exec \"$0\" \"$@\" >&-", TRAMO_CLI_PATH, "-q", "--next",
                  dir.path() + "/next.txt", "--page", dir.path() + "/page.html", "--page-url",
                  "http://h/index.html"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("standard output"), std::string::npos) << r.err;
  // b.html is resolved against the given page URL, and next.txt is written in full before the
  // failure on standard output.
  EXPECT_EQ(dir.Read("next.txt"), "http://h/b.html\n");
}

}  // namespace
}  // namespace tramo::e2e
