// SPDX-License-Identifier: MIT
#pragma once

// An advisory lock beside a session file, held while tramo-cli's crawl
// runs, so that a second process given the same file is refused instead of
// the last writer silently winning. The lock file (".NAME.tramo-lock" in
// the file's folder) is removed at a normal end; one a kill left behind
// holds no lock and is taken again. One thread.

#include <string>
#include <vector>

namespace tramo::cli {

class SessionLock {
 public:
  SessionLock() = default;
  SessionLock(const SessionLock&) = delete;
  SessionLock& operator=(const SessionLock&) = delete;
  ~SessionLock();

  // "" when the lock is held (also when it already was), else why not. A
  // folder that takes no lock file is no reason: the save will say more.
  std::string Take(const std::string& session);

 private:
  struct Held {
    std::string path;
    int fd;
  };
  std::vector<Held> held_;
};

}  // namespace tramo::cli
