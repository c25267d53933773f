// SPDX-License-Identifier: MIT
#pragma once

// The two file dialogs of the list commands: OpenDialog1 (accepts a name
// that does not exist) and SaveDialog1 (replaces without asking), both
// with the one text-file filter and "Txt" added to a bare name. Each keeps
// the last chosen name as its starting name. Tests choose through a seam.
// REQUIRES: used on the user-interface thread.

#include <QString>

#include <functional>
#include <utility>

class QWidget;

namespace tramo::ui {

class FileDialog {
 public:
  // kOpenExisting takes only a file that exists.
  enum class Kind { kOpen, kOpenExisting, kSave };
  // `suffix` is added to a bare name ("" adds none); `filter` names the files shown.
  explicit FileDialog(Kind kind, QString suffix = QStringLiteral("Txt"),
                      QString filter = QStringLiteral("テキスト　(*.Txt)"))
      : kind_(kind), suffix_(std::move(suffix)), filter_(std::move(filter)) {}
  // The chosen file, or an empty string when the user cancelled.
  QString Execute(QWidget* parent);
  const QString& fileName() const { return fileName_; }
  // The dialog's title (empty: the platform's own).
  void SetTitle(QString title) { title_ = std::move(title); }
  const QString& title() const { return title_; }

 private:
  Kind kind_;
  QString suffix_;
  QString filter_;
  QString fileName_;
  QString title_;
};

// For tests: when set, no dialog is shown; the chooser gets the dialog's
// kind and starting name and returns the file ("" to cancel).
void SetFileChooserForTests(std::function<QString(FileDialog::Kind, const QString&)> chooser);
// For tests: the title of the last dialog Execute was asked for.
QString LastFileDialogTitleForTests();

}  // namespace tramo::ui
