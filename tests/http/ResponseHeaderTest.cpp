// SPDX-License-Identifier: MIT
#include "http/ResponseHeader.h"

#include <gtest/gtest.h>

namespace tramo::http {
namespace {

// One header block and what it must yield: the announced length (-1 when the field is missing or
// not a valid number), the media type, and the download file name ("" when there is none).
struct FieldCase {
  const char* name;
  std::string header;
  int64_t length;
  std::string mediaType;
  std::string fileName;
};

class ResponseFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(ResponseFields, AreRead) {
  const FieldCase& c = GetParam();
  // The header spells the name "Content-Length:" while the lookup asks for "CONTENT-LENGTH:", so
  // names match in any case. When the field is missing, value_or("") passes an empty value, which
  // gives -1.
  EXPECT_EQ(AnnouncedContentLength(ResponseHeaderValue(c.header, "CONTENT-LENGTH:").value_or("")),
            c.length);
  // The media type is lowercased and its parameters are dropped: "Text/HTML; charset=utf-8" gives
  // "text/html".
  EXPECT_EQ(MediaType(c.header), c.mediaType);
  // Folder parts are stripped from the name ("../../x.exe" gives "x.exe"). A filename* value wins
  // over a plain filename, and its percent escapes become raw bytes.
  EXPECT_EQ(DispositionFileName(c.header), c.fileName);
}

INSTANTIATE_TEST_SUITE_P(
    , ResponseFields,
    ::testing::Values(
        FieldCase{"Plain",
                  "HTTP/1.0 200 OK\r\nContent-Length: 42\r\nContent-Type: image/jpeg\r\n\r\n", 42,
                  "image/jpeg", ""},
        FieldCase{"CaseAndParameters",
                  "HTTP/1.0 200 OK\r\ncontent-type: Text/HTML; charset=utf-8\r\n\r\n", -1,
                  "text/html", ""},
        FieldCase{"BadLength", "HTTP/1.0 200 OK\r\nContent-Length: 4x\r\n\r\n", -1, "", ""},
        FieldCase{"HugeLength", "HTTP/1.0 200 OK\r\nContent-Length: 1234567890123456789\r\n\r\n",
                  -1, "", ""},
        FieldCase{"QuotedName",
                  "HTTP/1.0 200 OK\r\nContent-Disposition: attachment; filename=\"a b.zip\"\r\n",
                  -1, "", "a b.zip"},
        FieldCase{"TokenName", "HTTP/1.0 200 OK\r\nContent-Disposition: inline;filename=x.pdf\r\n",
                  -1, "", "x.pdf"},
        FieldCase{"ExtendedNameFirst",
                  "HTTP/1.0 200 OK\r\nContent-Disposition: attachment; filename=\"a.jpg\"; "
                  "filename*=UTF-8''%E7%94%BB.jpg\r\n",
                  -1, "", "\xe7\x94\xbb.jpg"},
        FieldCase{
            "NoFolders",
            "HTTP/1.0 200 OK\r\nContent-Disposition: attachment; filename=\"../../x.exe\"\r\n", -1,
            "", "x.exe"},
        FieldCase{"NoName", "HTTP/1.0 200 OK\r\nContent-Disposition: attachment\r\n", -1, "", ""}),
    [](const auto& row) { return std::string(row.param.name); });

// The progress bar's maximum is lenient; the body's end is not.
TEST(ResponseHeader, ProgressLengthTakesTheFirstDigits) {
  // The same values are read by the two parsers. ProgressLength takes the first run of digits
  // ("abc 12 7" gives 12) and clamps at INT32_MAX. AnnouncedContentLength accepts only a whole
  // number that fits, so any stray text or an overflow gives -1.
  const struct {
    const char* value;
    int32_t progress;
    int64_t announced;
  } cases[] = {{" 42", 42, 42},
               {"4x", 4, -1},
               {"abc 12 7", 12, -1},
               {"none", 0, -1},
               {"1234567890123456789", INT32_MAX, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(ProgressLength(c.value), c.progress) << c.value;
    EXPECT_EQ(AnnouncedContentLength(c.value), c.announced) << c.value;
  }
}

// The second argument is the current time in seconds. A delta is returned as it is, and an HTTP
// date becomes that date minus the given time: 784111777 - 784111700 = 77.
TEST(ResponseHeader, RetryAfter) {
  EXPECT_EQ(RetryAfter("HTTP/1.0 429 X\r\nRetry-After: 7\r\n\r\n", 0), std::chrono::seconds(7));
  // Sun, 06 Nov 1994 08:49:37 GMT is 784111777.
  EXPECT_EQ(RetryAfter("retry-after: Sun, 06 Nov 1994 08:49:37 GMT\r\n", 784111700),
            std::chrono::seconds(77));
  EXPECT_EQ(RetryAfter("Retry-After: soon\r\n", 0), std::nullopt);
  // Only the strict date form is accepted: the zone is GMT, the day has two digits, the weekday is
  // a real name, and the hour is in range.
  for (const char* bad : {"Retry-After: Sun, 06 Nov 1994 08:49:37 UTC\r\n",
                          "Retry-After: Sun, 6 Nov 1994 08:49:37 GMT\r\n",
                          "Retry-After: Xyz, 06 Nov 1994 08:49:37 GMT\r\n",
                          "Retry-After: Sun, 06 Nov 1994 25:49:37 GMT\r\n"})
    EXPECT_EQ(RetryAfter(bad, 0), std::nullopt) << bad;
  EXPECT_EQ(RetryAfter("Server: x\r\n", 0), std::nullopt);
}

}  // namespace
}  // namespace tramo::http
