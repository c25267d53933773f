// SPDX-License-Identifier: MIT
// Each row of the option table reaches every place an option lives: off by
// default, the settings file, session files (with its range), and the
// values tramo-cli's flag takes.

#include "crawl/OptionTable.h"

#include <gtest/gtest.h>

#include <set>

#include "crawl/CrawlContext.h"
#include "crawl/CrawlView.h"
#include "crawl/Hensu.h"
#include "files/SessionFile.h"
#include "files/SettingsFile.h"
#include "platform/LockedUiThread.h"
#include "support/TempDir.h"

namespace tramo::crawl {
namespace {

// A value the row takes that is not its off value, as the files write it.
std::string OnText(const OptionRow& row) {
  if (row.form == OptionForm::kText) return ".webp .avif";
  return std::to_string(row.off == row.max ? row.min : row.max);
}

class OptionTableRow : public ::testing::TestWithParam<const OptionRow*> {};

TEST_P(OptionTableRow, ReachesEveryPlace) {
  const OptionRow& row = *GetParam();
  Hensu hensu;
  EXPECT_EQ(OptionValueText(hensu, row), OptionOffText(row));  // off by default
  testing::TempDir dir;
  hensu.SystemDir = dir.path() + "/system";
  ASSERT_TRUE(SetOptionFromText(hensu, row, OnText(row)));
  ASSERT_EQ(SaveSettings(hensu), "");
  Hensu loaded;
  loaded.SystemDir = hensu.SystemDir;
  ASSERT_EQ(LoadSettings(loaded), "");
  EXPECT_EQ(OptionValueText(loaded, row), OnText(row)) << "the settings file";

  CrawlState lists;
  platform::LockedUiThread ui;
  NullCrawlView view;
  CrawlContext ctx{hensu, lists, ui, view};
  SessionState read;
  ASSERT_EQ(ParseSession(SessionText(CaptureSession(ctx)), read), "");
  Hensu resumed;
  CrawlContext resumedCtx{resumed, lists, ui, view};
  RestoreSession(resumedCtx, read);
  EXPECT_EQ(OptionValueText(resumed, row), OnText(row)) << "a session file";
  hensu.SetDefaults();
  EXPECT_EQ(OptionValueText(hensu, row), OptionOffText(row)) << "SetDefaults";

  // A value the row does not take is refused and changes nothing.
  std::string bad;
  EXPECT_FALSE(SetOptionFromText(resumed, row, "x", &bad));
  EXPECT_EQ(bad, "x");
  EXPECT_EQ(OptionValueText(resumed, row), OnText(row));
  if (row.form == OptionForm::kText) return;  // (given to tramo-cli otherwise)
  EXPECT_TRUE(OptionValueValid(row, row.off));
  EXPECT_TRUE(OptionValueValid(row, row.min));
  EXPECT_TRUE(OptionValueValid(row, row.max));
  if (row.form != OptionForm::kSwitch) {
    EXPECT_FALSE(OptionValueValid(row, row.max + 1));
    EXPECT_FALSE(ParseOptionText(row, "x").has_value());
    EXPECT_EQ(OptionRangeError(row, "x").rfind(std::string(row.flag) + " must be a number", 0), 0u);
  }
  EXPECT_EQ(FindOptionByFlag(row.flag), &row);
  EXPECT_NE(OptionHelp().find("--" + std::string(row.flag) + " "), std::string::npos);
}

std::vector<const OptionRow*> Rows() {
  std::vector<const OptionRow*> rows;
  for (const OptionRow& row : OptionRows()) rows.push_back(&row);
  return rows;
}

INSTANTIATE_TEST_SUITE_P(, OptionTableRow, ::testing::ValuesIn(Rows()), [](const auto& row) {
  std::string name(row.param->sessionKey);
  for (char& c : name) c = c == '-' ? '_' : c;
  return name;
});

// Names, settings lines and controls are each one row's own.
TEST(OptionTable, EachRowHasItsOwnPlaces) {
  std::set<std::string_view> flags, keys, controls;
  std::set<int> lines;
  for (const OptionRow& row : OptionRows()) {
    if (!row.flag.empty()) {
      EXPECT_TRUE(flags.insert(row.flag).second) << row.flag;
    }
    EXPECT_TRUE(keys.insert(row.sessionKey).second) << row.flag;
    EXPECT_TRUE(lines.insert(row.settingsLine).second) << row.flag;
    EXPECT_GE(row.settingsLine, 12) << row.flag;  // after the first twelve
    EXPECT_NE(row.settingsLine, 16) << row.flag;  // the CA file's line
    if (!row.control.empty()) {
      EXPECT_TRUE(controls.insert(row.control).second) << row.flag;
    }
  }
}

// tramo-cli's texts for the options that take a value.
TEST(OptionTable, ValuesFromText) {
  const OptionRow& wait = *FindOptionByFlag("wait");
  EXPECT_EQ(ParseOptionText(wait, "0.5"), 500);
  EXPECT_EQ(ParseOptionText(wait, "60"), 60000);
  EXPECT_EQ(ParseOptionText(wait, "0.05"), std::nullopt);
  EXPECT_EQ(ParseOptionText(wait, "0,5"), std::nullopt);
  EXPECT_EQ(OptionRangeError(wait, "99"), "wait must be a number of seconds from 0.1 to 60: 99");
  const OptionRow& perHost = *FindOptionByFlag("per-host");
  EXPECT_EQ(ParseOptionText(perHost, "3"), 3);
  EXPECT_EQ(ParseOptionText(perHost, "6"), std::nullopt);
  EXPECT_EQ(ParseOptionText(perHost, "+3"), std::nullopt);
  EXPECT_EQ(OptionRangeError(perHost, "6"), "per-host must be a number from 1 to 5: 6");
  EXPECT_EQ(ParseOptionText(*FindOptionByFlag("same-host"), ""), 1);
}

}  // namespace
}  // namespace tramo::crawl
