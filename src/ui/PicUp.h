// SPDX-License-Identifier: MIT
#pragma once

// TForm1, the line filter dialog: the scope (whole address or file name),
// the position in the file name with its three texts, and the action. It
// keeps its buttons and texts from one showing to the next; "戻　る"
// cancels only the showing in which it is pressed. Shown modally; tests
// answer it through a seam. REQUIRES: used on the user-interface thread.

#include <QDialog>

#include <functional>

#include "crawl/LineFilter.h"

class QGroupBox;
class QLineEdit;
class QRadioButton;
class QPushButton;

namespace tramo::ui {

class TForm1 final : public QDialog {
 public:
  explicit TForm1(QWidget* parent = nullptr);

  // Shows the dialog modally; the rule as it stands when it closed
  // (FilterScope 0 when "戻　る" closed it).
  crawl::LineFilterRule ShowModal();

  QRadioButton* RadioButton1 = nullptr;  // delete matching lines
  QRadioButton* RadioButton2 = nullptr;  // keep them, delete the others
  QRadioButton* RadioButton3 = nullptr;  // scope: file name
  QRadioButton* RadioButton4 = nullptr;  // scope: whole address
  QRadioButton* RadioButton5 = nullptr;  // last characters
  QRadioButton* RadioButton6 = nullptr;  // among the characters
  QRadioButton* RadioButton7 = nullptr;  // first characters
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QLineEdit* Edit3 = nullptr;
  QLineEdit* Edit4 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QGroupBox* GroupBox3 = nullptr;
  QPushButton* SpeedButton1 = nullptr;  // "開　始"
  QPushButton* SpeedButton2 = nullptr;  // "戻　る"

  // Escape, the window manager's close and "戻　る" alike: the dialog is
  // left only through its two buttons, and any other way is "戻　る".
  void reject() override;

 private:
  void ShowPositionEdit();
  void ConnectChoices();
  void SpeedButton1Click();
  void SpeedButton2Click();

  crawl::LineFilterRule rule_;
};

// For tests: when set, ShowModal does not wait for a user; the handler sets
// the controls and presses one of the two buttons.
void SetLineFilterAnswererForTests(std::function<void(TForm1&)> answerer);

}  // namespace tramo::ui
