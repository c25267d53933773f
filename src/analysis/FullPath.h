// SPDX-License-Identifier: MIT
#pragma once

// Expansion of a drive-absolute path "C:\..." by exactly the rules that
// address resolution relies on, on bytes and without a length limit:
// runs of "\" collapse; a "." segment goes; a ".." segment goes with the
// segment before it (and simply vanishes at the root); a segment ending in a
// single "." loses it; unless the path ends in "\", the dots and spaces at its
// very end go. Every other byte, letter case included, stays. Segments of
// three or more dots and device names are ordinary names. The first
// `pinnedSegments` segments are never removed by a ".." (for an address,
// its host). Pure; any thread.

#include <string>
#include <string_view>

namespace tramo::analysis {

// REQUIRES: `path` begins with the three bytes "C:\".
std::string ExpandFullPath(std::string_view path, size_t pinnedSegments = 0);

}  // namespace tramo::analysis
