// SPDX-License-Identifier: MIT
#include "analysis/ModernSources.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/AsciiCase.h"
#include "platform/Utf8.h"

namespace tramo::analysis {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// HTML's replacements for numeric references to 0x80..0x9F (the
// windows-1252 characters); 0 keeps the code point.
constexpr uint16_t kC1Replacements[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Reads a reference at value[at] ('&'); on success appends its text to
// `out` and returns the length read, else 0 (the '&' stays as written).
size_t ReadReference(std::string_view value, size_t at, std::string& out) {
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}};
  const std::string_view rest = value.substr(at);
  for (const auto& [name, c] : kNamed) {
    if (rest.substr(0, name.size()) == name) {
      out += c;
      return name.size();
    }
  }
  if (rest.size() < 4 || rest[1] != '#') return 0;
  const bool hex = rest[2] == 'x' || rest[2] == 'X';
  size_t i = hex ? 3 : 2;
  const size_t digits = i;
  uint32_t code = 0;
  bool overflow = false;
  for (; i < rest.size() && (hex ? IsHexDigit(rest[i]) : (rest[i] >= '0' && rest[i] <= '9')); ++i) {
    const char c = rest[i];
    const uint32_t digit = c <= '9' ? static_cast<uint32_t>(c - '0')
                                    : static_cast<uint32_t>(platform::AsciiLower(c) - 'a' + 10);
    code = code * (hex ? 16 : 10) + digit;
    if (code > 0x10FFFF) {
      overflow = true;
      code = 0x110000;  // stays past Unicode however many digits follow
    }
  }
  if (i == digits || i >= rest.size() || rest[i] != ';') return 0;
  if (overflow || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    code = 0xFFFD;
  } else if (code >= 0x80 && code <= 0x9F && kC1Replacements[code - 0x80] != 0) {
    code = kC1Replacements[code - 0x80];
  }
  platform::AppendUtf8(out, code);
  return i + 1;
}

// `value` with its character references decoded; `value` itself (no copy)
// when it holds no "&".
std::string_view Decoded(std::string_view value, std::string& scratch) {
  if (value.find('&') == std::string_view::npos) return value;
  scratch.clear();
  for (size_t i = 0; i < value.size();) {
    if (value[i] == '&') {
      if (const size_t used = ReadReference(value, i, scratch); used != 0) {
        i += used;
        continue;
      }
    }
    scratch += value[i++];
  }
  return scratch;
}

// The last steps every value goes through before it is taken.
void TakeValue(std::string_view value, const std::function<void(std::string_view)>& take) {
  while (!value.empty() && IsSpace(value.front())) value.remove_prefix(1);
  while (!value.empty() && IsSpace(value.back())) value.remove_suffix(1);
  if (const size_t hash = value.find('#'); hash != std::string_view::npos)
    value = value.substr(0, hash);
  bool breaks = false;
  for (const char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\t' || c == '\r' || c == '\n') {
      breaks = true;
    } else if (b < 0x20 || b == 0x7F) {
      return;
    }
  }
  std::string cleaned;
  if (breaks) {
    for (const char c : value) {
      if (c != '\t' && c != '\r' && c != '\n') cleaned += c;
    }
    value = cleaned;
  }
  if (value.empty() || platform::StartsWithAsciiUpper(value, "DATA:")) return;
  take(value);
}

// The attributes this pass reads, by their place in this table.
enum Attribute : uint8_t {
  kSrcset,
  kDataSrcset,
  kImageSrcset,
  kDataSrc,
  kDataOriginal,
  kDataLazySrc,
  kDataLazy,
  kDataBg,
  kDataBackground,
  kDataOrigFile,
  kDataLargeFile,
  kPoster,
  kProperty,
  kName,
  kContent,
  kStyle,
  kAttributeCount,
  kOther = kAttributeCount,
};
constexpr std::string_view kAttributeNames[kAttributeCount] = {
    "srcset",          "data-srcset",    "imagesrcset",     "data-src",
    "data-original",   "data-lazy-src",  "data-lazy",       "data-bg",
    "data-background", "data-orig-file", "data-large-file", "poster",
    "property",        "name",           "content",         "style"};

Attribute AttributeOf(std::string_view name) {
  // Most attributes are none of these: their length or first letter says so.
  if (name.size() < 4 || name.size() > 15) return kOther;
  const char first = platform::AsciiLower(name[0]);
  if (first != 's' && first != 'd' && first != 'i' && first != 'p' && first != 'n' && first != 'c')
    return kOther;
  for (uint8_t i = 0; i < kAttributeCount; ++i) {
    if (platform::EqualsIgnoringAsciiCase(name, kAttributeNames[i]))
      return static_cast<Attribute>(i);
  }
  return kOther;
}

constexpr std::string_view kPageImageProperties[] = {
    "og:image",      "og:image:url",     "og:image:secure_url",
    "og:video",      "og:video:url",     "og:video:secure_url",
    "og:audio",      "og:audio:url",     "og:audio:secure_url",
    "twitter:image", "twitter:image:src"};

