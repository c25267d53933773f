// SPDX-License-Identifier: MIT
#include "ui/OverflowNotice.h"

#include <QLabel>
#include <QPushButton>

#include "crawl/AnalysisListGuard.h"
#include "ui/UiTexts.h"

namespace tramo::ui {

TForm2::TForm2(int32_t listLimit, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(texts::kConfirm);
  setFixedSize(384, 107);
  setModal(false);
  move(319, 223);
  // The text is made once from listLimit, so a later change of the limit does not reach an
  // existing notice.
  Label1 = new QLabel(FromBytes(crawl::OverflowNoticeText(listLimit)), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->move(9, 21);
  Label1->adjustSize();
  SpeedButton1 = new QPushButton(QStringLiteral("Ok"), this);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setGeometry(324, 72, 46, 22);
  connect(SpeedButton1, &QPushButton::clicked, this, &TForm2::SpeedButton1Click);
}

// Close hides the dialog without deleting it, so the same notice can be shown again.
void TForm2::SpeedButton1Click() { close(); }

}  // namespace tramo::ui
