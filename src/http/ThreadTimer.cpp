// SPDX-License-Identifier: MIT
#include "http/ThreadTimer.h"

namespace tramo::http {

// Keeps a time-out as a deadline, not a running timer: each setter that changes something
// recomputes it through UpdateTimer, and FireTimer only runs the callback without re-arming.
void TThreadTimer::SetInterval(uint32_t ms) {
  if (ms == Interval_) return;
  Interval_ = ms;
  UpdateTimer();
}

void TThreadTimer::SetEnabled(bool enabled) {
  if (enabled == Enabled_) return;
  Enabled_ = enabled;
  UpdateTimer();
}

void TThreadTimer::SetOnTimer(std::function<void()> onTimer) {
  OnTimer = std::move(onTimer);
  UpdateTimer();
}

// Cleared first, so a zero interval, a disabled timer or an empty callback leaves no deadline;
// otherwise it counts from now.
void TThreadTimer::UpdateTimer() {
  deadline_.reset();
  if (Interval_ != 0 && Enabled_ && OnTimer)
    deadline_ = Clock::now() + std::chrono::milliseconds(Interval_);
}

void TThreadTimer::FireTimer() {
  if (OnTimer) OnTimer();
}

}  // namespace tramo::http
