// SPDX-License-Identifier: MIT
#include "analysis/AnswerTypes.h"

#include <algorithm>

#include "analysis/UrlResolution.h"

namespace tramo::analysis {

namespace {

// Pairs a media type pattern with the ExtensionFlags member that chooses it. TypeChosen reads that
// flag through `flags.*flag`, so several types can share one choice.
struct KindType {
  std::string_view type;  // a whole type, or "major/" for every type of it
  uint8_t ExtensionFlags::*flag;
};

// TypeChosen returns on the first entry whose flag is 1 and whose pattern matches, so the order of
// entries does not change the result. "audio/" is the one prefix pattern: with ExtSound at 1 it
// chooses "audio/ogg" as well as "audio/wav".
constexpr KindType kKindTypes[] = {
    {"image/jpeg", &ExtensionFlags::ExtJpgPng},
    {"image/png", &ExtensionFlags::ExtJpgPng},
    {"image/gif", &ExtensionFlags::ExtGifBmpPdf},
    {"image/bmp", &ExtensionFlags::ExtGifBmpPdf},
    {"application/pdf", &ExtensionFlags::ExtGifBmpPdf},
    {"application/zip", &ExtensionFlags::ExtExeLzhZip},
    {"application/x-lzh-compressed", &ExtensionFlags::ExtExeLzhZip},
    {"application/x-msdownload", &ExtensionFlags::ExtExeLzhZip},
    {"application/x-msdos-program", &ExtensionFlags::ExtExeLzhZip},
    {"application/vnd.microsoft.portable-executable", &ExtensionFlags::ExtExeLzhZip},
    {"application/vnd.ms-excel", &ExtensionFlags::ExtHtmXls},
    {"audio/", &ExtensionFlags::ExtSound},
    {"video/quicktime", &ExtensionFlags::ExtSound},
    {"video/mpeg", &ExtensionFlags::ExtSound},
    {"application/vnd.rn-realmedia", &ExtensionFlags::ExtSound},
    {"video/x-ms-wmv", &ExtensionFlags::ExtWmv},
};

// The usual types of extensions a user may add.
struct AddedType {
  // This is in the same form as the entries of `added`, which are compared by exact equality, so a
  // lower-case ".webp" in `added` would match nothing.
  std::string_view extension;  // upper case, with its dot
  std::string_view type;
};

// An extension may appear twice (.ICO, .RAR) so that either of its types is chosen. One type may
// also serve two extensions (.GZ and .TGZ); adding either of them chooses application/gzip.
constexpr AddedType kAddedTypes[] = {
    {".WEBP", "image/webp"},
    {".AVIF", "image/avif"},
    {".HEIC", "image/heic"},
    {".HEIF", "image/heif"},
    {".JXL", "image/jxl"},
    {".SVG", "image/svg+xml"},
    {".TIF", "image/tiff"},
    {".TIFF", "image/tiff"},
    {".ICO", "image/x-icon"},
    {".ICO", "image/vnd.microsoft.icon"},
    {".MP4", "video/mp4"},
    {".M4V", "video/x-m4v"},
    {".WEBM", "video/webm"},
    {".MKV", "video/x-matroska"},
    {".AVI", "video/x-msvideo"},
    {".FLV", "video/x-flv"},
    {".OGV", "video/ogg"},
    {".MP3", "audio/mpeg"},
    {".M4A", "audio/mp4"},
    {".OGG", "audio/ogg"},
    {".OPUS", "audio/opus"},
    {".FLAC", "audio/flac"},
    {".7Z", "application/x-7z-compressed"},
    {".RAR", "application/vnd.rar"},
    {".RAR", "application/x-rar-compressed"},
    {".GZ", "application/gzip"},
    {".TGZ", "application/gzip"},
    {".BZ2", "application/x-bzip2"},
    {".XZ", "application/x-xz"},
    {".TAR", "application/x-tar"},
    {".EPUB", "application/epub+zip"},
    {".DOC", "application/msword"},
    {".DOCX", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {".XLSX", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {".PPT", "application/vnd.ms-powerpoint"},
    {".PPTX", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {".ODT", "application/vnd.oasis.opendocument.text"},
    {".CSV", "text/csv"},
    {".TXT", "text/plain"},
    {".JSON", "application/json"},
    {".ISO", "application/x-iso9660-image"},
    {".APK", "application/vnd.android.package-archive"},
    {".DMG", "application/x-apple-diskimage"},
    {".MSI", "application/x-msi"},
    {".DEB", "application/vnd.debian.binary-package"},
};

// A pattern ending in "/" matches every type that starts with it; any other pattern must match
// whole. For example, "audio/" against "audio/mpeg" compares "audio/" with "audio/" and matches,
// while against "audio" the substr gives "audio" and fails. The `back()` call needs a non-empty
// pattern, and every table entry is non-empty.
bool TypeMatches(std::string_view pattern, std::string_view type) {
  return pattern.back() == '/' ? type.substr(0, pattern.size()) == pattern : type == pattern;
}

}  // namespace

bool IsHtmlType(std::string_view type) {
  return type == "text/html" || type == "application/xhtml+xml";
}

bool IsXmlType(std::string_view type) { return type == "application/xml" || type == "text/xml"; }

bool TypeChosen(std::string_view type, const ExtensionFlags& flags,
                std::span<const std::string> added) {
  // These are refused even when ExtAll is 1: a page is never a file, and octet-stream can only
  // become a file through the Content-Disposition name in UseOfAnswer. XML is not refused here,
  // because UseOfAnswer handles it before this point.
  if (type.empty() || IsHtmlType(type) || type == "application/octet-stream") return false;
  if (flags.ExtAll == 1) return true;
  for (const KindType& kind : kKindTypes) {
    if (flags.*kind.flag == 1 && TypeMatches(kind.type, type)) return true;
  }
  // A usual type counts only if one of its extensions was added. With `added` = {".WEBP"},
  // image/webp is chosen and image/avif is not.
  for (const AddedType& usual : kAddedTypes) {
    if (usual.type == type &&
        std::find(added.begin(), added.end(), usual.extension) != added.end()) {
      return true;
    }
  }
  return false;
}

AnswerUse UseOfAnswer(std::string_view type, std::string_view dispositionName,
                      const ExtensionFlags& flags, std::span<const std::string> added) {
  // No type: taken as a page, as every answer was. A page's type is never a file's.
  if (type.empty() || IsHtmlType(type) || IsXmlType(type)) return AnswerUse::kAnalyse;
  // The name's extension goes through the same test as a link's extension, and it is tried before
  // the type. So an application/octet-stream answer named "a.zip" is a file when ExtExeLzhZip is
  // 1. If the name's extension is not chosen, the type still decides.
  if (!dispositionName.empty() && ExtensionChosen(LastExtension(dispositionName), flags, added)) {
    return AnswerUse::kFile;
  }
  return TypeChosen(type, flags, added) ? AnswerUse::kFile : AnswerUse::kNotPage;
}

}  // namespace tramo::analysis
