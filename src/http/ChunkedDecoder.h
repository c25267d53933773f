// SPDX-License-Identifier: MIT
#pragma once

// The chunked transfer coding of HTTP/1.1 (RFC 9112 7.1), decoded as the
// bytes arrive: chunk sizes in hex (either case), chunk extensions after
// ";" ignored, each chunk's data and its line end, the last chunk (size 0)
// and the trailer fields, ignored, up to the empty line that ends the body.
// A bare LF is taken for CR LF. It takes no byte past the body's end, so the
// next answer on a kept connection stays where it is.
//
// A size that is not hex, a line longer than kMaxLine, a chunk's data not
// followed by its line end, and a body past `limit` bytes fail the decoding
// (Failed(), with the reason in Error()); nothing is taken after that.
//
// Pure; one object per body.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tramo::http {

class ChunkedDecoder {
 public:
  static constexpr size_t kMaxLine = 4096;

  explicit ChunkedDecoder(uint64_t limit) : limit_(limit) {}

  // Takes bytes of the coded body from data[0, n) and appends what they
  // carry to `out`; returns how many it took: all of them, or fewer once
  // the body has ended or the decoding failed.
  size_t Feed(const char* data, size_t n, std::string& out);

  bool Done() const { return state_ == State::kDone; }
  bool Failed() const { return state_ == State::kFailed; }
  // Why it failed ("" while it has not).
  const char* Error() const { return error_; }

 private:
  enum class State {
    kSize,       // hex digits of a chunk's size
    kExtension,  // after the size: blanks, ";" and extensions, to the line end
    kData,       // the chunk's bytes
    kDataEnd,    // the CR LF after them
    kTrailer,    // trailer lines after the last chunk, to an empty one
    kDone,
    kFailed,
  };
  // One byte of a size line, an extension, a chunk's line end or a trailer.
  void TakeByte(char c);
  void Fail(const char* why);

  uint64_t limit_;
  State state_ = State::kSize;
  uint64_t size_ = 0;       // of the chunk being read, then what is left of it
  uint64_t decoded_ = 0;    // bytes given out so far
  size_t digits_ = 0;       // of the size line
  size_t lineLength_ = 0;   // of the current size or trailer line
  bool sawCr_ = false;      // a CR came last
  bool extension_ = false;  // a ";" came on the size line
  const char* error_ = "";
};

}  // namespace tramo::http
