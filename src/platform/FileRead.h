// SPDX-License-Identifier: MIT
#pragma once

// Reads a whole file, held to a size the caller names, so a huge file or a
// device that never ends (/dev/zero) is refused instead of filling memory.
// Any thread.

#include <chrono>
#include <cstddef>
#include <string>

namespace tramo::platform {

// Returns an empty string on success, else what went wrong ("Is a
// directory", "file is larger than 16777216 bytes", a strerror text).
std::string ReadFileBytes(const std::string& path, size_t maxBytes, std::string& bytes);

// For files another program keeps, read in passing with a deadline: only a
// regular file is read (it is opened without waiting, so a FIFO in its
// place cannot block), at most `maxBytes`, and the read gives up at
// `deadline`. Returns "" on success, else why ("not a regular file", "file
// is larger than N bytes", "deadline passed", a strerror text).
std::string ReadRegularFile(const std::string& path, size_t maxBytes,
                            std::chrono::steady_clock::time_point deadline, std::string& bytes);

}  // namespace tramo::platform
