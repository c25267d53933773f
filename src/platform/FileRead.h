// SPDX-License-Identifier: MIT
#pragma once

// Reads a whole file, held to a size the caller names, so a huge file or a
// device that never ends (/dev/zero) is refused instead of filling memory.
// Any thread.

#include <cstddef>
#include <string>

namespace tramo::platform {

// Returns an empty string on success, else what went wrong ("Is a
// directory", "file is larger than 16777216 bytes", a strerror text).
std::string ReadFileBytes(const std::string& path, size_t maxBytes, std::string& bytes);

}  // namespace tramo::platform
