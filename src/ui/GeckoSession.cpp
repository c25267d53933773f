// SPDX-License-Identifier: MIT
#include "ui/GeckoSession.h"

#include <fcntl.h>
#include <lz4.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <cstring>

#include "files/ListFile.h"
#include "platform/FileRead.h"

namespace tramo::ui {

namespace {

// A session file as stored, and decoded: far more than a real session,
// small enough that Qt's JSON parser stays well within the deadline's
// reach and a few hundred MB of memory. Larger ones are passed over.
constexpr size_t kMaxSessionBytes = 64u << 20;
// kMaxDecodedBytes caps the size field DecodeMozLz4 reads from the header, so that field alone
// cannot ask for a huge buffer.
constexpr size_t kMaxDecodedBytes = 16u << 20;

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "";
}

// XDG_CONFIG_HOME counts only when set and non-empty; otherwise $HOME/.config is used.
std::string ConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] != '\0') return config;
  return HomeFolder() + "/.config";
}

// Whether another process holds a lock on the profile's .parentlock: the
// browser runs. Asking changes nothing.
bool ProfileInUse(const std::string& profile) {
  // Opened without waiting: a FIFO in its place must not hold the window.
  const int fd =
      ::open((profile + "/.parentlock").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  // No .parentlock, or one that cannot be opened, counts as not in use.
  if (fd < 0) return false;
  struct stat info {};
  // Anything but a regular file is not probed.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  // With l_start and l_len zero the probe covers the whole file; F_OFD_GETLK only reports a lock
  // that would conflict with a write lock, or sets l_type to F_UNLCK when none would, and takes no
  // lock itself.
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  const bool locked = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return locked;
}

// The modification time orders the candidates; -1 marks a missing or non-regular file, which the
// caller drops. For example, 2 s and 5 ns give 2000000005.
int64_t ModifiedNanoseconds(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// A 1-based index into `array`, or -1.
int OneBased(const QJsonValue& value, qsizetype size) {
  // toInt(0) gives 0 for a missing or non-integer value, which falls outside 1..size; selected 2
  // with 3 tabs gives index 1.
  const int index = value.toInt(0);
  return index >= 1 && index <= size ? index - 1 : -1;
}

}  // namespace

QByteArray DecodeMozLz4(const QByteArray& file) {
  static constexpr char kMagic[] = "mozLz40";
  // Needs the 8-byte magic (seven characters plus kMagic's terminating NUL) and the 4-byte size,
  // hence at least 12 bytes.
  if (file.size() < 12 || std::memcmp(file.constData(), kMagic, 8) != 0) return {};
  const auto* size = reinterpret_cast<const unsigned char*>(file.constData() + 8);
  // Little-endian: bytes 00 10 00 00 give 4096. The top byte is cast to uint32_t first, so
  // shifting it by 24 cannot overflow int.
  const uint32_t decoded =
      size[0] | (size[1] << 8) | (size[2] << 16) | (static_cast<uint32_t>(size[3]) << 24);
  // The size is checked before anything is allocated for it.
  if (decoded == 0 || decoded > kMaxDecodedBytes) return {};
  QByteArray out(static_cast<qsizetype>(decoded), Qt::Uninitialized);
  // LZ4_decompress_safe writes at most `decoded` bytes and returns a negative number for a
  // malformed block; on success n can be below the header's size, hence the truncate.
  const int n = LZ4_decompress_safe(file.constData() + 12, out.data(),
                                    static_cast<int>(file.size() - 12), static_cast<int>(decoded));
  if (n < 0) return {};
  out.truncate(n);
  return out;
}

QString FrontPageOfSession(const QByteArray& json) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  // A parse error, or a top level that is not an object, gives no address.
  if (error.error != QJsonParseError::NoError || !document.isObject()) return {};
  const QJsonObject session = document.object();
  const QJsonArray windows = session.value(QStringLiteral("windows")).toArray();
  if (windows.isEmpty()) return {};
  // The front window has the lowest zIndex; private windows are not in the
  // list, so selectedWindow can point past the right one and only serves
  // when no window carries a zIndex.
  int front = -1;
  // `lowest` only matters once `front` is set, so its 0 start never competes. With zIndex values
  // 3, 1 and 2, the second window is picked. On a tie the earlier window stays, because only a
  // strictly lower value replaces it.
  int lowest = 0;
  for (qsizetype i = 0; i < windows.size(); ++i) {
    const QJsonValue z = windows.at(i).toObject().value(QStringLiteral("zIndex"));
    // A window without a numeric zIndex is skipped rather than counted as 0.
    if (!z.isDouble()) continue;
    if (front < 0 || z.toInt() < lowest) {
      front = static_cast<int>(i);
      lowest = z.toInt();
    }
  }
  if (front < 0) front = OneBased(session.value(QStringLiteral("selectedWindow")), windows.size());
  if (front < 0) return {};
  const QJsonObject window = windows.at(front).toObject();
  const QJsonArray tabs = window.value(QStringLiteral("tabs")).toArray();
  // `selected` is the tab's 1-based index and `index` below is the entry's 1-based index; a value
  // that is missing or points past its array gives empty.
  const int tab = OneBased(window.value(QStringLiteral("selected")), tabs.size());
  if (tab < 0) return {};
  const QJsonObject tabObject = tabs.at(tab).toObject();
  const QJsonArray entries = tabObject.value(QStringLiteral("entries")).toArray();
  const int entry = OneBased(tabObject.value(QStringLiteral("index")), entries.size());
  if (entry < 0) return {};
  // A missing url gives an empty string.
  return entries.at(entry).toObject().value(QStringLiteral("url")).toString();
}

