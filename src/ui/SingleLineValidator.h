// SPDX-License-Identifier: MIT
#pragma once

// Keeps a single-line field single-line: text pasted or dropped into it
// keeps only its first line, without the line end (a line copied from a
// list ends with one, and it would become part of the address). Typed text
// cannot hold a line break anyway; setText is not checked.

#include <QValidator>

namespace tramo::ui {

class SingleLineValidator final : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override;
};

}  // namespace tramo::ui
