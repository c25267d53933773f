// SPDX-License-Identifier: MIT
#include "ui/FileDialogs.h"

#include <QFileDialog>

namespace tramo::ui {

namespace {
// A function-local static, so one test chooser is shared by every FileDialog; while it is empty,
// Execute shows a real dialog.
std::function<QString(FileDialog::Kind, const QString&)>& Chooser() {
  static std::function<QString(FileDialog::Kind, const QString&)> chooser;
  return chooser;
}
QString& LastTitle() {
  static QString title;
  return title;
}
}  // namespace

QString FileDialog::Execute(QWidget* parent) {
  QString chosen;
  // The title is recorded before either branch, so a test reads it even when its chooser cancels.
  LastTitle() = title_;
  if (Chooser()) {
    chosen = Chooser()(kind_, fileName_);
  } else {
    QFileDialog dialog(parent);
    if (!suffix_.isEmpty()) dialog.setDefaultSuffix(suffix_);
    if (!title_.isEmpty()) dialog.setWindowTitle(title_);
    dialog.setNameFilter(filter_);
    if (kind_ == Kind::kSave) {
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      // Overwrite is not confirmed, so choosing an existing file replaces it without a question.
      dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(kind_ == Kind::kOpenExisting ? QFileDialog::ExistingFile
                                                      : QFileDialog::AnyFile);
    }
    if (!fileName_.isEmpty()) dialog.selectFile(fileName_);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      chosen = dialog.selectedFiles().first();
    }
  }
  // A cancel gives an empty result and keeps the previous name, so the next dialog starts from the
  // last chosen file.
  if (!chosen.isEmpty()) fileName_ = chosen;
  return chosen;
}

QString LastFileDialogTitleForTests() { return LastTitle(); }

void SetFileChooserForTests(std::function<QString(FileDialog::Kind, const QString&)> chooser) {
  Chooser() = std::move(chooser);
}

}  // namespace tramo::ui
