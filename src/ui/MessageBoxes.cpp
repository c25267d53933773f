// SPDX-License-Identifier: MIT
#include "ui/MessageBoxes.h"

#include <QMessageBox>

namespace tramo::ui {

namespace {
// The answerer is a function-local static, built on first use and shared by both message calls;
// while it holds no function, real dialogs are shown.
MessageAnswerer& Answerer() {
  static MessageAnswerer answerer;
  return answerer;
}

// exec blocks until a button is pressed and returns that button's value, cast back to the standard
// button type.
QMessageBox::StandardButton Run(QWidget* owner, const QString& text, const QString& caption,
                                QMessageBox::StandardButtons buttons) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, buttons, owner);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}
}  // namespace

void ShowMessage(QWidget* owner, const QString& text, const QString& caption) {
  // With a test answerer set, no dialog appears and its returned answer is ignored, since there is
  // only OK.
  if (Answerer()) {
    Answerer()(text, caption);
    return;
  }
  Run(owner, text, caption, QMessageBox::Ok);
}

bool AskYesNo(QWidget* owner, const QString& text, const QString& caption) {
  // Here the answerer's return stands for the Yes button.
  if (Answerer()) return Answerer()(text, caption);
  return Run(owner, text, caption, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void SetMessageAnswererForTests(MessageAnswerer answerer) { Answerer() = std::move(answerer); }

}  // namespace tramo::ui
