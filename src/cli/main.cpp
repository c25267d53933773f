// SPDX-License-Identifier: MIT
// tramo-cli: the crawl without a window, for scripts and checks.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "check/LinkCheck.h"
#include "cli/CheckCommand.h"
#include "cli/CliOptions.h"
#include "cli/CliView.h"
#include "cli/SignalWatch.h"
#include "crawl/CrawlContext.h"
#include "crawl/CrawlSession.h"
#include "crawl/Hensu.h"
#include "crawl/OptionTable.h"
#include "files/ListExport.h"
#include "files/ListFile.h"
#include "files/SessionFile.h"
#include "http/TlsConnection.h"
#include "platform/AtomicFile.h"
#include "platform/FileRead.h"
#include "platform/LockedUiThread.h"

#ifndef TRAMO_VERSION
#define TRAMO_VERSION "0"
#endif

namespace {

using namespace tramo;

constexpr size_t kMaxForbidFileBytes = 16u << 20;
constexpr size_t kMaxPageFileBytes = 64u << 20;  // as much as a fetch keeps of a page

enum ExitStatus {
  kOk = 0,
  kOutputError = 1,
  kBadArguments = 2,
  kNothingAnalysed = 3,
  kInterrupted = 4
};

int BadArguments(const std::string& message) {
  std::fprintf(stderr, "tramo-cli: %s\n", message.c_str());
  return kBadArguments;
}

int OutputError(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "tramo-cli: cannot write %s: %s\n", path.c_str(), reason.c_str());
  return kOutputError;
}

bool IsStandardOutput(const std::string& path) { return path.empty() || path == "-"; }

// Whether `path` can be written, found before the first request rather than
// after the whole crawl: a folder, a missing folder or a read-only place.
// Nothing is changed: an existing file is opened for appending and closed, a
// new one is tried as a temporary file beside it and removed.
std::string CheckWritable(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(info.st_mode)) return {};  // a device or a pipe: written as it is
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return {};
  }
  if (errno != ENOENT) return std::strerror(errno);
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  std::string probe = folder + "/.tramo-check-XXXXXX";
  const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  ::unlink(probe.c_str());
  return {};
}

// The same file named twice, as far as can be told before it exists.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat x {
  }, y{};
  if (::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0) {
    return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
  }
  return a == b;
}

// A list to standard output (always LF) or to a list file.
bool WriteList(const std::vector<std::string>& lines, const std::string& path, crawl::LineEnd end) {
  if (IsStandardOutput(path)) {
    for (const std::string& line : lines) {
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
    }
    if (std::fflush(stdout) == 0) return true;
    std::fprintf(stderr, "tramo-cli: cannot write standard output: %s\n", std::strerror(errno));
    return false;
  }
  const std::string error = crawl::WriteListFile(path, lines, end);
  if (!error.empty()) OutputError(path, error);
  return error.empty();
}

// Holds an advisory lock beside a session file while the crawl runs, so a
// second process given the same file is refused instead of the last writer
// silently winning. The lock file is removed at a normal end; one a kill
// left behind holds no lock and is taken again.
class SessionLock {
 public:
  // "" when locked, else why not.
  std::string Take(const std::string& session) {
    const size_t slash = session.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : session.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? session : session.substr(slash + 1);
    const std::string path = folder + "." + name + ".tramo-lock";
    for (const Held& held : held_) {
      if (held.path == path) return {};
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return {};  // a folder that takes no lock file: the save itself will say more
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return "the session file " + session + " is in use by another tramo-cli";
    }
    held_.push_back({path, fd});
    return {};
  }
  ~SessionLock() {
    for (const Held& held : held_) {
      ::unlink(held.path.c_str());
      ::close(held.fd);
    }
  }

 private:
  struct Held {
    std::string path;
    int fd;
  };
  std::vector<Held> held_;
};

