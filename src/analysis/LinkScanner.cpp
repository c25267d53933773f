// SPDX-License-Identifier: MIT
#include "analysis/LinkScanner.h"

#include "analysis/ModernSources.h"
#include "analysis/Sitemap.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "analysis/LinkRouting.h"
#include "analysis/UrlResolution.h"
#include "platform/AsciiCase.h"
#include "platform/IntegerText.h"

namespace tramo::analysis {

namespace {

enum ByteClass : uint8_t { kIgnored, kLineEnd, kWord, kQuote, kBlank, kReference, kPunctuation };

constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    uint8_t k = kIgnored;
    if (c == 0x0D) {
      k = kLineEnd;
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-' || c == ':' || c == '/' || c == 0x5C) {
      k = kWord;
    } else if (c == 0x22 || c == 0x27) {
      k = kQuote;
    } else if (c == 0x20 || c == 0x07) {
      k = kBlank;
    } else if (c == '&') {
      k = kReference;
    } else if ((c >= 0x20 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x5F) ||
               (c >= 0x7B && c <= 0x7E)) {
      k = kPunctuation;
    }
    classes[static_cast<size_t>(c)] = k;
  }
  return classes;
}
constexpr auto kClass = MakeClasses();

// Byte classes of the tag shortcut: which bytes need the full token reader.
enum PlainClass : uint8_t {
  kPlainWord,
  kPlainIgnored,
  kPlainSeparator,
  kPlainQuote,
  kPlainEnd,
  kPlainOther
};

constexpr std::array<uint8_t, 256> MakePlainClasses() {
  std::array<uint8_t, 256> plain{};
  for (int c = 0; c < 256; ++c) {
    uint8_t k = kPlainOther;
    switch (kClass[static_cast<size_t>(c)]) {
      case kWord:
        k = kPlainWord;
        break;
      case kIgnored:
        k = kPlainIgnored;
        break;
      case kQuote:
        k = kPlainQuote;
        break;
      case kBlank:
        k = kPlainSeparator;
        break;
      case kPunctuation:
        k = c == '>' ? kPlainEnd : (c == '<' ? kPlainOther : kPlainSeparator);
        break;
      default:
        break;  // line end, reference
    }
    plain[static_cast<size_t>(c)] = k;
  }
  return plain;
}
constexpr auto kPlainClass = MakePlainClasses();

// Position of the first double quote or apostrophe in text[pos, end), or end.
size_t FindQuote(const char* text, size_t pos, size_t end) {
#if defined(__SSE2__)
  const __m128i dq = _mm_set1_epi8('"');
  const __m128i sq = _mm_set1_epi8('\'');
  for (; pos + 16 <= end; pos += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + pos));
    const int mask =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, dq), _mm_cmpeq_epi8(chunk, sq)));
    if (mask != 0) return pos + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  while (pos < end && text[pos] != '"' && text[pos] != '\'') ++pos;
  return pos;
}

using platform::AsciiUpper;
using platform::EqualsAsciiUpper;

// What a byte of a link value does to it: TAB, CR and LF leave it, every
// other control byte (and DEL) drops it.
constexpr unsigned kLeavesValue = 1;
constexpr unsigned kDropsValue = 2;
constexpr std::array<uint8_t, 256> MakeValueByteKinds() {
  std::array<uint8_t, 256> kinds{};
  for (int b = 0; b < 0x20; ++b) kinds[b] = kDropsValue;
  kinds[0x7F] = kDropsValue;
  kinds['\t'] = kinds['\r'] = kinds['\n'] = kLeavesValue;
  return kinds;
}
constexpr auto kValueByteKind = MakeValueByteKinds();

