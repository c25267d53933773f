// SPDX-License-Identifier: MIT
#pragma once

// The fixture of the window tests: a folder of their own for the settings
// (XDG_CONFIG_HOME is its "config"), and every dialog answered by the test:
// messages and questions (kept, answered from `answers_`, Yes when empty),
// file dialogs (from `chosenFiles_`, cancelled when empty), the search-delete
// dialog (`filterAnswer_`) and the shell (addresses kept in `opened_`).
// A test class derives from it and calls SetUpWindowTest from init() and
// TearDownWindowTest from cleanup().

#include <QAction>
#include <QObject>
#include <QString>

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "ui/FileDialogs.h"
#include "ui/MainForm.h"
#include "ui/MessageBoxes.h"
#include "ui/PicUp.h"
#include "ui/ShellOpen.h"

namespace tramo::ui {

class WindowTest : public QObject {
 protected:
  struct Message {
    QString text;
    QString caption;
  };

  std::unique_ptr<testing::TempDir> dir_;
  std::vector<Message> messages_;
  std::deque<bool> answers_;
  std::deque<QString> chosenFiles_;
  std::vector<FileDialog::Kind> chosenKinds_;
  std::vector<QString> startNames_;  // the file dialogs' starting names
  std::function<void(TForm1&)> filterAnswer_;
  std::vector<QString> opened_;
  std::unique_ptr<TFormCrt> w_;

  void SetUpWindowTest() {
    dir_ = std::make_unique<testing::TempDir>();
    ::setenv("XDG_CONFIG_HOME", (dir_->path() + "/config").c_str(), 1);
    messages_.clear();
    answers_.clear();
    chosenFiles_.clear();
    chosenKinds_.clear();
    startNames_.clear();
    opened_.clear();
    SetMessageAnswererForTests([this](const QString& text, const QString& caption) {
      messages_.push_back({text, caption});
      if (answers_.empty()) return true;
      const bool answer = answers_.front();
      answers_.pop_front();
      return answer;
    });
    SetFileChooserForTests([this](FileDialog::Kind kind, const QString& start) {
      chosenKinds_.push_back(kind);
      startNames_.push_back(start);
      if (chosenFiles_.empty()) return QString();
      QString chosen = chosenFiles_.front();
      chosenFiles_.pop_front();
      return chosen;
    });
    SetLineFilterAnswererForTests([this](TForm1& form) {
      if (filterAnswer_) filterAnswer_(form);
    });
    SetShellOpenerForTests([this](const QString& address) { opened_.push_back(address); });
  }

  void TearDownWindowTest() {
    w_.reset();
    dir_.reset();
  }

  // A new window, shown, as `w_`.
  TFormCrt& OpenWindow() {
    w_ = std::make_unique<TFormCrt>();
    w_->show();
    return *w_;
  }

  // The settings folder the window uses, and a file in the test's folder.
  std::string SystemDir() const { return dir_->path() + "/config/tramo/system"; }
  QString Path(const char* name) const { return QString::fromStdString(dir_->path() + "/" + name); }

  template <typename T>
  static T* Find(QObject& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) qFatal("no control %s", name);
    return found;
  }
  template <typename T>
  T* Find(const char* name) {
    return Find<T>(*w_, name);
  }
  void Trigger(const char* item) { Find<QAction>(item)->trigger(); }
};

}  // namespace tramo::ui
