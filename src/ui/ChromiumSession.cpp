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
  std::map<int32_t, std::string> navigations;
  bool closed = false;
};

std::string ConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] != '\0') return config;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config";
}

// The browser runs when its SingletonLock names a live process ("host-pid").
bool BrowserRunning(const std::string& folder) {
  char target[256];
  const ssize_t n = ::readlink((folder + "/SingletonLock").c_str(), target, sizeof target - 1);
  if (n <= 0) return false;
  const std::string text(target, static_cast<size_t>(n));
  const size_t dash = text.rfind('-');
  if (dash == std::string::npos) return false;
  const long pid = std::strtol(text.c_str() + dash + 1, nullptr, 10);
  return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

std::string LastUsedProfile(const std::string& folder) {
  std::string bytes;
  if (platform::ReadFileBytes(folder + "/Local State", 16u << 20, bytes).empty()) {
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

}  // namespace

std::string FrontPageOfSessionLog(std::string_view bytes) {
  int32_t version = 0;
  if (bytes.size() < 8 || bytes.substr(0, 4) != "SNSS" || !ReadInt32(bytes, 4, version) ||
      version != 3) {
    return {};  // version 3: plain, with the marker; others are encrypted or unknown
  }
  std::map<int32_t, Tab> tabs;
  std::map<int32_t, int32_t> selectedTab;  // window → index of its selected tab
  std::set<int32_t> closedWindows;
  int32_t activeWindow = -1;
  bool marker = false;
  size_t pos = 8;
  while (pos + 2 <= bytes.size()) {
    const size_t size =
        static_cast<unsigned char>(bytes[pos]) | (static_cast<unsigned char>(bytes[pos + 1]) << 8);
    if (size == 0 || pos + 2 + size > bytes.size()) break;  // a torn last record ends the log
    const auto id = static_cast<uint8_t>(bytes[pos + 2]);
    const std::string_view payload = bytes.substr(pos + 3, size - 1);
    pos += 2 + size;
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
      case kUpdateTabNavigation: {
        // A pickle: its own payload size, then tab id, index and the address
        // as a length and bytes.
        int32_t length = 0;
        if (ReadInt32(payload, 4, a) && ReadInt32(payload, 8, b) &&
            ReadInt32(payload, 12, length) && length >= 0 &&
            static_cast<size_t>(length) <= payload.size() - std::min<size_t>(16, payload.size())) {
          tabs[a].navigations[b] = std::string(payload.substr(16, static_cast<size_t>(length)));
        }
        break;
      }
      default:
        break;  // unknown commands are passed over by their size
    }
  }
  if (!marker || activeWindow < 0 || closedWindows.count(activeWindow) != 0) return {};
  std::vector<const Tab*> windowTabs;
  for (const auto& [id, tab] : tabs) {
    if (tab.window == activeWindow && !tab.closed) windowTabs.push_back(&tab);
  }
  std::stable_sort(windowTabs.begin(), windowTabs.end(),
                   [](const Tab* x, const Tab* y) { return x->visualIndex < y->visualIndex; });
  const auto selected = selectedTab.find(activeWindow);
  if (selected == selectedTab.end() || selected->second < 0 ||
      static_cast<size_t>(selected->second) >= windowTabs.size()) {
    return {};
  }
  const Tab& tab = *windowTabs[static_cast<size_t>(selected->second)];
  const auto navigation = tab.navigations.find(tab.currentNavigation);
  return navigation == tab.navigations.end() ? std::string() : navigation->second;
}

QString ChromiumFrontPage(const std::vector<std::string>& userDataFolders,
                          std::chrono::steady_clock::time_point deadline) {
  struct Candidate {
    std::string path;
    int64_t modified;
  };
  std::vector<Candidate> candidates;
  for (const std::string& folder : userDataFolders) {
    if (!BrowserRunning(folder)) continue;
    const std::string sessions = folder + "/" + LastUsedProfile(folder) + "/Sessions";
    DIR* dir = ::opendir(sessions.c_str());
    if (dir == nullptr) continue;
    while (const dirent* entry = ::readdir(dir)) {
      if (std::strncmp(entry->d_name, "Session_", 8) != 0) continue;
      const std::string path = sessions + "/" + entry->d_name;
      struct stat info {};
      if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        candidates.push_back(
            {path, static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec});
      }
    }
    ::closedir(dir);
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& x, const Candidate& y) { return x.modified > y.modified; });
  for (const Candidate& candidate : candidates) {
    if (std::chrono::steady_clock::now() >= deadline) return {};
    std::string bytes;
    if (!platform::ReadFileBytes(candidate.path, kMaxSessionBytes, bytes).empty()) continue;
    const std::string page = FrontPageOfSessionLog(bytes);
    if (!page.empty()) return QString::fromStdString(page);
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
