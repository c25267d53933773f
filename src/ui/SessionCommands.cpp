// SPDX-License-Identifier: MIT
// Saving a crawl to a session file and opening one to resume it, from the
// waiting list's context menu; and the saves a run with a session file
// makes as it goes.

#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "crawl/CrawlSession.h"
#include "files/SessionFile.h"
#include "files/SessionSaver.h"
#include "ui/FileDialogs.h"
#include "ui/MainForm.h"
#include "ui/MessageBoxes.h"
#include "ui/QtUiThread.h"
#include "ui/UiTexts.h"

namespace tramo::ui {

crawl::CrawlContext TFormCrt::Context() {
  return crawl::CrawlContext{hensu_, lists_, *ui_, *this, &session_->Gate()};
}

void TFormCrt::SessionSaveClick() {
  if (RefuseDuringCrawl()) return;
  const QString path = SessionDialog->Execute(this);
  if (path.isEmpty()) return;
  sessionPath_ = path;
  SaveSessionNow();
}

void TFormCrt::SaveSessionNow() {
  if (sessionPath_.isEmpty() || !session_) return;
  crawl::CrawlContext ctx = Context();
  // A copy of the lists here; the file is written on the saver's thread.
  sessionSaver_->Save(ToBytes(sessionPath_), crawl::CaptureSession(ctx));
}

void TFormCrt::SessionOpenClick() {
  if (RefuseDuringCrawl()) return;
  const QString path = SessionOpenDialog->Execute(this);
  if (path.isEmpty()) return;
  crawl::SessionState state;
  if (const std::string error = crawl::ReadSessionFile(ToBytes(path), state); !error.empty()) {
    ShowMessage(this, texts::kCannotOpenSession.arg(path, texts::SessionRefusalReason(error)),
                texts::kApplicationTitle);
    return;
  }
  EndLinkCheck();
  // The forbidden list is the user's own file: replaced only when asked.
  auto forbidden = crawl::RestoreForbidden::kNo;
  if (!state.forbidden.empty() && state.forbidden != lists_.ListBox2.Lines() &&
      AskYesNo(this, texts::kRestoreForbiddenQuestion.arg(state.forbidden.size()),
               texts::kConfirm)) {
    forbidden = crawl::RestoreForbidden::kYes;
  }
  crawl::CrawlContext ctx = Context();
  crawl::RestoreSession(ctx, state, forbidden);
  if (forbidden == crawl::RestoreForbidden::kYes) {
    forbiddenFileKept_ = false;  // the user has chosen the list
    SaveForbiddenList();
  }
  ShowSettings();
  Edit1->setText(FromBytes(state.start));
  StaticText1->setText(QString::number(hensu_.LevelCount.load()));
  StaticText2->setText(QString::number(lists_.AnserList.Count()));
  ShowAnalysisCount();
  ListGyo();
  sessionPath_ = path;
  if (!AskYesNo(this, texts::kResumeQuestion, texts::kConfirm)) return;
  ShowRunStarting();
  session_->Resume();
}

}  // namespace tramo::ui
