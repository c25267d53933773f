// SPDX-License-Identifier: MIT
#include "analysis/AnswerTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tramo::analysis {
namespace {

// Kinds picks the one extension group a row turns on. kJpgOnly matches none of the six flags the
// test sets, so only the default jpg choice stays on. kAll turns on ExtAll, which lets any
// remaining type through as a file.
enum Kinds { kJpgOnly, kGif, kExe, kHtm, kSound, kWmv, kAll };

// One table row: the gtest name, the answer's content type and disposition file name, the group
// chosen, and the use UseOfAnswer must return. An empty dispositionName means the answer gave no
// file name.
struct TypeCase {
  const char* name;
  std::string type;
  std::string dispositionName;
  Kinds kinds;
  AnswerUse use;
};
// gtest calls PrintTo to show a failing parameter, so a failure shows the row's name rather than
// the struct's raw bytes.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class AnswerTypeTable : public ::testing::TestWithParam<TypeCase> {};

TEST_P(AnswerTypeTable, SaysWhatTheAnswerIs) {
  const TypeCase& c = GetParam();
  // Each flag below is the result of comparing kinds with one enumerator, so at most one of the
  // six is true. For kJpgOnly all six are false.
  ExtensionFlags flags;  // jpg chosen, as by default
  flags.ExtGifBmpPdf = c.kinds == kGif;
  flags.ExtExeLzhZip = c.kinds == kExe;
  flags.ExtHtmXls = c.kinds == kHtm;
  flags.ExtSound = c.kinds == kSound;
  flags.ExtWmv = c.kinds == kWmv;
  flags.ExtAll = c.kinds == kAll;
  // The added extensions are written in capitals. The rows AddedWebp ("image/webp") and
  // NameOfAnAddedExtension ("x.webp") expect them to match lower-case types and names.
  // AvifNotAdded shows that a type outside this list stays kNotPage.
  const std::vector<std::string> added{".WEBP", ".7Z"};
  EXPECT_EQ(UseOfAnswer(c.type, c.dispositionName, flags, added), c.use);
}

// Page types (none, html, xhtml, xml) are kAnalyse whatever group is chosen. Octet-stream is
// decided only by the extension of the disposition name. A text/html answer named "report.xls" is
// still analysed as a page.
const TypeCase kTypeCases[] = {
    {"NoTypeIsAPage", "", "", kAll, AnswerUse::kAnalyse},
    {"Html", "text/html", "", kAll, AnswerUse::kAnalyse},
    {"Xhtml", "application/xhtml+xml", "", kAll, AnswerUse::kAnalyse},
    {"XmlIsReadForSitemaps", "application/xml", "", kJpgOnly, AnswerUse::kAnalyse},
    {"TextXml", "text/xml", "", kJpgOnly, AnswerUse::kAnalyse},
    {"Jpeg", "image/jpeg", "", kJpgOnly, AnswerUse::kFile},
    {"Png", "image/png", "", kJpgOnly, AnswerUse::kFile},
    {"GifNotChosen", "image/gif", "", kJpgOnly, AnswerUse::kNotPage},
    {"GifChosen", "image/gif", "", kGif, AnswerUse::kFile},
    {"PdfByGif", "application/pdf", "", kGif, AnswerUse::kFile},
    {"ZipByExe", "application/zip", "", kExe, AnswerUse::kFile},
    {"WindowsProgram", "application/vnd.microsoft.portable-executable", "", kExe, AnswerUse::kFile},
    {"ExcelByHtm", "application/vnd.ms-excel", "", kHtm, AnswerUse::kFile},
    {"AnyAudio", "audio/ogg", "", kSound, AnswerUse::kFile},
    {"QuickTime", "video/quicktime", "", kSound, AnswerUse::kFile},
    {"WmvNotBySound", "video/x-ms-wmv", "", kSound, AnswerUse::kNotPage},
    {"Wmv", "video/x-ms-wmv", "", kWmv, AnswerUse::kFile},
    {"AllTakesAnyOtherType", "text/plain", "", kAll, AnswerUse::kFile},
    {"AddedWebp", "image/webp", "", kJpgOnly, AnswerUse::kFile},
    {"Added7z", "application/x-7z-compressed", "", kJpgOnly, AnswerUse::kFile},
    {"AvifNotAdded", "image/avif", "", kJpgOnly, AnswerUse::kNotPage},
    {"OctetStreamSaysNothing", "application/octet-stream", "", kAll, AnswerUse::kNotPage},
    {"OctetStreamByItsName", "application/octet-stream", "tool.zip", kExe, AnswerUse::kFile},
    {"NameOfAnAddedExtension", "application/octet-stream", "x.webp", kJpgOnly, AnswerUse::kFile},
    {"NameOfAnotherKind", "application/octet-stream", "tool.zip", kJpgOnly, AnswerUse::kNotPage},
    {"HtmlNamedAsAFileIsAPage", "text/html", "report.xls", kHtm, AnswerUse::kAnalyse},
    {"PlainTextNotChosen", "text/plain", "", kJpgOnly, AnswerUse::kNotPage},
};

// The name lambda turns each row's name into its test name, for example
// Table/AnswerTypeTable.SaysWhatTheAnswerIs/GifChosen.
INSTANTIATE_TEST_SUITE_P(Table, AnswerTypeTable, ::testing::ValuesIn(kTypeCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tramo::analysis
