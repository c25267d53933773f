// SPDX-License-Identifier: MIT
#pragma once

// The user-interface thread as the crawl threads see it. The lists and the
// display belong to that thread; other threads reach them only through
// `call` (run there and wait) or `post` (run there later, do not wait).
// Because these run one at a time, the lists need no lock of their own.
// After `shutdown`, `call` returns false without running and without
// waiting, and `post` drops its task, so no crawl thread can hang on a
// window that is closing. Any thread may call any member.

#include <functional>
#include <type_traits>
#include <utility>

namespace tramo::platform {

// A non-owning reference to a callable; `call` waits, so nothing is copied.
class FunctionRef {
 public:
  template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRef>>>
  FunctionRef(F&& f)  // NOLINT: implicit by design
      : object_(const_cast<void*>(static_cast<const void*>(&f))),
        invoke_([](void* o) { (*static_cast<std::remove_reference_t<F>*>(o))(); }) {}
  void operator()() const { invoke_(object_); }

 private:
  void* object_;
  void (*invoke_)(void*);
};

class UiThread {
 public:
  virtual ~UiThread() = default;
  // Runs fn on the user-interface thread and waits; inline when already
  // there. An exception from fn reaches the caller. Returns false, without
  // running fn, after shutdown.
  virtual bool call(FunctionRef fn) = 0;
  // Runs fn on the user-interface thread without waiting for it.
  virtual void post(std::function<void()> fn) = 0;
  // From now on nothing runs; callers waiting in `call` return false.
  virtual void shutdown() = 0;
};

}  // namespace tramo::platform
