// SPDX-License-Identifier: MIT
#pragma once

// One list pane of the main window: the view over one of the core's lists,
// its model, its context menu, its keys and double clicks, and its paints
// (held back to ten a second while a crawl files lines). What a key or a
// double click does is the window's: the pane reports them.
//
// REQUIRES: used on the user-interface thread only. The list outlives the pane.

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFont;
class QListView;
class QMenu;

namespace tramo::crawl {
class SharedList;
}

namespace tramo::ui {

class SharedListModel;

class ListPane final : public QObject {
 public:
  struct Handlers {
    // A double click on a row (its index), when `busy` does not refuse it.
    std::function<void(int row)> open;
    // A double click anywhere in the pane: true when it is refused (and said so).
    std::function<bool()> busy;
    // A key let go (not a repeat); `ctrl` is the Control key alone.
    std::function<void(int key, bool ctrl)> keyUp;
  };

  // The view is named `name` (tests find it by that name); each row is
  // `lineHeight` pixels of `font`, shrunk until its glyphs fit.
  ListPane(const char* name, crawl::SharedList& list, int lineHeight, const QFont& font,
           QObject* parent);
  ~ListPane() override;

  QListView* view() const { return view_; }
  crawl::SharedList& list() { return list_; }
  SharedListModel& model() { return *model_; }
  void SetHandlers(Handlers handlers) { handlers_ = std::move(handlers); }

  // The pane's context menu, named `name`, shown where the user asks for it.
  QMenu* AttachMenu(const char* name);

  // The selected rows' lines, in list order.
  std::vector<std::string> SelectedLines() const;
  void DeleteSelected();
  void SelectAll();
  // The current row, or -1.
  int CurrentRow() const;

  // On: the view paints only at RepaintIfVisible. Off: at every change.
  void ThrottlePaints(bool on);
  void RepaintIfVisible();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  crawl::SharedList& list_;
  std::unique_ptr<SharedListModel> model_;
  QListView* view_;  // owned by the page it is placed on
  Handlers handlers_;
};

// A context menu named `name` for `owner`, shown where the user asks for it.
QMenu* AttachPopupMenu(QWidget* owner, const char* name);
// A command (or, with caption "-", a separator) named `name` at the end of `menu`.
void AddMenuItem(QMenu* menu, const char* name, const char* caption, std::function<void()> command);

}  // namespace tramo::ui