bool IsPageImageProperty(std::string_view value) {
  for (const std::string_view property : kPageImageProperties) {
    if (platform::EqualsIgnoringAsciiCase(value, property)) return true;
  }
  return false;
}

// One page's pass.
class Pass {
 public:
  Pass(std::string_view page, const std::function<void(std::string_view)>& take,
       const std::atomic<bool>* cancel)
      : page_(page), take_(take), cancel_(cancel) {}

  void Run() {
    size_t nextCancelCheck = 0;
    while (pos_ < page_.size()) {
      if (cancel_ != nullptr && pos_ >= nextCancelCheck) {
        if (cancel_->load(std::memory_order_relaxed)) return;
        nextCancelCheck = pos_ + (64u << 10);
      }
      const void* lt = std::memchr(page_.data() + pos_, '<', page_.size() - pos_);
      if (lt == nullptr) return;
      pos_ = static_cast<size_t>(static_cast<const char*>(lt) - page_.data()) + 1;
      Markup();
    }
  }

 private:
  char At(size_t i) const { return i < page_.size() ? page_[i] : '\0'; }

  // After a "<" at pos_ - 1.
  void Markup() {
    const char c = At(pos_);
    if (platform::IsAsciiAlpha(c)) {
      StartTag();
    } else if (c == '/' && platform::IsAsciiAlpha(At(pos_ + 1))) {
      ++pos_;
      Tag(false);
    } else if (c == '!' && At(pos_ + 1) == '-' && At(pos_ + 2) == '-') {
      Comment();
    } else if (c == '!' || c == '?' || c == '/') {
      // A bogus comment, to the first ">".
      const size_t gt = page_.find('>', pos_);
      pos_ = gt == std::string_view::npos ? page_.size() : gt + 1;
    }
    // Otherwise the "<" is text.
  }

  void Comment() {
    size_t p = pos_ + 3;  // after "<!--"
    if (At(p) == '>') {
      pos_ = p + 1;  // "<!-->"
      return;
    }
    if (At(p) == '-' && At(p + 1) == '>') {
      pos_ = p + 2;  // "<!--->"
      return;
    }
    for (;;) {
      p = page_.find("--", p);
      if (p == std::string_view::npos) {
        pos_ = page_.size();  // an unclosed comment runs to the end
        return;
      }
      if (At(p + 2) == '>') {
        pos_ = p + 3;
        return;
      }
      if (At(p + 2) == '!' && At(p + 3) == '>') {
        pos_ = p + 4;
        return;
      }
      ++p;
    }
  }

  void StartTag() {
    if (!Tag(true)) return;
    const std::string_view name = name_;
    if (platform::EqualsIgnoringAsciiCase(name, "script")) {
      pos_ = RawTextEnd("</script");
    } else if (platform::EqualsIgnoringAsciiCase(name, "style")) {
      const size_t end = RawTextEnd("</style");
      CssUrls(page_.substr(pos_, end - pos_), [this](std::string_view v) { TakeValue(v, take_); });
      pos_ = end;
    }
  }

  // Where the raw text from pos_ ends: at `closer` (any letter case)
  // followed by whitespace, "/" or ">", or at the end of the page.
  size_t RawTextEnd(std::string_view closer) const {
    for (size_t p = pos_;;) {
      p = page_.find("</", p);
      if (p == std::string_view::npos) return page_.size();
      if (platform::EqualsIgnoringAsciiCase(page_.substr(p, closer.size()), closer)) {
        const char after = At(p + closer.size());
        // At the very end nothing follows the closer: the raw text has not ended.
        if (IsSpace(after) || after == '/' || after == '>') return p;
      }
      p += 2;
    }
  }

  // Reads a tag from its name at pos_ to its ">"; true when it closed.
  // A start tag's values are taken once it has closed; a tag still open at
  // the end of the page is dropped with its values, and nothing after its
  // name is read again as markup.
  bool Tag(bool start) {
    if (ReadTag(start)) return true;
    pos_ = page_.size();
    return false;
  }

  bool ReadTag(bool start) {
    const size_t nameStart = pos_;
    while (pos_ < page_.size() && !IsSpace(page_[pos_]) && page_[pos_] != '/' && page_[pos_] != '>')
      ++pos_;
    name_ = page_.substr(nameStart, pos_ - nameStart);
    const bool meta = start && platform::EqualsIgnoringAsciiCase(name_, "meta");
    count_ = 0;
    seen_ = 0;
    for (;;) {
      while (pos_ < page_.size() && (IsSpace(page_[pos_]) || page_[pos_] == '/')) ++pos_;
      if (pos_ >= page_.size()) return false;  // unclosed: dropped with its values
      if (page_[pos_] == '>') {
        ++pos_;
        break;
      }
      // The name: its first byte may be "=", as in HTML.
      const size_t attributeStart = pos_++;
      while (pos_ < page_.size() && !IsSpace(page_[pos_]) && page_[pos_] != '/' &&
             page_[pos_] != '>' && page_[pos_] != '=')
        ++pos_;
      const std::string_view attributeName = page_.substr(attributeStart, pos_ - attributeStart);
      size_t p = pos_;
      while (p < page_.size() && IsSpace(page_[p])) ++p;
      std::string_view value;
      if (At(p) == '=') {
        ++p;
        while (p < page_.size() && IsSpace(page_[p])) ++p;
        if (p >= page_.size()) return false;
        const char quote = page_[p];
        if (quote == '"' || quote == '\'') {
          const size_t close = page_.find(quote, p + 1);
          if (close == std::string_view::npos) return false;
          value = page_.substr(p + 1, close - p - 1);
          pos_ = close + 1;
        } else {
          const size_t valueStart = p;
          while (p < page_.size() && !IsSpace(page_[p]) && page_[p] != '>') ++p;
          value = page_.substr(valueStart, p - valueStart);
          pos_ = p;
        }
      }
      if (!start) continue;  // an end tag's attributes are read, never taken
      const Attribute attribute = AttributeOf(attributeName);
      if (attribute == kOther || (seen_ & (1u << attribute)) != 0) continue;
      seen_ |= 1u << attribute;
      values_[count_++] = {attribute, value};
    }
    if (start) TakeTagValues(meta);
    return true;
  }

