// SPDX-License-Identifier: MIT
#include "http/UrlEncode.h"

#include <exception>

namespace tramo::http {

std::string TUrlEncoder::EncodeString(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  try {
    std::string out;
    // This is the worst case, with every byte written as %XX.
    out.reserve(text.size() * 3);
    for (const char c : text) {
      const auto b = static_cast<unsigned char>(c);
      if (b == ' ') {
        out += '+';
      } else if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
        out += c;
      } else {
        out += '%';
        out += kHex[b >> 4];
        out += kHex[b & 15];
      }
    }
    return out;
  } catch (const std::exception& e) {
    if (OnError) OnError(*this, "Error during encode", e.what());
    return std::string(text);
  }
}

}  // namespace tramo::http