void SetExtensions(crawl::Hensu& hensu, const std::vector<std::string>& words) {
  hensu.ExtJpgPng = 0;
  for (const std::string& word : words) {
    if (word == "all") hensu.ExtAll = 1;
    if (word == "jpg") hensu.ExtJpgPng = 1;
    if (word == "gif") hensu.ExtGifBmpPdf = 1;
    if (word == "exe") hensu.ExtExeLzhZip = 1;
    if (word == "htm") hensu.ExtHtmXls = 1;
    if (word == "sound") hensu.ExtSound = 1;
    if (word == "wmv") hensu.ExtWmv = 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe and a file-size limit are output errors to report, not
  // reasons to die with half a file.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  cli::SignalWatch signalWatch(kInterrupted);

  cli::CliOptions options;
  const std::string problem =
      cli::ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc), options);
  if (!problem.empty()) return BadArguments(problem);
  if (options.help) {
    std::fputs(cli::Usage().c_str(), stdout);
    return kOk;
  }
  if (options.version) {
    std::printf("tramo-cli %s\n", TRAMO_VERSION);
    return kOk;
  }

  // Every output is checked before the first request, and none twice.
  std::vector<std::string> outputs;
  for (const std::string* path :
       {&options.output, &options.next, &options.waiting, &options.log, &options.aria2,
        &options.curlConfig, &options.tsv, &options.session}) {
    if (IsStandardOutput(*path)) continue;
    for (const std::string& other : outputs) {
      if (SameFile(*path, other))
        return BadArguments("the file " + *path + " is named for two outputs");
    }
    outputs.push_back(*path);
  }
  for (const std::string& path : outputs) {
    if (std::string reason = CheckWritable(path); !reason.empty()) return OutputError(path, reason);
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
    if (!error.empty()) return BadArguments("cannot read page " + options.pageFile + ": " + error);
  }
  crawl::Hensu hensu;
  hensu.MaxLevel = options.pageFile.empty() ? options.level : 1;
  hensu.TimeOutSec = options.timeout;
  SetExtensions(hensu, options.extensions);
  for (const crawl::OptionRow& row : crawl::OptionRows())
    hensu.*row.member = options.Option(row.flag);
  hensu.SetTls({!options.noCheckCertificate, options.caFile});
  hensu.SetConnection({options.port, options.proxy, options.proxyPort});

  // A saved crawl to continue: its address and options come from the file.
  SessionLock sessionLock;
  for (const std::string* path : {&options.resume, &options.session}) {
    if (path->empty()) continue;
    if (const std::string error = sessionLock.Take(*path); !error.empty())
      return BadArguments(error);
  }
  crawl::SessionState resumed;
  const bool resuming = !options.resume.empty();
  bool alreadyEnded = false;
  if (resuming) {
    if (const std::string error = crawl::ReadSessionFile(options.resume, resumed); !error.empty())
      return BadArguments("cannot resume " + options.resume + ": " + error);
    options.url = resumed.start;
    alreadyEnded = crawl::SessionEnded(resumed);
  }
  // The lines to check instead of a crawl.
  std::vector<std::string> checkLines;
  if (!options.checkList.empty()) {
    std::string text;
    const std::string error = platform::ReadFileBytes(options.checkList, kMaxPageFileBytes, text);
    if (!error.empty())
      return BadArguments("cannot read check list " + options.checkList + ": " + error);
    for (std::string& line : crawl::SplitListText(text)) {
      if (!line.empty()) checkLines.push_back(std::move(line));
    }
  }
  // Start's one check of the address: "http://" at its very beginning
  // ("https://" too with --https).
  if (!options.checkList.empty() || resuming) {
    // No start address to check: the file's lines, or the saved crawl's own.
  } else if (!hensu.IsPageAddress(options.url)) {
    if (options.Option("https") != 0)
      return BadArguments("http://が有りません: the address must begin with http:// or https://");
    return BadArguments(
        options.url.rfind("https://", 0) == 0
            ? "http://が有りません: the address must begin with http:// (https:// needs --https)"
            : "http://が有りません: the address must begin with http://");
  }
  if (const size_t host = options.url.find("//") + 2;
      options.checkList.empty() && !resuming &&
      (host == options.url.size() || std::strchr(":/?#", options.url[host]) != nullptr)) {
    return BadArguments("the address " + options.url + " names no host");
  }
  // Read once here, so a wrong name is one message instead of a failure per
  // page; a resumed crawl's own CA file too.
  if (const std::string caFile = resuming ? resumed.caFile : options.caFile; !caFile.empty()) {
    if (const http::CaFileCheck check = http::CheckCaFile(caFile);
        check.kind != http::CaFileCheck::Kind::kOk)
      return BadArguments(check.reason);
  }
  if (options.noCheckCertificate || (resuming && resumed.noCheckCertificate != 0)) {
    std::fprintf(stderr,
                 "tramo-cli: warning: certificates are not checked: any server can pose as the "
                 "https sites, and anyone on the way can read and change their pages\n");
  }
  if (!options.pageFile.empty() && options.levelGiven && options.level != 1) {
    std::fprintf(stderr, "tramo-cli: --page analyses one page; the depth does not apply\n");
  }

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> log(nullptr, &std::fclose);
  if (!options.log.empty()) {
    log.reset(std::fopen(options.log.c_str(), "w"));
    if (!log) return OutputError(options.log, std::strerror(errno));
  }

  crawl::CrawlState lists;
  platform::LockedUiThread ui;
  // For the crawl benchmark: what the one lock of the list work costs.
  const char* lockStatistics = std::getenv("TRAMO_LOCK_STATISTICS");
  ui.MeasureLock(lockStatistics != nullptr && lockStatistics[0] == '1');
  cli::CliView view(options.quiet, ::isatty(STDERR_FILENO) != 0, options.verbose ? stderr : nullptr,
                    log.get(), &lists.AnserList);
  crawl::CrawlContext ctx{hensu, lists, ui, view};
  crawl::CrawlSession session(ctx);
  ctx.gate = &session.Gate();  // saves, restores and checks see the crawl's pace per server
  const auto started = std::chrono::steady_clock::now();
  const bool crawling = options.checkList.empty();
  signalWatch.SetCrawling(crawling);
  ui.call([&] {
    // Sorted once and taken whole: a list of 100,000 entries is not 100,000 inserts.
    std::stable_sort(
        forbidden.begin(), forbidden.end(),
        [](const std::string& a, const std::string& b) { return crawl::CompareLines(a, b) < 0; });
    lists.ListBox2.AssignSorted(std::move(forbidden));
    if (resuming) {
      crawl::RestoreSession(ctx, resumed);
      if (!alreadyEnded) session.Resume();
    } else if (crawling) {
      session.Start(options.url, options.pageFile.empty() ? nullptr : &storedPage);
    }
  });

  // The session file, once the crawl has one: at each level, every minute
  // and at the end. Copied under the lock, written outside it.
  bool sessionKept = false;
  const auto saveSession = [&] {
    if (options.session.empty() || alreadyEnded) return true;
    // A resumed crawl whose every page so far was refused for its server's
    // certificate keeps the file it came from: the pages wait in it still.
    if (resuming && view.PagesAnalysed() == 0 &&
        view.PagesEnded(crawl::PageOutcome::kCertificate) > 0 &&
        SameFile(options.session, options.resume)) {
      sessionKept = true;
      return true;
    }
    crawl::SessionState state;
    ui.call([&] { state = crawl::CaptureSession(ctx); });
    if (const std::string error = crawl::WriteSessionFile(options.session, state); !error.empty())
      return OutputError(options.session, error) == 0;
    return true;
  };
  bool sessionWritten = true;
  bool ended = !crawling || alreadyEnded;
  if (alreadyEnded && !options.quiet)
    std::fprintf(stderr, "tramo-cli: the saved crawl had already ended\n");
  while (!ended) {
    pollfd fds[3] = {
        {view.endedFd(), POLLIN, 0}, {signalWatch.fd(), POLLIN, 0}, {view.levelFd(), POLLIN, 0}};
    const int ready = ::poll(fds, 3, options.session.empty() ? -1 : 60000);
    if (ready < 0 && errno != EINTR) {
      // The signals and the end can no longer be watched: end the crawl as
      // Ctrl-C would, so that what was collected is still written.
      std::fprintf(stderr, "tramo-cli: cannot wait for the crawl: %s\n", std::strerror(errno));
      ui.call([&] { session.RequestStop(); });
      session.CancelFetches();
      break;
    }
    if (fds[1].revents != 0) {
      signalWatch.Acknowledge();
      // Stop at once: no further page, and the pages in flight are cut short.
      ui.call([&] { session.RequestStop(); });
      session.CancelFetches();
    }
    if (fds[2].revents != 0 || ready == 0) {
      uint64_t count = 0;
      (void)!::read(view.levelFd(), &count, sizeof count);
      sessionWritten = saveSession() && sessionWritten;
    }
    ended = fds[0].revents != 0;
  }
  session.WaitForRun();
  if (crawling) sessionWritten = saveSession() && sessionWritten;
  // From here a signal ends the program at once: what was collected is
  // written unless the user asks again, say because a FIFO blocks.
  signalWatch.SetCrawling(false);
  bool interrupted = signalWatch.Interrupted();

  std::vector<std::string> analysis, next, waiting;
  ui.call([&] {
    view.FinishLine();
    analysis = crawling ? lists.ListBox3.Lines() : std::move(checkLines);
    next = lists.AnserList.Lines();
    waiting = lists.AnaList.Lines();
  });
  // The check before download, after the crawl or of the file's lines.
  const bool checking = (options.check && !interrupted) || !crawling;
  std::vector<crawl::CheckItem> checkItems;
  std::vector<crawl::CheckResult> checkResults;
  if (checking) {
    ui.call([&] { checkItems = crawl::CheckItems(ctx, analysis); });
    checkResults = cli::RunCheck(ctx, session, checkItems, signalWatch, interrupted);
    if (options.dropBroken) {
      std::vector<std::string> kept;
      for (size_t i = 0; i < analysis.size(); ++i) {
        if (!checkResults[i].done || checkResults[i].Ok()) kept.push_back(analysis[i]);
      }
      analysis = std::move(kept);
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::string exports[3];
  size_t leftOut = 0;
  ui.call([&] {
    // The exports are made while the table is there to read.
    const crawl::ExportFormat formats[] = {crawl::ExportFormat::kAria2, crawl::ExportFormat::kCurl,
                                           crawl::ExportFormat::kTsv};
    const std::string* paths[] = {&options.aria2, &options.curlConfig, &options.tsv};
    for (int i = 0; i < 3; ++i) {
      if (paths[i]->empty()) continue;
      // With a check, the table carries its results too.
      if (checking && formats[i] == crawl::ExportFormat::kTsv) {
        exports[i] = crawl::CheckTableText(checkItems, checkResults);
        continue;
      }
      crawl::ExportedList list = crawl::ExportText(formats[i], analysis, lists.Referrers);
      exports[i] = std::move(list.text);
      leftOut = std::max(leftOut, list.leftOut);
    }
  });
  if (leftOut > 0) {
    std::fprintf(stderr,
                 "tramo-cli: %zu lines left out of the exports (not an http or https address, or "
                 "over 64 KiB)\n",
                 leftOut);
  }
  if (!options.quiet && checking) {
    std::fprintf(stderr, "tramo-cli: %s%s\n", crawl::CheckSummary(checkResults).c_str(),
                 interrupted ? " (interrupted)" : "");
  }
  if (!options.quiet && crawling && !alreadyEnded) {
    const char* how = interrupted         ? "interrupted"
                      : view.Overflowed() ? "stopped at the overflow limit"
                                          : "completed";
    std::fprintf(
        stderr,
        "tramo-cli: %s after %d levels: %s; analysis list %zu, next level %zu, waiting %zu; "
        "%.2f s\n",
        how, hensu.LevelCount.load(), view.FailureSummary().c_str(), analysis.size(), next.size(),
        waiting.size(), seconds);
  }
  if (sessionKept && !options.quiet) {
    std::fprintf(stderr,
                 "tramo-cli: every page was refused for its server's certificate: %s is left as "
                 "it was\n",
                 options.session.c_str());
  }
  if (lockStatistics != nullptr && lockStatistics[0] == '1') {
    const platform::LockedUiThread::LockStatistics lock = ui.Statistics();
    std::fprintf(
        stderr,
        "tramo-cli: lock: %llu calls, %llu found it taken; held %.1f%% of the run, callers "
        "waited %.1f ms in all\n",
        static_cast<unsigned long long>(lock.calls),
        static_cast<unsigned long long>(lock.contended),
        100.0 * std::chrono::duration<double>(lock.held).count() / seconds,
        std::chrono::duration<double, std::milli>(lock.waited).count());
  }
  // Files first: a closed standard output must not cost the other lists.
  const crawl::LineEnd end = options.crlf ? crawl::LineEnd::kCrLf : crawl::LineEnd::kLf;
  bool written = true;
  if (!options.next.empty()) written = WriteList(next, options.next, end) && written;
  if (!options.waiting.empty()) written = WriteList(waiting, options.waiting, end) && written;
  for (const auto& [path, text] :
       {std::pair{&options.aria2, &exports[0]}, std::pair{&options.curlConfig, &exports[1]},
        std::pair{&options.tsv, &exports[2]}}) {
    if (path->empty()) continue;
    if (const std::string error = platform::WriteFileAtomically(*path, *text); !error.empty())
      written = OutputError(*path, error) == 0;
  }
  written = WriteList(analysis, options.output, end) && written;
  if (log && std::fflush(log.get()) != 0)
    written = OutputError(options.log, std::strerror(errno)) == 0;
  if (std::fflush(stderr) != 0) written = false;
  written = written && sessionWritten;
  if (!written) return kOutputError;
  if (interrupted) return kInterrupted;
  if (!crawling || alreadyEnded) return kOk;
  // A start page that answered 404 is analysed, but the run found nothing:
  // a script must be able to tell (a page read from a file has no status).
  const bool analysedSomething =
      options.pageFile.empty() ? view.PagesAnalysedFromSuccess() > 0 : view.PagesAnalysed() > 0;
  return analysedSomething ? kOk : kNothingAnalysed;
}
