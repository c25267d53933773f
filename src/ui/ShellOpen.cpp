// SPDX-License-Identifier: MIT
#include "ui/ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

namespace tramo::ui {

namespace {
// An empty opener means the real desktop service is used.
std::function<void(const QString&)>& Opener() {
  static std::function<void(const QString&)> opener;
  return opener;
}
}  // namespace

void ShellOpen(const QString& address) {
  if (Opener()) {
    Opener()(address);
    return;
  }
  // fromUserInput turns text without a scheme, such as a bare host name, into a URL. Whether
  // openUrl succeeded is not reported.
  QDesktopServices::openUrl(QUrl::fromUserInput(address));
}

void SetShellOpenerForTests(std::function<void(const QString&)> opener) {
  Opener() = std::move(opener);
}

}  // namespace tramo::ui
