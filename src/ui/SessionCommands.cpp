// SPDX-License-Identifier: MIT
#include "ui/SessionCommands.h"

#include <QTimer>

#include "crawl/CrawlSession.h"
#include "files/SessionFile.h"
#include "files/SessionSaver.h"
#include "ui/FileDialogs.h"
#include "ui/LinkCheckCommands.h"
#include "ui/MainForm.h"
#include "ui/MessageBoxes.h"
#include "ui/UiTexts.h"

namespace tramo::ui {

// Parented to the form, so it is destroyed with the window. Both dialogs offer every file under
// the "セッション (*)" filter.
SessionCommands::SessionCommands(TFormCrt& form)
    : QObject(&form),
      form_(form),
      saveDialog_(std::make_unique<FileDialog>(FileDialog::Kind::kSave, QString(),
                                               QStringLiteral("セッション (*)"))),
      openDialog_(std::make_unique<FileDialog>(FileDialog::Kind::kOpenExisting, QString(),
                                               QStringLiteral("セッション (*)"))),
      timer_(new QTimer(this)) {
  // The saver reports each finished write. Only failures are shown, and they are passed back to
  // this object's thread before any widget is touched.
  saver_ = std::make_unique<crawl::SessionSaver>(
      [this](const std::string& path, const std::string& error) {
        // An empty error means the write succeeded, and nothing is said.
        if (error.empty()) return;
        // Said on the window's thread; dropped if the window has gone.
        QMetaObject::invokeMethod(
            this,
            [this, path] {
              ShowMessage(&form_, texts::kCannotCreateFile.arg(FromBytes(path)),
                          texts::kApplicationTitle);
            },
            Qt::QueuedConnection);
      });
  // 60000 ms gives a save every minute. The timer stays idle until RunStarted.
  timer_->setInterval(60000);
  connect(timer_, &QTimer::timeout, this, [this] { SaveNow(); });
}

SessionCommands::~SessionCommands() = default;

// An empty path means the dialog was cancelled. Otherwise the path becomes the run's session file
// for every later save.
void SessionCommands::SaveClick() {
  if (form_.RefuseDuringCrawl()) return;
  const QString path = saveDialog_->Execute(&form_);
  if (path.isEmpty()) return;
  path_ = path;
  SaveNow();
}

// Without a session file there is nothing to save, so the minute timer and SaveSoon do nothing
// then.
void SessionCommands::SaveNow() {
  if (path_.isEmpty()) return;
  crawl::CrawlContext ctx = form_.Context();
  // A copy of the lists here; the file is written on the saver's thread.
  saver_->Save(ToBytes(path_), crawl::CaptureSession(ctx));
}

// A file that cannot be read changes nothing: the reason is shown, and the current lists and path
// stay as they were.
void SessionCommands::OpenClick() {
  if (form_.RefuseDuringCrawl()) return;
  const QString path = openDialog_->Execute(&form_);
  if (path.isEmpty()) return;
  crawl::SessionState state;
  if (const std::string error = crawl::ReadSessionFile(ToBytes(path), state); !error.empty()) {
    ShowMessage(&form_, texts::kCannotOpenSession.arg(path, texts::SessionRefusalReason(error)),
                texts::kApplicationTitle);
    return;
  }
  // The running link check is ended before the lists it reads are replaced.
  form_.checks().End();
  // The forbidden list is the user's own file: replaced only when asked.
  auto forbidden = crawl::RestoreForbidden::kNo;
  // Because of short-circuit evaluation, the question is asked only when the file holds a
  // forbidden list that differs from the one in ListBox2.
  if (!state.forbidden.empty() && state.forbidden != form_.lists().ListBox2.Lines() &&
      AskYesNo(&form_, texts::kRestoreForbiddenQuestion.arg(state.forbidden.size()),
               texts::kConfirm)) {
    forbidden = crawl::RestoreForbidden::kYes;
  }
  crawl::CrawlContext ctx = form_.Context();
  crawl::RestoreSession(ctx, state, forbidden);
  if (forbidden == crawl::RestoreForbidden::kYes) form_.ForbiddenListChosen();
  form_.ShowRestoredCrawl(state.start);
  // The path is kept even if the user declines to resume, so a later run saves back to the opened
  // file.
  path_ = path;
  if (!AskYesNo(&form_, texts::kResumeQuestion, texts::kConfirm)) return;
  form_.ShowRunStarting();
  form_.session().Resume();
}

// QTimer::start restarts a timer that is already running, so the next minute save counts from now.
void SessionCommands::RunStarted() { timer_->start(); }

// A zero-delay single shot runs after the current event handler returns.
void SessionCommands::SaveSoon() {
  // Once the window's current step is over, so the file holds it whole.
  if (!path_.isEmpty()) QTimer::singleShot(0, this, [this] { SaveNow(); });
}

void SessionCommands::RunEnded() {
  timer_->stop();
  SaveSoon();
}

// Clearing the path turns pending SaveSoon shots and timer ticks into no-ops, so this save is the
// last. Flush then waits for the saver to write every save.
void SessionCommands::SaveLastAndFlush() {
  SaveNow();
  path_.clear();
  saver_->Flush();
}

}  // namespace tramo::ui