std::vector<std::string> ProfilesOf(const std::string& browserFolder,
                                    std::chrono::steady_clock::time_point deadline) {
  // Any non-empty result from ReadRegularFile counts as a failure and gives no profiles; at most 1
  // MiB is read.
  std::string text;
  if (!platform::ReadRegularFile(browserFolder + "/profiles.ini", 1u << 20, deadline, text).empty())
    return {};
  std::vector<std::string> profiles;
  std::string path;
  bool relative = true;
  bool inProfile = false;
  // `finish` closes the current section. It records the path only inside a [Profile...] section,
  // putting a relative one under browserFolder, then resets so the next section defaults to
  // relative. For example, Path=abc.default in folder F gives F/abc.default.
  const auto finish = [&] {
    if (inProfile && !path.empty())
      profiles.push_back(relative ? browserFolder + "/" + path : path);
    path.clear();
    relative = true;
  };
  for (const std::string& line : crawl::SplitListText(text)) {
    // Any section header ends the previous one; paths in sections not starting with [Profile are
    // dropped.
    if (!line.empty() && line.front() == '[') {
      finish();
      inProfile = line.rfind("[Profile", 0) == 0;
    } else if (line.rfind("Path=", 0) == 0) {
      path = line.substr(5);
    } else if (line.rfind("IsRelative=", 0) == 0) {
      // Only the exact value 0 marks an absolute path; any other value keeps it relative.
      relative = line.substr(11) != "0";
    }
  }
  // The last section has no header after it, so it is closed here.
  finish();
  return profiles;
}

QString GeckoFrontPage(const std::vector<std::string>& browserFolders,
                       std::chrono::steady_clock::time_point deadline) {
  struct Candidate {
    std::string path;
    int64_t modified;
  };
  std::vector<Candidate> candidates;
  for (const std::string& folder : browserFolders) {
    for (const std::string& profile : ProfilesOf(folder, deadline)) {
      if (!ProfileInUse(profile)) continue;
      // Each of the three names that is a regular file becomes a candidate.
      for (const char* name : {"/sessionstore-backups/recovery.jsonlz4",
                               "/sessionstore-backups/recovery.baklz4", "/sessionstore.jsonlz4"}) {
        const std::string path = profile + name;
        const int64_t modified = ModifiedNanoseconds(path);
        if (modified >= 0) candidates.push_back({path, modified});
      }
    }
  }
  // Newest first. stable_sort keeps the listed order on equal times, so recovery.jsonlz4 comes
  // first among a profile's files with the same time.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.modified > b.modified; });
  for (const Candidate& candidate : candidates) {
    std::string bytes;
    // One that cannot be read (too large, not a file, ...) is passed over.
    if (!platform::ReadRegularFile(candidate.path, kMaxSessionBytes, deadline, bytes).empty())
      continue;
    const QByteArray json = DecodeMozLz4(QByteArray::fromStdString(bytes));
    if (json.isEmpty()) continue;
    // The deadline is checked again before parsing. Only the first file that decodes is parsed,
    // even if its JSON names no page.
    if (std::chrono::steady_clock::now() >= deadline) return {};
    return FrontPageOfSession(json);
  }
  return {};
}

// The XDG, plain, Snap and Flatpak locations, in the order searched.
std::vector<std::string> FirefoxFolders() {
  const std::string home = HomeFolder();
  return {ConfigFolder() + "/mozilla/firefox", home + "/.mozilla/firefox",
          home + "/snap/firefox/common/.mozilla/firefox",
          home + "/.var/app/org.mozilla.firefox/.mozilla/firefox"};
}

std::vector<std::string> OtherGeckoFolders() {
  const std::string home = HomeFolder();
  return {home + "/.librewolf", home + "/.waterfox", home + "/.floorp",
          home + "/.mozilla/seamonkey",
          home + "/.var/app/io.gitlab.librewolf-community/.librewolf"};
}

}  // namespace tramo::ui
