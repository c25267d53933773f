// SPDX-License-Identifier: MIT
#include "files/SettingsFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "crawl/Hensu.h"
#include "files/RichText.h"
#include "support/TempDir.h"

namespace tramo::crawl {
namespace {

// A Hensu whose settings folder is a fresh temporary one.
struct Settings {
  testing::TempDir dir;
  Hensu hensu;
  // The settings file is then SystemDir plus "/Tramo.ini", the same path that WriteFile and the
  // Read calls below use.
  Settings() { hensu.SystemDir = dir.path() + "/tramo/system"; }
  void WriteFile(const std::string& bytes) const { dir.Write("tramo/system/Tramo.ini", bytes); }
};

// Ends every value with CR LF, the last one too, so {"1", "0"} becomes "1\r\n0\r\n".
std::string Plain(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

struct LoadCase {
  const char* name;
  // The bytes of Tramo.ini; an empty string writes no file at all, which is how the NoFile row
  // differs from Garbage.
  std::string file;
  std::vector<std::string> values;  // SettingsValues after loading
  bool refused = false;             // the user is to be told before the defaults replace it
};
// Lets gtest print a row by its name alone in failure messages instead of dumping its bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LoadSettingsFile : public ::testing::TestWithParam<LoadCase> {};
TEST_P(LoadSettingsFile, GivesValues) {
  Settings s;
  // Connection texts set before loading, so a row can show whether a load kept these, took the
  // file's, or fell back: BadFlag keeps them, BadTwelfthLine takes 81, px and 82 from the file.
  s.hensu.SetConnection({"old-port", "old-proxy", "old-proxy-port"});
  if (!GetParam().file.empty()) s.WriteFile(GetParam().file);
  // LoadSettings returns an empty string unless the file is refused; a missing file (NoFile) is
  // not refused and yields the defaults with the old connection texts.
  EXPECT_EQ(LoadSettings(s.hensu).empty(), !GetParam().refused);
  // The rows give the first 22 or 25 values: the later options are off in them.
  std::vector<std::string> expected = GetParam().values;
  // Worked case: a 22-value row grows to 25 here and to 26 on the next line, while a 25-value row
  // such as TodaysAddresses only gains the final "0".
  if (expected.size() == 22) expected.insert(expected.end(), {"0", "0", ""});
  if (expected.size() == 25) expected.push_back("0");
  EXPECT_EQ(SettingsValues(s.hensu), expected);
}
// Refused rows end with the defaults 0, 0, 0, 0, 0, 1, 120, 3 in the first eight places. Accepted
// rows show how values are read: a flag of 5 reads as 1, a sixteenth value of 2 reads as 1, a
// non-number for HTTPS pages reads as 0, while a time-out of 1000 and a depth of 0 stay as
// written.
INSTANTIATE_TEST_SUITE_P(
    Table, LoadSettingsFile,
    ::testing::Values(
        LoadCase{"PlainText",
                 Plain({"1", "0", "1", "0", "1", "0", "200", "5", "8080", "proxy", "3128", "1"}),
                 {"1", "0", "1", "0", "1", "0", "200", "5", "8080", "proxy", "3128",
                  "1", "0", "0", "0", "0", "",  "0",   "0", "5",    "0",     "0"}},
        LoadCase{"RichText",
                 RichTextDocument({"0", "1", "0", "1", "0", "1", "90", "2", "", "p\\{x}", "", "0"}),
                 {"0", "1", "0", "1", "0", "1", "90", "2", "",  "p\\{x}", "",
                  "0", "0", "0", "0", "0", "",  "0",  "0", "5", "0",      "0"}},
        // The HTTPS-pages line after the first twelve; older files lack it.
        LoadCase{"HttpsPagesOn",
                 Plain({"0", "0", "0", "0", "0", "1", "120", "3", "",  "",  "",
                        "0", "1", "0", "0", "0", "",  "0",   "0", "5", "0", "0"}),
                 {"0", "0", "0", "0", "0", "1", "120", "3", "",  "",  "",
                  "0", "1", "0", "0", "0", "",  "0",   "0", "5", "0", "0"}},
        LoadCase{"HttpsPagesNotANumberIsOff",
                 Plain({"0", "0",   "0", "0", "0", "1", "150", "3", "",  "",  "",
                        "0", "yes", "0", "0", "0", "",  "0",   "0", "5", "0", "0"}),
                 {"0", "0", "0", "0", "0", "1", "150", "3", "",  "",  "",
                  "0", "0", "0", "0", "0", "",  "0",   "0", "5", "0", "0"}},
        // The scope options, the CA file and modern sources, in the order they were added.
        LoadCase{"AddedOptions",
                 Plain({"0", "0", "0", "0", "0", "1",           "120", "3",    "",  "",  "",
                        "0", "1", "1", "0", "2", "/etc/ca.pem", "1",   "1500", "2", "1", "3"}),
                 {"0", "0", "0", "0", "0", "1",           "120", "3",    "",  "",  "",
                  "0", "1", "1", "0", "1", "/etc/ca.pem", "1",   "1500", "2", "1", "3"}},
        // Today's addresses, sitemaps and the added extensions; a bad list reads as none.
        LoadCase{"TodaysAddresses",
                 Plain({"0", "0", "0", "0", "0", "1", "120", "3", "",  "",  "",  "0",          "0",
                        "0", "0", "0", "",  "0", "0", "5",   "0", "0", "1", "1", ".webp,.AVIF"}),
                 {"0", "0", "0", "0", "0", "1", "120", "3", "",  "",  "",  "0",          "0",
                  "0", "0", "0", "",  "0", "0", "5",   "0", "0", "1", "1", ".webp,.AVIF"}},
        LoadCase{"BadAddedExtensionsAreNone",
                 Plain({"0", "0",   "0", "0", "0",
                        "1", "120", "3", "",  "",
                        "",  "0",   "0", "0", "0",
                        "0", "",    "0", "0", "5",
                        "0", "0",   "0", "0", ".webp .toolong"}),
                 {"0", "0", "0", "0", "0", "1", "120", "3", "",  "",  "",  "0", "0",
                  "0", "0", "0", "",  "0", "0", "5",   "0", "0", "0", "0", ""}},
        // Politeness values out of their ranges are off.
        LoadCase{"PolitenessOutOfRange",
                 Plain({"0", "0", "0", "0", "0", "1", "120", "3",  "",  "",  "",
                        "0", "0", "0", "0", "0", "",  "0",   "50", "9", "x", "-1"}),
                 {"0", "0", "0", "0", "0", "1", "120", "3", "",  "",  "",
                  "0", "0", "0", "0", "0", "",  "0",   "0", "5", "0", "0"}},
        LoadCase{"FlagFiveIsSet",
                 Plain({"5", "0", "0", "0", "0", "0", "120", "3", "", "", "", "0"}),
                 {"1", "0", "0", "0", "0", "0", "120", "3", "",  "",  "",
                  "0", "0", "0", "0", "0", "",  "0",   "0", "5", "0", "0"}},
        // Out-of-range values are the window's to bring into range.
        LoadCase{"TimeOutAndDepthAsWritten",
                 Plain({"0", "0", "0", "0", "0", "1", "1000", "0", "", "", "", "0"}),
                 {"0", "0", "0", "0", "0", "1", "1000", "0", "",  "",  "",
                  "0", "0", "0", "0", "0", "",  "0",    "0", "5", "0", "0"}},
        LoadCase{"BadTwelfthLineKeepsConnectionTexts",
                 Plain({"1", "1", "1", "1", "1", "1", "200", "5", "81", "px", "82", "x"}),
                 {"0", "0", "0", "0", "0", "1", "120", "3", "81", "px", "82",
                  "0", "0", "0", "0", "0", "",  "0",   "0", "5",  "0",  "0"},
                 true},
        LoadCase{
            "BadFlagKeepsOldConnectionTexts",
            Plain({"1", "y", "1", "1", "1", "1", "200", "5", "81", "px", "82", "0"}),
            {"0", "0", "0", "0", "0", "1", "120", "3", "old-port", "old-proxy", "old-proxy-port",
             "0", "0", "0", "0", "0", "",  "0",   "0", "5",        "0",         "0"},
            true},
        LoadCase{
            "ShortFile",
            Plain({"1", "0"}),
            {"0", "0", "0", "0", "0", "1", "120", "3", "old-port", "old-proxy", "old-proxy-port",
             "0", "0", "0", "0", "0", "",  "0",   "0", "5",        "0",         "0"},
            true},
        LoadCase{
            "NoFile",
            "",
            {"0", "0", "0", "0", "0", "1", "120", "3", "old-port", "old-proxy", "old-proxy-port",
             "0", "0", "0", "0", "0", "",  "0",   "0", "5",        "0",         "0"}},
        LoadCase{
            "Garbage",
            std::string("\xff\xfe\0{\\rtf", 8),
            {"0", "0", "0", "0", "0", "1", "120", "3", "old-port", "old-proxy", "old-proxy-port",
             "0", "0", "0", "0", "0", "",  "0",   "0", "5",        "0",         "0"},
            true},
        LoadCase{
            "UnclosedRichText",
            "{\\rtf1{\\fonttbl{\\f0 x;}} 1\\par 0\\par",
            {"0", "0", "0", "0", "0", "1", "120", "3", "old-port", "old-proxy", "old-proxy-port",
             "0", "0", "0", "0", "0", "",  "0",   "0", "5",        "0",         "0"},
            true}),
    [](const auto& row) { return std::string(row.param.name); });

// Round trip through the rich-text writer: a non-default flag, a time-out and a proxy text of
// non-ASCII bytes must come back identical, both as raw paragraphs and through a fresh Hensu.
TEST(SettingsFile, SaveWritesRichTextThatReadsBack) {
  Settings s;
  s.hensu.ExtGifBmpPdf = 1;
  // 320 is the top of the time-out range the session file accepts (60 to 320).
  s.hensu.TimeOutSec = 320;
  s.hensu.SetConnection({"", "\xe3\x83\x97\xe3\x83\xad\xe3\x82\xad\xe3\x82\xb7", "8080"});
  ASSERT_EQ(SaveSettings(s.hensu), "");
  const std::string bytes = s.dir.Read("tramo/system/Tramo.ini");
  // The saved file is rich text, not the plain CR LF form the loader also takes.
  EXPECT_EQ(bytes.substr(0, 6), "{\\rtf1");
  // Each paragraph of the file holds one setting, in the order SettingsValues gives.
  EXPECT_EQ(SettingsParagraphs(bytes), SettingsValues(s.hensu));
  Hensu other;
  other.SystemDir = s.hensu.SystemDir;
  // The result is not checked here; the equality below is what shows the load took every value.
  LoadSettings(other);
  EXPECT_EQ(SettingsValues(other), SettingsValues(s.hensu));
}

// A document in the form other editors write: the font and colour tables, the generator group and
// the code-page declaration must all be skipped, leaving three paragraphs.
TEST(SettingsFile, RichTextFromOtherWritersReads) {
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fnil\\fcharset128 \\'82\\'6c\\'82\\'72;}}"
      "{\\colortbl ;\\red0\\green0\\blue0;}{\\*\\generator Writer;}\\viewkind4\\uc1\\pard\\f0 "
      "1\\par\r\n\\'82\\'a0\\tab x\\par\r\n\\u12354?y\\par}";
  EXPECT_EQ(SettingsParagraphs(rtf),
            (std::vector<std::string>{"1", "\x82\xa0\tx", "\xe3\x81\x82y"}));
}

TEST(SettingsFile, ForbiddenListBesideTheFolder) {
  Settings s;
  // The file name is appended to the folder path with no separator, so the list sits beside the
  // system folder, in its parent.
  EXPECT_EQ(ForbiddenListPath("/home/u/.config/tramo/system"),
            "/home/u/.config/tramo/systemUnLink.ini");
  std::vector<std::string> entries = {"kept"};
  // The vector is emptied too: a load replaces the entries rather than adding to them.
  EXPECT_EQ(LoadForbiddenList(s.hensu.SystemDir, entries), "");  // missing: nothing to lose
  EXPECT_TRUE(entries.empty());
  ASSERT_EQ(SaveForbiddenList(s.hensu.SystemDir, {"a", "", "b"}), "");
  // Every entry, the empty one included, is written with CR LF after it.
  EXPECT_EQ(s.dir.Read("tramo/systemUnLink.ini"), "a\r\n\r\nb\r\n");
  EXPECT_EQ(LoadForbiddenList(s.hensu.SystemDir, entries), "");
  EXPECT_EQ(entries, (std::vector<std::string>{"a", "", "b"}));
  // A file that cannot be read whole says why, and gives no entries.
  s.dir.Write("tramo/systemUnLink.ini", "a\r\n");
  ::chmod((s.dir.path() + "/tramo/systemUnLink.ini").c_str(), 0);
  // root can read a file whatever its mode bits, so this check only means something for other
  // users.
  if (::geteuid() != 0) {
    EXPECT_EQ(LoadForbiddenList(s.hensu.SystemDir, entries), "Permission denied");
  }
  s.dir.Write("tramo/systemUnLink.ini", "");
  ::truncate((s.dir.path() + "/tramo/systemUnLink.ini").c_str(), (64 << 20) + 1);
  EXPECT_EQ(LoadForbiddenList(s.hensu.SystemDir, entries), "file is larger than 67108864 bytes");
  // This holds even when root skipped the check above, so the size refusal by itself leaves no
  // entries.
  EXPECT_TRUE(entries.empty());
}

// Within a line, a NUL and what follows it up to the line's end are dropped; the lines after it
// are kept.
TEST(SettingsFile, ForbiddenListEntriesKeepWhatFollowsANul) {
  using Entries = std::vector<std::string>;
  struct Case {
    std::string bytes;
    Entries entries;
  };
  // The second case shows that a final line without a line end still counts; the third, that LF,
  // CR and CR LF each end exactly one line. In the UTF-16 rows the zero bytes inside each unit do
  // not cut lines, and a surrogate pair joins into one four-byte UTF-8 character.
  const Case cases[] = {
      {std::string("ab\0cd\r\nef\r\n", 10), {"ab", "ef"}},
      {std::string("\0\r\nx", 4), {"", "x"}},
      {"a\nb\rc\r\n", {"a", "b", "c"}},
      // UTF-16 with its byte-order mark, either way round; 画 is U+753B, 😀 U+1F600.
      {std::string("\xff\xfe"
                   "a\0\r\0\n\0\x3b\x75\r\0\n\0\x3d\xd8\x00\xde",
                   18),
       {"a", "\xe7\x94\xbb", "\xf0\x9f\x98\x80"}},
      {std::string("\xfe\xff\0a\0\n\0b", 8), {"a", "b"}},
      {std::string("\xff\xfe\x00\xd8x", 5),
       {"\xef\xbf\xbd\xef\xbf\xbd"}},  // lone surrogate, odd byte
  };
  for (const Case& c : cases) EXPECT_EQ(ForbiddenListEntries(c.bytes), c.entries);
}

// SystemDir lies under a regular file, so no folder can be made there; both savers must report a
// reason instead of returning the empty success string.
TEST(SettingsFile, UnwritableFolderIsReported) {
  Settings s;
  s.dir.Write("file", "x");
  s.hensu.SystemDir = s.dir.path() + "/file/system";  // a folder under a file
  EXPECT_NE(SaveSettings(s.hensu), "");
  EXPECT_NE(SaveForbiddenList(s.hensu.SystemDir, {"a"}), "");
}

}  // namespace
}  // namespace tramo::crawl
