// SPDX-License-Identifier: MIT
// tramo-cli: the crawl without a window, for scripts and checks.

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/CliView.h"
#include "crawl/CrawlContext.h"
#include "crawl/CrawlSession.h"
#include "crawl/Hensu.h"
#include "crawl/ListFile.h"
#include "platform/FileRead.h"
#include "platform/LockedUiThread.h"

namespace {

using namespace tramo;

constexpr size_t kMaxForbidFileBytes = 16u << 20;
constexpr size_t kMaxPageFileBytes = 64u << 20;  // as much as a fetch keeps of a page

int BadArguments(const std::string& message) {
  std::fprintf(stderr, "tramo-cli: %s\n", message.c_str());
  return 2;
}

// A list to standard output (LF) or to a list file (CR LF).
bool WriteList(const std::vector<std::string>& lines, const std::string& path) {
  if (path.empty() || path == "-") {
    for (const std::string& line : lines) {
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
    }
    if (std::fflush(stdout) == 0) return true;
    std::fprintf(stderr, "tramo-cli: cannot write standard output: %s\n", std::strerror(errno));
    return false;
  }
  const std::string error = crawl::WriteListFile(path, lines, crawl::LineEnd::kCrLf);
  if (!error.empty())
    std::fprintf(stderr, "tramo-cli: cannot write %s: %s\n", path.c_str(), error.c_str());
  return error.empty();
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe is an output error to report, not a reason to die.
  ::signal(SIGPIPE, SIG_IGN);
  // Signals are taken by the main thread's poll; every thread inherits the mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);

  cli::CliOptions options;
  const std::string problem =
      cli::ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc), options);
  if (!problem.empty()) return BadArguments(problem);
  if (options.help) {
    std::fputs(cli::kUsage, stdout);
    return 0;
  }
  std::vector<std::string> forbidden;
  if (!options.forbidFile.empty()) {
    std::string text;
    const std::string error =
        platform::ReadFileBytes(options.forbidFile, kMaxForbidFileBytes, text);
    if (!error.empty())
      return BadArguments("cannot read forbid file " + options.forbidFile + ": " + error);
    forbidden = crawl::SplitListText(text);
  }
  std::string storedPage;
  if (!options.pageFile.empty()) {
    const std::string error =
        platform::ReadFileBytes(options.pageFile, kMaxPageFileBytes, storedPage);
    if (!error.empty()) {
      return BadArguments("cannot read page " + options.pageFile + ": " + error);
    }
  }
  // Start's one check of the address: "http://" at its very beginning.
  if (options.url.rfind("http://", 0) != 0) return BadArguments("http://が有りません");

  crawl::Hensu hensu;
  hensu.MaxLevel = options.pageFile.empty() ? options.level : 1;
  hensu.TimeOutSec = options.timeout;
  hensu.ExtJpgPng = 0;
  for (const std::string& word : options.extensions) {
    if (word == "all") hensu.ExtAll = 1;
    if (word == "jpg") hensu.ExtJpgPng = 1;
    if (word == "gif") hensu.ExtGifBmpPdf = 1;
    if (word == "exe") hensu.ExtExeLzhZip = 1;
    if (word == "htm") hensu.ExtHtmXls = 1;
    if (word == "sound") hensu.ExtSound = 1;
    if (word == "wmv") hensu.ExtWmv = 1;
  }
  hensu.SetConnection({options.port, options.proxy, options.proxyPort});

  crawl::CrawlLists lists;
  platform::LockedUiThread ui;
  cli::CliView view(options.quiet, ::isatty(STDERR_FILENO) != 0);
  crawl::CrawlContext ctx{hensu, lists, ui, view};
  crawl::CrawlSession session(ctx);
  ui.call([&] {
    for (const std::string& entry : forbidden) lists.ListBox2.Add(entry);
    session.Start(options.url, options.pageFile.empty() ? nullptr : &storedPage);
  });

  bool ended = false;
  while (!ended) {
    pollfd fds[2] = {{view.endedFd(), POLLIN, 0}, {signalFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
    if (fds[1].revents != 0) {
      signalfd_siginfo info{};
      (void)!::read(signalFd, &info, sizeof info);
      // Stop at once: no further page, and the pages in flight are cut short.
      ui.call([&] { session.RequestStop(); });
      session.CancelFetches();
    }
    ended = fds[0].revents != 0;
  }
  session.WaitForRun();

  std::vector<std::string> analysis, next, waiting;
  ui.call([&] {
    view.FinishLine();
    analysis = lists.ListBox3.Lines();
    next = lists.AnserList.Lines();
    waiting = lists.AnaList.Lines();
  });
  // Files first: a closed standard output must not cost the other lists.
  bool written = true;
  if (!options.next.empty()) written = WriteList(next, options.next) && written;
  if (!options.waiting.empty()) written = WriteList(waiting, options.waiting) && written;
  written = WriteList(analysis, options.output) && written;
  return written ? 0 : 1;
}
