// SPDX-License-Identifier: MIT
#include "crawl/Hensu.h"
#include "platform/SystemDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tramo::crawl {
namespace {

// Each field is moved away from its start value so SetDefaults must put each checked one back; the
// connection texts set first must survive.
TEST(Hensu, SetDefaultsRestoresInitialValuesButNotConnectionTexts) {
  Hensu h;
  h.SetConnection({"8080", "proxy", "3128"});
  h.MaxLevel = 7;
  h.OverFlag = 1;
  h.RunFlag = 1;
  h.StopFlag = 1;
  h.ExtJpgPng = 0;
  h.ExtWmv = 1;
  h.TimeOutSec = 300;
  h.NextCount = 9;
  h.SetDefaults();
  EXPECT_EQ(h.ListLimit.load(), 20000);
  EXPECT_EQ(h.OverFlag.load(), 0);
  EXPECT_EQ(h.TimeOutSec.load(), 120);
  EXPECT_EQ(h.MaxLevel.load(), 3);
  EXPECT_EQ(h.RunFlag.load(), 0);
  EXPECT_EQ(h.StopFlag.load(), 0);
  EXPECT_EQ(h.NextCount.load(), 0);
  EXPECT_EQ(h.ExtJpgPng.load(), 1);
  EXPECT_EQ(h.ExtWmv.load(), 0);
  EXPECT_EQ(h.Connection().ProxyText, "proxy");
}

// Only a previously set XDG_CONFIG_HOME is put back; otherwise the deep path stays set, and HOME
// stays changed for later tests in the process.
TEST(Hensu, SystemDirFollowsXdgConfigHome) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  EXPECT_EQ(platform::SystemDirectory(), "/tmp/cfg/tramo/system");
  ::setenv("XDG_CONFIG_HOME", "", 1);
  ::setenv("HOME", "/home/u", 1);
  // An empty XDG_CONFIG_HOME counts as unset, so the path falls back to HOME with .config added.
  EXPECT_EQ(platform::SystemDirectory(), "/home/u/.config/tramo/system");
  // At any length: a cut path would be another folder.
  const std::string deep = "/tmp/" + std::string(300, 'd');
  ::setenv("XDG_CONFIG_HOME", deep.c_str(), 1);
  // A 300-letter folder name checks that the result is not cut to a fixed-size buffer.
  EXPECT_EQ(platform::SystemDirectory(), deep + "/tramo/system");
  if (old != nullptr) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace tramo::crawl
