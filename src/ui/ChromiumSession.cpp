// SPDX-License-Identifier: MIT
#include "ui/ChromiumSession.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "platform/FileRead.h"

namespace tramo::ui {

namespace {

constexpr size_t kMaxSessionBytes = 64u << 20;

// Command ids of the session log.
constexpr uint8_t kSetTabWindow = 0;
constexpr uint8_t kSetTabIndexInWindow = 2;
constexpr uint8_t kUpdateTabNavigation = 6;
constexpr uint8_t kSetSelectedNavigationIndex = 7;
constexpr uint8_t kSetSelectedTabInIndex = 8;
constexpr uint8_t kTabClosed = 16;
constexpr uint8_t kWindowClosed = 17;
constexpr uint8_t kSetActiveWindow = 20;
constexpr uint8_t kInitialStateMarker = 255;

bool ReadInt32(std::string_view data, size_t at, int32_t& value) {
  if (at + 4 > data.size()) return false;
  uint32_t raw = 0;
  for (int i = 3; i >= 0; --i)
    raw = (raw << 8) | static_cast<unsigned char>(data[at + static_cast<size_t>(i)]);
  value = static_cast<int32_t>(raw);
  return true;
}

struct Tab {
  int32_t window = -1;
  int32_t visualIndex = 0;
  int32_t currentNavigation = -1;
  bool closed = false;
};

std::string ConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] != '\0') return config;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config";
}

// This machine's name, as a browser's lock names it.
std::string MachineName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

// The browser runs when its SingletonLock ("host-pid") names this machine and
// a live process there. Gives the time the lock was made (ns), or -1.
int64_t RunningSince(const std::string& folder) {
  const std::string lock = folder + "/SingletonLock";
  char target[256];
  const ssize_t n = ::readlink(lock.c_str(), target, sizeof target - 1);
  if (n <= 0) return -1;
  const std::string text(target, static_cast<size_t>(n));
  const size_t dash = text.rfind('-');
  if (dash == std::string::npos || text.substr(0, dash) != MachineName()) return -1;
  char* end = nullptr;
  const long pid = std::strtol(text.c_str() + dash + 1, &end, 10);
  if (pid <= 0 || *end != '\0') return -1;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return -1;
  struct stat info {};
  if (::lstat(lock.c_str(), &info) != 0) return -1;
  return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// Far more than a real profile list; a larger file is skipped.
constexpr size_t kMaxLocalStateBytes = 4u << 20;

std::string LastUsedProfile(const std::string& folder,
                            std::chrono::steady_clock::time_point deadline) {
  std::string bytes;
  if (platform::ReadRegularFile(folder + "/Local State", kMaxLocalStateBytes, deadline, bytes)
          .empty()) {
    const QJsonObject state = QJsonDocument::fromJson(QByteArray::fromStdString(bytes)).object();
    const QString last = state.value(QStringLiteral("profile"))
                             .toObject()
                             .value(QStringLiteral("last_used"))
                             .toString();
    if (!last.isEmpty() && !last.contains(QLatin1Char('/')) && last != QStringLiteral("..")) {
      return last.toStdString();
    }
  }
  return "Default";
}

// More tabs and windows than a real session holds: past it the log is not ours.
constexpr size_t kMaxTabs = 100000;

// Calls `command` with each record's id and payload; false when the
// deadline passed first or the command said stop. A torn last record ends the log.
template <typename Command>
bool ForEachRecord(std::string_view bytes, std::chrono::steady_clock::time_point deadline,
                   const Command& command) {
  size_t pos = 8;
  for (uint32_t count = 0; pos + 2 <= bytes.size(); ++count) {
    if ((count & 4095) == 0 && std::chrono::steady_clock::now() >= deadline) return false;
    const size_t size =
        static_cast<unsigned char>(bytes[pos]) | (static_cast<unsigned char>(bytes[pos + 1]) << 8);
    if (size == 0 || pos + 2 + size > bytes.size()) break;
    if (!command(static_cast<uint8_t>(bytes[pos + 2]), bytes.substr(pos + 3, size - 1)))
      return false;
    pos += 2 + size;
  }
  return true;
}

// The windows and tabs of a log, without the addresses.
struct SessionWindows {
  std::map<int32_t, Tab> tabs;
  std::map<int32_t, int32_t> selectedTab;  // window → index of its selected tab
  std::set<int32_t> closedWindows;
  int32_t activeWindow = -1;
  bool marker = false;

  // One record; false once the log holds more than a session could.
  bool Take(uint8_t id, std::string_view payload) {
    int32_t a = 0, b = 0;
    switch (id) {
      case kInitialStateMarker:
        marker = true;
        break;
      case kSetTabWindow:
        if (ReadInt32(payload, 0, a) && ReadInt32(payload, 4, b)) tabs[b].window = a;
        break;
      case kSetTabIndexInWindow:
        if (ReadInt32(payload, 0, a) && ReadInt32(payload, 4, b)) tabs[a].visualIndex = b;
        break;
      case kSetSelectedNavigationIndex:
        if (ReadInt32(payload, 0, a) && ReadInt32(payload, 4, b)) tabs[a].currentNavigation = b;
        break;
      case kSetSelectedTabInIndex:
        if (ReadInt32(payload, 0, a) && ReadInt32(payload, 4, b)) selectedTab[a] = b;
        break;
      case kSetActiveWindow:
        if (ReadInt32(payload, 0, a)) activeWindow = a;
        break;
      case kTabClosed:
        if (ReadInt32(payload, 0, a)) tabs[a].closed = true;
        break;
      case kWindowClosed:
        if (ReadInt32(payload, 0, a)) closedWindows.insert(a);
        break;
      default:
        break;  // navigations wait for the second pass; unknown commands are passed over
    }
    return tabs.size() <= kMaxTabs && selectedTab.size() <= kMaxTabs &&
           closedWindows.size() <= kMaxTabs;
  }

  // The active window's selected tab: its id and tab, or null.
  std::pair<int32_t, const Tab*> Selected() {
    if (activeWindow < 0) {
      // No record says which window is active: with one window open, it is that one.
      std::set<int32_t> open;
      for (const auto& [id, tab] : tabs) {
        if (!tab.closed && tab.window >= 0 && closedWindows.count(tab.window) == 0)
          open.insert(tab.window);
      }
      if (open.size() != 1) return {0, nullptr};
      activeWindow = *open.begin();
    }
    if (closedWindows.count(activeWindow) != 0) return {0, nullptr};
    std::vector<std::pair<int32_t, const Tab*>> windowTabs;
    for (const auto& [id, tab] : tabs) {
      if (tab.window == activeWindow && !tab.closed) windowTabs.emplace_back(id, &tab);
    }
    std::stable_sort(windowTabs.begin(), windowTabs.end(), [](const auto& x, const auto& y) {
      return x.second->visualIndex < y.second->visualIndex;
    });
    const auto selected = selectedTab.find(activeWindow);
    if (selected == selectedTab.end() || selected->second < 0 ||
        static_cast<size_t>(selected->second) >= windowTabs.size()) {
      return {0, nullptr};
    }
    return windowTabs[static_cast<size_t>(selected->second)];
  }
};

}  // namespace

