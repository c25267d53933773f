// SPDX-License-Identifier: MIT
// tramo-cli: the crawl without a window, for scripts and checks.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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
#include "cli/SessionLock.h"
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
#include "platform/Version.h"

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

// Every output is checked before the first request, and none twice.
// Returns -1, or the exit status.
int CheckOutputs(const cli::CliOptions& options) {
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
  return -1;
}

// What the run reads before it starts.
struct Inputs {
  std::string forbiddenText;                // -f, as read
  std::vector<std::string_view> forbidden;  // its lines
  std::string storedPage;                   // --page
  std::vector<std::string> checkLines;      // --check-list
  crawl::SessionState resumed;              // --resume
  bool resuming = false;
  bool alreadyEnded = false;  // the saved crawl had ended
};

// Reads the files the options name. Returns -1, or the exit status.
int ReadInputs(cli::CliOptions& options, cli::SessionLock& lock, Inputs& in) {
  if (!options.forbidFile.empty()) {
    const std::string error =
        platform::ReadFileBytes(options.forbidFile, kMaxForbidFileBytes, in.forbiddenText);
    if (!error.empty())
      return BadArguments("cannot read forbid file " + options.forbidFile + ": " + error);
    in.forbidden = crawl::SplitListViews(in.forbiddenText);
  }
  if (!options.pageFile.empty()) {
    const std::string error =
        platform::ReadFileBytes(options.pageFile, kMaxPageFileBytes, in.storedPage);
    if (!error.empty()) return BadArguments("cannot read page " + options.pageFile + ": " + error);
  }
  // A saved crawl to continue: its address and options come from the file.
  for (const std::string* path : {&options.resume, &options.session}) {
    if (path->empty()) continue;
    if (const std::string error = lock.Take(*path); !error.empty()) return BadArguments(error);
  }
  in.resuming = !options.resume.empty();
  if (in.resuming) {
    if (const std::string error = crawl::ReadSessionFile(options.resume, in.resumed);
        !error.empty())
      return BadArguments("cannot resume " + options.resume + ": " + error);
    options.url = in.resumed.start;
    in.alreadyEnded = crawl::SessionEnded(in.resumed);
  }
  if (!options.checkList.empty()) {
    std::string text;
    const std::string error = platform::ReadFileBytes(options.checkList, kMaxPageFileBytes, text);
    if (!error.empty())
      return BadArguments("cannot read check list " + options.checkList + ": " + error);
    for (std::string& line : crawl::SplitListText(text)) {
      if (!line.empty()) in.checkLines.push_back(std::move(line));
    }
  }
  return -1;
}

void OptionsToSettings(const cli::CliOptions& options, crawl::Hensu& hensu) {
  hensu.MaxLevel = options.pageFile.empty() ? options.level : 1;
  hensu.TimeOutSec = options.timeout;
  SetExtensions(hensu, options.extensions);
  for (const crawl::OptionRow& row : crawl::OptionRows()) {
    if (row.form == crawl::OptionForm::kText) continue;  // the added extensions come with -e
    hensu.*row.member = options.Option(row.flag);
  }
  hensu.SetAddedExtensions(options.addedExtensions);
  hensu.SetTls({!options.noCheckCertificate, options.caFile});
  hensu.SetConnection({options.port, options.proxy, options.proxyPort});
}

// Start's one check of the address ("http://" at its very beginning,
// "https://" too with --https), the CA file read once, and the warnings.
// Returns -1, or the exit status.
int CheckStart(const cli::CliOptions& options, const Inputs& in, const crawl::Hensu& hensu) {
  const bool ownAddress = options.checkList.empty() && !in.resuming;
  if (ownAddress && !hensu.IsPageAddress(options.url)) {
    if (options.Option("https") != 0)
      return BadArguments("http://が有りません: the address must begin with http:// or https://");
    return BadArguments(
        options.url.rfind("https://", 0) == 0
            ? "http://が有りません: the address must begin with http:// (https:// needs --https)"
            : "http://が有りません: the address must begin with http://");
  }
  if (const size_t host = options.url.find("//") + 2;
      ownAddress &&
      (host == options.url.size() || std::strchr(":/?#", options.url[host]) != nullptr)) {
    return BadArguments("the address " + options.url + " names no host");
  }
  // Read once here, so a wrong name is one message instead of a failure per
  // page; a resumed crawl's own CA file too.
  if (const std::string caFile = in.resuming ? in.resumed.caFile : options.caFile;
      !caFile.empty()) {
    if (const http::CaFileCheck check = http::CheckCaFile(caFile);
        check.kind != http::CaFileCheck::Kind::kOk)
      return BadArguments(check.reason);
  }
  if (options.noCheckCertificate || (in.resuming && in.resumed.noCheckCertificate != 0)) {
    std::fprintf(stderr,
                 "tramo-cli: warning: certificates are not checked: any server can pose as the "
                 "https sites, and anyone on the way can read and change their pages\n");
  }
  if (!options.pageFile.empty() && options.levelGiven && options.level != 1)
    std::fprintf(stderr, "tramo-cli: --page analyses one page; the depth does not apply\n");
  return -1;
}

