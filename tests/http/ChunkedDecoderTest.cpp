// SPDX-License-Identifier: MIT
#include "http/ChunkedDecoder.h"

#include <gtest/gtest.h>

#include <string>

namespace tramo::http {
namespace {

// One table row: the encoded input, whether the decoder should report the body finished, the
// decoded text, and the expected error text.
struct ChunkCase {
  const char* name;
  std::string coded;  // the body, then "NEXT" (the next answer on the connection)
  bool done;
  std::string decoded;
  std::string error;  // "" unless it fails
};
// Lets GoogleTest print a row by its name instead of dumping its byte strings.
void PrintTo(const ChunkCase& c, std::ostream* os) { *os << c.name; }

class ChunkedBodies : public ::testing::TestWithParam<ChunkCase> {};

// Fed whole, and fed byte by byte: the same body, and the same stop.
TEST_P(ChunkedBodies, AreDecoded) {
  const ChunkCase& c = GetParam();
  // Each row runs twice. In bytewise mode the loop stops at the first Feed that accepts less than
  // the one byte offered, so `taken` counts exactly the bytes consumed.
  for (const bool bytewise : {false, true}) {
    SCOPED_TRACE(bytewise ? "byte by byte" : "whole");
    // The limit of 1000 decoded bytes drives "PastTheLimit": hex 3e9 is 3*256 + 14*16 + 9 = 1001,
    // one over the limit.
    ChunkedDecoder decoder(1000);
    std::string out;
    size_t taken = 0;
    if (bytewise) {
      while (taken < c.coded.size() && decoder.Feed(c.coded.data() + taken, 1, out) == 1) ++taken;
    } else {
      taken = decoder.Feed(c.coded.data(), c.coded.size(), out);
    }
    EXPECT_EQ(decoder.Done(), c.done);
    // Failed() and Error() must agree. An empty expected error means no failure at all.
    EXPECT_EQ(decoder.Failed(), !c.error.empty());
    EXPECT_EQ(decoder.Error(), c.error);
    // Output is compared only on success, because how much of a failing body has been written is
    // not part of the contract.
    if (c.error.empty()) {
      EXPECT_EQ(out, c.decoded);
    }
    if (c.done) {
      // Done must stop exactly after the final empty line, leaving the following response's bytes
      // untouched.
      EXPECT_EQ(c.coded.substr(taken), "NEXT");  // nothing after the body is taken
    }
  }
}

// Rows cover accepted syntax (either hex case, leading zeros, extensions, trailers, bare LF) and
// each distinct error text. "NotYetEnded" shows decoded bytes are appended as they arrive, before
// the chunk is complete. "OverlongSize" fails on digit count even though its value is only 1.
const ChunkCase kChunkCases[] = {
    {"OneChunk", "5\r\nhello\r\n0\r\n\r\nNEXT", true, "hello", ""},
    {"HexEitherCase", "a\r\n0123456789\r\nB\r\nabcdefghijk\r\n0\r\n\r\nNEXT", true,
     "0123456789abcdefghijk", ""},
    {"LeadingZerosAndExtensions", "0003;name=value;x\r\nabc\r\n00 ; last\r\n\r\nNEXT", true, "abc",
     ""},
    {"TrailersIgnored", "2\r\nhi\r\n0\r\nExpires: never\r\nX-Y: z\r\n\r\nNEXT", true, "hi", ""},
    {"BareLineFeeds", "2\nhi\n0\n\nNEXT", true, "hi", ""},
    {"ZeroChunkOnly", "0\r\n\r\nNEXT", true, "", ""},
    {"NotYetEnded", "5\r\nhel", false, "hel", ""},
    {"NotHex", "g\r\nx\r\n0\r\n\r\n", false, "", "chunk size is not hex"},
    {"NegativeSize", "-1\r\nx\r\n", false, "", "chunk size is not hex"},
    {"SpaceThenText", "1 x\r\nx\r\n", false, "", "chunk size is not hex"},
    {"HugeSize", "ffffffffffffffffff\r\n", false, "", "body too large"},
    {"OverlongSize", "00000000000000001\r\n", false, "", "chunk size too large"},
    {"PastTheLimit", "3e9\r\n", false, "", "body too large"},
    {"DataLongerThanItsSize", "1\r\nxy\r\n0\r\n\r\n", false, "", "chunk data longer than its size"},
    {"CrWithoutLf", "1\rx\r\n", false, "", "chunk line broken"},
    {"EndlessExtension", "1;" + std::string(5000, 'e') + "\r\n", false, "", "chunk line too long"},
};

// Uses each row's name as the test name suffix.
INSTANTIATE_TEST_SUITE_P(Table, ChunkedBodies, ::testing::ValuesIn(kChunkCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The limit counts every chunk: a body of many chunks cannot pass it.
TEST(ChunkedDecoder, LimitCountsTheWholeBody) {
  // With a limit of 10, the first 6-byte chunk passes. The second would bring the total to 12, so
  // decoding fails there and the output keeps only the first chunk.
  ChunkedDecoder decoder(10);
  std::string out;
  const std::string coded = "6\r\nabcdef\r\n6\r\nghijkl\r\n0\r\n\r\n";
  decoder.Feed(coded.data(), coded.size(), out);
  EXPECT_TRUE(decoder.Failed());
  EXPECT_STREQ(decoder.Error(), "body too large");
  EXPECT_EQ(out, "abcdef");
}

}  // namespace
}  // namespace tramo::http
