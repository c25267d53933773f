// SPDX-License-Identifier: MIT
#pragma once

// Writes a whole file or nothing: the bytes go to a temporary file beside
// the target, which then replaces it by rename, so a failed or interrupted
// save never leaves half a file. Any thread.

#include <string>

namespace tramo::platform {

// Returns an empty string on success, else what went wrong (strerror text).
std::string WriteFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace tramo::platform