inline __attribute__((always_inline)) bool IsLinkName(std::string_view token) {
  if (token.size() < 3 || token.size() > 10) return false;
  switch (AsciiUpper(token[0])) {
    case 'S':
    case 'H':
    case 'A':
    case 'D':
    case 'L':
    case 'R':
    case 'C':
    case 'B':
      break;
    default:
      return false;
  }
  switch (token.size()) {
    case 3:
      return EqualsAsciiUpper(token, "SRC");
    case 4:
      return EqualsAsciiUpper(token, "HREF");
    case 6:
      return EqualsAsciiUpper(token, "ACTION") || EqualsAsciiUpper(token, "DYNSRC") ||
             EqualsAsciiUpper(token, "LOWSRC");
    case 7:
      return EqualsAsciiUpper(token, "REFRESH");
    case 8:
      return EqualsAsciiUpper(token, "CODEBASE");
    case 10:
      return EqualsAsciiUpper(token, "BACKGROUND");
    default:
      return false;
  }
}

}  // namespace

void LinkScanner::AnalysePage(std::string_view pageUrl, std::string_view pageText) {
  ScanAttributes(pageUrl, pageText);
  // The values of the later passes go through the same resolution and
  // routing as the attribute scan's.
  const auto route = [this](std::string_view value) {
    if (std::optional<std::string> address = ResolveLink(BaseDir_, value, schemes_, trailingSlash_))
      router_.RouteLink(*address);
  };
  // A sitemap names its pages and files in <loc>.
  if (sitemaps_ && !Cancelled()) SitemapLocations(pageText, route, cancel_);
  // The second pass adds what today's pages name elsewhere.
  if (modernSources_ && !Cancelled()) ScanModernSources(pageText, route, cancel_);
  // The later passes stop at a cancel without a word: count their end as cut short.
  if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) cancelled_ = true;
}

void LinkScanner::ScanAttributes(std::string_view pageUrl, std::string_view pageText) {
  PageText = pageText;
  ReadPos = 0;
  HoldChar = 0;
  TextLen = pageText.size();
  BaseDir_ = SetBaseDir(pageUrl, schemes_);
  nextCancelCheck_ = 0;
  cancelled_ = false;
  for (;;) {
    if (Cancelled()) return;
    if (HoldChar == 0) {
      // Text outside tags only looks for "<": jump to the next one.
      const void* found = std::memchr(PageText.data() + ReadPos, '<', TextLen - ReadPos);
      if (found == nullptr) {
        if (ReadPos < TextLen) {
          ReadPos = TextLen;
          CurChar = static_cast<unsigned char>(PageText[TextLen - 1]);
        }
        return;
      }
      ReadPos = static_cast<size_t>(static_cast<const char*>(found) - PageText.data()) + 1;
      CurChar = '<';
    } else if (NextChar() == -1) {
      return;
    }
    if (CurChar == '<' && ScanTag() == -1) return;
  }
}

int LinkScanner::NextChar() {
  if (HoldChar == 1) {
    HoldChar = 0;
    return 0;
  }
  if (ReadPos == TextLen) return -1;
  CurChar = static_cast<unsigned char>(PageText[ReadPos]);
  ++ReadPos;
  return 0;
}

void LinkScanner::ReadWord() {
  // Equivalent to appending word bytes one NextChar at a time, minus the calls.
  const char* text = PageText.data();
  size_t pos = ReadPos;
  size_t spanStart = pos;
  while (pos < TextLen) {
    const uint8_t k = kClass[static_cast<unsigned char>(text[pos])];
    if (k == kWord) {
      ++pos;
      continue;
    }
    if (k != kIgnored) break;
    TokenBuf.append(text + spanStart, pos - spanStart);
    spanStart = ++pos;
  }
  TokenBuf.append(text + spanStart, pos - spanStart);
  if (pos > ReadPos) CurChar = static_cast<unsigned char>(text[pos - 1]);
  ReadPos = pos;
}

