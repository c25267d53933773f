// SPDX-License-Identifier: MIT
#pragma once

// The window's modal message boxes: no icon, a single OK button or Yes and
// No. Tests answer them through a seam instead of a dialog, and see every
// message asked. REQUIRES: called on the user-interface thread.

#include <QString>

#include <functional>

class QWidget;

namespace tramo::ui {

// Shows `text` with `caption` and an OK button.
void ShowMessage(QWidget* owner, const QString& text, const QString& caption);
// Asks with Yes and No; true for Yes.
bool AskYesNo(QWidget* owner, const QString& text, const QString& caption);

// For tests: when set, no dialog is shown; the handler gets each message
// (text, caption) and returns the answer (ignored for OK-only messages).
using MessageAnswerer = std::function<bool(const QString& text, const QString& caption)>;
void SetMessageAnswererForTests(MessageAnswerer answerer);

}  // namespace tramo::ui
