// SPDX-License-Identifier: MIT
#include "http/ChunkedDecoder.h"

#include <algorithm>

#include "platform/PercentCode.h"

namespace tramo::http {

// Stores only the first reason given, since Feed and TakeByte stop taking bytes once the state is
// kFailed.
void ChunkedDecoder::Fail(const char* why) {
  state_ = State::kFailed;
  error_ = why;
}

// Size lines, line ends and trailers go one byte at a time through TakeByte; a chunk's data is
// copied in one block, up to what is left of the chunk or of the input. The loop stops at kDone or
// kFailed, so bytes past the body are not counted in the return value.
size_t ChunkedDecoder::Feed(const char* data, size_t n, std::string& out) {
  size_t i = 0;
  while (i < n && state_ != State::kDone && state_ != State::kFailed) {
    if (state_ != State::kData) {
      TakeByte(data[i++]);
      continue;
    }
    // The minimum is taken in 64 bits because size_ may be larger than size_t can hold; the result
    // never exceeds n - i, so the cast cannot lose anything.
    const size_t take = static_cast<size_t>(std::min<uint64_t>(size_, n - i));
    out.append(data + i, take);
    i += take;
    size_ -= take;
    if (size_ == 0) state_ = State::kDataEnd;
  }
  return i;
}

void ChunkedDecoder::TakeByte(char c) {
  switch (state_) {
    case State::kDataEnd:
      // Only one CR is accepted before the LF; a bare LF is also accepted.
      if (c == '\r' && !sawCr_) {
        sawCr_ = true;
      } else if (c == '\n') {
        sawCr_ = false;
        state_ = State::kSize;
        digits_ = lineLength_ = 0;
        size_ = 0;
      } else {
        Fail("chunk data longer than its size");
      }
      return;
    case State::kSize: {
      const int value = platform::HexDigitValue(c);
      if (value < 0) {
        if (digits_ == 0) return Fail("chunk size is not hex");
        // The non-hex byte is passed on again, so ";", a blank, CR or LF is handled as the start
        // of the rest of the line.
        state_ = State::kExtension;  // the size ends here; the byte is the rest of its line
        return TakeByte(c);
      }
      ++lineLength_;
      // 16 hex digits hold any size; more is not a size this body can have.
      if (++digits_ > 16) return Fail("chunk size too large");
      // For example, "1A" gives 1 * 16 + 10 = 26.
      size_ = size_ * 16 + static_cast<uint64_t>(value);
      // This is the budget still left, computed without going below zero: with a limit of 100 and
      // 90 decoded, any size above 10 fails.
      if (size_ > limit_ - std::min(limit_, decoded_)) Fail("body too large");
      return;
    }
    case State::kExtension:
      // The count includes the digits already counted in kSize, so the whole size line is held to
      // kMaxLine.
      if (++lineLength_ > kMaxLine) return Fail("chunk line too long");
      if (c == '\n') {
        sawCr_ = false;
        extension_ = false;
        // The size is counted when its line ends, before its data arrives, so the next size is
        // checked against it.
        decoded_ += size_;
        lineLength_ = 0;
        state_ = size_ == 0 ? State::kTrailer : State::kData;
      } else if (sawCr_) {
        Fail("chunk line broken");
      } else if (c == '\r') {
        sawCr_ = true;
      } else if (c == ';') {
        extension_ = true;
      } else if (!extension_ && c != ' ' && c != '\t') {
        Fail("chunk size is not hex");
      }
      return;
    case State::kTrailer:
      if (c == '\n') {
        if (lineLength_ == 0) state_ = State::kDone;  // the empty line ends the body
        lineLength_ = 0;
        sawCr_ = false;
      } else if (c == '\r') {
        sawCr_ = true;
      } else {
        // A CR that is not followed by LF is counted, along with the byte after it, toward the
        // field's length.
        lineLength_ += sawCr_ ? 2 : 1;  // a CR inside a field is part of it
        sawCr_ = false;
        if (lineLength_ > kMaxLine) Fail("chunk trailer too long");
      }
      return;
    case State::kData:
    case State::kDone:
    case State::kFailed:
      return;
  }
}

}  // namespace tramo::http
