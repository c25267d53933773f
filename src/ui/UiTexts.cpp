// SPDX-License-Identifier: MIT
#include "ui/UiTexts.h"

#include <QStringDecoder>

namespace tramo::ui {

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

std::string ToBytes(const QString& text) { return text.toStdString(); }

namespace {
QString Repeat(const QString& piece, int count) { return piece.repeated(count); }
}  // namespace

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

QString MarqueeInitialText() {
  const QString wide = QStringLiteral("　");
  return QStringLiteral("解析中ＵＲＬ件数") + Repeat(wide, 13) + QString(9, QLatin1Char(' ')) +
         Repeat(wide, 13) + QStringLiteral("解析レベル");
}

}  // namespace tramo::ui
