// SPDX-License-Identifier: MIT
#pragma once

// Taking the address of the page a running browser shows. Each service name
// of the table stands for a family of browsers, read from the session files
// the browsers keep: "Iexplore" for Chromium, Chrome, Edge, Brave and
// Vivaldi, "Mozilla" for Firefox, "Opera" for Opera, "NETSCAPE" for the
// other Gecko browsers. No program is ever started, and each request gives up after
// kRequestDeadline. REQUIRES: called on the user-interface thread.

#include <QString>

#include <chrono>
#include <functional>

namespace tramo::ui {

// Asked in this order, the first four; the fifth never is.
inline constexpr const char* BrowserServices[5] = {"Iexplore", "Mozilla", "Opera", "NETSCAPE",
                                                   "Explorer"};

inline constexpr std::chrono::milliseconds kRequestDeadline{800};

// The address the browsers of service `index` show in their front window, or "".
QString RequestBrowserUrl(int index);
// 0 when `text` begins with "http://" exactly, non-zero otherwise.
int IsHttpAddress(const QString& text);

// For tests: when set, answers each request in place of the browsers.
void SetBrowserAnswererForTests(std::function<QString(int index)> answerer);

}  // namespace tramo::ui
