// SPDX-License-Identifier: MIT
#pragma once

// Form encoding of POST data: letters and digits pass, a space becomes "+",
// every other byte "%XX" with capital hexadecimal digits. One thread at a time.

#include <functional>
#include <string>
#include <string_view>

namespace tramo::http {

class TUrlEncoder {
 public:
  using TOnErrorEvent = std::function<void(TUrlEncoder& sender, const std::string& operation,
                                           const std::string& message)>;

  // Texts of any length are encoded whole.
  std::string EncodeString(std::string_view text);
  std::string Encode() { return EncodeString(InputString); }

  std::string InputString;
  TOnErrorEvent OnError;
};

}  // namespace tramo::http
