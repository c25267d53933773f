// SPDX-License-Identifier: MIT
#include "platform/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tramo::platform {

std::string ReadFileBytes(const std::string& path, size_t maxBytes, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::strerror(errno);
  struct stat info {};
  // Opening a directory read-only succeeds, so it is refused here by name. If fstat fails, the
  // read goes ahead.
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return std::strerror(EISDIR);
  }
  std::string data;
  int error = 0;
  bool tooLarge = false;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    if (n == 0) break;
    // The limit is checked before appending, so the data never exceeds maxBytes and a file of
    // exactly maxBytes is accepted. With a limit of 100000, reads of 65536 and 34464 fit, and any
    // further byte is refused.
    if (data.size() + static_cast<size_t>(n) > maxBytes) {
      tooLarge = true;
      break;
    }
    data.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (error != 0) return std::strerror(error);
  if (tooLarge) return "file is larger than " + std::to_string(maxBytes) + " bytes";
  // `bytes` is left untouched on every failure.
  bytes = std::move(data);
  return {};
}

}  // namespace tramo::platform

namespace tramo::platform {

std::string ReadRegularFile(const std::string& path, size_t maxBytes,
                            std::chrono::steady_clock::time_point deadline, std::string& bytes) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer. The file type check below then
  // refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::strerror(errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return "not a regular file";
  }
  const auto tooLarge = [&] {
    ::close(fd);
    return "file is larger than " + std::to_string(maxBytes) + " bytes";
  };
  // Using the size from fstat rejects a file before any read. The file may still grow while it is
  // read, so the loop checks again.
  if (static_cast<uint64_t>(info.st_size) > maxBytes) return tooLarge();
  std::string data;
  data.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    // The deadline is checked only between reads; a read already under way is not cut short.
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return "deadline passed";
    }
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return std::strerror(error);
    }
    if (n == 0) break;
    if (data.size() + static_cast<size_t>(n) > maxBytes) return tooLarge();
    data.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  bytes = std::move(data);
  return {};
}

}  // namespace tramo::platform