  void TakeTagValues(bool meta) {
    bool pageImage = false;
    if (meta) {
      for (size_t i = 0; i < count_; ++i) {
        if ((values_[i].attribute == kProperty || values_[i].attribute == kName) &&
            IsPageImageProperty(Decoded(values_[i].value, scratch_)))
          pageImage = true;
      }
    }
    const auto takeOne = [this](std::string_view v) { TakeValue(v, take_); };
    for (size_t i = 0; i < count_; ++i) {
      const Attribute attribute = values_[i].attribute;
      if (attribute == kProperty || attribute == kName) continue;
      if (attribute == kContent && !pageImage) continue;
      const std::string_view value = Decoded(values_[i].value, scratch_);
      if (attribute <= kImageSrcset) {
        SrcsetAddresses(value, takeOne);
      } else if (attribute == kStyle) {
        CssUrls(value, takeOne);
      } else {
        takeOne(value);
      }
    }
  }

  struct Value {
    Attribute attribute;
    std::string_view value;  // as written, references not yet decoded
  };

  std::string_view page_;
  const std::function<void(std::string_view)>& take_;
  const std::atomic<bool>* cancel_;
  size_t pos_ = 0;
  std::string_view name_;                        // the name of the tag read last
  std::array<Value, kAttributeCount> values_{};  // the tag's values, first of each name
  size_t count_ = 0;
  uint32_t seen_ = 0;
  std::string scratch_;
};

}  // namespace

void SrcsetAddresses(std::string_view value, const std::function<void(std::string_view)>& take) {
  size_t pos = 0;
  const size_t n = value.size();
  for (;;) {
    while (pos < n && (IsSpace(value[pos]) || value[pos] == ',')) ++pos;
    if (pos >= n) return;
    const size_t start = pos;
    while (pos < n && !IsSpace(value[pos])) ++pos;
    std::string_view address = value.substr(start, pos - start);
    if (!address.empty() && address.back() == ',') {
      // Trailing commas end the candidate: it has no descriptors.
      while (!address.empty() && address.back() == ',') address.remove_suffix(1);
      take(address);
      continue;
    }
    take(address);
    // The descriptors run to the next comma outside parentheses.
    bool inParens = false;
    while (pos < n) {
      const char c = value[pos++];
      if (inParens) {
        if (c == ')') inParens = false;
      } else if (c == '(') {
        inParens = true;
      } else if (c == ',') {
        break;
      }
    }
  }
}

void CssUrls(std::string_view css, const std::function<void(std::string_view)>& take) {
  for (size_t p = 0; (p = css.find_first_of("(/\"'", p)) != std::string_view::npos; ++p) {
    if (css[p] == '/') {
      // A comment: nothing in it is loaded.
      if (p + 1 < css.size() && css[p + 1] == '*') {
        const size_t close = css.find("*/", p + 2);
        if (close == std::string_view::npos) return;
        p = close + 1;
      }
      continue;
    }
    if (css[p] != '(') {
      // A string outside url(): a "/*" in it opens no comment.
      const size_t close = css.find(css[p], p + 1);
      if (close == std::string_view::npos) return;
      p = close;
      continue;
    }
    if (p < 3 || !platform::EqualsIgnoringAsciiCase(css.substr(p - 3, 3), "url")) continue;
    size_t start = p + 1;
    while (start < css.size() && IsSpace(css[start])) ++start;
    size_t end = 0;
    if (start < css.size() && (css[start] == '"' || css[start] == '\'')) {
      const size_t close = css.find(css[start], start + 1);
      ++start;
      end = close == std::string_view::npos ? css.size() : close;
    } else {
      const size_t close = css.find(')', start);
      end = close == std::string_view::npos ? css.size() : close;
    }
    take(css.substr(start, end - start));
    p = end == css.size() ? end - 1 : end;
  }
}

void ScanModernSources(std::string_view page, const std::function<void(std::string_view)>& take,
                       const std::atomic<bool>* cancel) {
  Pass(page, take, cancel).Run();
}

}  // namespace tramo::analysis
