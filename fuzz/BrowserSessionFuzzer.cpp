// SPDX-License-Identifier: MIT
// The two browser session readers over arbitrary bytes. The first byte
// chooses the reader: even, a mozLz4 file whose JSON gives the front page;
// odd, a Chromium-family session log. Any input must give an address or
// nothing, within the input's own bounds.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <QByteArray>
#include <QString>

#include "ui/ChromiumSession.h"
#include "ui/GeckoSession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) == 0) {
    const QByteArray file(rest.data(), static_cast<qsizetype>(rest.size()));
    const QByteArray json = tramo::ui::DecodeMozLz4(file);
    if (json.size() > (64 << 20)) __builtin_trap();
    (void)tramo::ui::FrontPageOfSession(json);
    // The JSON reader on its own, without the compression in front.
    (void)tramo::ui::FrontPageOfSession(file);
  } else {
    const std::string page = tramo::ui::FrontPageOfSessionLog(rest);
    if (page.size() > rest.size()) __builtin_trap();
  }
  return 0;
}
