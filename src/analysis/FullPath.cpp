// SPDX-License-Identifier: MIT
#include "analysis/FullPath.h"

#include <vector>

namespace tramo::analysis {

std::string ExpandFullPath(std::string_view path, size_t pinnedSegments) {
  constexpr std::string_view kRoot = "C:\\";
  const std::string_view rest = path.substr(kRoot.size());
  // This is decided on the raw path, before any segment is dropped. So "C:\a\..\" still ends in
  // "\" if segments remain, and a bare "C:\" counts as ending in one.
  const bool endsInSeparator = rest.empty() || rest.back() == '\\';

  std::vector<std::string_view> segments;
  size_t start = 0;
  // Using `<=` lets the last segment after the final "\" be read. The empty segments that runs of
  // "\" produce are skipped.
  while (start <= rest.size()) {
    size_t end = rest.find('\\', start);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view segment = rest.substr(start, end - start);
    start = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      // With pinnedSegments 1, "C:\host\..\x" keeps the host and gives "C:\host\x".
      if (segments.size() > pinnedSegments) segments.pop_back();
      continue;
    }
    // "a." becomes "a", but "a.." stays as it is here.
    if (segment.size() >= 2 && segment.back() == '.' && segment[segment.size() - 2] != '.') {
      segment.remove_suffix(1);
    }
    segments.push_back(segment);
  }

  std::string out(kRoot);
  size_t length = out.size();
  for (const std::string_view segment : segments) length += segment.size() + 1;
  out.reserve(length);
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) out += '\\';
    out += segments[i];
  }
  // Only the root itself stays as "C:\" with no added separator. The trailing dots and spaces are
  // stripped without ever reaching into the root.
  if (endsInSeparator) {
    if (!segments.empty()) out += '\\';
  } else {
    while (out.size() > kRoot.size() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
  }
  return out;
}

}  // namespace tramo::analysis
