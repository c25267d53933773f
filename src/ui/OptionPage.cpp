// SPDX-License-Identifier: MIT
// The option page of the main window and the settings it shows and saves.

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

#include "crawl/Hensu.h"
#include "crawl/OptionTable.h"
#include "files/SettingsFile.h"
#include "ui/MainForm.h"
#include "ui/MessageBoxes.h"
#include "ui/UiTexts.h"

namespace tramo::ui {

namespace {
// The flag each check box edits, CheckBox1 to CheckBox7.
std::atomic<uint8_t>& FlagOf(crawl::Hensu& hensu, size_t box) {
  return *hensu.ExtensionFlagsInBoxOrder()[box];
}
}  // namespace

QWidget* TFormCrt::BuildOptionPage() {
  auto* page = new QWidget;
  auto* layout = new QHBoxLayout(page);

  layout->addWidget(BuildExtensionBox());

  auto* conditions = new QGroupBox(QStringLiteral("条件"));
  auto* grid = new QGridLayout(conditions);
  const QString editHint = QStringLiteral("必要以外は設定しないで下さい");
  const auto edit = [&](const char* name, const QString& caption, int row) {
    grid->addWidget(new QLabel(caption), row, 0);
    auto* field = new QLineEdit;
    field->setObjectName(QString::fromLatin1(name));
    field->setToolTip(editHint);
    grid->addWidget(field, row, 1, 1, 3);
    return field;
  };
  Edit2 = edit("Edit2", QStringLiteral("Port"), 0);
  Edit3 = edit("Edit3", QStringLiteral("Proxy"), 1);
  Edit4 = edit("Edit4", QStringLiteral("ProxyPort"), 2);
  // Edit2Change to Edit4Change: the whole text at every change.
  connect(Edit2, &QLineEdit::textChanged, this, [this](const QString& text) {
    crawl::ConnectionTexts texts = hensu_.Connection();
    texts.PortText = ToBytes(text);
    hensu_.SetConnection(texts);
  });
  connect(Edit3, &QLineEdit::textChanged, this, [this](const QString& text) {
    crawl::ConnectionTexts texts = hensu_.Connection();
    texts.ProxyText = ToBytes(text);
    hensu_.SetConnection(texts);
  });
  connect(Edit4, &QLineEdit::textChanged, this, [this](const QString& text) {
    crawl::ConnectionTexts texts = hensu_.Connection();
    texts.ProxyPortText = ToBytes(text);
    hensu_.SetConnection(texts);
  });

  grid->addWidget(new QLabel(QStringLiteral("ﾀｲﾑｵﾊﾞｰ")), 3, 0);
  TrackBar3 = new QSlider(Qt::Horizontal);
  TrackBar3->setObjectName(QStringLiteral("TrackBar3"));
  TrackBar3->setToolTip(QStringLiteral("応答が無い時のエラーにする時間"));
  TrackBar3->setRange(60, 320);
  TrackBar3->setValue(120);
  TrackBar3->setTickPosition(QSlider::TicksBelow);
  TrackBar3->setTickInterval(10);
  grid->addWidget(TrackBar3, 3, 1);
  StaticText10 = new QLabel(QStringLiteral("120"));
  StaticText10->setObjectName(QStringLiteral("StaticText10"));
  grid->addWidget(StaticText10, 3, 2);
  grid->addWidget(new QLabel(QStringLiteral("秒")), 3, 3);
  StaticText14 = new QLabel(texts::kTimeOutStandard);
  StaticText14->setObjectName(QStringLiteral("StaticText14"));
  grid->addWidget(StaticText14, 4, 0, 1, 4);
  BuildAddedOptions(grid);
  // TrackBar3Change.
  connect(TrackBar3, &QSlider::valueChanged, this, [this](int position) {
    hensu_.TimeOutSec = position;
    ShowTimeOutText();
  });
  layout->addWidget(conditions, 1);
  return page;
}

QWidget* TFormCrt::BuildExtensionBox() {
  auto* extensions = new QGroupBox(QStringLiteral("拡張子"));
  auto* extensionLayout = new QVBoxLayout(extensions);
  const QString captions[] = {QStringLiteral("総てを選択"),
                              QStringLiteral("Ｊｐｇ/Ｐｎｇ"),
                              QStringLiteral("Ｇｉｇ/Ｂｍｐ/Ｐｄｆ"),
                              QStringLiteral("Ｅｘｅ/Ｌｚｈ/Ｚｉｐ"),
                              QStringLiteral("Ｈｔｍ／Ｘｌｓ"),
                              QStringLiteral("Ｗａｖ/Ｍｐ*/Ｒｍ/Ｒａ/Ｒｐ"),
                              QStringLiteral("Wmv")};
  for (size_t i = 0; i < checkBoxes.size(); ++i) {
    auto* box = new QCheckBox(captions[i]);
    box->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
    checkBoxes[i] = box;
    if (i == 0) {
      extensionLayout->addWidget(box);
    } else {
      // The kinds sit indented under 総てを選択.
      auto* row = new QHBoxLayout;
      row->addSpacing(20);
      row->addWidget(box);
      extensionLayout->addLayout(row);
    }
    // CheckBox1Click to CheckBox7Click: the box's state into its flag.
    connect(box, &QCheckBox::toggled, this, [this, i](bool on) { FlagOf(hensu_, i) = on ? 1 : 0; });
  }
  extensionLayout->addStretch();
  return extensions;
}

void TFormCrt::BuildAddedOptions(QGridLayout* grid) {
  // The added options with a check box of their own, from the option table,
  // off by default, in the free space below the first ones: the first
  // (HTTPS pages) with its CA file beneath it, then the rest.
  int optionRow = 5;
  for (const crawl::OptionRow& row : crawl::OptionRows()) {
    if (row.control.empty()) continue;
    if (row.form == crawl::OptionForm::kText) {
      grid->addWidget(new QLabel(QString::fromUtf8(row.caption.data(), row.caption.size())),
                      optionRow, 0);
      auto* field = new QLineEdit;
      field->setObjectName(QString::fromLatin1(row.control.data(), row.control.size()));
      field->setToolTip(QString::fromUtf8(row.hint.data(), row.hint.size()));
      grid->addWidget(field, optionRow++, 1, 1, 3);
      // Taken as typed when it is a value the option takes; said when the user leaves it.
      connect(field, &QLineEdit::textChanged, this,
              [this, &row](const QString& text) { SetOptionFromText(hensu_, row, ToBytes(text)); });
      connect(field, &QLineEdit::editingFinished, this, [this] { RefuseBadOptionText(); });
      optionFields_.push_back({&row, field});
      continue;
    }
    auto* box = new QCheckBox(QString::fromUtf8(row.caption.data(), row.caption.size()));
    box->setObjectName(QString::fromLatin1(row.control.data(), row.control.size()));
    box->setToolTip(QString::fromUtf8(row.hint.data(), row.hint.size()));
    grid->addWidget(box, optionRow++, 0, 1, 4);
    std::atomic<int32_t>& flag = hensu_.*row.member;
    connect(box, &QCheckBox::toggled, this, [&flag](bool on) { flag = on ? 1 : 0; });
    optionBoxes_.push_back({&row, box});
    if (optionBoxes_.size() == 1) optionRow++;  // the CA file's row
  }
  // Beside it, the authorities to check https servers against (empty: the system's).
  grid->addWidget(new QLabel(QStringLiteral("認証局")), 6, 0);
  EditCaFile = new QLineEdit;
  EditCaFile->setObjectName(QStringLiteral("EditCaFile"));
  EditCaFile->setPlaceholderText(QStringLiteral("システムの認証局"));
  EditCaFile->setToolTip(
      QStringLiteral("https のサーバーを確認する認証局のファイル（PEM）。空ならシステムの認証局"));
  grid->addWidget(EditCaFile, 6, 1, 1, 3);
  connect(EditCaFile, &QLineEdit::textChanged, this, [this](const QString& text) {
    hensu_.SetTls({true, ToBytes(text)});
  });
  // Said when the user leaves the field, as tramo-cli says it before a crawl.
  connect(EditCaFile, &QLineEdit::editingFinished, this, [this] { RefuseBadCaFile(); });
  // The politeness set in one box: robots.txt, a second between starts, two
  // at once, two retries after 429 or 503.
  CheckBoxPolite = new QCheckBox(QStringLiteral("サーバーに配慮して巡回する"));
  CheckBoxPolite->setObjectName(QStringLiteral("CheckBoxPolite"));
  CheckBoxPolite->setToolTip(
      QStringLiteral("robots.txt に従い、同じサーバーへは1秒以上あけて同時に2つまで取得し、"
                     "混雑の応答（429・503）には待ってから取り直します"));
  grid->addWidget(CheckBoxPolite, optionRow, 0, 1, 4);
  connect(CheckBoxPolite, &QCheckBox::toggled, this, [this](bool on) { hensu_.SetPolite(on); });
  grid->setRowStretch(optionRow + 1, 1);
}

bool TFormCrt::RefuseBadOptionText() {
  for (const auto& [row, field] : optionFields_) {
    crawl::Hensu probe;
    std::string bad;
    if (SetOptionFromText(probe, *row, ToBytes(field->text()), &bad)) continue;
    ShowMessage(this, texts::kBadAddedExtension.arg(FromBytes(bad)), texts::kConfirm);
    return true;
  }
  return false;
}

void TFormCrt::ShowTimeOutText() {
  const int seconds = hensu_.TimeOutSec;
  StaticText14->setText(seconds < 120   ? texts::kTimeOutSmall
                        : seconds < 180 ? texts::kTimeOutStandard
                                        : texts::kTimeOutLong);
  StaticText10->setText(QString::number(seconds));
}

void TFormCrt::ShowSettings() {
  // The bars bring the stored values into their ranges; a bar that moves
  // stores its position back through its change handler.
  TrackBar1->setValue(hensu_.MaxLevel);
  StaticText4->setText(QString::number(hensu_.MaxLevel.load()));
  for (size_t i = 0; i < checkBoxes.size(); ++i) {
    const bool on = FlagOf(hensu_, i) == 1;
    checkBoxes[i]->setChecked(on);
    FlagOf(hensu_, i) = on ? 1 : 0;
  }
  for (const auto& [row, box] : optionBoxes_) box->setChecked(hensu_.*row->member == 1);
  for (const auto& [row, field] : optionFields_)
    field->setText(FromBytes(OptionValueText(hensu_, *row)));
  CheckBoxPolite->setChecked(hensu_.Politeness().Active());
  if (CheckBoxPolite->isChecked()) hensu_.SetPolite(true);  // the box stands for the whole set
  EditCaFile->setText(FromBytes(hensu_.Tls().caFile));
  const crawl::ConnectionTexts connection = hensu_.Connection();
  Edit2->setText(FromBytes(connection.PortText));
  Edit3->setText(FromBytes(connection.ProxyText));
  Edit4->setText(FromBytes(connection.ProxyPortText));
  TrackBar3->setValue(hensu_.TimeOutSec);
  hensu_.TimeOutSec = TrackBar3->value();
  ShowTimeOutText();
  hensu_.MaxLevel = TrackBar1->value();
  TrackBar1->setValue(hensu_.MaxLevel);
  StaticText4->setText(QString::number(hensu_.MaxLevel.load()));
}

void TFormCrt::SaveSettings() {
  if (!crawl::SaveSettings(hensu_).empty())
    ShowMessage(this, texts::kCannotWrite, texts::kWriteErrorCaption);
}

}  // namespace tramo::ui
