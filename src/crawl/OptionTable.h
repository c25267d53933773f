// SPDX-License-Identifier: MIT
#pragma once

// The options added beside the first twelve settings, each off by default:
// one row per option, from which the settings file's later lines, session
// files (with their range checks), tramo-cli's flags, help and range
// errors, Hensu::SetDefaults and the option page's check boxes are made.
// Adding an option is one row here plus its behaviour. (The CA file, a
// text with a check of its own, and the politeness set's one check box are
// the exceptions, kept where they are used.)
//
// Pure data; any thread.

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tramo::crawl {

class Hensu;

enum class OptionForm {
  kSwitch,        // 0 or 1; tramo-cli's flag takes no value
  kNumber,        // a whole number in [min, max]
  kMilliseconds,  // stored in ms in [min, max], or 0 (off); given in seconds
  kText,          // a text the row's setter takes or refuses; "" is off
};

struct OptionRow {
  std::string_view flag;                // tramo-cli's flag without "--"
  std::string_view sessionKey;          // the name=value line of session files
  std::atomic<int32_t> Hensu::*member;  // null for a text
  OptionForm form;
  int32_t min, max, off;      // the range, and the value when off (the default)
  int settingsLine;           // its line in Tramo.ini, counted from 0
  std::string_view argument;  // tramo-cli's value name ("N", "SEC"), "" for a switch
  std::string_view help;      // tramo-cli's help, lines after the first indented
  std::string_view control;   // the option page's check box or text field ("" when none)
  std::string_view caption;   // its label (UTF-8)
  std::string_view hint;      // its tooltip (UTF-8)
  // A text's value, and its setter (false, naming the bad part, when refused).
  std::string (Hensu::*getText)() const = nullptr;
  bool (Hensu::*setText)(std::string_view text, std::string* bad) = nullptr;
};

// Every row, in the order the options were added.
std::span<const OptionRow> OptionRows();
const OptionRow* FindOptionByFlag(std::string_view flag);

// Whether `value` is one the option takes: its off value or one in range.
bool OptionValueValid(const OptionRow& row, int32_t value);
// The value of tramo-cli's text for the option (seconds for kMilliseconds),
// or nothing when it is not one the option takes.
std::optional<int32_t> ParseOptionText(const OptionRow& row, std::string_view text);
// tramo-cli's one line for a value it does not take.
std::string OptionRangeError(const OptionRow& row, std::string_view text);
// The help lines of every row with a flag, as tramo-cli's --help prints them.
std::string OptionHelp();

// The option's value in `hensu` as the settings and session files write it,
// and its off value so written.
std::string OptionValueText(const Hensu& hensu, const OptionRow& row);
std::string OptionOffText(const OptionRow& row);
// Sets the option from such a text; false, and nothing set, when it is not
// a value the option takes (`bad`, when given, says which part of a text).
bool SetOptionFromText(Hensu& hensu, const OptionRow& row, std::string_view text,
                       std::string* bad = nullptr);
// Turns the option off.
void SetOptionOff(Hensu& hensu, const OptionRow& row);

}  // namespace tramo::crawl
