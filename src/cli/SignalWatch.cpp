// SPDX-License-Identifier: MIT
#include "cli/SignalWatch.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/AtomicFile.h"

namespace tramo::cli {

SignalWatch::SignalWatch(int exitStatus) : exitStatus_(exitStatus) {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signalFd_ = ::signalfd(-1, &signals, SFD_CLOEXEC);
  notifyFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  stopFd_ = ::eventfd(0, EFD_CLOEXEC);
  if (signalFd_ < 0 || notifyFd_ < 0 || stopFd_ < 0) {
    // Without a descriptor to watch them, the signals keep their default
    // action: Ctrl-C still ends the program, only less gracefully.
    for (int* fd : {&signalFd_, &notifyFd_, &stopFd_}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    return;
  }
  thread_ = std::thread([this] { Watch(); });
}

SignalWatch::~SignalWatch() {
  if (!thread_.joinable()) return;
  const uint64_t one = 1;
  (void)!::write(stopFd_, &one, sizeof one);
  thread_.join();
  for (const int fd : {signalFd_, notifyFd_, stopFd_}) ::close(fd);
}

void SignalWatch::SetCrawling(bool on) { crawling_.store(on); }

void SignalWatch::Acknowledge() {
  uint64_t count = 0;
  (void)!::read(notifyFd_, &count, sizeof count);
}

void SignalWatch::Watch() {
  for (;;) {
    pollfd fds[2] = {{signalFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    signalfd_siginfo info{};
    (void)!::read(signalFd_, &info, sizeof info);
    if (crawling_.load()) {
      interrupted_.store(true);
      const uint64_t one = 1;
      (void)!::write(notifyFd_, &one, sizeof one);
      continue;
    }
    // Outside the crawl the main thread may be blocked in a file for good:
    // end here, as promised, without the half-written file.
    platform::ExitRemovingTemporaryFiles(exitStatus_);
  }
}

}  // namespace tramo::cli
