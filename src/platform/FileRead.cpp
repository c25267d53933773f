// SPDX-License-Identifier: MIT
#include "platform/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tramo::platform {

std::string ReadFileBytes(const std::string& path, size_t maxBytes, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::strerror(errno);
  struct stat info {};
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
    if (data.size() + static_cast<size_t>(n) > maxBytes) {
      tooLarge = true;
      break;
    }
    data.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (error != 0) return std::strerror(error);
  if (tooLarge) return "file is larger than " + std::to_string(maxBytes) + " bytes";
  bytes = std::move(data);
  return {};
}

}  // namespace tramo::platform
