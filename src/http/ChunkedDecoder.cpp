// SPDX-License-Identifier: MIT
#include "http/ChunkedDecoder.h"

#include <algorithm>

#include "platform/PercentCode.h"

namespace tramo::http {

size_t ChunkedDecoder::Fail(const char* why, size_t taken) {
  state_ = State::kFailed;
  error_ = why;
  return taken;
}

size_t ChunkedDecoder::Feed(const char* data, size_t n, std::string& out) {
  size_t i = 0;
  while (i < n) {
    switch (state_) {
      case State::kDone:
      case State::kFailed:
        return i;
      case State::kData: {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(size_, n - i));
        out.append(data + i, take);
        i += take;
        size_ -= take;
        if (size_ == 0) state_ = State::kDataEnd;
        break;
      }
      case State::kDataEnd: {
        const char c = data[i++];
        if (c == '\r' && !sawCr_) {
          sawCr_ = true;
        } else if (c == '\n') {
          sawCr_ = false;
          state_ = State::kSize;
          digits_ = lineLength_ = 0;
          size_ = 0;
        } else {
          return Fail("chunk data longer than its size", i);
        }
        break;
      }
      case State::kSize: {
        const char c = data[i++];
        ++lineLength_;
        const int value = platform::HexDigitValue(c);
        if (value >= 0) {
          // 16 hex digits hold any size; more is not a size this body can have.
          if (++digits_ > 16) return Fail("chunk size too large", i);
          size_ = size_ * 16 + static_cast<uint64_t>(value);
          if (size_ > limit_ - std::min(limit_, decoded_)) return Fail("body too large", i);
          break;
        }
        if (digits_ == 0) return Fail("chunk size is not hex", i);
        --i;  // the size ends here; what follows is read as the rest of the line
        --lineLength_;
        state_ = State::kExtension;
        break;
      }
      case State::kExtension: {
        const char c = data[i++];
        if (++lineLength_ > kMaxLine) return Fail("chunk line too long", i);
        if (c == '\n') {
          sawCr_ = false;
          extension_ = false;
          decoded_ += size_;
          lineLength_ = 0;
          state_ = size_ == 0 ? State::kTrailer : State::kData;
        } else if (sawCr_) {
          return Fail("chunk line broken", i);
        } else if (c == '\r') {
          sawCr_ = true;
        } else if (c == ';') {
          extension_ = true;
        } else if (!extension_ && c != ' ' && c != '\t') {
          return Fail("chunk size is not hex", i);
        }
        break;
      }
      case State::kTrailer: {
        const char c = data[i++];
        if (c == '\n') {
          if (lineLength_ == 0) state_ = State::kDone;  // the empty line ends the body
          lineLength_ = 0;
          sawCr_ = false;
        } else if (c == '\r') {
          sawCr_ = true;
        } else {
          lineLength_ += sawCr_ ? 2 : 1;  // a CR inside a field is part of it
          sawCr_ = false;
          if (lineLength_ > kMaxLine) return Fail("chunk trailer too long", i);
        }
        break;
      }
    }
  }
  return i;
}

}  // namespace tramo::http
