/*
 * Runs posted functions, timed calls and descriptor callbacks inside the caller of runOnce. Each
 * pass runs what is due, waits in poll no longer than the earliest timed call allows, dispatches
 * the ready descriptors and runs due work once more. Code reaches the loop through currentLoop,
 * which falls back to a built-in one when none is set.
 */
#include "platform/base/eventloop.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <vector>

namespace wc {

namespace {
EventLoop* g_loop = nullptr;
PollLoop& builtin() {
  static PollLoop loop;
  return loop;
}
}  // namespace

EventLoop& currentLoop() { return g_loop ? *g_loop : builtin(); }
void setCurrentLoop(EventLoop* loop) { g_loop = loop; }

PollLoop::PollLoop() = default;
PollLoop::~PollLoop() = default;

std::uint64_t PollLoop::nowMs() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
}

void PollLoop::sleepMs(std::uint32_t ms) {
  // nanosleep writes the unslept remainder back into ts, so a sleep cut short by a signal resumes
  // with the rest.
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

int PollLoop::watchReadable(int fd, std::function<void()> onReadable) {
  int id = nextId_++;
  watches_[id] = Watch{fd, std::move(onReadable)};
  return id;
}

void PollLoop::unwatch(int watchId) { watches_.erase(watchId); }

void PollLoop::post(std::function<void()> fn) { posted_.push_back(std::move(fn)); }

int PollLoop::callAfter(std::uint64_t ms, std::function<void()> fn) {
  int id = nextId_++;
  calls_[id] = Call{nowMs() + ms, std::move(fn)};
  return id;
}

void PollLoop::cancel(int callId) { calls_.erase(callId); }

bool PollLoop::runDue() {
  bool ran = false;
  while (!posted_.empty()) {
    auto fn = std::move(posted_.front());
    posted_.pop_front();
    fn();
    ran = true;
  }
  // The time is read once, so a call that re-arms itself with a delay waits for a later pass.
  std::uint64_t now = nowMs();
  // Run due calls in due order; a call may add or cancel others.
  for (;;) {
    auto it = std::min_element(calls_.begin(), calls_.end(),
                               [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
    if (it == calls_.end() || it->second.due > now) break;
    // Moved out and erased before it runs, since fn may itself change calls_.
    auto fn = std::move(it->second.fn);
    calls_.erase(it);
    fn();
    ran = true;
  }
  return ran;
}

void PollLoop::runOnce(int timeoutMs) {
  if (runDue()) timeoutMs = 0;
  if (!posted_.empty()) timeoutMs = 0;
  if (!calls_.empty()) {
    std::uint64_t now = nowMs();
    std::uint64_t next = UINT64_MAX;
    for (const auto& [id, c] : calls_) next = std::min(next, c.due);
    // A call due at 1500 with now at 1200 gives 300, which replaces a timeout of -1 but not one of
    // 100. The cap keeps the value within int.
    int wait = next <= now ? 0 : static_cast<int>(std::min<std::uint64_t>(next - now, 1u << 30));
    if (timeoutMs < 0 || wait < timeoutMs) timeoutMs = wait;
  }
  std::vector<pollfd> fds;
  std::vector<int> ids;
  for (const auto& [id, w] : watches_) {
    fds.push_back(pollfd{w.fd, POLLIN, 0});
    ids.push_back(id);
  }
  int n = ::poll(fds.data(), fds.size(), timeoutMs);
  if (n > 0) {
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      auto it = watches_.find(ids[i]);  // an earlier callback may have removed it
      if (it != watches_.end()) {
        // A copy, so a callback that unwatches itself does not destroy the function being run.
        auto cb = it->second.cb;
        cb();
      }
    }
  }
  runDue();
}

void PollLoop::run() {
  quit_ = false;
  while (!quit_) runOnce(-1);
}

}  // namespace wc
