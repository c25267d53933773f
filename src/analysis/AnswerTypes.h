// SPDX-License-Identifier: MIT
#pragma once

// Knowing a file by its answer: under the rules of today's addresses a page
// address may answer with a picture or a download. Its media type (or the
// extension of its Content-Disposition file name) says whether it is a file
// of a chosen kind, a page to analyse, or neither.
//
// The kinds' types: jpg image/jpeg, image/png; gif image/gif, image/bmp,
// application/pdf; exe application/zip, application/x-lzh-compressed,
// application/x-msdownload, application/x-msdos-program,
// application/vnd.microsoft.portable-executable; htm application/vnd.ms-excel
// (an answer in HTML is a page, never a file); sound audio/*, video/quicktime,
// video/mpeg, application/vnd.rn-realmedia; wmv video/x-ms-wmv; all: any type
// that is not a page. An added extension takes its usual types (AddedTypes).
// application/octet-stream says nothing: only a Content-Disposition name can.
//
// Pure functions; any thread.

#include <span>
#include <string>
#include <string_view>

#include "analysis/LinkRouting.h"

namespace tramo::analysis {

enum class AnswerUse {
  kAnalyse,  // HTML, XML, or no type at all: a page as ever
  kFile,     // a file of a chosen kind: its address goes to the analysis list
  kNotPage,  // neither: not analysed, not listed
};

// `mediaType` in lower case without parameters ("" when the answer had
// none); `dispositionName` the Content-Disposition file name ("" when none).
AnswerUse UseOfAnswer(std::string_view mediaType, std::string_view dispositionName,
                      const ExtensionFlags& flags, std::span<const std::string> added);

// Whether `mediaType` is a type of a chosen kind or of an added extension.
bool TypeChosen(std::string_view mediaType, const ExtensionFlags& flags,
                std::span<const std::string> added);

// text/html and application/xhtml+xml.
bool IsHtmlType(std::string_view mediaType);
// application/xml and text/xml (sitemaps among them).
bool IsXmlType(std::string_view mediaType);

}  // namespace tramo::analysis