std::string FrontPageOfSessionLog(std::string_view bytes,
                                  std::chrono::steady_clock::time_point deadline) {
  int32_t version = 0;
  if (bytes.size() < 8 || bytes.substr(0, 4) != "SNSS" || !ReadInt32(bytes, 4, version) ||
      version != 3) {
    return {};  // version 3: plain, with the marker; others are encrypted or unknown
  }
  // First pass: windows and tabs, without the addresses, which only the
  // chosen tab needs (the second pass finds its one).
  SessionWindows windows;
  if (!ForEachRecord(
          bytes, deadline,
          [&](uint8_t id, std::string_view payload) { return windows.Take(id, payload); }) ||
      !windows.marker) {
    return {};
  }
  const std::pair<int32_t, const Tab*> selected = windows.Selected();
  const int32_t tabId = selected.first;
  const Tab* tab = selected.second;
  if (tab == nullptr) return {};
  // Second pass: the last address recorded for the tab's current entry.
  std::string_view page;
  bool found = false;
  const bool read = ForEachRecord(bytes, deadline, [&](uint8_t id, std::string_view payload) {
    if (id != kUpdateTabNavigation) return true;
    // A pickle: its own payload size, then tab id, index and the address as
    // a length and bytes.
    int32_t a = 0, b = 0, length = 0;
    if (ReadInt32(payload, 4, a) && ReadInt32(payload, 8, b) && a == tabId &&
        b == tab->currentNavigation && ReadInt32(payload, 12, length) && length >= 0 &&
        static_cast<size_t>(length) <= payload.size() - std::min<size_t>(16, payload.size())) {
      page = payload.substr(16, static_cast<size_t>(length));
      found = true;
    }
    return true;
  });
  return read && found ? std::string(page) : std::string();
}

QString ChromiumFrontPage(const std::vector<std::string>& userDataFolders,
                          std::chrono::steady_clock::time_point deadline) {
  struct Candidate {
    std::string path;
    int64_t modified;
  };
  std::vector<Candidate> candidates;
  for (const std::string& folder : userDataFolders) {
    const int64_t since = RunningSince(folder);
    if (since < 0) continue;
    const std::string sessions = folder + "/" + LastUsedProfile(folder, deadline) + "/Sessions";
    DIR* dir = ::opendir(sessions.c_str());
    if (dir == nullptr) continue;
    while (const dirent* entry = ::readdir(dir)) {
      if (std::strncmp(entry->d_name, "Session_", 8) != 0) continue;
      const std::string path = sessions + "/" + entry->d_name;
      struct stat info {};
      if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      const int64_t modified =
          static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
      // Older than the running browser's lock: a log of an earlier run.
      if (modified >= since) candidates.push_back({path, modified});
    }
    ::closedir(dir);
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& x, const Candidate& y) { return x.modified > y.modified; });
  for (const Candidate& candidate : candidates) {
    std::string bytes;
    // One that cannot be read (too large, not a file, ...) is passed over.
    if (!platform::ReadRegularFile(candidate.path, kMaxSessionBytes, deadline, bytes).empty())
      continue;
    const std::string page = FrontPageOfSessionLog(bytes, deadline);
    if (!page.empty()) return QString::fromStdString(page);
    if (std::chrono::steady_clock::now() >= deadline) return {};
  }
  return {};
}

std::vector<std::string> ChromiumFolders() {
  const std::string config = ConfigFolder();
  return {config + "/chromium", config + "/google-chrome", config + "/microsoft-edge",
          config + "/BraveSoftware/Brave-Browser", config + "/vivaldi"};
}

std::vector<std::string> OperaFolders() { return {ConfigFolder() + "/opera"}; }

}  // namespace tramo::ui
