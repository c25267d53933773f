// SPDX-License-Identifier: MIT
// The chunked decoder over arbitrary bytes: fed whole or in pieces (the
// first byte of the input says how large), it must reach the same end,
// give the same body, take the same bytes, never give more than its limit,
// and never take a byte past the end of a finished body.

#include <cstddef>
#include <cstdint>
#include <string>

#include "http/ChunkedDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tramo::http::ChunkedDecoder;
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 17;
  const char* coded = reinterpret_cast<const char*>(data + 1);
  const size_t n = size - 1;
  constexpr uint64_t kLimit = 4096;

  ChunkedDecoder whole(kLimit);
  std::string wholeOut;
  const size_t wholeTaken = whole.Feed(coded, n, wholeOut);

  ChunkedDecoder pieces(kLimit);
  std::string piecesOut;
  size_t taken = 0;
  while (taken < n) {
    const size_t length = piece < n - taken ? piece : n - taken;
    const size_t used = pieces.Feed(coded + taken, length, piecesOut);
    taken += used;
    if (used < length) break;
  }
  if (whole.Done() != pieces.Done() || whole.Failed() != pieces.Failed()) __builtin_trap();
  if (wholeOut != piecesOut || wholeTaken != taken) __builtin_trap();
  if (wholeOut.size() > kLimit) __builtin_trap();
  if (whole.Done() && whole.Feed(coded + wholeTaken, n - wholeTaken, wholeOut) != 0)
    __builtin_trap();
  return 0;
}
