/*
 * Runs timers and posted work inside the caller of advance(), setting the clock to each call's due
 * time first, so callbacks that schedule more work count from that moment.
 */
#include "platform/base/manualloop.h"

#include <algorithm>

namespace wc {

int ManualLoop::callAfter(std::uint64_t ms, std::function<void()> fn) {
  const int id = next_++;
  calls_[id] = {now_ + ms, std::move(fn)};
  return id;
}

void ManualLoop::runPosted() {
  while (!posted_.empty()) {
    auto fn = std::move(posted_.front());
    posted_.pop_front();
    fn();
  }
}

void ManualLoop::advance(std::uint64_t ms) {
  const std::uint64_t end = now_ + ms;
  for (;;) {
    runPosted();
    // The earliest due call; among calls due at the same time, the first one made.
    auto due = calls_.end();
    for (auto i = calls_.begin(); i != calls_.end(); ++i)
      if (i->second.first <= end && (due == calls_.end() || i->second.first < due->second.first)) due = i;
    if (due == calls_.end()) break;
    // A callback may have slept past this due time, and the clock must not go back.
    now_ = std::max(now_, due->second.first);
    // Moved out and erased before it runs, since fn may itself add or cancel calls.
    auto fn = std::move(due->second.second);
    calls_.erase(due);
    fn();
  }
  now_ = std::max(now_, end);
  runPosted();
}

}  // namespace wc