// The crawl (or the check of a list) with everything it shares, from its
// start to the lists and exports it leaves.
class Run {
 public:
  Run(cli::CliOptions& options, Inputs& in, crawl::Hensu& hensu, cli::SignalWatch& signals,
      std::FILE* log)
      : options_(options),
        in_(in),
        hensu_(hensu),
        signals_(signals),
        log_(log),
        view_(options.quiet, ::isatty(STDERR_FILENO) != 0, options.verbose ? stderr : nullptr, log,
              &lists_.AnserList),
        ctx_{hensu, lists_, ui_, view_},
        session_(ctx_),
        crawling_(options.checkList.empty()) {
    // For the crawl benchmark: what the one lock of the list work costs.
    const char* statistics = std::getenv("TRAMO_LOCK_STATISTICS");
    lockStatistics_ = statistics != nullptr && statistics[0] == '1';
    ui_.MeasureLock(lockStatistics_);
    ctx_.gate = &session_.Gate();  // saves, restores and checks see the crawl's pace per server
  }

  void Begin();
  void WaitForTheEnd();
  void Check();
  void MakeExports();
  void Summarise() const;
  int WriteOutputs();

 private:
  bool SaveSession();
  void Interrupt();
  void PrintLockStatistics() const;

  cli::CliOptions& options_;
  Inputs& in_;
  crawl::Hensu& hensu_;
  cli::SignalWatch& signals_;
  std::FILE* log_;
  crawl::CrawlState lists_;
  platform::LockedUiThread ui_;
  cli::CliView view_;
  crawl::CrawlContext ctx_;
  crawl::CrawlSession session_;
  const bool crawling_;
  bool lockStatistics_ = false;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  double seconds_ = 0;
  bool sessionWritten_ = true;
  bool sessionKept_ = false;  // a resumed run refused for certificates left its file
  bool interrupted_ = false;
  bool checking_ = false;
  std::vector<std::string> analysis_, next_, waiting_;
  std::vector<crawl::CheckItem> checkItems_;
  std::vector<crawl::CheckResult> checkResults_;
  std::string exports_[3];
  size_t leftOut_ = 0;

 public:
  int ExitStatus() const;
};

void Run::Begin() {
  signals_.SetCrawling(crawling_);
  ui_.call([&] {
    // Sorted once and taken whole: a list of 100,000 entries is not 100,000 inserts.
    lists_.ListBox2.AssignSortedViews(crawl::SortedLines(std::move(in_.forbidden)));
    in_.forbidden.clear();
    in_.forbiddenText.clear();
    if (in_.resuming) {
      crawl::RestoreSession(ctx_, in_.resumed);
      if (!in_.alreadyEnded) session_.Resume();
    } else if (crawling_) {
      session_.Start(options_.url, options_.pageFile.empty() ? nullptr : &in_.storedPage);
    }
  });
}

// The session file, once the crawl has one: at each level, every minute
// and at the end. Copied under the lock, written outside it.
bool Run::SaveSession() {
  if (options_.session.empty() || in_.alreadyEnded) return true;
  // A resumed crawl whose every page so far was refused for its server's
  // certificate keeps the file it came from: the pages wait in it still.
  if (in_.resuming && view_.PagesAnalysed() == 0 &&
      view_.PagesEnded(crawl::PageOutcome::kCertificate) > 0 &&
      SameFile(options_.session, options_.resume)) {
    sessionKept_ = true;
    return true;
  }
  crawl::SessionState state;
  ui_.call([&] { state = crawl::CaptureSession(ctx_); });
  if (const std::string error = crawl::WriteSessionFile(options_.session, state); !error.empty())
    return OutputError(options_.session, error) == 0;
  return true;
}

