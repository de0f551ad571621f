// A loop whose clock moves only when its owner says so.
//
// Programs below the window toolkit that must not depend on real time (the unit
// tests of the simulated air and the driver layer, the benchmarks, the fuzzers)
// install one of these. advance() runs posted work and every call that falls due
// on the way, in time order; sleepMs() moves the clock alone, as a blocking sleep
// on the one thread would. It watches no descriptors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <utility>

#include "platform/base/eventloop.h"

namespace wc {

class ManualLoop : public EventLoop {
 public:
  explicit ManualLoop(std::uint64_t startMs = 1000000) : now_(startMs) {}

  std::uint64_t nowMs() const override { return now_; }
  void sleepMs(std::uint32_t ms) override { now_ += ms; }
  int watchReadable(int, std::function<void()>) override { return 0; }
  void unwatch(int) override {}
  void post(std::function<void()> fn) override { posted_.push_back(std::move(fn)); }
  int callAfter(std::uint64_t ms, std::function<void()> fn) override;
  void cancel(int callId) override { calls_.erase(callId); }

  // Runs posted work, including work posted meanwhile, in posting order.
  void runPosted();
  // Moves the clock forward by ms, running every call that falls due on the way.
  void advance(std::uint64_t ms);
  std::size_t pendingCalls() const { return calls_.size(); }

 private:
  std::uint64_t now_;
  int next_ = 1;
  std::map<int, std::pair<std::uint64_t, std::function<void()>>> calls_;
  std::deque<std::function<void()>> posted_;
};

}  // namespace wc
