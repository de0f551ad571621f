// The one-thread event loop seen by the layers below the window toolkit.
//
// Everything in the program runs on one thread. Layers that need time, deferred
// work or readiness of a file descriptor (the simulated air, the socket transport
// of the request library, device notifications) ask the current loop. The window
// toolkit installs its own loop (the real Qt-driven one, or the virtual-clock loop
// of the tests); programs without windows (wcsim serve, the command-line tools)
// use PollLoop.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <deque>

namespace wc {

class EventLoop {
 public:
  virtual ~EventLoop() = default;
  // Milliseconds on the loop's clock (monotonic; virtual in tests).
  virtual std::uint64_t nowMs() const = 0;
  // Blocks the thread for ms milliseconds, as Sleep() does. A virtual loop advances
  // its clock instead (without running timers or posted work meanwhile).
  virtual void sleepMs(std::uint32_t ms) = 0;
  // Calls onReadable on the loop's thread whenever fd has data (or is closed).
  virtual int watchReadable(int fd, std::function<void()> onReadable) = 0;
  virtual void unwatch(int watchId) = 0;
  // Runs fn after the current handler has returned, in posting order.
  virtual void post(std::function<void()> fn) = 0;
  // Runs fn once, ms milliseconds from now; returns an id for cancel().
  virtual int callAfter(std::uint64_t ms, std::function<void()> fn) = 0;
  virtual void cancel(int callId) = 0;
};

// The loop installed for this thread's program; a PollLoop until someone installs another.
EventLoop& currentLoop();
// Installs loop (not owned); nullptr restores the built-in PollLoop.
void setCurrentLoop(EventLoop* loop);

// A plain poll(2)-based loop on the steady clock.
class PollLoop : public EventLoop {
 public:
  PollLoop();
  ~PollLoop() override;

  std::uint64_t nowMs() const override;
  void sleepMs(std::uint32_t ms) override;
  int watchReadable(int fd, std::function<void()> onReadable) override;
  void unwatch(int watchId) override;
  void post(std::function<void()> fn) override;
  int callAfter(std::uint64_t ms, std::function<void()> fn) override;
  void cancel(int callId) override;

  // Runs until quit() is called.
  void run();
  void quit() { quit_ = true; }
  // Runs posted work and due calls, then waits up to timeoutMs for a descriptor or
  // the next call; returns after one round.
  void runOnce(int timeoutMs);

 private:
  struct Watch {
    int fd;
    std::function<void()> cb;
  };
  struct Call {
    std::uint64_t due;
    std::function<void()> fn;
  };
  bool runDue();
  std::map<int, Watch> watches_;
  std::map<int, Call> calls_;
  std::deque<std::function<void()>> posted_;
  int nextId_ = 1;
  bool quit_ = false;
};

}  // namespace wc
