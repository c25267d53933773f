// SPDX-License-Identifier: MIT
#include "ui/SingleLineValidator.h"

#include <QRegularExpression>

namespace tramo::ui {

QValidator::State SingleLineValidator::validate(QString& input, int& pos) const {
  static const QRegularExpression kBreak(QStringLiteral("[\\r\\n]"));
  const qsizetype first = input.indexOf(kBreak);
  if (first < 0) return Acceptable;
  // What was just inserted ends at the cursor: from its first line break to
  // there goes, the rest of the field stays.
  const qsizetype end = pos > first ? pos : input.lastIndexOf(kBreak) + 1;
  input.remove(first, end - first);
  input.remove(kBreak);
  pos = static_cast<int>(first);
  return Acceptable;
}

}  // namespace tramo::ui
