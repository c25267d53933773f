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
  // At any length: a path cut short would put the files in another folder.
  dir += "/tramo/system";
  return dir;
}

}  // namespace tramo::platform
