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
  QLabel::mouseMoveEvent(event);
}

HoverPanel::HoverPanel(QWidget* parent) : QFrame(parent) { setMouseTracking(true); }

void HoverPanel::mouseMoveEvent(QMouseEvent* event) {
  if (onMouseMove) onMouseMove();
  QFrame::mouseMoveEvent(event);
}

}  // namespace tramo::ui
