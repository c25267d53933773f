// SPDX-License-Identifier: MIT
#include "cli/SessionLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tramo::cli {

std::string SessionLock::Take(const std::string& session) {
  const size_t slash = session.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : session.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? session : session.substr(slash + 1);
  // For example, "out/s.txt" gives "out/.s.txt.tramo-lock", and "s.txt" gives ".s.txt.tramo-lock"
  // in the current folder.
  const std::string path = folder + "." + name + ".tramo-lock";
  for (const Held& held : held_) {
    // A path this object already holds counts as taken and is not opened again.
    if (held.path == path) return {};
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  // LOCK_NB makes a lock held by another process fail at once instead of waiting.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return "the session file " + session + " is in use by another tramo-cli";
  }
  held_.push_back({path, fd});
  return {};
}

SessionLock::~SessionLock() {
  // Each file is unlinked before its descriptor is closed, so it is removed while still locked.
  for (const Held& held : held_) {
    ::unlink(held.path.c_str());
    ::close(held.fd);
  }
}

}  // namespace tramo::cli
