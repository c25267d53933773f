// SPDX-License-Identifier: MIT
#pragma once

// The time-out timer of a socket phase, as a deadline that the phase's
// poll() reads. Used by the thread that runs the socket's operations.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace tramo::http {

// A time-out deadline with the setter rules of a window timer: changing
// Interval or Enabled re-arms it, setting the same value again does not, so
// a running timer is never restarted by an unchanged StartTimer.
class TThreadTimer {
 public:
  using Clock = std::chrono::steady_clock;
  uint32_t Interval() const { return Interval_; }
  bool Enabled() const { return Enabled_; }
  void SetInterval(uint32_t ms);
  void SetEnabled(bool enabled);
  void SetOnTimer(std::function<void()> onTimer);
  // When the timer fires if nothing changes; empty when it does not run.
  std::optional<Clock::time_point> Deadline() const { return deadline_; }
  void FireTimer();

 private:
  void UpdateTimer();
  uint32_t Interval_ = 1000;
  bool Enabled_ = true;
  std::function<void()> OnTimer;
  std::optional<Clock::time_point> deadline_;
};

}  // namespace tramo::http