// The held byte that opens a string, a run or a reference is always read
// again at once by the next step, so its pending action runs here directly:
// the same bytes are consumed and the same token results.
int LinkScanner::NextToken() {
  TokenBuf.clear();
  for (;;) {
    if (NextChar() == -1) {
      if (!TokenBuf.empty()) {
        CurToken_.swap(TokenBuf);
        return 0;
      }
      CurToken_.clear();
      return -1;
    }
    switch (kClass[CurChar]) {
      case kLineEnd:
        if (!TokenBuf.empty()) CurToken_.swap(TokenBuf);
        return 0;
      case kWord:
        TokenBuf.push_back(static_cast<char>(CurChar));
        ReadWord();
        continue;
      case kQuote:
        if (!TokenBuf.empty()) break;
        ReadQuoted();
        if (!TokenBuf.empty()) CurToken_.swap(TokenBuf);
        return 0;
      case kBlank:
        if (!TokenBuf.empty()) break;
        if (SkipRun() == -1) {
          // The text ended inside the run: as at the end of the text.
          CurToken_.clear();
          return -1;
        }
        continue;
      case kReference:
        if (!TokenBuf.empty()) break;
        ReadEntity();
        CurToken_.swap(TokenBuf);
        return 0;
      case kPunctuation:
        if (!TokenBuf.empty()) {
          HoldChar = 1;
          CurToken_.swap(TokenBuf);
        } else {
          CurToken_.assign(1, static_cast<char>(CurChar));
        }
        return 0;
      default:
        continue;  // ignored: the word goes on across it
    }
    // one-step hold-back: the byte that ended a word opens the next token
    HoldChar = 1;
    CurToken_.swap(TokenBuf);
    return 0;
  }
}

int LinkScanner::SkipRun() {
  const unsigned char runChar = CurChar;  // RunChar
  TokenBuf.clear();
  const char* text = PageText.data();
  size_t pos = ReadPos;
  while (pos < TextLen && static_cast<unsigned char>(text[pos]) == runChar) ++pos;
  ReadPos = pos;
  // The byte that ended the run is simply read next; at the end nothing is left.
  return pos == TextLen ? -1 : 0;
}

int LinkScanner::ReadQuoted() {
  // Either quote byte closes the string, whichever opened it.
  const char* text = PageText.data();
  const size_t pos = FindQuote(text, ReadPos, TextLen);
  TokenBuf.append(text + ReadPos, pos - ReadPos);
  if (pos == TextLen) {
    if (pos > ReadPos) CurChar = static_cast<unsigned char>(text[pos - 1]);
    ReadPos = pos;
    return -1;
  }
  CurChar = static_cast<unsigned char>(text[pos]);
  ReadPos = pos + 1;
  return 0;
}

int LinkScanner::ReadEntity() {
  const char* text = PageText.data();
  const void* semicolon = std::memchr(text + ReadPos, ';', TextLen - ReadPos);
  if (semicolon == nullptr) {
    TokenBuf.append(text + ReadPos, TextLen - ReadPos);
    if (TextLen > ReadPos) CurChar = static_cast<unsigned char>(text[TextLen - 1]);
    ReadPos = TextLen;
    return -1;
  }
  const size_t end = static_cast<size_t>(static_cast<const char*>(semicolon) - text);
  TokenBuf.append(text + ReadPos, end - ReadPos);
  CurChar = ';';
  ReadPos = end + 1;

  if (!TokenBuf.empty() && TokenBuf[0] == '#') {
    if (const auto value = platform::ParseInt32(std::string_view(TokenBuf).substr(1))) {
      TokenBuf.assign(1, static_cast<char>(static_cast<uint32_t>(*value) & 0xFF));
      return 0;
    }
  } else if (EqualsAsciiUpper(TokenBuf, "QUOT")) {
    TokenBuf = "\"";
    return 0;
  } else if (EqualsAsciiUpper(TokenBuf, "LT")) {
    TokenBuf = "<";
    return 0;
  } else if (EqualsAsciiUpper(TokenBuf, "GT")) {
    TokenBuf = ">";
    return 0;
  } else if (EqualsAsciiUpper(TokenBuf, "AMP")) {
    TokenBuf = "&";
    return 0;
  }
  // Unknown names, and numbers that cannot be converted, stay text.
  TokenBuf.insert(TokenBuf.begin(), '&');
  TokenBuf.push_back(';');
  return 0;
}

