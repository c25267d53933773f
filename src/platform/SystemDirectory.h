// SPDX-License-Identifier: MIT
#pragma once

// The program's settings folder ($XDG_CONFIG_HOME/tramo/system): the settings
// file lives in it, and the forbidden-list file's name is formed by
// appending to its path. Any thread.

#include <string>

namespace tramo::platform {

// $XDG_CONFIG_HOME/tramo/system, or ~/.config/tramo/system, at any length.
std::string SystemDirectory();

}  // namespace tramo::platform
