// SPDX-License-Identifier: MIT
#include "files/SessionSaver.h"

namespace tramo::crawl {

// thread_ is declared after every other member, so done_, mutex_ and the flags exist before Run
// starts on it.
SessionSaver::SessionSaver(Done done) : done_(std::move(done)), thread_([this] { Run(); }) {}

SessionSaver::~SessionSaver() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void SessionSaver::Save(std::string path, SessionState state) {
  {
    std::lock_guard lock(mutex_);
    // Emplacing into the optional destroys any save still waiting, so only the latest one is
    // written.
    pending_.emplace(std::move(path), std::move(state));
  }
  changed_.notify_all();
}

void SessionSaver::Flush() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !pending_ && !writing_; });
}

void SessionSaver::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ || stop_; });
    // With stop_ set but a save pending, the loop writes it first and returns on a later pass.
    if (!pending_) return;  // stopping, nothing left to write
    auto [path, state] = std::move(*pending_);
    pending_.reset();
    writing_ = true;
    // The write runs unlocked so Save can queue meanwhile; writing_ keeps Flush waiting until it
    // ends.
    lock.unlock();
    const std::string error = WriteSessionFile(path, state);
    if (done_) done_(path, error);
    lock.lock();
    writing_ = false;
    changed_.notify_all();
  }
}

}  // namespace tramo::crawl
