// SPDX-License-Identifier: MIT
// The list panes' context menus, keys and double clicks, and the list
// commands behind them that need no file or dialog.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>

#include <algorithm>

#include "files/ListFile.h"
#include "files/SettingsFile.h"
#include "ui/LinkCheckCommands.h"
#include "ui/ListPane.h"
#include "ui/MainForm.h"
#include "ui/MessageBoxes.h"
#include "ui/SessionCommands.h"
#include "ui/SharedListModel.h"
#include "ui/ShellOpen.h"
#include "ui/UiTexts.h"

namespace tramo::ui {

namespace {

// One row of a context-menu table: the item's object name, its caption, and the member function
// run when it is triggered. A row with caption "-" and a null command becomes a separator through
// AddMenuItem.
struct MenuItem {
  const char* name;
  const char* caption;  // "-" for a separator
  // Null for separators. BuildMenus then passes an empty std::function, and AddMenuItem connects
  // nothing.
  void (TFormCrt::*command)();
};

}  // namespace

// Dereferences ListBox1, ListBox2, ListBox3, AnaList and Edit1, so the panes and the address field
// must already exist. AddMenuItem appends at the end of a menu, so items added after a table
// always land below that table's rows.
void TFormCrt::BuildMenus() {
  // Each member pointer is wrapped in a lambda that captures this. The popup is returned so the
  // caller can keep it and append more items later.
  const auto menu = [this](QMenu* popup, std::initializer_list<MenuItem> items) {
    for (const MenuItem& item : items) {
      AddMenuItem(
          popup, item.name, item.caption,
          item.command == nullptr ? std::function<void()>()
                                  : [this, command = item.command] { (this->*command)(); });
    }
    return popup;
  };
  // Kept so the export submenu and the link-check item can be added below the table.
  QMenu* analysisMenu = menu(ListBox3->AttachMenu("PopupMenu1"),
                             {{"URLList2", "URL Listへ追加＆削除", &TFormCrt::URLList2Click},
                              {"URLList1", "URL Listへ追加", &TFormCrt::URLList1Click},
                              {"Copy1", "コピー", &TFormCrt::Copy1Click},
                              {"N3", "総てコピー", &TFormCrt::N3Click},
                              {"N2", "-", nullptr},
                              {"N1", "保存", &TFormCrt::N1Click},
                              {"N10", "-", nullptr},
                              {"Delete3", "削除", &TFormCrt::Delete3Click},
                              {"N16", "-", nullptr},
                              {"N17", "検索・削除", &TFormCrt::N17Click}});
  // Edit1 is a plain QLineEdit, not a ListPane, so it gets its menu from AttachPopupMenu. This
  // menu is not kept because nothing is appended to it.
  menu(AttachPopupMenu(Edit1, "PopupMenu2"), {{"Edit5", "貼り付け", &TFormCrt::Edit5Click},
                                              {"N9", "-", nullptr},
                                              {"Delete2", "削除", &TFormCrt::Delete2Click}});
  QMenu* editMenu = menu(ListBox1->AttachMenu("PopupMenu3"),
                         {{"Cut1", "切り取り", &TFormCrt::Cut1Click},
                          {"Copy2", "コピー", &TFormCrt::Copy2Click},
                          {"Delete1", "削除", &TFormCrt::Delete1Click},
                          {"N4", "-", nullptr},
                          {"Paste1", "貼り付け", &TFormCrt::Paste1Click},
                          {"N7", "総てをコピー", &TFormCrt::N7Click},
                          {"N6", "-", nullptr},
                          {"Open2", "開く", &TFormCrt::Open2Click},
                          {"Open1", "上書き保存", &TFormCrt::Open1Click},
                          {"SaveAs1", "名前を付けて保存", &TFormCrt::SaveAs1Click},
                          {"N5", "-", nullptr},
                          {"N8", "総てを削除", &TFormCrt::N8Click},
                          {"N12", "-", nullptr},
                          {"N11", "検索削除", &TFormCrt::N11Click}});
  menu(ListBox2->AttachMenu("PopupMenu4"), {{"Paste2", "貼り付け", &TFormCrt::Paste2Click},
                                            {"Delete4", "削除", &TFormCrt::Delete4Click},
                                            {"N15", "-", nullptr},
                                            {"Copy3", "コピー", &TFormCrt::Copy3Click}});
  // Kept because the session items are appended to it below.
  QMenu* waitingMenu = menu(
      AnaList->AttachMenu("PopupMenu5"),
      {{"Delete5", "削除", &TFormCrt::Delete5Click}, {"N13", "総てを削除", &TFormCrt::N13Click}});
  // Added commands, after the menus' first items and a separator of their own.
  AddMenuItem(waitingMenu, "N18", "-", nullptr);
  // The lambda reads sessions_ only when triggered. The constructor creates sessions_ after
  // BuildMenus, so the pointer is set by the time a user can click.
  AddMenuItem(waitingMenu, "SessionSave", "セッション保存...", [this] { sessions_->SaveClick(); });
  AddMenuItem(waitingMenu, "SessionOpen", "セッションを開く...",
              [this] { sessions_->OpenClick(); });
  AddMenuItem(analysisMenu, "N19", "-", nullptr);
  AddMenuItem(editMenu, "N20", "-", nullptr);
  // The list is captured by reference, so lists_ must outlive the menu. lists_ is a member of this
  // window, so it does.
  AddExportMenu(analysisMenu, "ListBox3", lists_.ListBox3);
  AddExportMenu(editMenu, "ListBox1", lists_.ListBox1);
  // checks_ is likewise read only at click time; the constructor creates it after BuildMenus.
  AddMenuItem(analysisMenu, "ListBox3Check", "リンク確認",
              [this] { checks_->Start(lists_.ListBox3); });
  AddMenuItem(editMenu, "ListBox1Check", "リンク確認", [this] { checks_->Start(lists_.ListBox1); });
}

// ---- selection, clipboard ----

void TFormCrt::CopyToClipboard(const std::vector<std::string>& lines) {
  // Line by line: one Shift_JIS line among UTF-8 ones must not decide how
  // every other line reads.
  QString text;
  // Each line is converted on its own and followed by '\n', so the last line is terminated too.
  // For example, {"a", "b"} becomes "a\nb\n".
  for (const std::string& line : lines) {
    text += FromBytes(line);
    text += QLatin1Char('\n');
  }
  QApplication::clipboard()->setText(text);
}

// The clipboard text is turned back into bytes and split into lines by crawl::SplitListText.
std::vector<std::string> TFormCrt::ClipboardLines() const {
  return crawl::SplitListText(ToBytes(QApplication::clipboard()->text()));
}

// Returns true, after showing a message, when RunFlag is nonzero; callers return at once. Any
// nonzero value counts here, whereas Cut1Click, Copy2Click and N7Click test only for 1.
bool TFormCrt::RefuseDuringCrawl() {
  if (hensu_.RunFlag == 0) return false;
  ShowMessage(this, texts::kRefusedDuringCrawl, texts::kStopCaption);
  return true;
}

// ---- double click and keys ----

void TFormCrt::SetListHandlers() {
  // Every pane opens a line on a double click, and refuses during a crawl.
  const auto handle = [this](ListPane& pane, std::function<void(int key, bool ctrl)> keyUp) {
    // open captures the pane by reference. The pane is held by a unique_ptr member of this window,
    // so it lives as long as the handlers. busy uses RefuseDoubleClick, whose message differs from
    // RefuseDuringCrawl's.
    pane.SetHandlers({.open = [this, &pane](int row) { OpenLine(pane, row); },
                      .busy = [this] { return RefuseDoubleClick(); },
                      .keyUp = std::move(keyUp)});
  };
  // With a null keyUp, ListPane skips key reports for these two panes.
  handle(*AnaList, nullptr);
  handle(*ListBox2, nullptr);
  handle(*ListBox3, [this](int key, bool ctrl) {
    // Delete also during a crawl, without a count refresh.
    if (key == Qt::Key_Delete) ListBox3->DeleteSelected();
    // Ctrl+C reaches Copy1Click only through here, because ListPane swallows the view's own Copy
    // keys. Copy1Click still refuses during a crawl.
    if (ctrl && key == Qt::Key_C) Copy1Click();
  });
  // Delete, Ctrl+C and Ctrl+V are mapped to the same commands as the menu.
  handle(*ListBox1, [this](int key, bool ctrl) {
    if (key == Qt::Key_Delete) ListBox1->DeleteSelected();
    if (ctrl && key == Qt::Key_C) Copy2Click();
    if (ctrl && key == Qt::Key_V) Paste1Click();
    ListGyo();  // after any key
  });
  // Delete here does nothing during a crawl and shows no message. This pane has no context menu.
  handle(*AnserList, [this](int key, bool) {
    if (key == Qt::Key_Delete && hensu_.RunFlag == 0) AnserList->DeleteSelected();
  });
}

// Serves as every pane's busy handler. ListPane also calls it for double clicks on empty viewport
// space.
bool TFormCrt::RefuseDoubleClick() {
  if (hensu_.RunFlag == 0) return false;
  ShowMessage(this, texts::kCannotShowDuringCrawl, texts::kConfirm);
  return true;
}

// The row's stored bytes are converted with FromBytes and handed to ShellOpen.
void TFormCrt::OpenLine(ListPane& pane, int row) { ShellOpen(FromBytes(pane.list().Line(row))); }

// ---- analysis list ----

void TFormCrt::URLList1Click() {
  if (RefuseDuringCrawl()) return;
  // SelectedLines returns copies in list order, so moving from them leaves ListBox3 untouched. The
  // lines are all added, then ListBox1 is refreshed once.
  for (std::string& line : ListBox3->SelectedLines()) lists_.ListBox1.Add(std::move(line));
  lists_.ListBox1.Refresh();
}

void TFormCrt::URLList2Click() {
  if (RefuseDuringCrawl()) return;
  for (std::string& line : ListBox3->SelectedLines()) lists_.ListBox1.Add(std::move(line));
  lists_.ListBox1.Refresh();
  // The delete must come after the copy: DeleteSelected removes the selected rows, and copying
  // afterwards would find nothing. ShowAnalysisCount then updates StaticText3.
  ListBox3->DeleteSelected();
  ShowAnalysisCount();
}

void TFormCrt::Copy1Click() {
  if (RefuseDuringCrawl()) return;
  CopyToClipboard(ListBox3->SelectedLines());
}

void TFormCrt::N3Click() {
  if (RefuseDuringCrawl()) return;
  // The selection is shown for feedback only. The copy takes the whole list from Lines(), not from
  // the selection.
  ListBox3->SelectAll();
  CopyToClipboard(lists_.ListBox3.Lines());
}

void TFormCrt::Delete3Click() {
  if (RefuseDuringCrawl()) return;
  ListBox3->DeleteSelected();
  ShowAnalysisCount();
}

// ---- editing list ----

void TFormCrt::Cut1Click() {
  // During a crawl this returns silently, without RefuseDuringCrawl's message. It copies before
  // deleting so the selection still exists.
  if (hensu_.RunFlag == 1) return;
  CopyToClipboard(ListBox1->SelectedLines());
  ListBox1->DeleteSelected();
}

void TFormCrt::Copy2Click() {
  if (hensu_.RunFlag == 1) return;
  CopyToClipboard(ListBox1->SelectedLines());
}

void TFormCrt::Delete1Click() {
  // ListGyo updates the editing list's count after the rows go.
  ListBox1->DeleteSelected();
  ListGyo();
}

void TFormCrt::Paste1Click() {
  // All clipboard lines are added first, then one Refresh.
  for (std::string& line : ClipboardLines()) lists_.ListBox1.Add(std::move(line));
  lists_.ListBox1.Refresh();
}

void TFormCrt::N7Click() {
  if (hensu_.RunFlag == 1) return;
  ListBox1->SelectAll();
  CopyToClipboard(lists_.ListBox1.Lines());
}

void TFormCrt::N8Click() {
  // Nothing is cleared unless the user answers yes.
  if (!AskYesNo(this, QStringLiteral("総てを削除しますか？"), texts::kConfirm)) return;
  lists_.ListBox1.Clear();
  ListGyo();
}

// ---- forbidden list ----

void TFormCrt::SaveForbiddenList() {
  // forbiddenFileKept_ is set by FormCreate when the file on disk was refused at load. Skipping
  // the save keeps that file from being overwritten by the list in memory until the user edits the
  // list. Also called by FormCloseQuery and EndForSignal.
  if (forbiddenFileKept_) return;
  // A non-empty result is the reason the file could not be written.
  if (!crawl::SaveForbiddenList(hensu_.SystemDir, lists_.ListBox2.Lines()).empty()) {
    ShowMessage(this,
                texts::kCannotCreateFile.arg(FromBytes(crawl::ForbiddenListPath(hensu_.SystemDir))),
                texts::kApplicationTitle);
  }
}

void TFormCrt::ForbiddenListChosen() {
  forbiddenFileKept_ = false;  // told at the start, the user has now chosen the list
  // Clearing the flag first lets this save, and every later one, go through.
  SaveForbiddenList();
}

void TFormCrt::Paste2Click() {
  // Every edit of the forbidden list is written to disk at once through ForbiddenListChosen.
  for (std::string& line : ClipboardLines()) lists_.ListBox2.Add(std::move(line));
  lists_.ListBox2.Refresh();
  ForbiddenListChosen();
}

void TFormCrt::Delete4Click() {
  ListBox2->DeleteSelected();
  ForbiddenListChosen();
}

void TFormCrt::Copy3Click() {
  // Copies only the current row, not the whole selection. Returns when CurrentRow gives -1 (no
  // current row).
  const int row = ListBox2->CurrentRow();
  if (row < 0) return;
  CopyToClipboard({std::string(lists_.ListBox2.Line(row))});
}

// ---- waiting list ----

void TFormCrt::Delete5Click() {
  // The refusal above guarantees RunFlag was 0, so setting it back to 0 afterwards restores the
  // state it had on entry.
  if (RefuseDuringCrawl()) return;
  hensu_.RunFlag = 1;  // held while the lines go, so no Start comes in between
  AnaList->DeleteSelected();
  hensu_.RunFlag = 0;
}

void TFormCrt::N13Click() {
  if (RefuseDuringCrawl()) return;
  // Same guard as Delete5Click, around clearing the whole waiting list.
  hensu_.RunFlag = 1;
  lists_.AnaList.Clear();
  hensu_.RunFlag = 0;
}

// ---- address field ----

void TFormCrt::Edit5Click() {
  // Clearing first makes the paste replace the field instead of inserting at the cursor.
  Edit1->clear();
  Edit1->paste();
  // Pasted text that is not a start address, per hensu_.IsPageAddress, is reported and removed.
  if (!IsStartAddress(Edit1->text())) {
    ShowMessage(this, texts::kNoHttp, texts::kConfirm);
    Edit1->clear();
  }
}

void TFormCrt::Delete2Click() { Edit1->clear(); }

}  // namespace tramo::ui
