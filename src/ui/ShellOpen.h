// SPDX-License-Identifier: MIT
#pragma once

// Showing an address in the desktop's default browser, never through a
// shell command line. Tests replace the opener and see what was opened.

#include <QString>

#include <functional>

namespace tramo::ui {

void ShellOpen(const QString& address);
void SetShellOpenerForTests(std::function<void(const QString&)> opener);

}  // namespace tramo::ui
