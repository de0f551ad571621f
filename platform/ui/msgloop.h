// The user-interface thread's message loop.
//
// One queue of posted messages and posted work, and one schedule of window timers
// and delayed calls, shared by two drivers: QtLoop runs them inside Qt's event loop
// (the program), VirtualLoop runs them on a virtual clock (the tests). Both give
// the same order of events:
//   - posted messages and posted work run in posting order, after the handler that
//     posted them has returned;
//   - a WM_TIMER is generated only when no posted message is waiting, as classic
//     loops do; a due timer fires once however late it is, then is due again one
//     period after it fired;
//   - timers due at the same moment fire in the order they were started;
//   - SetTimer with an id that already runs on that window replaces its period.
// The loop is the wc::EventLoop of the program while it is installed, so the layers
// below the toolkit see its clock.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/eventloop.h"
#include "platform/ui/winuser.h"

namespace wc::ui {

class CWnd;
class CDialog;
class CMenu;

// State of one modal run (a dialog's DoModal, a message box, a popup menu).
struct ModalRun {
  bool ended = false;
  int result = 0;
  std::string what;  // for diagnostics: "dialog 147 \"Progressing ....\""
  void* native = nullptr;  // the driver's own record (a QEventLoop for QtLoop)
};

class UiLoop : public wc::EventLoop {
 public:
  UiLoop();
  ~UiLoop() override;
  UiLoop(const UiLoop&) = delete;
  UiLoop& operator=(const UiLoop&) = delete;

  // ---- wc::EventLoop ----
  void post(std::function<void()> fn) override;
  int callAfter(std::uint64_t ms, std::function<void()> fn) override;
  void cancel(int callId) override;

  // ---- window messages and timers ----
  void postMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // Removes the first waiting message for hwnd (0: any window) in [first, last];
  // for WM_TIMER also a due timer of that window (which is then rescheduled).
  bool peekMessage(MSG* out, HWND hwnd, UINT first, UINT last, UINT flags);
  void setTimer(HWND hwnd, UINT_PTR id, UINT periodMs);
  bool killTimer(HWND hwnd, UINT_PTR id);
  void killTimers(HWND hwnd);
  bool hasTimer(HWND hwnd, UINT_PTR id) const;
  // Drops every waiting message of a window that is being destroyed.
  void forgetWindow(HWND hwnd);

  // Runs one waiting item: a posted message or work item if any, else the earliest
  // due timer or delayed call. Returns false when nothing was ready.
  bool dispatchOne();
  // Runs posted items until none is left (timers do not run meanwhile).
  void drainPosted();
  bool hasPosted() const { return !queue_.empty(); }
  // Milliseconds until the next timer or delayed call is due (0 if overdue), or
  // UINT64_MAX when none is scheduled.
  std::uint64_t msUntilNextDue() const;
  // Milliseconds a loop on the real clock sleeps before its next wake-up: until the
  // next due entry, or a little later when other window timers fall due shortly
  // after it, so that they fire in one wake-up. A window timer may wait up to a
  // twentieth of its period (kTimerSlackDivisor); delayed calls do not wait. Timers
  // fired together are due again from the same moment, so periodic timers whose
  // periods divide one another stay together instead of drifting apart.
  std::uint64_t msUntilNextWake() const;
  static constexpr UINT kTimerSlackDivisor = 20;
  std::size_t timerCount() const { return schedule_.size(); }

  // ---- modal runs ----
  // Runs the loop until run.ended; returns run.result.
  virtual int runModal(ModalRun& run) = 0;
  virtual void endModal(ModalRun& run, int result) = 0;
  // Modal dialogs, message boxes and menus count themselves open while they run,
  // so the message filter knows that a key arrives inside a modal loop.
  void enterModal() { ++modalDepth_; }
  void leaveModal() { --modalDepth_; }
  bool inModalLoop() const { return modalDepth_ > 0; }
  int modalDepth() const { return modalDepth_; }

  // True for the virtual-clock test loop (scripted modal answers instead of windows).
  virtual bool isVirtual() const { return false; }

 protected:
  // Called when the queue goes from empty to non-empty or the schedule changes, so
  // the driver can wake up.
  virtual void wake() {}
  int modalDepth_ = 0;

 private:
  struct Item {
    HWND hwnd = 0;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::function<void()> fn;  // set for posted work
  };
  // A timer is keyed by (window, id); delayed calls use window 0 and their own id
  // space (their ids have the top bit set).
  struct Key {
    HWND hwnd;
    UINT_PTR id;
    bool operator==(const Key& o) const { return hwnd == o.hwnd && id == o.id; }
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const { return std::hash<std::uint64_t>()(k.hwnd * 1000003u ^ k.id); }
  };
  struct Slot {
    std::uint64_t due;
    std::uint64_t seq;
    Key key;
    bool operator<(const Slot& o) const { return due != o.due ? due < o.due : seq < o.seq; }
  };
  struct Timer {
    std::set<Slot>::iterator slot;
    std::uint64_t seq = 0;  // start order: kept while the timer runs, new on SetTimer
    UINT period = 0;
    std::function<void()> fn;  // delayed call; empty for window timers
  };
  void schedule(const Key& key, std::uint64_t due, UINT period, std::function<void()> fn);
  void unschedule(std::unordered_map<Key, Timer, KeyHash>::iterator it);
  bool fireDue();

