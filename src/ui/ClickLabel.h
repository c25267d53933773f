// SPDX-License-Identifier: MIT
#pragma once

// The small widget kinds of the window that plain Qt widgets lack: a label
// that acts as a button and reports the pointer moving over it, and a
// panel that reports the pointer moving over its background.

#include <QFrame>
#include <QLabel>

#include <functional>

namespace tramo::ui {

class ClickLabel final : public QLabel {
 public:
  explicit ClickLabel(const QString& text, QWidget* parent = nullptr);
  std::function<void()> onClick;
  std::function<void()> onMouseMove;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
};

class HoverPanel final : public QFrame {
 public:
  explicit HoverPanel(QWidget* parent = nullptr);
  std::function<void()> onMouseMove;

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
};

}  // namespace tramo::ui
