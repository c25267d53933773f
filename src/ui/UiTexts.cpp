// SPDX-License-Identifier: MIT
#include "ui/UiTexts.h"

#include <QStringDecoder>

#include <cerrno>
#include <cstring>

#include "check/LinkCheck.h"
#include "files/SessionFile.h"

namespace tramo::ui {

// Strict UTF-8 comes first. Shift_JIS is tried only when the codec exists, and Latin-1 cannot
// fail, so every byte string yields some text.
QString FromBytes(std::string_view bytes) {
  const QByteArray raw =
      QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(raw);
  if (!utf8.hasError()) return text;
  QStringDecoder shiftJis("Shift_JIS", QStringDecoder::Flag::Stateless);
  if (shiftJis.isValid()) {
    text = shiftJis.decode(raw);
    if (!shiftJis.hasError()) return text;
  }
  return QString::fromLatin1(raw);
}

// The counterpart of FromBytes for outgoing text, always UTF-8.
std::string ToBytes(const QString& text) { return text.toStdString(); }

namespace {
QString Repeat(const QString& piece, int count) { return piece.repeated(count); }
}  // namespace

// p wide spaces sit on each side of the arrows and shrink as the gap between them grows. For frame
// 2, p is 11 and the gap is two ASCII spaces plus four wide ones.
QString MarqueeFrameText(int frame) {
  const QString wide = QStringLiteral("　");
  const int p = 13 - frame;
  QString gap;
  if (frame == 0) {
    gap = QStringLiteral("  ");
  } else if (frame == 1) {
    gap = Repeat(wide, 3);
  } else {
    gap = QStringLiteral("  ") + Repeat(wide, 2 * frame);
  }
  return QStringLiteral("解析中ＵＲＬ件数") + Repeat(wide, p) + QStringLiteral("  ←") + gap +
         QStringLiteral("→ ") + Repeat(wide, p) + QStringLiteral("解析レベル");
}

// The frame before the animation: 13 wide spaces, 9 ASCII spaces, then 13 wide spaces.
QString MarqueeInitialText() {
  const QString wide = QStringLiteral("　");
  return QStringLiteral("解析中ＵＲＬ件数") + Repeat(wide, 13) + QString(9, QLatin1Char(' ')) +
         Repeat(wide, 13) + QStringLiteral("解析レベル");
}

namespace texts {

// Known failure words get Japanese text; an unknown word is shown as it came. Otherwise Ok() wins.
// A 2xx that is not Ok reads as empty when it is 204 or has size 0, so status 200 with size 0
// gives "200 空".
QString CheckStatusText(const crawl::CheckResult& result) {
  if (!result.done) return QStringLiteral("未確認");
  if (!result.failure.empty()) {
    static const std::pair<const char*, const char*> kWords[] = {
        {"time-out", "タイムアウト"},
        {"refused", "接続できません"},
        {"host-not-found", "ホストが見つかりません"},
        {"certificate", "証明書を確認できません"},
        {"too-large", "大きすぎます"},
        {"rate-limited", "アクセス制限"},
        {"short", "途中で切れました"},
        {"failed", "失敗"},
        {crawl::kOtherScheme, "他の方式へ転送"},
        {crawl::kBadAnswer, "不正な応答"},
        {crawl::kNoAnswer, "応答なし"},
        {crawl::kNotAnAddress, "アドレスではありません"},
    };
    for (const auto& [word, text] : kWords) {
      if (result.failure == word) return QString::fromUtf8(text);
    }
    return FromBytes(result.failure);
  }
  if (result.Ok()) return QStringLiteral("正常");
  if (result.status >= 200 && result.status <= 299) {
    return result.status == 204 || result.size == 0 ? QStringLiteral("%1 空").arg(result.status)
                                                    : QStringLiteral("%1 HTML").arg(result.status);
  }
  return QString::number(result.status);
}

// Each code's message is compared with the C library's strerror text, so only an error carrying
// exactly that message maps to a reason.
QString FileReadReason(const std::string& error) {
  static const std::pair<int, const char*> kReasons[] = {
      {ENOENT, "ファイルがありません"},
      {EACCES, "読む権限がありません"},
      {EISDIR, "フォルダです"},
      {ENOTDIR, "途中のフォルダがありません"},
  };
  for (const auto& [code, text] : kReasons) {
    if (error == std::strerror(code)) return QString::fromUtf8(text);
  }
  if (error == "not a regular file") return QStringLiteral("通常のファイルではありません");
  return FromBytes(error);
}

// Exact session errors come first, then prefixed ones. For the out-of-range error, the text
// between the prefix and " is out of range " is the setting, and what follows is shown in
// brackets.
QString SessionRefusalReason(const std::string& error) {
  using namespace crawl;
  const std::string_view e = error;
  if (e == kSessionNotOurs)
    return QStringLiteral("このプログラムのセッションファイルではありません");
  if (e == kSessionOtherVersion) return QStringLiteral("別の版のセッションファイルです");
  if (e == kSessionCutShort) return QStringLiteral("ファイルが途中で切れています");
  if (e == kSessionChanged)
    return QStringLiteral("ファイルが書き換えられています（CRC-32 が一致しません）");
  if (e.rfind(kSessionSettingMissing, 0) == 0) {
    return QStringLiteral("設定 %1 がありません")
        .arg(FromBytes(e.substr(kSessionSettingMissing.size())));
  }
  if (const size_t out = e.find(" is out of range ");
      e.rfind(kSessionSettingOutOfRange, 0) == 0 && out != std::string_view::npos) {
    const size_t start = kSessionSettingOutOfRange.size();
    return QStringLiteral("設定 %1 の値が範囲外です（%2）")
        .arg(FromBytes(e.substr(start, out - start)),
             FromBytes(e.substr(out + std::string_view(" is out of range ").size())));
  }
  if (e.find("not readable") != std::string_view::npos ||
      e.find("more than its sections") != std::string_view::npos)
    return QStringLiteral("ファイルの内容を読み取れません");
  // Anything else is taken as a failure to read the file.
  return QStringLiteral("ファイルを読み込めません：%1").arg(FileReadReason(error));
}

}  // namespace texts

}  // namespace tramo::ui
