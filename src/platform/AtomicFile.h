// SPDX-License-Identifier: MIT
#pragma once

// Writes a whole file or nothing. For a regular file (or a new one) the
// bytes go to a temporary file in the same folder, which then replaces the
// target by rename, and the folder is synced, so a failed or interrupted
// save never leaves half a file and the old one stays. The file stays what
// it was: a symbolic link is followed and its target replaced, an existing
// file keeps its permission bits, and a device or FIFO (/dev/null, a pipe)
// is written directly, since renaming over it would replace it. A new file
// takes mode 0666 less the process's umask, read without changing it. The
// temporary file is named after the target (".NAME.tramo-XXXXXX"), and a
// save removes such files older than the process: what a kill during an
// earlier save left behind. Any thread.

#include <string>

namespace tramo::platform {

// Returns an empty string on success, else what went wrong (strerror text).
std::string WriteFileAtomically(const std::string& path, const std::string& bytes);

// Ends the program at once with `status` (no clean-up of its own), after
// removing the temporary files of saves still in progress on other threads:
// for a program that must end in the middle of one. No save can begin or
// finish in between.
[[noreturn]] void ExitRemovingTemporaryFiles(int status);

}  // namespace tramo::platform
