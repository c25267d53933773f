// SPDX-License-Identifier: MIT
#pragma once

// The address of the page in the front window of a running Chromium-family
// browser (Chromium, Google Chrome, Microsoft Edge, Brave, Vivaldi; Opera),
// read from the session log the browser itself keeps: the last used profile
// named in "Local State" (or Default), only while the browser runs (its
// SingletonLock link names this machine and a live pid), the newest
// Sessions/Session_* file of version 3 written since that lock that holds
// the full-state marker, its commands replayed to the active window's (or
// the one open window's) selected tab and that tab's current navigation
// entry. Encrypted or unknown versions, and any malformed content, give
// nothing. Read-only, regular files only, at most 64 MiB a file, passed over
// when larger; the reads and the replay give up at the deadline.
//
// REQUIRES: called on the user-interface thread (it uses Qt's JSON parser).

#include <QString>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace tramo::ui {

// The current address of the active window of a session log, or empty
// (also when the deadline passes first).
std::string FrontPageOfSessionLog(
    std::string_view bytes,
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());
// The front page of the running browsers among `userDataFolders`, or empty.
QString ChromiumFrontPage(const std::vector<std::string>& userDataFolders,
                          std::chrono::steady_clock::time_point deadline);

// User-data folders of the Chromium family and of Opera.
std::vector<std::string> ChromiumFolders();
std::vector<std::string> OperaFolders();

}  // namespace tramo::ui