// Stop at once: no further page, and the pages in flight are cut short.
void Run::Interrupt() {
  ui_.call([&] { session_.RequestStop(); });
  session_.CancelFetches();
}

void Run::WaitForTheEnd() {
  bool ended = !crawling_ || in_.alreadyEnded;
  if (in_.alreadyEnded && !options_.quiet)
    std::fprintf(stderr, "tramo-cli: the saved crawl had already ended\n");
  while (!ended) {
    pollfd fds[3] = {
        {view_.endedFd(), POLLIN, 0}, {signals_.fd(), POLLIN, 0}, {view_.levelFd(), POLLIN, 0}};
    const int ready = ::poll(fds, 3, options_.session.empty() ? -1 : 60000);
    if (ready < 0 && errno != EINTR) {
      // The signals and the end can no longer be watched: end the crawl as
      // Ctrl-C would, so that what was collected is still written.
      std::fprintf(stderr, "tramo-cli: cannot wait for the crawl: %s\n", std::strerror(errno));
      Interrupt();
      break;
    }
    if (fds[1].revents != 0) {
      signals_.Acknowledge();
      Interrupt();
    }
    if (fds[2].revents != 0 || ready == 0) {
      uint64_t count = 0;
      (void)!::read(view_.levelFd(), &count, sizeof count);
      sessionWritten_ = SaveSession() && sessionWritten_;
    }
    ended = fds[0].revents != 0;
  }
  session_.WaitForRun();
  if (crawling_) sessionWritten_ = SaveSession() && sessionWritten_;
  // From here a signal ends the program at once: what was collected is
  // written unless the user asks again, say because a FIFO blocks.
  signals_.SetCrawling(false);
  interrupted_ = signals_.Interrupted();
  ui_.call([&] {
    view_.FinishLine();
    analysis_ = crawling_ ? lists_.ListBox3.Lines() : std::move(in_.checkLines);
    next_ = lists_.AnserList.Lines();
    waiting_ = lists_.AnaList.Lines();
  });
}

