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
#include "ui/MainForm.h"
#include "ui/MessageBoxes.h"
#include "ui/SharedListModel.h"
#include "ui/ShellOpen.h"
#include "ui/UiTexts.h"

namespace tramo::ui {

namespace {

struct MenuItem {
  const char* name;
  const char* caption;  // "-" for a separator
  void (TFormCrt::*command)();
};

crawl::SharedList& ListOf(QListView* view) {
  // Every list pane of the form shows one of the form's list models.
  auto* model = dynamic_cast<SharedListModel*>(view->model());
  if (model == nullptr)
    qFatal("list pane %s without its list model", qPrintable(view->objectName()));
  return model->list();
}

}  // namespace

void TFormCrt::BuildMenus() {
  const auto menu = [this](QWidget* owner, const char* name,
                           std::initializer_list<MenuItem> items) {
    auto* popup = new QMenu(this);
    popup->setObjectName(QString::fromLatin1(name));
    for (const MenuItem& item : items) {
      if (std::string_view(item.caption) == "-") {
        popup->addSeparator()->setObjectName(QString::fromLatin1(item.name));
        continue;
      }
      QAction* action = popup->addAction(QString::fromUtf8(item.caption));
      action->setObjectName(QString::fromLatin1(item.name));
      if (item.command != nullptr) connect(action, &QAction::triggered, this, item.command);
    }
    connect(owner, &QWidget::customContextMenuRequested, popup,
            [owner, popup](const QPoint& at) { popup->popup(owner->mapToGlobal(at)); });
    return popup;
  };
  QMenu* analysisMenu = menu(ListBox3, "PopupMenu1",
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
  menu(Edit1, "PopupMenu2",
       {{"Edit5", "貼り付け", &TFormCrt::Edit5Click},
        {"N9", "-", nullptr},
        {"Delete2", "削除", &TFormCrt::Delete2Click}});
  QMenu* editMenu = menu(ListBox1, "PopupMenu3",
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
  menu(ListBox2, "PopupMenu4",
       {{"Paste2", "貼り付け", &TFormCrt::Paste2Click},
        {"Delete4", "削除", &TFormCrt::Delete4Click},
        {"N15", "-", nullptr},
        {"Copy3", "コピー", &TFormCrt::Copy3Click}});
  menu(AnaList, "PopupMenu5",
       {{"Delete5", "削除", &TFormCrt::Delete5Click},
        {"N13", "総てを削除", &TFormCrt::N13Click},
        // Added commands, after the menu's first items.
        {"N18", "-", nullptr},
        {"SessionSave", "セッション保存...", &TFormCrt::SessionSaveClick},
        {"SessionOpen", "セッションを開く...", &TFormCrt::SessionOpenClick}});
  // Added commands, after the menu's first items and a separator of their own.
  analysisMenu->addSeparator()->setObjectName(QStringLiteral("N19"));
  editMenu->addSeparator()->setObjectName(QStringLiteral("N20"));
  AddExportMenu(analysisMenu, "ListBox3", lists_.ListBox3);
  AddExportMenu(editMenu, "ListBox1", lists_.ListBox1);
  for (auto [popup, name, list] : {std::tuple{analysisMenu, "ListBox3Check", &lists_.ListBox3},
                                   std::tuple{editMenu, "ListBox1Check", &lists_.ListBox1}}) {
    QAction* check = popup->addAction(QStringLiteral("リンク確認"));
    check->setObjectName(QString::fromLatin1(name));
    connect(check, &QAction::triggered, this, [this, list = list] { CheckLinks(*list); });
  }
}

// ---- selection, clipboard ----

std::vector<std::string> TFormCrt::SelectedLines(QListView* view) const {
  QModelIndexList selected = view->selectionModel()->selectedRows();
  std::sort(selected.begin(), selected.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  const crawl::SharedList& list = ListOf(view);
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(selected.size()));
  for (const QModelIndex& index : selected) lines.emplace_back(list.Line(index.row()));
  return lines;
}

void TFormCrt::DeleteSelected(QListView* view) {
  QModelIndexList selected = view->selectionModel()->selectedRows();
  std::sort(selected.begin(), selected.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() > b.row(); });
  std::vector<int> rows;
  for (const QModelIndex& index : selected) rows.push_back(index.row());
  crawl::SharedList& list = ListOf(view);
  for (const int row : rows) list.Delete(row);  // from the last, so the rows stay valid
  list.Refresh();
}

void TFormCrt::CopyToClipboard(const std::vector<std::string>& lines) {
  // Line by line: one Shift_JIS line among UTF-8 ones must not decide how
  // every other line reads.
  QString text;
  for (const std::string& line : lines) {
    text += FromBytes(line);
    text += QLatin1Char('\n');
  }
  QApplication::clipboard()->setText(text);
}

std::vector<std::string> TFormCrt::ClipboardLines() const {
  return crawl::SplitListText(ToBytes(QApplication::clipboard()->text()));
}

bool TFormCrt::RefuseDuringCrawl() {
  if (hensu_.RunFlag == 0) return false;
  ShowMessage(this, texts::kRefusedDuringCrawl, texts::kStopCaption);
  return true;
}

// ---- double click and keys ----

void TFormCrt::ListDoubleClick(QListView* view) {
  if (hensu_.RunFlag != 0) {
    ShowMessage(this, texts::kCannotShowDuringCrawl, texts::kConfirm);
    return;
  }
  const QModelIndex current = view->currentIndex();
  if (!current.isValid()) return;
  ShellOpen(FromBytes(ListOf(view).Line(current.row())));
}

void TFormCrt::ListKeyUp(QListView* view, int key, Qt::KeyboardModifiers modifiers) {
  // Ctrl means the Control key alone: with Shift or Alt the letters do nothing.
  const bool ctrl = (modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier |
                                  Qt::MetaModifier)) == Qt::ControlModifier;
  if (view == ListBox3) {
    if (key == Qt::Key_Delete) DeleteSelected(ListBox3);  // also during a crawl; no count refresh
    if (ctrl && key == Qt::Key_C) Copy1Click();
  } else if (view == ListBox1) {
    if (key == Qt::Key_Delete) DeleteSelected(ListBox1);
    if (ctrl && key == Qt::Key_C) Copy2Click();
    if (ctrl && key == Qt::Key_V) Paste1Click();
    ListGyo();  // after any key
  } else if (view == AnserList) {
    if (key == Qt::Key_Delete && hensu_.RunFlag == 0) DeleteSelected(AnserList);
  }
}

// ---- analysis list ----

void TFormCrt::URLList1Click() {
  if (RefuseDuringCrawl()) return;
  for (std::string& line : SelectedLines(ListBox3)) lists_.ListBox1.Add(std::move(line));
  lists_.ListBox1.Refresh();
}

void TFormCrt::URLList2Click() {
  if (RefuseDuringCrawl()) return;
  for (std::string& line : SelectedLines(ListBox3)) lists_.ListBox1.Add(std::move(line));
  lists_.ListBox1.Refresh();
  DeleteSelected(ListBox3);
  ShowAnalysisCount();
}

void TFormCrt::Copy1Click() {
  if (RefuseDuringCrawl()) return;
  CopyToClipboard(SelectedLines(ListBox3));
}

void TFormCrt::N3Click() {
  if (RefuseDuringCrawl()) return;
  ListBox3->selectAll();
  CopyToClipboard(lists_.ListBox3.Lines());
}

void TFormCrt::Delete3Click() {
  if (RefuseDuringCrawl()) return;
  DeleteSelected(ListBox3);
  ShowAnalysisCount();
}

// ---- editing list ----

void TFormCrt::Cut1Click() {
  if (hensu_.RunFlag == 1) return;
  CopyToClipboard(SelectedLines(ListBox1));
  DeleteSelected(ListBox1);
}

void TFormCrt::Copy2Click() {
  if (hensu_.RunFlag == 1) return;
  CopyToClipboard(SelectedLines(ListBox1));
}

void TFormCrt::Delete1Click() {
  DeleteSelected(ListBox1);
  ListGyo();
}

void TFormCrt::Paste1Click() {
  for (std::string& line : ClipboardLines()) lists_.ListBox1.Add(std::move(line));
  lists_.ListBox1.Refresh();
}

void TFormCrt::N7Click() {
  if (hensu_.RunFlag == 1) return;
  ListBox1->selectAll();
  CopyToClipboard(lists_.ListBox1.Lines());
}

void TFormCrt::N8Click() {
  if (!AskYesNo(this, QStringLiteral("総てを削除しますか？"), texts::kConfirm)) return;
  lists_.ListBox1.Clear();
  ListGyo();
}

// ---- forbidden list ----

void TFormCrt::SaveForbiddenList() {
  if (forbiddenFileKept_) return;
  if (!crawl::SaveForbiddenList(hensu_.SystemDir, lists_.ListBox2.Lines()).empty()) {
    ShowMessage(this,
                texts::kCannotCreateFile.arg(FromBytes(crawl::ForbiddenListPath(hensu_.SystemDir))),
                texts::kApplicationTitle);
  }
}

void TFormCrt::Paste2Click() {
  for (std::string& line : ClipboardLines()) lists_.ListBox2.Add(std::move(line));
  lists_.ListBox2.Refresh();
  forbiddenFileKept_ = false;  // told at the start, the user has now chosen the list
  SaveForbiddenList();
}

void TFormCrt::Delete4Click() {
  DeleteSelected(ListBox2);
  forbiddenFileKept_ = false;
  SaveForbiddenList();
}

void TFormCrt::Copy3Click() {
  const QModelIndex current = ListBox2->currentIndex();
  if (!current.isValid()) return;
  CopyToClipboard({std::string(lists_.ListBox2.Line(current.row()))});
}

// ---- waiting list ----

void TFormCrt::Delete5Click() {
  if (RefuseDuringCrawl()) return;
  hensu_.RunFlag = 1;  // held while the lines go, so no Start comes in between
  DeleteSelected(AnaList);
  hensu_.RunFlag = 0;
}

void TFormCrt::N13Click() {
  if (RefuseDuringCrawl()) return;
  hensu_.RunFlag = 1;
  lists_.AnaList.Clear();
  hensu_.RunFlag = 0;
}

// ---- address field ----

void TFormCrt::Edit5Click() {
  Edit1->clear();
  Edit1->paste();
  if (!IsStartAddress(Edit1->text())) {
    ShowMessage(this, texts::kNoHttp, texts::kConfirm);
    Edit1->clear();
  }
}

void TFormCrt::Delete2Click() { Edit1->clear(); }

}  // namespace tramo::ui
