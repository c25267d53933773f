// SPDX-License-Identifier: MIT
#pragma once

// The address of the page in the front window of a running Gecko browser
// (Firefox, LibreWolf, Waterfox, Floorp, SeaMonkey), read from the session
// file the browser itself keeps: profiles from profiles.ini, only those
// whose browser runs (its .parentlock is locked; the test changes nothing),
// the newest of recovery.jsonlz4, recovery.baklz4 and sessionstore.jsonlz4
// that decodes, and in it the current entry of the selected tab of the
// front window. Files are opened read-only and never locked, written or
// created; only regular files, at most 64 MiB read and 16 MiB decoded a
// file (larger ones are passed over), and a reader gives up at its deadline.
// Any content gives an address or nothing, never a crash.
//
// REQUIRES: called on the user-interface thread (it uses Qt's JSON parser).

#include <QByteArray>
#include <QString>

#include <chrono>
#include <string>
#include <vector>

namespace tramo::ui {

// The decoded bytes of a mozLz4 file ("mozLz40\0", a 4-byte little-endian
// size, one LZ4 block), or empty when it is not one or holds more than 16 MiB.
QByteArray DecodeMozLz4(const QByteArray& file);
// The current address of the front window in a session's JSON, or empty.
QString FrontPageOfSession(const QByteArray& json);
// The profile folders a profiles.ini names, absolute.
std::vector<std::string> ProfilesOf(const std::string& browserFolder,
                                    std::chrono::steady_clock::time_point deadline);
// The front page of the newest running profile among `browserFolders`, or
// empty; gives up at `deadline`.
QString GeckoFrontPage(const std::vector<std::string>& browserFolders,
                       std::chrono::steady_clock::time_point deadline);

// The folders holding profiles.ini for the Firefox family and for the other
// Gecko browsers, under the user's home and configuration folder.
std::vector<std::string> FirefoxFolders();
std::vector<std::string> OtherGeckoFolders();

}  // namespace tramo::ui
