// SPDX-License-Identifier: MIT
#pragma once

// The settings file's rich-text form: a document written paragraph by
// paragraph, and the plain text of one, read back.

#include <string>
#include <string_view>
#include <vector>

namespace tramo::crawl {

// A rich-text document whose plain text is `paragraphs`, one per
// paragraph; bytes outside ASCII are written as \'hh escapes.
std::string RichTextDocument(const std::vector<std::string>& paragraphs);

// The plain text of a rich-text document: paragraphs end at \par, \line or
// an escaped line end; \'hh gives a byte, \uN a character (UTF-8, with the
// \ucN fallback bytes skipped); groups that hold no text (font and colour
// tables, \* destinations, document information, pictures) are skipped.
// Bytes are kept as they were written.
std::vector<std::string> RichTextParagraphs(std::string_view rtf);

}  // namespace tramo::crawl
