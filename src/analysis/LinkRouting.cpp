// SPDX-License-Identifier: MIT
#include "analysis/LinkRouting.h"

#include "analysis/UrlResolution.h"
#include "platform/AsciiCase.h"

namespace tramo::analysis {

namespace {

struct FileKind {
  std::string_view extension;
  bool prefix;
  uint8_t ExtensionFlags::*flag;
};

constexpr FileKind kFileKinds[] = {
    {".JPG", false, &ExtensionFlags::ExtJpgPng},    {".JPEG", false, &ExtensionFlags::ExtJpgPng},
    {".PNG", false, &ExtensionFlags::ExtJpgPng},    {".GIF", false, &ExtensionFlags::ExtGifBmpPdf},
    {".BMP", false, &ExtensionFlags::ExtGifBmpPdf}, {".PDF", false, &ExtensionFlags::ExtGifBmpPdf},
    {".EXE", false, &ExtensionFlags::ExtExeLzhZip}, {".LZH", false, &ExtensionFlags::ExtExeLzhZip},
    {".ZIP", false, &ExtensionFlags::ExtExeLzhZip}, {".XLS", false, &ExtensionFlags::ExtHtmXls},
    {".HTM", false, &ExtensionFlags::ExtHtmXls},    {".HTML", false, &ExtensionFlags::ExtHtmXls},
    {".WAV", false, &ExtensionFlags::ExtSound},     {".MP", true, &ExtensionFlags::ExtSound},
    {".WMV", false, &ExtensionFlags::ExtWmv},       {".MOV", false, &ExtensionFlags::ExtSound},
    {".RM", true, &ExtensionFlags::ExtSound},       {".RP", true, &ExtensionFlags::ExtSound},
    {".RA", true, &ExtensionFlags::ExtSound},
};

constexpr std::string_view kPageExtensions[] = {".HTML", ".HTLM", ".HTM", ".XML", ".CGI", ".COM"};

}  // namespace

Route ClassifyLink(std::string_view address, const ExtensionFlags& flags) {
  const std::string_view found = LastExtension(address);
  Route route;
  if (found.size() < 3 || found.size() > 5) return route;
  char upper[5];
  for (size_t i = 0; i < found.size(); ++i) upper[i] = platform::AsciiUpper(found[i]);
  const std::string_view extension(upper, found.size());

  if (flags.ExtAll == 1) {
    route.analysis = true;
  } else {
    for (const FileKind& kind : kFileKinds) {
      const bool match = kind.prefix ? extension.substr(0, kind.extension.size()) == kind.extension
                                     : extension == kind.extension;
      if (match && flags.*kind.flag == 1) {
        route.analysis = true;
        break;
      }
    }
  }
  for (const std::string_view page : kPageExtensions) {
    if (extension == page) route.nextLevel = true;
  }
  return route;
}

}  // namespace tramo::analysis
