// SPDX-License-Identifier: MIT
#pragma once

// Ctrl-C, SIGTERM and SIGHUP, taken on a thread of their own from the start
// of the program, so that they end it at any moment. While a crawl runs they
// ask it to stop: the main loop watches fd() and then writes what was
// collected. At any other moment (reading the inputs, opening the log,
// writing the lists, a FIFO or a terminal that blocks included) the program
// ends at once with `exitStatus`, leaving no temporary file behind.
//
// One per program, made first thing in main, before any other thread: every
// thread inherits the blocked signals.

#include <atomic>
#include <thread>

namespace tramo::cli {

class SignalWatch {
 public:
  explicit SignalWatch(int exitStatus);
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // While on, a signal stops the crawl instead of ending the program.
  void SetCrawling(bool on);
  // Readable once a signal came while crawling.
  int fd() const { return notifyFd_; }
  // A signal came while crawling.
  bool Interrupted() const { return interrupted_.load(); }
  // Takes the notice that made fd() readable.
  void Acknowledge();

 private:
  void Watch();

  int exitStatus_;
  int signalFd_ = -1;
  int notifyFd_ = -1;
  int stopFd_ = -1;
  std::atomic<bool> crawling_{false};
  std::atomic<bool> interrupted_{false};
  std::thread thread_;
};

}  // namespace tramo::cli
