// SPDX-License-Identifier: MIT
#include "ui/PicUp.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ui/UiTexts.h"

namespace tramo::ui {

namespace {
// The test seam lives in a function-local static, so it starts empty; while it is empty, ShowModal
// runs the dialog's own event loop.
std::function<void(TForm1&)>& Answerer() {
  static std::function<void(TForm1&)> answerer;
  return answerer;
}

// Sets the object name and hands back the same pointer, so a widget can be created, named and
// stored in one expression.
template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}
}  // namespace

// The layout uses fixed pixel geometry. GroupBox3 and GroupBox1 take the same rectangle, and the
// scope buttons keep exactly one of them visible.
TForm1::TForm1(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("行選択"));
  setFixedSize(660, 167);
  setModal(true);

  auto* scope = Named(new QGroupBox(QStringLiteral("不要な行を消す"), this), "GroupBox4");
  scope->setGeometry(8, 6, 170, 110);
  RadioButton4 =
      Named(new QRadioButton(QStringLiteral("アドレス全体の中に"), scope), "RadioButton4");
  RadioButton4->setGeometry(10, 28, 155, 20);
  RadioButton3 = Named(new QRadioButton(QStringLiteral("ファイル名の中に"), scope), "RadioButton3");
  RadioButton3->setGeometry(10, 62, 155, 20);
  // ConnectChoices has not run yet, so checking this button does not write rule_.FilterScope.
  // ShowModal sets the scope from the buttons each time the dialog is shown.
  RadioButton4->setChecked(true);

  GroupBox3 = Named(new QGroupBox(QStringLiteral("アドレス全体のの中に"), this), "GroupBox3");
  GroupBox3->setGeometry(186, 6, 300, 110);
  Edit4 = Named(new QLineEdit(GroupBox3), "Edit4");
  Edit4->setMaxLength(50);
  Edit4->setGeometry(10, 30, 280, 22);
  (new QLabel(QStringLiteral("文字が含まれていれば"), GroupBox3))->setGeometry(10, 62, 200, 20);

  GroupBox1 = Named(new QGroupBox(QStringLiteral("ファイル名の中に"), this), "GroupBox1");
  GroupBox1->setGeometry(186, 6, 300, 110);
  RadioButton7 = Named(new QRadioButton(QStringLiteral("最初の文字に"), GroupBox1), "RadioButton7");
  RadioButton6 = Named(new QRadioButton(QStringLiteral("文字の中に"), GroupBox1), "RadioButton6");
  RadioButton5 = Named(new QRadioButton(QStringLiteral("最後の文字に"), GroupBox1), "RadioButton5");
  Edit1 = Named(new QLineEdit(GroupBox1), "Edit1");
  Edit2 = Named(new QLineEdit(GroupBox1), "Edit2");
  Edit3 = Named(new QLineEdit(GroupBox1), "Edit3");
  int y = 22;
  // Each position button sits on the same row as its edit: y is 22, 46 and 70, and the trailing
  // label lands at 94.
  for (auto [button, edit] : {std::pair{RadioButton7, Edit1}, std::pair{RadioButton6, Edit2},
                              std::pair{RadioButton5, Edit3}}) {
    button->setGeometry(10, y, 120, 20);
    edit->setGeometry(135, y, 110, 20);
    edit->setMaxLength(10);
    // With exclusive radio buttons, toggled fires for the button that lost its check and for the
    // one that gained it. Either way the visibility is recomputed from all three.
    connect(button, &QRadioButton::toggled, this, [this] { ShowPositionEdit(); });
    y += 24;
  }
  (new QLabel(QStringLiteral("文字が含まれていれば"), GroupBox1))->setGeometry(10, y, 200, 18);
  // The toggled connections exist by now, so this check already updates the edits. The explicit
  // call then leaves only Edit3 visible whatever the signal order.
  RadioButton5->setChecked(true);
  ShowPositionEdit();
  // Whole address is the default scope, so the file-name box starts hidden and GroupBox3 shows.
  GroupBox1->hide();

  auto* action = Named(new QGroupBox(QStringLiteral("その行を"), this), "GroupBox2");
  action->setStyleSheet(QStringLiteral("QGroupBox { color: maroon; }"));
  action->setGeometry(494, 6, 158, 80);
  RadioButton1 = Named(new QRadioButton(QStringLiteral("消す"), action), "RadioButton1");
  RadioButton1->setGeometry(10, 24, 140, 20);
  RadioButton2 =
      Named(new QRadioButton(QStringLiteral("残し、その他を消す"), action), "RadioButton2");
  RadioButton2->setGeometry(10, 50, 145, 20);
  // No handler is connected yet, so this check leaves rule_.FilterAction at the value it already
  // had.
  RadioButton1->setChecked(true);

  SpeedButton1 = Named(new QPushButton(QStringLiteral("開　始"), this), "SpeedButton1");
  SpeedButton1->setStyleSheet(QStringLiteral("color: blue"));
  SpeedButton1->setGeometry(494, 96, 75, 28);
  SpeedButton2 = Named(new QPushButton(QStringLiteral("戻　る"), this), "SpeedButton2");
  SpeedButton2->setGeometry(577, 96, 75, 28);

  // Connected last, so none of the initial setChecked calls above reach rule_.
  ConnectChoices();
}

