// SPDX-License-Identifier: MIT
#pragma once

// The one reader of a response header's fields, as the client keeps the
// header (its lines, each ending in CR LF or LF): any field's value, the
// Content-Length, Content-Type, Retry-After and the file name of a
// Content-Disposition, for the client, the check and the gate alike.
// Pure; any thread.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace tramo::http {

// The value of the first line `upperName` ("CONTENT-TYPE:", letter case
// ignored), without the blanks around it; nothing when there is no such line.
std::optional<std::string_view> ResponseHeaderValue(std::string_view header,
                                                    std::string_view upperName);

// A Content-Length value: decimal digits with blanks around them, else -1.
// The body's end and a body cut short are judged by it.
int64_t AnnouncedContentLength(std::string_view value);
// The length the progress bar shows for a Content-Length value: its first
// run of decimal digits (at most INT32_MAX), 0 when it has none. Lenient, as
// a bar's maximum can be; nothing else is judged by it.
int32_t ProgressLength(std::string_view value);

// The Retry-After of a response header (seconds, or an HTTP date taken
// against `now`), when it has one that can be read.
std::optional<std::chrono::seconds> RetryAfter(std::string_view header, std::time_t now);

// An IMF-fixdate (RFC 9110 5.6.7: "Sun, 06 Nov 1994 08:49:37 GMT"), read
// without the process's locale.
std::optional<std::time_t> HttpDate(std::string_view text);

// The media type of the Content-Type, in lower case, without its
// parameters ("text/html"); empty when there is none.
std::string MediaType(std::string_view header);
// The same of a Content-Type value as sent ("Text/HTML; charset=utf-8").
std::string MediaTypeOf(std::string_view contentType);

// The file name a Content-Disposition gives (RFC 6266: filename*=UTF-8''
// percent-encoded first, else filename=, quoted or not), without any
// folder; empty when there is none.
std::string DispositionFileName(std::string_view header);

}  // namespace tramo::http
