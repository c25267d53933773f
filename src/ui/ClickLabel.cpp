// SPDX-License-Identifier: MIT
#include "ui/ClickLabel.h"

#include <QMouseEvent>

namespace tramo::ui {

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setMouseTracking(true);
  setAlignment(Qt::AlignCenter);
  setCursor(Qt::PointingHandCursor);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
      onClick) {
    onClick();
  }
}

void ClickLabel::mouseMoveEvent(QMouseEvent* event) {
  if (onMouseMove) onMouseMove();
  // Taken here: passed on, it would reach the panel, whose own move
  // handler takes the highlight off again in the same event.
  event->accept();
}

HoverPanel::HoverPanel(QWidget* parent) : QFrame(parent) { setMouseTracking(true); }

void HoverPanel::mouseMoveEvent(QMouseEvent* event) {
  if (onMouseMove) onMouseMove();
  QFrame::mouseMoveEvent(event);
}

}  // namespace tramo::ui
