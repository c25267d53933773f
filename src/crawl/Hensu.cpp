// SPDX-License-Identifier: MIT
#include "crawl/Hensu.h"

#include "crawl/OptionTable.h"
#include "platform/SystemDirectory.h"

namespace tramo::crawl {

// Implements the shared crawl state's defaults and accessors. Plain flags are atomics read and
// written directly, while the connection texts, TLS settings and added extensions are copied in or
// out under connectionMutex_. SetDefaults resets the counters and flags and turns each option row
// off. SetPolite writes four politeness atomics that Politeness later reads back together.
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
  for (const OptionRow& row : OptionRows()) SetOptionOff(*this, row);
  SystemDir = platform::SystemDirectory();
}

// Uses the option page's box order, where exe and htm come before sound, unlike the order the
// members are declared in.
std::array<std::atomic<uint8_t>*, 7> Hensu::ExtensionFlagsInBoxOrder() {
  return {&ExtAll, &ExtJpgPng, &ExtGifBmpPdf, &ExtExeLzhZip, &ExtHtmXls, &ExtSound, &ExtWmv};
}

std::array<const std::atomic<uint8_t>*, 7> Hensu::ExtensionFlagsInBoxOrder() const {
  return {&ExtAll, &ExtJpgPng, &ExtGifBmpPdf, &ExtExeLzhZip, &ExtHtmXls, &ExtSound, &ExtWmv};
}

ConnectionTexts Hensu::Connection() const {
  std::lock_guard lock(connectionMutex_);
  return connection_;
}

analysis::ExtensionFlags Hensu::Extensions() const {
  return {ExtAll, ExtJpgPng, ExtGifBmpPdf, ExtExeLzhZip, ExtHtmXls, ExtSound, ExtWmv};
}

std::string Hensu::AddedExtensionsText() const {
  std::lock_guard lock(connectionMutex_);
  return addedText_;
}

// Parses before taking the lock, so a refused text leaves both addedText_ and added_ untouched. On
// success both change under one lock, so no reader sees one list's text beside another list's
// parse.
bool Hensu::SetAddedExtensions(std::string_view text, std::string* bad) {
  std::optional<std::vector<std::string>> added = analysis::ParseAddedExtensions(text, bad);
  if (!added) return false;
  auto shared = std::make_shared<const std::vector<std::string>>(std::move(*added));
  std::lock_guard lock(connectionMutex_);
  addedText_ = std::string(text);
  added_ = std::move(shared);
  return true;
}

// Hands out the shared list itself: a later SetAddedExtensions swaps in a new one, so a caller's
// pointer keeps the list it got.
std::shared_ptr<const std::vector<std::string>> Hensu::AddedExtensions() const {
  std::lock_guard lock(connectionMutex_);
  return added_;
}

void Hensu::SetConnection(ConnectionTexts texts) {
  std::lock_guard lock(connectionMutex_);
  connection_ = std::move(texts);
}

http::TlsSettings Hensu::Tls() const {
  std::lock_guard lock(connectionMutex_);
  return tls_;
}

void Hensu::SetTls(http::TlsSettings settings) {
  std::lock_guard lock(connectionMutex_);
  tls_ = std::move(settings);
}

// Robots is turned into a bool here, so any non-zero value counts as on.
PoliteSettings Hensu::Politeness() const {
  return {std::chrono::milliseconds(WaitMs.load()), PerHost.load(), Robots.load() != 0,
          RetryRateLimited.load()};
}

void Hensu::SetPolite(bool on) {
  WaitMs = on ? 1000 : 0;
  PerHost = on ? 2 : 5;
  Robots = on ? 1 : 0;
  RetryRateLimited = on ? 2 : 0;
}

bool Hensu::IsPageAddress(std::string_view address) const {
  return address.substr(0, 7) == "http://" ||
         (HttpsPages == 1 && address.substr(0, 8) == "https://");
}

}  // namespace tramo::crawl
