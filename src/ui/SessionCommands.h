// SPDX-License-Identifier: MIT
#pragma once

// The window's session commands: saving a crawl to a session file and
// opening one to resume it (the waiting list's context menu), and the saves
// a run with a session file makes as it goes (at each level, every minute,
// at the end, at close). The lists are copied on the window's thread; the
// saver writes them on its own.
//
// REQUIRES: used on the user-interface thread only.

#include <QObject>
#include <QString>

#include <memory>

class QTimer;

namespace tramo::crawl {
class SessionSaver;
}

namespace tramo::ui {

class FileDialog;
class TFormCrt;

class SessionCommands final : public QObject {
 public:
  explicit SessionCommands(TFormCrt& form);
  ~SessionCommands() override;

  // "セッション保存...": chooses the run's session file and saves to it.
  void SaveClick();
  // "セッションを開く...": restores a session file and asks to resume it.
  void OpenClick();

  // A new run has no session file until it is saved.
  void Forget() { path_.clear(); }
  bool HasFile() const { return !path_.isEmpty(); }
  // The run's saves: the minute timer while it runs, and one save once the
  // window's current step is over (a level or the run ended).
  void RunStarted();
  void SaveSoon();
  void RunEnded();
  // At close, after the crawl has stopped: the last save, then every save written.
  void SaveLastAndFlush();

 private:
  void SaveNow();

  TFormCrt& form_;
  std::unique_ptr<FileDialog> saveDialog_;
  std::unique_ptr<FileDialog> openDialog_;  // existing files only
  QString path_;                            // the run's session file, once it has one
  QTimer* timer_;                           // a save every minute while a run has one
  std::unique_ptr<crawl::SessionSaver> saver_;
};

}  // namespace tramo::ui
