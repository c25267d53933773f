// SPDX-License-Identifier: MIT
#include "ui/BrowserCapture.h"

#include "ui/ChromiumSession.h"
#include "ui/GeckoSession.h"

namespace tramo::ui {

namespace {
// The answerer sits in a function-local static, so it exists from its first use on. While it is
// empty, each request reads the browsers' own session files.
std::function<QString(int)>& Answerer() {
  static std::function<QString(int)> answerer;
  return answerer;
}
}  // namespace

QString RequestBrowserUrl(int index) {
  // A set answerer takes every index, including those past 3, so a test never touches the
  // browsers' files.
  if (Answerer()) return Answerer()(index);
  // One deadline covers the whole request, from the profile lookup to the replay of the session
  // log.
  const auto deadline = std::chrono::steady_clock::now() + kRequestDeadline;
  switch (index) {
    case 0:
      return ChromiumFrontPage(ChromiumFolders(), deadline);
    case 1:
      return GeckoFrontPage(FirefoxFolders(), deadline);
    case 2:
      return ChromiumFrontPage(OperaFolders(), deadline);
    case 3:
      return GeckoFrontPage(OtherGeckoFolders(), deadline);
    // Index 4 and any other value give an empty string.
    default:
      return {};
  }
}

int IsHttpAddress(const QString& text) {
  return text.startsWith(QStringLiteral("http://")) ? 0 : 1;
}

void SetBrowserAnswererForTests(std::function<QString(int)> answerer) {
  Answerer() = std::move(answerer);
}

}  // namespace tramo::ui
