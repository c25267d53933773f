// SPDX-License-Identifier: MIT
#pragma once

// Base64 (RFC 2045) and UU encoding of a byte string into lines of at most
// 45 input bytes, each ended by CR LF. Encodes only. One thread at a time.

#include <array>
#include <functional>
#include <string>

namespace tramo::http {

enum class UUMethods { uuMime = 0, uuCode = 1 };

class TUUProcessor {
 public:
  using TNotifyEvent = std::function<void(TUUProcessor& sender)>;

  // Reads all of *InputStream and appends the lines to *OutputStream.
  // REQUIRES: both streams set.
  void Encode();

  TNotifyEvent OnBeginEncode;
  TNotifyEvent OnEndEncode;
  TNotifyEvent OnBeginDecode;  // part of the interface; nothing raises them
  TNotifyEvent OnEndDecode;
  const std::string* InputStream = nullptr;  // not owned
  std::string* OutputStream = nullptr;       // not owned
  UUMethods Method = UUMethods::uuMime;

 private:
  std::array<char, 64> Alphabet{};
};

// The Base64 text of `bytes` as one unbroken string (no line ends).
std::string Base64Unbroken(const std::string& bytes);

}  // namespace tramo::http
