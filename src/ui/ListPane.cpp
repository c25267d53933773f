// SPDX-License-Identifier: MIT
#include "ui/ListPane.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

#include "ui/SharedListModel.h"

namespace tramo::ui {

namespace {
// Every row of a list pane is one line of one font: its height is set, not
// measured (measuring shapes the text, and the style's margins make the
// rows half as high again as the design's). The font's own line box (with
// the leading of CJK fonts) is taller than the row, so the text is placed by
// its glyphs instead: the font is the largest whose letters with
// descenders and whose kanji fit the row, on a baseline that fits them.
class FixedRowHeight final : public QStyledItemDelegate {
 public:
  FixedRowHeight(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(height_);
    return size;
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    item.text.clear();  // the style draws the row's background and selection only
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    const QRect box = GlyphBox(item.font);
    const int baseline = option.rect.top() + (option.rect.height() - box.height()) / 2 - box.top();
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    painter->save();
    painter->setFont(item.font);
    painter->setPen(item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setClipRect(option.rect);
    painter->drawText(QPoint(option.rect.left() + 2, baseline), text);
    painter->restore();
  }
  // The box the tallest and deepest glyphs of a line take, from the baseline.
  static QRect GlyphBox(const QFont& font) {
    return QFontMetrics(font).tightBoundingRect(QStringLiteral("Agjpqy漢字ア"));
  }
  // The largest pixel size up to `height` whose glyphs fit a row of `height`.
  static int FittingPixelSize(QFont font, int height) {
    for (int size = height; size > 6; --size) {
      font.setPixelSize(size);
      if (GlyphBox(font).height() <= height) return size;
    }
    return 6;
  }

 private:
  int height_;
};

QModelIndexList SelectedRows(const QListView* view) {
  QModelIndexList selected = view->selectionModel()->selectedRows();
  std::sort(selected.begin(), selected.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  return selected;
}
}  // namespace

ListPane::ListPane(const char* name, crawl::SharedList& list, int lineHeight, const QFont& font,
                   QObject* parent)
    : QObject(parent),
      list_(list),
      model_(std::make_unique<SharedListModel>(list)),
      view_(new QListView) {
  setObjectName(QStringLiteral("%1Pane").arg(QLatin1String(name)));
  view_->setObjectName(QString::fromLatin1(name));
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setUniformItemSizes(true);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  QFont lineFont = font;
  lineFont.setPixelSize(FixedRowHeight::FittingPixelSize(lineFont, lineHeight));
  view_->setFont(lineFont);
  view_->setItemDelegate(new FixedRowHeight(lineHeight, view_));
  view_->setModel(model_.get());
  view_->installEventFilter(this);
  view_->viewport()->installEventFilter(this);
  connect(view_, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
    if (handlers_.busy && handlers_.busy()) return;
    if (index.isValid() && handlers_.open) handlers_.open(index.row());
  });
}

ListPane::~ListPane() = default;

QMenu* ListPane::AttachMenu(const char* name) { return AttachPopupMenu(view_, name); }

std::vector<std::string> ListPane::SelectedLines() const {
  std::vector<std::string> lines;
  for (const QModelIndex& index : SelectedRows(view_)) lines.emplace_back(list_.Line(index.row()));
  return lines;
}

void ListPane::DeleteSelected() {
  const QModelIndexList selected = SelectedRows(view_);
  std::vector<int> rows;
  rows.reserve(static_cast<size_t>(selected.size()));
  for (const QModelIndex& index : selected) rows.push_back(index.row());
  // From the last, so the rows still to go keep their indexes.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) list_.Delete(*row);
  list_.Refresh();
}

void ListPane::SelectAll() { view_->selectAll(); }

int ListPane::CurrentRow() const {
  const QModelIndex current = view_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void ListPane::ThrottlePaints(bool on) { view_->setUpdatesEnabled(!on); }

void ListPane::RepaintIfVisible() {
  if (!view_->isVisible()) return;
  view_->setUpdatesEnabled(true);
  view_->repaint();
  view_->setUpdatesEnabled(false);
}

bool ListPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_) {
    if (event->type() == QEvent::KeyRelease) {
      const auto* key = static_cast<QKeyEvent*>(event);
      // Once per press: a held key repeats its release too. Ctrl means the
      // Control key alone: with Shift or Alt the letters do nothing.
      const bool ctrl =
          (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier |
                               Qt::MetaModifier)) == Qt::ControlModifier;
      if (!key->isAutoRepeat() && handlers_.keyUp) handlers_.keyUp(key->key(), ctrl);
    } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
      const auto* key = static_cast<QKeyEvent*>(event);
      // The view's own copy would act before the window's keys and where
      // they say nothing happens (during a crawl, in lists without the key).
      const bool copy = key->matches(QKeySequence::Copy) ||
                        (key->key() == Qt::Key_Insert && key->modifiers() == Qt::ControlModifier);
      if (copy) {
        event->accept();
        return true;
      }
    }
  } else if (watched == view_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    // Anywhere in the pane, rows or empty space, while the window refuses.
    if (handlers_.busy && handlers_.busy()) return true;
  }
  return QObject::eventFilter(watched, event);
}

QMenu* AttachPopupMenu(QWidget* owner, const char* name) {
  auto* popup = new QMenu(owner);
  popup->setObjectName(QString::fromLatin1(name));
  QObject::connect(owner, &QWidget::customContextMenuRequested, popup,
                   [owner, popup](const QPoint& at) { popup->popup(owner->mapToGlobal(at)); });
  return popup;
}

void AddMenuItem(QMenu* menu, const char* name, const char* caption,
                 std::function<void()> command) {
  if (std::string_view(caption) == "-") {
    menu->addSeparator()->setObjectName(QString::fromLatin1(name));
    return;
  }
  QAction* action = menu->addAction(QString::fromUtf8(caption));
  action->setObjectName(QString::fromLatin1(name));
  if (command) QObject::connect(action, &QAction::triggered, menu, std::move(command));
}

}  // namespace tramo::ui
