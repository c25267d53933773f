// SPDX-License-Identifier: MIT
// The crawl commands of the main window (Start, ReStart, Stop, the depth
// bar), the status marquee, and what the crawl shows through the window.

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>

#include "crawl/CrawlSession.h"
#include "ui/MainForm.h"
#include "ui/MessageBoxes.h"
#include "ui/OverflowNotice.h"
#include "ui/UiTexts.h"

namespace tramo::ui {

void TFormCrt::Label2Click() {
  SaveSettings();  // on every click, whether or not a crawl starts
  if (hensu_.FilterBusy == 1 || hensu_.RunFlag == 1) return;
  const std::string address = ToBytes(Edit1->text());
  if (address.rfind("http://", 0) != 0) {
    ShowMessage(this, texts::kNoHttp, texts::kConfirm);
    Edit1->clear();
    return;
  }
  Timer1->start();
  MarqueeFrame = 0;
  ShowMarquee();
  session_->Start(address);
}

void TFormCrt::Label5Click() {
  if (hensu_.RunFlag == 1 || hensu_.FilterBusy == 1) return;
  Timer1->start();
  MarqueeFrame = 0;
  ShowMarquee();
  session_->ReStart();
}

void TFormCrt::Label4Click() {
  Timer1->stop();
  MarqueeFrame = 0;
  ShowMarquee();
  if (hensu_.RunFlag == 0) return;
  if (AskYesNo(this, texts::kStopQuestion, texts::kStopCaption)) session_->RequestStop();
  Timer1->stop();
  MarqueeFrame = 0;
  ShowMarquee();
}

void TFormCrt::TrackBar1Change(int position) {
  if (hensu_.RunFlag == 1) {
    // The depth of a running crawl cannot change: the bar snaps back.
    const QSignalBlocker quiet(TrackBar1);
    TrackBar1->setValue(hensu_.MaxLevel);
    return;
  }
  hensu_.MaxLevel = position;
  StaticText4->setText(QString::number(position));
}

void TFormCrt::Timer1Timer() { ShowMarquee(); }

void TFormCrt::ShowMarquee() {
  StaticText11->setText(MarqueeFrameText(MarqueeFrame));
  MarqueeFrame = MarqueeFrame + 1 > 9 ? 0 : MarqueeFrame + 1;
}

// ---- what the crawl shows ----

void TFormCrt::SetLevelText(const std::string& text) { StaticText1->setText(FromBytes(text)); }

void TFormCrt::SetNextCountText(const std::string& text) { StaticText2->setText(FromBytes(text)); }

void TFormCrt::SetAnalysisCountText(const std::string& text) {
  StaticText3->setText(FromBytes(text));
}

void TFormCrt::SetWorkerStatus(int row, const std::string& text) {
  if (row >= 1 && row <= crawl::kWorkers)
    statusTexts[static_cast<size_t>(row - 1)]->setText(FromBytes(text));
}

void TFormCrt::SetWorkerAddress(int row, const std::string& text) {
  if (row >= 1 && row <= crawl::kWorkers)
    addressTexts[static_cast<size_t>(row - 1)]->setText(FromBytes(text));
}

void TFormCrt::SetWorkerProgress(int row, int position) {
  if (row < 1 || row > crawl::kWorkers) return;
  QProgressBar* bar = progressBars[static_cast<size_t>(row - 1)];
  // The bar's maximum follows the announced length; without one it stays
  // where it was, and a position past it shows the bar full.
  bar->setValue(std::min(std::max(position, bar->minimum()), bar->maximum()));
}

void TFormCrt::SetWorkerProgressMax(int row, int maximum) {
  if (row < 1 || row > crawl::kWorkers) return;
  QProgressBar* bar = progressBars[static_cast<size_t>(row - 1)];
  if (maximum > 0) bar->setMaximum(maximum);
}

void TFormCrt::ShowOverflowNotice(const std::string&) {
  Form2->show();  // without waiting: the crawl and the window go on
  Form2->raise();
}

void TFormCrt::ShowNextLevelNotice(const std::string& text) {
  // Like the overflow notice: shown without waiting, the crawl goes on.
  auto* box =
      new QMessageBox(QMessageBox::NoIcon, texts::kConfirm, FromBytes(text), QMessageBox::Ok, this);
  box->setObjectName(QStringLiteral("NextLevelNotice"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

void TFormCrt::CrawlEnded() {
  Timer1->stop();
  MarqueeFrame = 0;
  ShowMarquee();
}

}  // namespace tramo::ui
