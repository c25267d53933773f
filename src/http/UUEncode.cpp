// SPDX-License-Identifier: MIT
#include "http/UUEncode.h"

#include <algorithm>

#include "platform/ScopeGuard.h"

namespace tramo::http {

void TUUProcessor::Encode() {
  if (OnBeginEncode) OnBeginEncode(*this);
  // The guard raises OnEndEncode as it leaves scope, so after the last line has been appended.
  platform::ScopeGuard end([this] {
    if (OnEndEncode) OnEndEncode(*this);
  });

  const bool mime = Method == UUMethods::uuMime;
  if (mime) {
    const char* b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::copy(b64, b64 + 64, Alphabet.begin());
  } else {
    // In the UU alphabet value 0 is '`' and values 1 to 63 are the bytes 33 to 95.
    Alphabet[0] = '`';
    for (int v = 1; v < 64; ++v) Alphabet[static_cast<size_t>(v)] = static_cast<char>(32 + v);
  }
  // The mask keeps any index in 0..63, so the shifts below need not trim their high bits.
  const auto at = [this](unsigned v) { return Alphabet[v & 63]; };
  const std::string& in = *InputStream;
  std::string& out = *OutputStream;
  for (size_t pos = 0; pos < in.size();) {
    // Each line takes at most 45 input bytes: 100 bytes give lines of 45, 45 and 10.
    const size_t n = std::min<size_t>(45, in.size() - pos);
    std::string line;
    // A UU line starts with its byte count in the same alphabet: 45 gives 'M' (77), 10 gives '*'
    // (42).
    if (!mime) line += Alphabet[n];
    size_t i = 0;
    // Three bytes become four 6-bit values: "Man" (0x4D 0x61 0x6E) gives 19, 22, 5, 46, which is
    // "TWFu" in Base64.
    for (; i + 3 <= n; i += 3) {
      const auto b0 = static_cast<unsigned char>(in[pos + i]);
      const auto b1 = static_cast<unsigned char>(in[pos + i + 1]);
      const auto b2 = static_cast<unsigned char>(in[pos + i + 2]);
      line += at(b0 >> 2);
      line += at(((b0 << 4) & 63) | (b1 >> 4));
      line += at(((b1 << 2) & 63) | (b2 >> 6));
      line += at(b2 & 63);
    }
    // A single leftover byte gives two characters, the second holding only its low two bits: 'M'
    // gives 19 and 16, so "TQ==". UU adds no padding, because the count character gives the true
    // length.
    if (n - i == 1) {
      const auto b0 = static_cast<unsigned char>(in[pos + i]);
      line += at(b0 >> 2);
      line += at((b0 << 4) & 48);
      if (mime) line += "==";
    } else if (n - i == 2) {
      const auto b0 = static_cast<unsigned char>(in[pos + i]);
      const auto b1 = static_cast<unsigned char>(in[pos + i + 1]);
      line += at(b0 >> 2);
      line += at(((b0 << 4) & 63) | (b1 >> 4));
      line += at((b1 << 2) & 60);
      if (mime) line += "=";
    }
    line += "\r\n";
    out += line;
    pos += n;
  }
  // UU output ends with a line that holds only the zero-count character.
  if (!mime) {
    out += Alphabet[0];
    out += "\r\n";
  }
}

std::string Base64Unbroken(const std::string& bytes) {
  TUUProcessor processor;
  std::string lines;
  processor.InputStream = &bytes;
  processor.OutputStream = &lines;
  processor.Method = UUMethods::uuMime;
  processor.Encode();
  // Every line but the last encodes 45 bytes, a multiple of 3, so padding can only appear at the
  // very end. Joined, the lines form the Base64 of the whole input. Empty input gives an empty
  // string.
  lines.erase(
      std::remove_if(lines.begin(), lines.end(), [](char c) { return c == '\r' || c == '\n'; }),
      lines.end());
  return lines;
}

}  // namespace tramo::http
