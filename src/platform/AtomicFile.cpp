// SPDX-License-Identifier: MIT
#include "platform/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <fstream>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/ScopeGuard.h"

namespace tramo::platform {

namespace {

// The temporary files of the saves in progress, for RemoveTemporaryFiles.
std::mutex& PendingMutex() {
  static std::mutex mutex;
  return mutex;
}
std::set<std::string>& Pending() {  // guarded by PendingMutex()
  static std::set<std::string> names;
  return names;
}

std::string ErrorText(int error) { return std::strerror(error); }

// The file a path finally names: symbolic links followed (at most 40, as
// the kernel does), relative targets taken from the link's own folder. A
// dangling link gives the path it points to, so the save creates that file.
std::string FollowLinks(std::string path, int& error) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) {
      error = errno;
      return {};
    }
    target.resize(static_cast<size_t>(n));
    if (target.empty() || target.front() != '/') {
      const size_t slash = path.rfind('/');
      if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    }
    path = std::move(target);
  }
  error = ELOOP;
  return {};
}

int WriteAll(int fd, const std::string& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    written += static_cast<size_t>(n);
  }
  return 0;
}

// Devices and FIFOs are written in place; there is nothing to replace.
std::string WriteInPlace(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return ErrorText(errno);
  const int error = WriteAll(fd, bytes);
  const bool closed = ::close(fd) == 0;
  if (error != 0) return ErrorText(error);
  return closed ? std::string() : ErrorText(errno);
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // best effort: some file systems cannot sync a folder
  ::close(fd);
}

// When this process began: temporary files older than that were left by
// an earlier process that was killed while it saved.
const std::time_t kProcessStart = std::time(nullptr);

// The file-creation mask, read without changing it (umask() can only be
// read by setting it, which would race with another thread creating a file).
mode_t ProcessUmask() {
  static const mode_t mask = [] {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("Umask:", 0) == 0)
        return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    const mode_t old = ::umask(022);  // no /proc: read once, at the first save
    ::umask(old);
    return old;
  }();
  return mask;
}

// The prefix of the temporary files of saves to `name` in its folder: the
// target's own name, so strays can be told apart; a short one when the name
// is too long to carry it.
std::string TemporaryPrefix(const std::string& name) {
  static constexpr size_t kSuffix = sizeof(".tramo-XXXXXX") - 1;
  if (name.size() + 1 + kSuffix > NAME_MAX) return ".tramo-";
  return "." + name + ".tramo-";
}

// Removes what earlier, killed saves to the same file left behind: files of
// its temporary prefix and six more bytes, older than this process.
void RemoveStrays(const std::string& folder, const std::string& prefix) {
  if (prefix == ".tramo-") return;  // shared by every long name: not ours to judge
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string path = folder + "/" + name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (info.st_mtime >= kProcessStart) continue;
    std::lock_guard lock(PendingMutex());
    if (Pending().count(path) == 0) ::unlink(path.c_str());
  }
  ::closedir(dir);
}

}  // namespace

std::string WriteFileAtomically(const std::string& requested, const std::string& bytes) {
  int error = 0;
  const std::string path = FollowLinks(requested, error);
  if (error != 0) return ErrorText(error);

  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return ErrorText(EISDIR);
  if (exists && !S_ISREG(existing.st_mode)) return WriteInPlace(path, bytes);

  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  const std::string prefix =
      TemporaryPrefix(slash == std::string::npos ? path : path.substr(slash + 1));
  std::string temporary = folder + "/" + prefix + "XXXXXX";
  int fd = -1;
  {
    // Made and recorded in one step, so a program ending at once finds it.
    std::lock_guard lock(PendingMutex());
    fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return ErrorText(errno);
    Pending().insert(temporary);
  }
  bool keep = false;
  ScopeGuard removeTemporary([&] {
    std::lock_guard lock(PendingMutex());
    if (!keep) ::unlink(temporary.c_str());
    Pending().erase(temporary);
  });

  mode_t mode = existing.st_mode & 07777;
  if (!exists) mode = 0666 & ~ProcessUmask();
  error = WriteAll(fd, bytes);
  if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) {
    // Under the lock: a program ending at once removes the temporary file
    // either before the rename or not at all.
    std::lock_guard lock(PendingMutex());
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
      error = errno;
    } else {
      Pending().erase(temporary);
      keep = true;
    }
  }
  if (error != 0) return ErrorText(error);
  SyncFolder(folder);
  RemoveStrays(folder, prefix);
  return {};
}

void ExitRemovingTemporaryFiles(int status) {
  PendingMutex().lock();  // held to the end: no save starts or renames after this
  for (const std::string& name : Pending()) ::unlink(name.c_str());
  ::_exit(status);
}

}  // namespace tramo::platform