bool LinkScanner::SkipPlainTag() {
  const char* text = PageText.data();
  const auto plain = [text](size_t at) {
    return kPlainClass[static_cast<unsigned char>(text[at])];
  };
  size_t pos = ReadPos;
  while (pos < TextLen) {
    switch (plain(pos)) {
      case kPlainWord: {
        const size_t start = pos;
        while (pos < TextLen && plain(pos) == kPlainWord) ++pos;
        if (pos < TextLen && plain(pos) == kPlainIgnored) {
          // The word runs on across ignored bytes: let the token reader judge it.
          size_t next = pos;
          while (next < TextLen && plain(next) == kPlainIgnored) ++next;
          if (next < TextLen && plain(next) == kPlainWord) return false;
        }
        const size_t length = pos - start;
        if (length >= 3 && length <= 10 && IsLinkName({text + start, length})) return false;
        continue;
      }
      case kPlainIgnored:
      case kPlainSeparator:
        ++pos;
        continue;
      case kPlainQuote: {
        const size_t close = FindQuote(text, pos + 1, TextLen);
        if (close == TextLen) return false;
        const std::string_view quoted(text + pos + 1, close - pos - 1);
        // An empty string repeats the previous token; "<", ">" and names act.
        if (quoted.empty() || quoted == "<" || quoted == ">" || IsLinkName(quoted)) return false;
        pos = close + 1;
        continue;
      }
      case kPlainEnd:
        ReadPos = pos + 1;
        CurChar = '>';
        CurToken_.assign(1, '>');
        return true;
      default:
        return false;  // "<", "&" or a line end: leave it to the token reader
    }
  }
  return false;
}

int LinkScanner::ScanTag() {
  // Most tags hold no link name, no nesting and no reference: such a tag
  // yields nothing but its closing ">", which is found without tokens.
  if (tagShortcut_ && HoldChar == 0 && SkipPlainTag()) return 0;
  // Each "<" token opens one more level; ">" or a taken value closes one.
  size_t depth = 1;
  for (;;) {
    if (NextToken() == -1) return -1;
    if (CurToken_.size() == 1 && CurToken_[0] == '<') {
      ++depth;
    } else if (CurToken_.size() == 1 && CurToken_[0] == '>') {
      if (--depth == 0) return 0;
    } else if (IsLinkName(CurToken_)) {
      TakeValue();
      if (--depth == 0) return 0;
    }
  }
}

void LinkScanner::TakeValue() {
  do {
    if (NextToken() == -1) return;
  } while (!(CurToken_.size() == 1 && CurToken_[0] == '='));
  if (NextToken() == -1) return;
  // A value with a fragment part is discarded, not shortened.
  if (CurToken_.find('#') != std::string::npos) return;
  if (Cancelled()) return;
  // As browsers do: TAB, CR and LF vanish from a value, and a value with any
  // other control byte is dropped, so no value becomes two lines of a list
  // or reaches a terminal as an escape sequence. One pass sees both kinds.
  std::string_view value = CurToken_;
  unsigned seen = 0;
  for (const char c : value) seen |= kValueByteKind[static_cast<unsigned char>(c)];
  if ((seen & kDropsValue) != 0) return;
  std::string cleaned;
  if ((seen & kLeavesValue) != 0) {
    cleaned.reserve(value.size());
    for (const char c : value) {
      if (c != '\t' && c != '\r' && c != '\n') cleaned += c;
    }
    value = cleaned;
  }
  if (std::optional<std::string> address = ResolveLink(BaseDir_, value, schemes_, trailingSlash_))
    router_.RouteLink(*address);
}

bool LinkScanner::Cancelled() {
  if (cancel_ == nullptr || cancelled_ || ReadPos < nextCancelCheck_) return cancelled_;
  nextCancelCheck_ = ReadPos + kCancelCheckBytes;
  cancelled_ = cancel_->load(std::memory_order_relaxed);
  return cancelled_;
}

}  // namespace tramo::analysis
