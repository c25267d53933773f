// SPDX-License-Identifier: MIT
// Saving the analysis and editing lists to list files and opening the
// editing list from one, with EditFileName for "上書き保存".

#include <QAction>
#include <QMenu>

#include <algorithm>

#include "crawl/CrawlSession.h"
#include "files/ListExport.h"
#include "files/ListFile.h"
#include "ui/FileDialogs.h"
#include "ui/LinkCheckWindow.h"
#include "ui/MainForm.h"
#include "ui/MessageBoxes.h"
#include "ui/UiTexts.h"

namespace tramo::ui {

// Writes the list with CRLF line ends; an empty result string means success. Returns false after
// naming the path, so callers can avoid adopting a path that failed.
bool TFormCrt::WriteListTo(const QString& path, const crawl::SharedList& list) {
  if (crawl::WriteListFile(ToBytes(path), list.Lines(), crawl::LineEnd::kCrLf).empty()) return true;
  ShowMessage(this, texts::kCannotCreateFile.arg(path), texts::kApplicationTitle);
  return false;
}

void TFormCrt::N1Click() {
  // Saves the analysis list; an empty path means the dialog was cancelled.
  if (RefuseDuringCrawl()) return;
  const QString path = SaveDialog1->Execute(this);
  if (!path.isEmpty()) WriteListTo(path, lists_.ListBox3);
}

void TFormCrt::Open2Click() {
  const QString path = OpenDialog1->Execute(this);
  if (!path.isEmpty()) {
    // EditFileName is set before the read, so a later 上書き保存 targets this path even when reading it
    // fails.
    EditFileName = path;
    std::vector<std::string> lines;
    if (crawl::ReadListFile(ToBytes(path), lines).empty()) {
      // A loaded file's lines take their sorted places.
      lists_.ListBox1.AssignSorted(crawl::SortedLines(std::move(lines)));
      lists_.ListBox1.Refresh();
    } else {
      ShowMessage(this, texts::kCannotOpenFile.arg(path), texts::kApplicationTitle);
    }
  }
  ListGyo();  // also after Cancel
}

void TFormCrt::Open1Click() {
  // With a known file, this saves without a dialog.
  if (!EditFileName.isEmpty()) {
    // A failed save is said, not passed over: the user would think the list safe.
    WriteListTo(EditFileName, lists_.ListBox1);
    return;
  }
  const QString path = SaveDialog1->Execute(this);
  // The chosen path becomes EditFileName only when writing to it succeeded.
  if (!path.isEmpty() && WriteListTo(path, lists_.ListBox1)) EditFileName = path;
}

// Adds a 書き出し submenu with one action per format, named prefix + "Export" + format, e.g.
// "ListBox3ExportAria2". The list is captured by reference and must outlive the menu.
void TFormCrt::AddExportMenu(QMenu* popup, const char* prefix, crawl::SharedList& list) {
  QMenu* exports = popup->addMenu(QStringLiteral("書き出し"));
  exports->setObjectName(QStringLiteral("%1Export").arg(QLatin1String(prefix)));
  const struct {
    const char* name;
    QString caption;
    crawl::ExportFormat format;
  } items[] = {
      {"Aria2", QStringLiteral("aria2 入力ファイル..."), crawl::ExportFormat::kAria2},
      {"Curl", QStringLiteral("curl 設定ファイル..."), crawl::ExportFormat::kCurl},
      {"Tsv", QStringLiteral("TSV（アドレス・参照元・階層）..."), crawl::ExportFormat::kTsv},
  };
  for (const auto& item : items) {
    QAction* action = exports->addAction(item.caption);
    action->setObjectName(
        QStringLiteral("%1Export%2").arg(QLatin1String(prefix), QLatin1String(item.name)));
    connect(action, &QAction::triggered, this,
            [this, &list, format = item.format] { ExportList(list, format); });
  }
}

void TFormCrt::ExportList(crawl::SharedList& list, crawl::ExportFormat format) {
  // Only the analysis list is refused during a crawl; the editing list exports at any time.
  if (&list == &lists_.ListBox3 && RefuseDuringCrawl()) return;
  ExportDialog->SetTitle(
      format == crawl::ExportFormat::kAria2 ? QStringLiteral("aria2 入力ファイルの書き出し")
      : format == crawl::ExportFormat::kCurl ? QStringLiteral("curl 設定ファイルの書き出し")
                                             : QStringLiteral("TSV の書き出し"));
  const QString path = ExportDialog->Execute(this);
  if (path.isEmpty()) return;
  // WriteExport sets this to the number of lines it left out of the file. The count is reported
  // only when the write itself succeeded.
  size_t leftOut = 0;
  if (!crawl::WriteExport(ToBytes(path), format, list.Lines(), lists_.Referrers, leftOut).empty())
    ShowMessage(this, texts::kCannotCreateFile.arg(path), texts::kApplicationTitle);
  else if (leftOut > 0)
    ShowMessage(this, texts::kExportLeftOut.arg(leftOut), texts::kApplicationTitle);
}

void TFormCrt::SaveAs1Click() {
  const QString path = SaveDialog1->Execute(this);
  // Unlike Open1Click, this does not change EditFileName.
  if (!path.isEmpty()) WriteListTo(path, lists_.ListBox1);
}

}  // namespace tramo::ui
