// SPDX-License-Identifier: MIT
#pragma once

// The shared crawl state: flags, counters and settings that the window,
// the controller and the workers share. One object, owned by the front end
// and handed to each run, so tests can have several.
//
// Writers: the user-interface thread writes StopFlag, RunFlag (set),
// MaxLevel, the settings and the extension flags; the controller writes
// RunFlag (clear) and LevelCount; the guarded add (on the UI thread) writes
// OverFlag; the routing (on the UI thread) writes NextCount. Every item is a
// single atomic word read without a lock, except the three connection texts
// the TLS settings and the added extensions, which are guarded by connectionMutex_. Storing
// RunFlag, StopFlag or OverFlag wakes a controller waiting between passes.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/LinkRouting.h"
#include "http/TlsConnection.h"
#include "platform/ChangeSignal.h"
#include "polite/ServerGate.h"

namespace tramo::crawl {

// Port, proxy host and proxy port as typed on the option page.
struct ConnectionTexts {
  std::string PortText;
  std::string ProxyText;
  std::string ProxyPortText;
};

class Hensu {
 public:
  Hensu() { SetDefaults(); }
  Hensu(const Hensu&) = delete;
  Hensu& operator=(const Hensu&) = delete;

  // Sets the initial values, in their fixed order, and turns every added
  // option off. Leaves the connection texts and the TLS settings alone.
  void SetDefaults();

  // The seven extension flags as they stand now.
  analysis::ExtensionFlags Extensions() const;
  // The same seven flags themselves, in the order of the option page's boxes
  // and the settings: all, jpg, gif, exe, htm, sound, wmv.
  std::array<std::atomic<uint8_t>*, 7> ExtensionFlagsInBoxOrder();
  std::array<const std::atomic<uint8_t>*, 7> ExtensionFlagsInBoxOrder() const;

  ConnectionTexts Connection() const;
  void SetConnection(ConnectionTexts texts);
  // How HTTPS pages are checked: the trust store and whether to check at all.
  http::TlsSettings Tls() const;
  void SetTls(http::TlsSettings settings);

  // The added extensions (".webp .avif"), chosen like a kind: as typed, and
  // parsed (upper case, with their dots). A text that is not a list of them
  // is refused (false), `bad` naming the item, and nothing changes.
  std::string AddedExtensionsText() const;
  bool SetAddedExtensions(std::string_view text, std::string* bad = nullptr);
  std::shared_ptr<const std::vector<std::string>> AddedExtensions() const;

  // The politeness values, as the server gate takes them.
  PoliteSettings Politeness() const;
  // The set a careful user wants (the window's one check box, --polite):
  // robots.txt, a second between starts, two at once, two retries.
  void SetPolite(bool on);

  // Whether `address` may start a crawl: "http://" at its very beginning,
  // or "https://" with HTTPS pages on.
  bool IsPageAddress(std::string_view address) const;

  // Notified by every flag store and by workers going idle.
  platform::ChangeSignal Changed;

  platform::WatchedFlag RunFlag{Changed};
  platform::WatchedFlag StopFlag{Changed};
  platform::WatchedFlag OverFlag{Changed};
  std::atomic<int32_t> LevelCount{0};
  std::atomic<int32_t> NextCount{0};
  std::atomic<int32_t> ListLimit{20000};
  // The next-level list holds at most this many lines; NextCut is set (by
  // the routing, on the UI thread) once a page was left out for it, and
  // cleared by Start and ReStart.
  std::atomic<int32_t> NextListLimit{1000000};
  std::atomic<int32_t> NextCut{0};
  // Scope rules, each 0 (off, the default) or 1: follow only pages on the
  // start address's host; only at or below its folder; fetch each page once
  // per run. Written by the front end before a run, read by the routing.
  std::atomic<int32_t> SameHost{0};
  std::atomic<int32_t> NoParent{0};
  std::atomic<int32_t> FetchOnce{0};
  // HTTPS pages: 0 (off, the default: "https" is refused and its links
  // dropped) or 1 (fetched over TLS and followed like "http" pages). Saved
  // in the settings file after its first twelve lines.
  std::atomic<int32_t> HttpsPages{0};
  // Modern image sources: 0 (off, the default) or 1 (a second pass over each
  // page for srcset, lazy-loading attributes, page images and CSS url()).
  std::atomic<int32_t> ModernSources{0};
  // Today's addresses: 0 (off, the default) or 1 (extensions from the path
  // alone; clean, query and dynamic pages followed on their own server;
  // such a page that answers with a file is known by its type; sitemaps read).
  std::atomic<int32_t> ModernUrls{0};
  // Sitemaps: 0 (off, the default) or 1 (the start server's /sitemap.xml,
  // and with robots.txt its Sitemap lines, beside the start page; sitemaps read).
  std::atomic<int32_t> Sitemap{0};
  // Kept connections: 0 (off, the default: one HTTP/1.0 connection per
  // request) or 1 (HTTP/1.1, each client keeps its connection to a server).
  std::atomic<int32_t> KeepAlive{0};
  // Politeness, each off by default unless set: the least time between
  // two requests to one server (ms), requests at once to one server (1..5;
  // 5 by default), obey robots.txt (0/1), fetch again after 429 or 503.
  std::atomic<int32_t> WaitMs{0};
  std::atomic<int32_t> PerHost{5};
  std::atomic<int32_t> Robots{0};
  std::atomic<int32_t> RetryRateLimited{0};
  // 1 while a search-delete pass over the analysis list runs (UI thread only).
  std::atomic<int32_t> FilterBusy{0};
  std::atomic<int32_t> MaxLevel{3};
  std::atomic<int32_t> TimeOutSec{120};

  std::atomic<uint8_t> ExtAll{0};
  std::atomic<uint8_t> ExtJpgPng{1};
  std::atomic<uint8_t> ExtGifBmpPdf{0};
  std::atomic<uint8_t> ExtExeLzhZip{0};
  std::atomic<uint8_t> ExtHtmXls{0};
  std::atomic<uint8_t> ExtSound{0};
  std::atomic<uint8_t> ExtWmv{0};

  // Folder of the settings files. REQUIRES: written only by SetDefaults,
  // before any crawl thread exists.
  std::string SystemDir;

 private:
  mutable std::mutex connectionMutex_;
  ConnectionTexts connection_;                             // guarded by connectionMutex_
  http::TlsSettings tls_;                                  // guarded by connectionMutex_
  std::string addedText_;                                  // guarded by connectionMutex_
  std::shared_ptr<const std::vector<std::string>> added_;  // guarded by connectionMutex_
};

}  // namespace tramo::crawl