// The scope's and the action's buttons set the rule; the buttons below end the dialog.
void TForm1::ConnectChoices() {
  // Scope 2 means whole address and 1 means file name, the same mapping ShowModal uses. The `!on`
  // guard ignores the signal from the button losing its check, so only the newly chosen button
  // writes.
  connect(RadioButton4, &QRadioButton::toggled, this, [this](bool on) {
    if (!on) return;
    rule_.FilterScope = 2;
    GroupBox1->hide();
    GroupBox3->show();
  });
  connect(RadioButton3, &QRadioButton::toggled, this, [this](bool on) {
    if (!on) return;
    rule_.FilterScope = 1;
    GroupBox3->hide();
    GroupBox1->show();
  });
  connect(RadioButton1, &QRadioButton::toggled, this, [this](bool on) {
    if (on) rule_.FilterAction = 1;
  });
  connect(RadioButton2, &QRadioButton::toggled, this, [this](bool on) {
    if (on) rule_.FilterAction = 2;
  });
  connect(SpeedButton1, &QPushButton::clicked, this, &TForm1::SpeedButton1Click);
  connect(SpeedButton2, &QPushButton::clicked, this, &TForm1::SpeedButton2Click);
}

// Shows exactly the edit whose position button is checked and hides the other two.
void TForm1::ShowPositionEdit() {
  Edit1->setVisible(RadioButton7->isChecked());
  Edit2->setVisible(RadioButton6->isChecked());
  Edit3->setVisible(RadioButton5->isChecked());
}

void TForm1::SpeedButton1Click() {
  rule_.MatchFirst = RadioButton7->isChecked();
  rule_.MatchMiddle = RadioButton6->isChecked();
  rule_.MatchLast = RadioButton5->isChecked();
  rule_.FirstText = ToBytes(Edit1->text());
  rule_.MiddleText = ToBytes(Edit2->text());
  rule_.LastText = ToBytes(Edit3->text());
  accept();
}

void TForm1::SpeedButton2Click() { reject(); }

void TForm1::reject() {
  rule_.FilterScope = 0;
  QDialog::reject();
}

// Resetting the scope here means a 0 left by an earlier cancel does not carry over into this
// showing. The address text is read fresh from Edit4 every time, even after a cancel.
crawl::LineFilterRule TForm1::ShowModal() {
  // Each showing starts from the selected scope, so "戻　る" cancels only its own.
  rule_.FilterScope = RadioButton3->isChecked() ? 1 : 2;
  if (Answerer()) {
    Answerer()(*this);
  } else {
    exec();
  }
  crawl::LineFilterRule rule = rule_;
  rule.AddressText = ToBytes(Edit4->text());
  return rule;
}

// Passing an empty function puts ShowModal back on exec().
void SetLineFilterAnswererForTests(std::function<void(TForm1&)> answerer) {
  Answerer() = std::move(answerer);
}

}  // namespace tramo::ui
