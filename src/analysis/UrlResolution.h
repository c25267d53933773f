// SPDX-License-Identifier: MIT
#pragma once

// Turning link values into absolute "http://" addresses, byte by byte.
// The page's directory comes from its own address (SetBaseDir); a value is
// joined to it, or taken whole when it starts with "http://" in any case,
// and the path is then cleaned of ".", ".." and doubled separators by the
// full-path rules of FullPath.h. Nothing is split into host, port or query:
// the host is simply the first segment. Pure functions; any thread.

#include <string>
#include <string_view>

namespace tramo::analysis {

// The directory of page address `pageUrl`, always ending in "/".
std::string SetBaseDir(std::string_view pageUrl);
// The absolute address of link value `value` on a page whose directory is `baseDir`.
std::string ResolveLink(std::string_view baseDir, std::string_view value);
// `address` (a seven-byte scheme part, then the path) with its path collapsed
// and the scheme written "http://".
std::string NormaliseUrl(std::string_view address);

std::string_view StripTrailingSlash(std::string_view text);
// From the last "." of the last segment to the end, dot included; else empty.
std::string_view LastExtension(std::string_view address);

}  // namespace tramo::analysis
