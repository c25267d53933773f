// SPDX-License-Identifier: MIT
#include "platform/SystemDirectory.h"

#include <cstdlib>

namespace tramo::platform {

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

}  // namespace tramo::platform
