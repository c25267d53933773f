// SPDX-License-Identifier: MIT
#pragma once

// Tramo.ini: the twelve settings, one per paragraph, in a fixed order (the
// six file-kind flags from "all" to "jpg", time-out, depth, the three
// connection texts, "wmv"), then the added options in the order they were
// added (HTTPS pages, same host only, no parent folder, fetch each page
// once, the CA file for HTTPS, modern image sources, the four politeness
// values; absent from older files, read as off), written as a small rich-text
// document and read back from rich text or from plain text with one value per line. Also the
// forbidden-list file, UnLink.ini, named by appending to the settings folder.
//
// LoadSettings and SaveSettings work on the shared state; the window adds
// what its controls do (the ranges of the bars, the message on a failed
// save). REQUIRES: called on the user-interface thread.

#include <string>
#include <string_view>
#include <vector>

namespace tramo::crawl {

class Hensu;

// The paths formed from the settings folder (Hensu::SystemDir).
std::string SettingsFilePath(const std::string& systemDir);
std::string ForbiddenListPath(const std::string& systemDir);

// The paragraphs of a rich-text document, or the lines of plain text when
// `bytes` is not rich text. Bytes are kept as they were written.
std::vector<std::string> SettingsParagraphs(std::string_view bytes);

// Reads the settings file into `hensu`. A missing, short or malformed file
// restores the defaults (the connection texts keep what was read). Returns
// why a file that exists was refused ("" when it was read, or is missing),
// so the user can be told before the defaults replace it.
std::string LoadSettings(Hensu& hensu);
// The values of the file, from the shared state.
std::vector<std::string> SettingsValues(const Hensu& hensu);
// Writes the settings file, creating its folder; returns what went wrong, or "".
std::string SaveSettings(const Hensu& hensu);

// The entries of a forbidden-list file's bytes: lines as in list files, but
// a NUL ends only its own line, and UTF-16 text with a byte-order mark is
// read as such (the entries become UTF-8, as the program writes them).
std::vector<std::string> ForbiddenListEntries(std::string_view bytes);
// Reads UnLink.ini. Returns "" when it was read, or is missing (no entries);
// else why it could not be read whole, with `entries` emptied: the file must
// then not be written over before the user has been told.
std::string LoadForbiddenList(const std::string& systemDir, std::vector<std::string>& entries);
// Writes UnLink.ini, creating its folder; returns what went wrong, or "".
std::string SaveForbiddenList(const std::string& systemDir,
                              const std::vector<std::string>& entries);

}  // namespace tramo::crawl
