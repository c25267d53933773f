// SPDX-License-Identifier: MIT
#pragma once

// Turning link values into absolute "http://" addresses, byte by byte.
// The page's directory comes from its own address (SetBaseDir); a value is
// joined to it, to the page's server root when it begins with one "/", or
// names a server when it begins with "//"; it is taken whole when it starts
// with "http://" in any case, and dropped when it names another scheme
// (mailto:, javascript:, ftp:, https:, ...). The path is then cleaned of
// ".", ".." and doubled separators by the full-path rules of FullPath.h,
// except that ".." never removes the host. Nothing is split into port or
// query: the host is simply the first segment. Pure functions; any thread.
//
// With HTTPS pages on (Schemes::kHttpAndHttps), "https://" is a scheme of
// pages too: such values are kept as https, a relative value on an https
// page stays under https, and "//" takes the page's scheme.

#include <optional>
#include <string>
#include <string_view>

namespace tramo::analysis {

// The schemes whose addresses are pages.
enum class Schemes : bool { kHttpOnly, kHttpAndHttps };

// The directory of page address `pageUrl`, always ending in "/".
std::string SetBaseDir(std::string_view pageUrl, Schemes schemes = Schemes::kHttpOnly);
// Whether a value's "/" at its end is dropped (as ever) or kept (the rules
// of today's addresses: "/blog/post/" and "/blog/post" are two addresses).
enum class TrailingSlash : bool { kStrip, kKeep };
// The absolute address of link value `value` on a page whose directory is
// `baseDir`; empty when the value names a scheme other than the page schemes.
std::optional<std::string> ResolveLink(std::string_view baseDir, std::string_view value,
                                       Schemes schemes = Schemes::kHttpOnly,
                                       TrailingSlash slash = TrailingSlash::kStrip);
// True when `value` begins with a scheme ("x:" with x a letter, then letters,
// digits, "+", "-" or "."), and that scheme is not a page scheme in any case.
bool HasOtherScheme(std::string_view value, Schemes schemes = Schemes::kHttpOnly);
// `address` (a seven-byte scheme part, then the host and path) with its
// path collapsed, the host kept, and the scheme written "http://"; with
// https on, an address beginning "https://" in any case has an eight-byte
// scheme part written "https://".
std::string NormaliseUrl(std::string_view address, Schemes schemes = Schemes::kHttpOnly);
// The length of the scheme part of an absolute page address: 7 for
// "http://", 8 for "https://" with https on (any case), else 0.
size_t SchemeLength(std::string_view address, Schemes schemes);

std::string_view StripTrailingSlash(std::string_view text);
// The address up to its path, query or fragment: "http://host:81" of
// "http://host:81/a/b?c" (the scheme and host as written).
std::string_view SiteRootOf(std::string_view address);
// From the last "." of the last segment to the end, dot included; else empty.
std::string_view LastExtension(std::string_view address);

}  // namespace tramo::analysis
