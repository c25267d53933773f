// SPDX-License-Identifier: MIT
#include "analysis/UrlResolution.h"

#include <gtest/gtest.h>

#include "analysis/FullPath.h"

namespace tramo::analysis {
namespace {

// Case is shared by the BaseDir, Resolve and Extension tables: an input and the string expected
// from the call under test.
struct Case {
  const char* name;
  std::string input;
  std::string expected;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
// CaseName gives each instantiated test its row's name. The SecureCase table uses an inline lambda
// instead, since its rows have another type.
std::string CaseName(const ::testing::TestParamInfo<Case>& row) { return row.param.name; }

class BaseDir : public ::testing::TestWithParam<Case> {};
// SetBaseDir yields the directory that relative values join onto. A path without .html, .htm or
// .xml after the host counts as a directory and gets "/" appended, even a script or query. The
// first marker after the host cuts back to the "/" before it. A marker in the host name is
// ignored. With no "/" before the marker, "/" is appended.
TEST_P(BaseDir, Derived) { EXPECT_EQ(SetBaseDir(GetParam().input), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(
    Table, BaseDir,
    ::testing::Values(Case{"PageInDirectory", "http://host/dir/page.html", "http://host/dir/"},
                      Case{"DirectoryWithSlash", "http://host/dir/", "http://host/dir/"},
                      Case{"DirectoryWithoutSlash", "http://host/dir", "http://host/dir/"},
                      Case{"BareHost", "http://host", "http://host/"},
                      Case{"ScriptIsDirectory", "http://host/cgi/x.cgi", "http://host/cgi/x.cgi/"},
                      Case{"QueryIsDirectory", "http://host/a.php?id=1", "http://host/a.php?id=1/"},
                      Case{"HtmWithTrailingSlash", "http://host/a/index.htm/", "http://host/a/"},
                      Case{"XmlMarker", "http://host/Data.XML", "http://host/"},
                      Case{"XmlMarkerMidPath", "http://host/x.xml/y/z", "http://host/"},
                      Case{"FirstMarkerDecides", "http://host/old.html/new/", "http://host/"},
                      Case{"MarkerInHostNameIgnored", "http://my.html.host/a/b.html",
                           "http://my.html.host/a/"},
                      Case{"XmlInHostNameIgnored", "http://a.xml.host/", "http://a.xml.host/"},
                      Case{"MarkerOnlyInHostName", "http://a.htm.host", "http://a.htm.host/"},
                      Case{"NoSlashBeforeMarker", "page.html", "page.html/"}),
    CaseName);

class Resolve : public ::testing::TestWithParam<Case> {};
// An empty expectation means the value is dropped.
TEST_P(Resolve, FromDirectoryB) {
  // ResolveLink returns an optional. value_or("") turns a dropped value into "" so it can be
  // compared with the row's expectation.
  EXPECT_EQ(ResolveLink("http://host/b/", GetParam().input).value_or(""), GetParam().expected);
}
// Parents beyond the host vanish. Trailing "/", dots and spaces are stripped, and "\" becomes "/".
// The scheme is lower-cased but the host keeps its case. Any scheme other than http is dropped. A
// colon after a "/", in a query, or after a leading digit starts no scheme. "http:" without
// slashes is joined as a relative name.
INSTANTIATE_TEST_SUITE_P(
    Table, Resolve,
    ::testing::Values(
        Case{"Relative", "x.gif", "http://host/b/x.gif"},
        Case{"DotSlash", "./x.gif", "http://host/b/x.gif"},
        Case{"Parent", "../x.gif", "http://host/x.gif"},
        Case{"ParentStopsAtHost", "../../x.gif", "http://host/x.gif"},
        Case{"ParentsBeyondHostVanish", "../../../../x.gif", "http://host/x.gif"},
        Case{"DotsInside", "a/./b/../c.gif", "http://host/b/a/c.gif"},
        Case{"LeadingSlashIsServerRoot", "/img/x.gif", "http://host/img/x.gif"},
        Case{"NetworkPathNamesServer", "//cdn/x.gif", "http://cdn/x.gif"},
        Case{"NetworkPathServerOnly", "//cdn", "http://cdn"},
        Case{"DoubledSeparator", "a//b.gif", "http://host/b/a/b.gif"},
        Case{"TrailingSlashDropped", "sub/", "http://host/b/sub"},
        Case{"LoneSlashIsServerRoot", "/", "http://host"},
        Case{"ServerRootWithParent", "/a/../../x.gif", "http://host/x.gif"},
        Case{"EmptyValue", "", "http://host/b/"},
        Case{"AbsoluteUpperScheme", "HTTP://Other/Dir/", "http://Other/Dir"},
        Case{"AbsoluteMixedScheme", "Http://Other", "http://Other"},
        Case{"AbsoluteWithParent", "http://other/a/../c.html", "http://other/c.html"},
        Case{"AbsoluteParentStopsAtHost", "http://other/../c.html", "http://other/c.html"},
        Case{"Backslash", "dir\\file.html", "http://host/b/dir/file.html"},
        Case{"TrailingDot", "x.html.", "http://host/b/x.html"},
        Case{"SecureSchemeDropped", "https://secure/x.html", ""},
        Case{"SecureSchemeCapitalsDropped", "HTTPS://secure/x.html", ""},
        Case{"MailDropped", "MailTo:a@b.com", ""}, Case{"ScriptDropped", "javascript:void(0)", ""},
        Case{"FtpDropped", "ftp://x/y.zip", ""},
        Case{"DataDropped", "data:image/png;base64,AAAA", ""},
        Case{"TelephoneDropped", "tel:123", ""},
        Case{"SchemeWithPlusAndDotDropped", "svn+ssh.x-y:z", ""},
        Case{"ColonInQueryIsNoScheme", "x.html?t=12:30", "http://host/b/x.html?t=12:30"},
        Case{"ColonAfterSlashIsNoScheme", "a/b:c.gif", "http://host/b/a/b:c.gif"},
        Case{"DigitFirstIsNoScheme", "1x:y.gif", "http://host/b/1x:y.gif"},
        Case{"HttpWithoutSlashesJoined", "http:x.gif", "http://host/b/http:x.gif"},
        Case{"QueryKept", "x.gif?v=1", "http://host/b/x.gif?v=1"},
        Case{"SpaceKept", "a b.jpg", "http://host/b/a b.jpg"},
        Case{"ThreeDotsIsAName", ".../x.gif", "http://host/b/.../x.gif"},
        Case{"DeviceNameIsAName", "con/nul.gif", "http://host/b/con/nul.gif"},
        Case{"SingleTrailingDotOfSegment", "a./x.gif", "http://host/b/a/x.gif"},
        Case{"TrailingDotsAndSpaces", "x.gif. .", "http://host/b/x.gif"}),
    CaseName);

// With HTTPS pages on: "https://" values are kept, relative values stay under
// the page's scheme, and "//" takes it. Each case gives the page's directory.
struct SecureCase {
  // The page's directory is part of each row, because relative and "//" values take their scheme
  // from it.
  const char* name;
  std::string baseDir;
  std::string input;
  std::string expected;
};
void PrintTo(const SecureCase& c, std::ostream* os) { *os << c.name; }
class ResolveWithHttps : public ::testing::TestWithParam<SecureCase> {};
// The third argument turns https on. Other schemes are still dropped, as the mailto row shows.
TEST_P(ResolveWithHttps, KeepsTheScheme) {
  const SecureCase& c = GetParam();
  EXPECT_EQ(ResolveLink(c.baseDir, c.input, Schemes::kHttpAndHttps).value_or(""), c.expected);
}
// "https:" without slashes is joined as a relative name, just as "http:" is under the http-only
// schemes.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveWithHttps,
    ::testing::Values(
        SecureCase{"Relative", "https://host/b/", "x.gif", "https://host/b/x.gif"},
        SecureCase{"ParentStopsAtHost", "https://host/b/", "../../x.gif", "https://host/x.gif"},
        SecureCase{"ServerRoot", "https://host/b/", "/img/x.gif", "https://host/img/x.gif"},
        SecureCase{"LoneSlash", "https://host/b/", "/", "https://host"},
        SecureCase{"NetworkPathOnSecurePage", "https://host/b/", "//cdn/x.gif",
                   "https://cdn/x.gif"},
        SecureCase{"NetworkPathOnPlainPage", "http://host/b/", "//cdn/x.gif", "http://cdn/x.gif"},
        SecureCase{"AbsoluteSecureOnPlainPage", "http://host/b/", "https://s/x.html",
                   "https://s/x.html"},
        SecureCase{"AbsoluteSecureCapitals", "http://host/b/", "HTTPS://Other/a/../c.html",
                   "https://Other/c.html"},
        SecureCase{"AbsolutePlainOnSecurePage", "https://host/b/", "http://plain/x.gif",
                   "http://plain/x.gif"},
        SecureCase{"OtherSchemeStillDropped", "https://host/b/", "mailto:a@b.com", ""},
        SecureCase{"SecureWithoutSlashesJoined", "https://host/b/", "https:x.gif",
                   "https://host/b/https:x.gif"}),
    [](const ::testing::TestParamInfo<SecureCase>& row) { return std::string(row.param.name); });

TEST(UrlResolution, SecureBaseDirSkipsTheHost) {
  EXPECT_EQ(SetBaseDir("https://my.html.host/a/b.html", Schemes::kHttpAndHttps),
            "https://my.html.host/a/");
  EXPECT_EQ(SetBaseDir("https://host", Schemes::kHttpAndHttps), "https://host/");
}

// LastExtension returns everything from the last dot to the end, and "" when a "/" follows that
// dot or there is no dot. A query stays part of the result, and a bare server gives its top-level
// name.
class Extension : public ::testing::TestWithParam<Case> {};
TEST_P(Extension, LastSegmentOnly) {
  EXPECT_EQ(LastExtension(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Table, Extension,
                         ::testing::Values(Case{"Plain", "http://host/b/x.gif", ".gif"},
                                           Case{"NoDotInLastSegment", "http://host/b/sub", ""},
                                           Case{"BareServer", "http://host.com", ".com"},
                                           Case{"QueryIsPart", "x.gif?v=1", ".gif?v=1"},
                                           Case{"LastDotWins", "a.tar.gz", ".gz"},
                                           Case{"DotBeforeSlash", "a.b/c", ""},
                                           Case{"NoDot", "abc", ""}),
                         CaseName);

// Only one trailing "/" is removed, so "a//" keeps one. Empty and slashless input come back
// unchanged.
TEST(UrlResolution, StripTrailingSlashRemovesOneByte) {
  EXPECT_EQ(StripTrailingSlash("a//"), "a/");
  EXPECT_EQ(StripTrailingSlash(""), "");
  EXPECT_EQ(StripTrailingSlash("a"), "a");
}

// With today's addresses a folder's "/" is part of the address.
TEST(UrlResolution, TrailingSlashKeptWhenAsked) {
  // Each case resolves the same value twice: with the default, which strips the folder's "/", and
  // with TrailingSlash::kKeep. A value with no trailing "/" resolves the same both ways.
  const std::string base = "http://h/a/b/";
  const struct {
    const char* value;
    const char* stripped;
    const char* kept;
  } cases[] = {
      {"sub/", "http://h/a/b/sub", "http://h/a/b/sub/"},
      {"/blog/post/", "http://h/blog/post", "http://h/blog/post/"},
      {"../c/./d/", "http://h/a/c/d", "http://h/a/c/d/"},
      {"http://x/y/", "http://x/y", "http://x/y/"},
      {"//x/", "http://x", "http://x/"},
      {"post", "http://h/a/b/post", "http://h/a/b/post"},
  };
  // The two-argument call uses the defaults, kHttpOnly and stripping, which is why its results end
  // without "/".
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveLink(base, c.value), c.stripped) << c.value;
    EXPECT_EQ(ResolveLink(base, c.value, Schemes::kHttpOnly, TrailingSlash::kKeep), c.kept)
        << c.value;
  }
}

// 200 segments of 8 bytes plus "x.gif" is 1605 bytes. The result must come back whole, joined onto
// the directory and longer than 259 bytes.
TEST(UrlResolution, LongPathsHaveNoLimit) {
  std::string value;
  for (int i = 0; i < 200; ++i) value += "segment/";
  value += "x.gif";
  const std::string resolved = ResolveLink("http://host/b/", value).value_or("");
  EXPECT_EQ(resolved, "http://host/b/" + value);
  EXPECT_GT(resolved.size(), 259u);
}

// The "\" to "/" change works byte by byte, so a double-byte character whose second byte is "\" is
// split by a "/".
TEST(UrlResolution, ShiftJisTrailByteBackslashBecomesSlash) {
  // 0x95 0x5C is one double-byte character; its second byte is a "\".
  EXPECT_EQ(ResolveLink("http://host/b/", "\x95\x5C.jpg"), "http://host/b/\x95/.jpg");
}

// The second argument of ExpandFullPath pins that many segments after the drive. With 1, "host"
// survives any number of "..". With 0, "C:\host\.." falls back to the drive root.
TEST(FullPath, PinnedSegmentsSurviveParents) {
  EXPECT_EQ(ExpandFullPath("C:\\host\\a\\..\\..\\..\\x", 1), "C:\\host\\x");
  EXPECT_EQ(ExpandFullPath("C:\\host\\..", 1), "C:\\host");
  EXPECT_EQ(ExpandFullPath("C:\\host\\..", 0), "C:\\");
}

// A trailing separator in the input stays in the result, and a path ending in ".." collapses
// without adding one.
TEST(FullPath, EndsInSeparatorKeepsIt) {
  EXPECT_EQ(ExpandFullPath("C:\\a\\b\\"), "C:\\a\\b\\");
  EXPECT_EQ(ExpandFullPath("C:\\a\\..\\"), "C:\\");
  EXPECT_EQ(ExpandFullPath("C:\\"), "C:\\");
  EXPECT_EQ(ExpandFullPath("C:\\a\\b\\.."), "C:\\a");
}

}  // namespace
}  // namespace tramo::analysis
