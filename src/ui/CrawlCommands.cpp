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
#include "crawl/Hensu.h"
#include "http/TlsConnection.h"
#include "ui/CrawlDisplay.h"
#include "ui/LinkCheckCommands.h"
#include "ui/MainForm.h"
#include "ui/MessageBoxes.h"
#include "ui/OverflowNotice.h"
#include "ui/SessionCommands.h"
#include "ui/UiTexts.h"

namespace tramo::ui {

bool TFormCrt::RefuseBadCaFile() {
  const http::TlsSettings tls = hensu_.Tls();
  if (hensu_.HttpsPages != 1 || !tls.verify || tls.caFile.empty()) return false;
  const http::CaFileCheck check = http::CheckCaFile(tls.caFile);
  if (check.kind == http::CaFileCheck::Kind::kOk) return false;
  const QString file = FromBytes(tls.caFile);
  ShowMessage(this,
              check.kind == http::CaFileCheck::Kind::kUnreadable
                  ? texts::kCaFileUnreadable.arg(file, texts::FileReadReason(check.detail))
                  : texts::kCaFileNoCertificate.arg(file),
              texts::kApplicationTitle);
  return true;
}

void TFormCrt::Label2Click() {
  SaveSettings();  // on every click, whether or not a crawl starts
  if (hensu_.FilterBusy == 1 || hensu_.RunFlag == 1) return;
  if (RefuseBadCaFile() || RefuseBadOptionText()) return;
  checks_->End();
  const std::string address = ToBytes(Edit1->text());
  if (!hensu_.IsPageAddress(address)) {
    ShowMessage(this, texts::kNoHttp, texts::kConfirm);
    Edit1->clear();
    return;
  }
  sessions_->Forget();  // a new run has no session file until it is saved
  ShowRunStarting();
  session_->Start(address);
}

void TFormCrt::ShowRunStarting() {
  Timer1->start();
  MarqueeFrame = 0;
  ShowMarquee();
  ThrottleListPaints(true);
  sessions_->RunStarted();
}

void TFormCrt::Label5Click() {
  if (hensu_.RunFlag == 1 || hensu_.FilterBusy == 1) return;
  if (RefuseBadCaFile() || RefuseBadOptionText()) return;
  checks_->End();
  ShowRunStarting();
  session_->ReStart();
}

void TFormCrt::Label4Click() {
  Timer1->stop();
  MarqueeFrame = 0;
  ShowMarquee();
  checks_->End();  // a check of a list stops at once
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

void TFormCrt::SetLevelText(const std::string& text) {
  display_->SetLevelText(text);
  // Saved once the step that ends the level is over, so the file holds it whole.
  if (text != "0") sessions_->SaveSoon();
}

void TFormCrt::SetNextCountText(const std::string& text) { display_->SetNextCountText(text); }
void TFormCrt::SetAnalysisCountText(const std::string& text) {
  display_->SetAnalysisCountText(text);
}
void TFormCrt::SetWorkerStatus(int row, const std::string& text) {
  display_->SetWorkerStatus(row, text);
}
void TFormCrt::SetWorkerAddress(int row, const std::string& text) {
  display_->SetWorkerAddress(row, text);
}
void TFormCrt::SetWorkerProgress(int row, int position) {
  display_->SetWorkerProgress(row, position);
}
void TFormCrt::SetWorkerProgressMax(int row, int maximum) {
  display_->SetWorkerProgressMax(row, maximum);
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

void TFormCrt::PageFinished(const crawl::PageReport& report) {
  ++pagesFinished_;
  if (report.outcome != crawl::PageOutcome::kCertificate) return;
  if (certificateRefusals_++ == 0) firstRefusal_ = report;
}

void TFormCrt::CrawlEnded() {
  // At the end, by Stop or otherwise, once the controller's last step is over.
  sessions_->RunEnded();
  display_->Flush();
  ThrottleListPaints(false);
  Timer1->stop();
  MarqueeFrame = 0;
  ShowMarquee();
  if (certificateRefusals_ > 0) {
    // Otherwise such pages would just be missing, with no word of why.
    auto* box = new QMessageBox(
        QMessageBox::NoIcon, texts::kConfirm,
        texts::kCertificateNotice.arg(certificateRefusals_)
            .arg(FromBytes(firstRefusal_.address), texts::CertificateReason(firstRefusal_.failure)),
        QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("CertificateNotice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    certificateRefusals_ = 0;
  }
}

}  // namespace tramo::ui
