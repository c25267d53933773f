// SPDX-License-Identifier: MIT
#include "files/RichText.h"

#include "platform/PercentCode.h"
#include "platform/Utf8.h"

namespace tramo::crawl {

std::string RichTextDocument(const std::vector<std::string>& paragraphs) {
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 MS PGothic;}}\r\n"
      "\\viewkind4\\uc1\\pard\\f0\\fs18 ";
  for (const std::string& paragraph : paragraphs) {
    for (const char c : paragraph) {
      const auto b = static_cast<unsigned char>(c);
      if (c == '\\' || c == '{' || c == '}') {
        rtf += '\\';
        rtf += c;
      } else if (b >= 0x80 || b < 0x20) {
        static constexpr char kHex[] = "0123456789abcdef";
        rtf += "\\'";
        rtf += kHex[b >> 4];
        rtf += kHex[b & 15];
      } else {
        rtf += c;
      }
    }
    rtf += "\\par\r\n";
  }
  rtf += "}\r\n";
  return rtf;
}

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// One pass over the document's bytes: groups, escapes and control words.
class RichTextReader {
 public:
  explicit RichTextReader(std::string_view rtf) : rtf_(rtf) {}

  std::vector<std::string> Read() {
    while (i_ < rtf_.size()) {
      const char c = rtf_[i_++];
      if (c == '{') {
        ++depth_;
        // {\* ...}: a destination this reader does not know; none of it is text.
        if (skipDepth_ == 0 && rtf_.substr(i_, 2) == "\\*") skipDepth_ = depth_;
      } else if (c == '}') {
        if (skipDepth_ == depth_) skipDepth_ = 0;
        --depth_;
      } else if (c == '\\') {
        Escape();
      } else if (c != '\r' && c != '\n') {
        Emit(c);
      }
    }
    if (!current_.empty()) paragraphs_.push_back(current_);
    return std::move(paragraphs_);
  }

 private:
  void Emit(char c) {
    if (skipDepth_ == 0 && fallbackSkip_ == 0) {
      current_ += c;
    } else if (fallbackSkip_ > 0) {
      --fallbackSkip_;
    }
  }

  void EndParagraph() {
    if (skipDepth_ != 0) return;
    paragraphs_.push_back(current_);
    current_.clear();
  }

  // After a backslash: an escaped character, \'hh, an escaped line end, a
  // control symbol or a control word.
  void Escape() {
    if (i_ >= rtf_.size()) return;
    const char next = rtf_[i_];
    if (next == '\\' || next == '{' || next == '}') {
      Emit(next);
      ++i_;
    } else if (next == '\'') {
      const int high = i_ + 2 < rtf_.size() ? platform::HexDigitValue(rtf_[i_ + 1]) : -1;
      const int low = i_ + 2 < rtf_.size() ? platform::HexDigitValue(rtf_[i_ + 2]) : -1;
      if (high >= 0 && low >= 0) {
        Emit(static_cast<char>(high * 16 + low));
        i_ += 3;
      } else {
        ++i_;
      }
    } else if (next == '\r' || next == '\n') {
      EndParagraph();
      ++i_;
    } else if (!IsLetter(next)) {
      // A control symbol such as \~ (a space that does not break) or \-.
      if (next == '~' && skipDepth_ == 0) current_ += ' ';
      ++i_;
    } else {
      ControlWord();
    }
  }

  // Letters, an optional signed number, one optional space.
  void ControlWord() {
    const size_t start = i_;
    while (i_ < rtf_.size() && IsLetter(rtf_[i_])) ++i_;
    const std::string_view word = rtf_.substr(start, i_ - start);
    const bool negative = i_ < rtf_.size() && rtf_[i_] == '-';
    if (negative) ++i_;
    long number = 0;
    bool hasNumber = false;
    while (i_ < rtf_.size() && rtf_[i_] >= '0' && rtf_[i_] <= '9' && number < 1000000) {
      number = number * 10 + (rtf_[i_++] - '0');
      hasNumber = true;
    }
    if (negative) number = -number;
    if (i_ < rtf_.size() && rtf_[i_] == ' ') ++i_;
    fallbackSkip_ = 0;
    if (word == "par" || word == "line") {
      EndParagraph();
    } else if (word == "tab") {
      Emit('\t');
    } else if (word == "u" && hasNumber) {
      if (skipDepth_ == 0) {
        platform::AppendUtf8(current_,
                             static_cast<unsigned>(number < 0 ? number + 65536 : number) & 0xFFFF);
      }
      fallbackSkip_ = unicodeSkip_;
    } else if (word == "uc" && hasNumber) {
      unicodeSkip_ = static_cast<int>(number);
    } else if (skipDepth_ == 0 &&
               (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" ||
                word == "pict" || word == "header" || word == "footer")) {
      skipDepth_ = depth_;
    }
  }

  std::string_view rtf_;
  size_t i_ = 0;
  std::vector<std::string> paragraphs_;
  std::string current_;
  int depth_ = 0;
  int skipDepth_ = 0;     // > 0: inside a group whose text is not content
  int fallbackSkip_ = 0;  // bytes still to skip after a \uN
  int unicodeSkip_ = 1;   // the \ucN in force
};

}  // namespace

std::vector<std::string> RichTextParagraphs(std::string_view rtf) {
  return RichTextReader(rtf).Read();
}

}  // namespace tramo::crawl
