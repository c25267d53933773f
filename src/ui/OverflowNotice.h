// SPDX-License-Identifier: MIT
#pragma once

// TForm2, the overflow notice: a small window that says the analysis list
// passed its limit. Shown without blocking the crawl or the main window,
// closed by its "Ok" button, shown again by a later overflow.

#include <QDialog>

#include <cstdint>

class QLabel;
class QPushButton;

namespace tramo::ui {

class TForm2 final : public QDialog {
 public:
  // Builds the notice text from the list limit (FormCreate).
  TForm2(int32_t listLimit, QWidget* parent = nullptr);
  void SpeedButton1Click();

  QLabel* Label1 = nullptr;
  QPushButton* SpeedButton1 = nullptr;
};

}  // namespace tramo::ui