// The check before download, after the crawl or of the file's lines.
void Run::Check() {
  checking_ = (options_.check && !interrupted_) || !crawling_;
  if (checking_) {
    ui_.call([&] { checkItems_ = crawl::CheckItems(ctx_, analysis_); });
    checkResults_ = cli::RunCheck(ctx_, session_, checkItems_, signals_, interrupted_);
    if (options_.dropBroken) {
      std::vector<std::string> kept;
      for (size_t i = 0; i < analysis_.size(); ++i) {
        if (!checkResults_[i].done || checkResults_[i].Ok()) kept.push_back(analysis_[i]);
      }
      analysis_ = std::move(kept);
    }
  }
  seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

void Run::MakeExports() {
  ui_.call([&] {
    // The exports are made while the table is there to read.
    const crawl::ExportFormat formats[] = {crawl::ExportFormat::kAria2, crawl::ExportFormat::kCurl,
                                           crawl::ExportFormat::kTsv};
    const std::string* paths[] = {&options_.aria2, &options_.curlConfig, &options_.tsv};
    for (int i = 0; i < 3; ++i) {
      if (paths[i]->empty()) continue;
      // With a check, the table carries its results too.
      if (checking_ && formats[i] == crawl::ExportFormat::kTsv) {
        exports_[i] = crawl::CheckTableText(checkItems_, checkResults_);
        continue;
      }
      crawl::ExportedList list = crawl::ExportText(formats[i], analysis_, lists_.Referrers);
      exports_[i] = std::move(list.text);
      leftOut_ = std::max(leftOut_, list.leftOut);
    }
  });
}

void Run::Summarise() const {
  if (leftOut_ > 0) {
    std::fprintf(stderr,
                 "tramo-cli: %zu lines left out of the exports (not an http or https address, or "
                 "over 64 KiB)\n",
                 leftOut_);
  }
  if (!options_.quiet && checking_) {
    std::fprintf(stderr, "tramo-cli: %s%s\n", crawl::CheckSummary(checkResults_).c_str(),
                 interrupted_ ? " (interrupted)" : "");
  }
  if (!options_.quiet && crawling_ && !in_.alreadyEnded) {
    const char* how = interrupted_         ? "interrupted"
                      : view_.Overflowed() ? "stopped at the overflow limit"
                                           : "completed";
    std::fprintf(
        stderr,
        "tramo-cli: %s after %d levels: %s; analysis list %zu, next level %zu, waiting %zu; "
        "%.2f s\n",
        how, hensu_.LevelCount.load(), view_.FailureSummary().c_str(), analysis_.size(),
        next_.size(), waiting_.size(), seconds_);
  }
  if (sessionKept_ && !options_.quiet) {
    std::fprintf(stderr,
                 "tramo-cli: every page was refused for its server's certificate: %s is left as "
                 "it was\n",
                 options_.session.c_str());
  }
  if (lockStatistics_) PrintLockStatistics();
}

void Run::PrintLockStatistics() const {
  const platform::LockedUiThread::LockStatistics lock = ui_.Statistics();
  std::fprintf(stderr,
               "tramo-cli: lock: %llu calls, %llu found it taken; held %.1f%% of the run, callers "
               "waited %.1f ms in all\n",
               static_cast<unsigned long long>(lock.calls),
               static_cast<unsigned long long>(lock.contended),
               100.0 * std::chrono::duration<double>(lock.held).count() / seconds_,
               std::chrono::duration<double, std::milli>(lock.waited).count());
}

// Files first: a closed standard output must not cost the other lists.
// Returns kOk or kOutputError.
int Run::WriteOutputs() {
  const crawl::LineEnd end = options_.crlf ? crawl::LineEnd::kCrLf : crawl::LineEnd::kLf;
  bool written = true;
  if (!options_.next.empty()) written = WriteList(next_, options_.next, end) && written;
  if (!options_.waiting.empty()) written = WriteList(waiting_, options_.waiting, end) && written;
  for (const auto& [path, text] :
       {std::pair{&options_.aria2, &exports_[0]}, std::pair{&options_.curlConfig, &exports_[1]},
        std::pair{&options_.tsv, &exports_[2]}}) {
    if (path->empty()) continue;
    if (const std::string error = platform::WriteFileAtomically(*path, *text); !error.empty())
      written = OutputError(*path, error) == 0;
  }
  written = WriteList(analysis_, options_.output, end) && written;
  if (log_ != nullptr && std::fflush(log_) != 0)
    written = OutputError(options_.log, std::strerror(errno)) == 0;
  if (std::fflush(stderr) != 0) written = false;
  return written && sessionWritten_ ? kOk : kOutputError;
}

int Run::ExitStatus() const {
  if (interrupted_) return kInterrupted;
  if (!crawling_ || in_.alreadyEnded) return kOk;
  // A start page that answered 404 is analysed, but the run found nothing:
  // a script must be able to tell (a page read from a file has no status).
  const bool analysedSomething =
      options_.pageFile.empty() ? view_.PagesAnalysedFromSuccess() > 0 : view_.PagesAnalysed() > 0;
  return analysedSomething ? kOk : kNothingAnalysed;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe and a file-size limit are output errors to report, not
  // reasons to die with half a file.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  cli::SignalWatch signals(kInterrupted);

  cli::CliOptions options;
  const std::string problem =
      cli::ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc), options);
  if (!problem.empty()) return BadArguments(problem);
  if (options.help) {
    std::fputs(cli::Usage().c_str(), stdout);
    return kOk;
  }
  if (options.version) {
    std::printf("tramo-cli %s\n", platform::kVersion);
    return kOk;
  }
  if (const int status = CheckOutputs(options); status >= 0) return status;
  Inputs in;
  cli::SessionLock sessionLock;
  if (const int status = ReadInputs(options, sessionLock, in); status >= 0) return status;
  crawl::Hensu hensu;
  OptionsToSettings(options, hensu);
  if (const int status = CheckStart(options, in, hensu); status >= 0) return status;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> log(nullptr, &std::fclose);
  if (!options.log.empty()) {
    log.reset(std::fopen(options.log.c_str(), "w"));
    if (!log) return OutputError(options.log, std::strerror(errno));
  }

  Run run(options, in, hensu, signals, log.get());
  run.Begin();
  run.WaitForTheEnd();
  run.Check();
  run.MakeExports();
  run.Summarise();
  if (run.WriteOutputs() != kOk) return kOutputError;
  return run.ExitStatus();
}
