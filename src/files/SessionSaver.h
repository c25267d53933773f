// SPDX-License-Identifier: MIT
#pragma once

// Writes session files on a thread of its own, so that the window's thread
// only copies the lists: a save asked for while another is being written
// replaces any older one still waiting. `done` hears of every write, on the
// saver's thread ("" or what went wrong). The destructor writes what is
// still waiting, then ends. Any thread.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "files/SessionFile.h"

namespace tramo::crawl {

class SessionSaver {
 public:
  using Done = std::function<void(const std::string& path, const std::string& error)>;
  explicit SessionSaver(Done done);
  ~SessionSaver();
  SessionSaver(const SessionSaver&) = delete;
  SessionSaver& operator=(const SessionSaver&) = delete;

  void Save(std::string path, SessionState state);
  // Blocks until every save asked for so far has been written.
  void Flush();

 private:
  void Run();

  Done done_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::pair<std::string, SessionState>> pending_;  // guarded by mutex_
  bool writing_ = false;                                         // guarded by mutex_
  bool stop_ = false;                                            // guarded by mutex_
  std::thread thread_;
};

}  // namespace tramo::crawl