  std::deque<Item> queue_;
  std::set<Slot> schedule_;
  std::unordered_map<Key, Timer, KeyHash> timers_;
  std::uint64_t seq_ = 0;
  UINT_PTR nextCallId_ = 1;
};

// The real loop: driven by Qt's event loop (needs a QApplication).
class QtLoop : public UiLoop {
 public:
  QtLoop();
  ~QtLoop() override;
  std::uint64_t nowMs() const override;
  void sleepMs(std::uint32_t ms) override;
  int watchReadable(int fd, std::function<void()> onReadable) override;
  void unwatch(int watchId) override;
  int runModal(ModalRun& run) override;
  void endModal(ModalRun& run, int result) override;
  // Runs the loop until quit() (for programs without a modal main window).
  void run();
  void quit();
  // Processes what is ready now without blocking (Qt events, posted items, due timers).
  void processReady();

 protected:
  void wake() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The test loop: a virtual clock that moves only when the test (or a modal run)
// lets it. Modal dialogs are answered by responders, popup menus by menu answers.
class VirtualLoop : public UiLoop {
 public:
  explicit VirtualLoop(std::uint64_t startMs = 1000000);
  ~VirtualLoop() override;
  std::uint64_t nowMs() const override { return now_; }
  // Advances the clock without running anything (as a blocked thread would).
  void sleepMs(std::uint32_t ms) override { now_ += ms; }
  int watchReadable(int fd, std::function<void()> onReadable) override;
  void unwatch(int watchId) override;
  int runModal(ModalRun& run) override;
  void endModal(ModalRun& run, int result) override;
  bool isVirtual() const override { return true; }

  // Runs everything that becomes due within the next ms milliseconds, in order,
  // then leaves the clock at now + ms with the posted queue drained.
  void advance(std::uint64_t ms);
  // Runs posted items and overdue timers without moving the clock.
  void runPending();
  // Lets ms of virtual time pass while a message box, a dialog or a menu is up and
  // its user has not answered yet, as the real loop does: posted messages, device
  // events and due timers run, and the message filter sees a modal loop. Called from
  // MessageBoxRecorder::WhileOpen, a dialog responder or a menu answer.
  void runWhileOpen(std::uint64_t ms);

  // Answers a modal dialog when it opens (after OnInitDialog). The responder may
  // read and set controls, press buttons or end the dialog; if it leaves the
  // dialog open, virtual time runs until something ends it.
  using DialogResponder = std::function<void(CDialog&)>;
  void respondToDialog(UINT templateId, DialogResponder fn);
  void respondToCaption(const std::string& caption, DialogResponder fn);
  void clearResponders();
  // Answers the next popup menus in order: a command id, or 0 to dismiss. A
  // function answer sees the menu as shown. Without an answer the menu is dismissed.
  void answerMenu(UINT commandId);
  void answerMenu(std::function<UINT(const CMenu&)> fn);
  std::size_t pendingMenuAnswers() const { return menuAnswers_.size(); }

  // How long a modal run may let virtual time pass before it is called stuck.
  void setModalTimeLimit(std::uint64_t ms) { modalLimitMs_ = ms; }
  // Called when a modal run can never end (nothing waiting, no timer) or runs past
  // the time limit; the run then ends with -1. The default prints the reason and
  // records it in failures().
  void setFailureHandler(std::function<void(const std::string&)> fn) { onFailure_ = std::move(fn); }
  const std::vector<std::string>& failures() const { return failures_; }

  // Used by the toolkit.
  void runDialogResponder(CDialog& dlg);
  UINT takeMenuAnswer(const CMenu& menu);

 private:
  void pollDescriptors();
  std::uint64_t now_;
  std::uint64_t modalLimitMs_ = 3600ull * 1000;
  std::map<UINT, DialogResponder> byTemplate_;
  std::map<std::string, DialogResponder> byCaption_;
  std::deque<std::function<UINT(const CMenu&)>> menuAnswers_;
  std::function<void(const std::string&)> onFailure_;
  std::vector<std::string> failures_;
  struct Watch {
    int fd;
    std::function<void()> cb;
  };
  std::map<int, Watch> watches_;
  int nextWatch_ = 1;
};

// The loop the toolkit uses; installing one also makes it wc::currentLoop().
// Without an installed loop, the toolkit creates a QtLoop on first use.
UiLoop& uiLoop();
void InstallLoop(UiLoop* loop);  // not owned; nullptr uninstalls
VirtualLoop* virtualLoop();      // the installed loop if it is virtual, else nullptr

// ---- the classic message functions ----
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// HWND_BROADCAST posts to every top-level window of the process, and registered
// messages also go through the broadcast hook (see SetBroadcastHook).
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT periodMs);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
void Sleep(DWORD ms);
DWORD GetTickCount();

// Registered messages: the same name gives the same number within a process; the
// numbers lie in 0xC000-0xFFFF. Names compare without regard to case.
UINT RegisterWindowMessage(const std::string& name);
// The name of a registered message number, or "" for other numbers.
std::string RegisteredMessageName(UINT msg);

// Cross-process delivery of broadcast registered messages. With a hook set, a
// broadcast goes only to the hook, and local delivery happens when the hook's bus
// hands the message back through DeliverBroadcast (the bus echoes to its sender).
using BroadcastHook = std::function<void(const std::string& name, WPARAM wParam, LPARAM lParam)>;
BroadcastHook SetBroadcastHook(BroadcastHook hook);
void DeliverBroadcast(const std::string& name, WPARAM wParam, LPARAM lParam);

}  // namespace wc::ui
