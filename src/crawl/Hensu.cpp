// SPDX-License-Identifier: MIT
#include "crawl/Hensu.h"

#include <cstdlib>

namespace tramo::crawl {

void Hensu::SetDefaults() {
  ListLimit = 20000;
  OverFlag = 0;
  TimeOutSec = 120;
  MaxLevel = 3;
  LevelCount = 0;
  RunFlag = 0;
  ExtAll = 0;
  ExtJpgPng = 1;
  ExtGifBmpPdf = 0;
  ExtSound = 0;
  ExtExeLzhZip = 0;
  ExtHtmXls = 0;
  ExtWmv = 0;
  StopFlag = 0;
  NextCount = 0;
  SystemDir = SystemDirectory();
}

ConnectionTexts Hensu::Connection() const {
  std::lock_guard lock(connectionMutex_);
  return connection_;
}

void Hensu::SetConnection(ConnectionTexts texts) {
  std::lock_guard lock(connectionMutex_);
  connection_ = std::move(texts);
}

std::string SystemDirectory() {
  std::string dir;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] != '\0') {
    dir = config;
  } else {
    const char* home = std::getenv("HOME");
    dir = std::string(home != nullptr ? home : "") + "/.config";
  }
  dir += "/tramo/system";
  if (dir.size() > 256) dir.resize(256);
  return dir;
}

}  // namespace tramo::crawl
