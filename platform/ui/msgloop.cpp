/*
 * Queues posted work and messages, keeps timers and delayed calls ordered by due time, and runs
 * them one at a time on Qt's event loop or on a simulated clock. Posting and scheduling call
 * wake(), from which the Qt driver queues a pump that dispatches in slices and then arms one
 * QTimer for the next entry; the virtual driver jumps its clock to that entry instead. Modal runs
 * nest a further loop over the same queue and schedule until they are marked ended. The free
 * functions at the end act on whichever loop uiLoop() returns.
 */
#include "platform/ui/msgloop.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/base/strutil.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/wnd.h"

namespace wc::ui {

namespace {
// Window timer ids have this bit masked off, so a delayed call and a window timer can share
// timers_ without their keys meeting.
constexpr UINT_PTR kCallBit = UINT_PTR(1) << (sizeof(UINT_PTR) * 8 - 1);
constexpr UINT kMinTimerPeriod = 10;  // as classic window timers

UiLoop* g_installed = nullptr;
// Kept once created, even while another loop is installed, so uninstalling returns to it with its
// queue and timers intact.
std::unique_ptr<UiLoop> g_fallback;

// The monotonic clock does not jump when the system time is set, so due times stay valid.
std::uint64_t steadyMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
}
}  // namespace

// ---------------------------------------------------------------------------
// UiLoop: the queue and the schedule

UiLoop::UiLoop() = default;
UiLoop::~UiLoop() = default;

void UiLoop::post(std::function<void()> fn) {
  bool wasEmpty = queue_.empty();
  queue_.push_back(Item{0, 0, 0, 0, std::move(fn)});
  // Only the first item of an empty queue needs a wake-up; the pump it causes also takes care of
  // the items behind it.
  if (wasEmpty) wake();
}

void UiLoop::postMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  bool wasEmpty = queue_.empty();
  queue_.push_back(Item{hwnd, msg, wParam, lParam, {}});
  if (wasEmpty) wake();
}

// Starts or restarts a timer. timers_ finds an entry by key and schedule_ orders entries by due
// time; each refers to the other, so both must change together. A restart takes a new seq and so
// goes behind timers already set for the same moment.
void UiLoop::schedule(const Key& key, std::uint64_t due, UINT period, std::function<void()> fn) {
  auto it = timers_.find(key);
  if (it != timers_.end()) {
    // Set elements cannot be changed in place, so a new due time means erasing the slot and
    // inserting another.
    schedule_.erase(it->second.slot);
  } else {
    it = timers_.emplace(key, Timer{}).first;
  }
  it->second.seq = seq_++;
  it->second.slot = schedule_.insert(Slot{due, it->second.seq, key}).first;
  it->second.period = period;
  if (fn) it->second.fn = std::move(fn);
  wake();
}

void UiLoop::unschedule(std::unordered_map<Key, Timer, KeyHash>::iterator it) {
  schedule_.erase(it->second.slot);
  timers_.erase(it);
}

int UiLoop::callAfter(std::uint64_t ms, std::function<void()> fn) {
  UINT_PTR id = nextCallId_++;
  // The counter returns to 1 before an id could exceed what the int return value holds.
  if (nextCallId_ >= static_cast<UINT_PTR>(std::numeric_limits<int>::max())) nextCallId_ = 1;
  schedule(Key{0, id | kCallBit}, nowMs() + ms, 0, std::move(fn));
  return static_cast<int>(id);
}

void UiLoop::cancel(int callId) {
  auto it = timers_.find(Key{0, static_cast<UINT_PTR>(callId) | kCallBit});
  if (it != timers_.end()) unschedule(it);
}

void UiLoop::setTimer(HWND hwnd, UINT_PTR id, UINT periodMs) {
  // A shorter period is raised to 10 ms, so a period of 0 does not leave the timer permanently
  // due.
  UINT period = std::max(periodMs, kMinTimerPeriod);
  schedule(Key{hwnd, id & ~kCallBit}, nowMs() + period, period, {});
}

bool UiLoop::killTimer(HWND hwnd, UINT_PTR id) {
  auto it = timers_.find(Key{hwnd, id & ~kCallBit});
  if (it == timers_.end()) return false;
  unschedule(it);
  return true;
}

bool UiLoop::hasTimer(HWND hwnd, UINT_PTR id) const { return timers_.count(Key{hwnd, id & ~kCallBit}) != 0; }

void UiLoop::killTimers(HWND hwnd) {
  // Delayed calls are keyed under window 0, so going on here would cancel all of them.
  if (hwnd == 0) return;
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->first.hwnd == hwnd) {
      schedule_.erase(it->second.slot);
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
}

void UiLoop::forgetWindow(HWND hwnd) {
  killTimers(hwnd);
  queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                              [hwnd](const Item& i) { return !i.fn && i.hwnd == hwnd; }),
               queue_.end());
}

bool UiLoop::fireDue() {
  if (schedule_.empty()) return false;
  // A copy, since the slot in the set is erased below while its key is still needed.
  const Slot first = *schedule_.begin();
  std::uint64_t now = nowMs();
  if (first.due > now) return false;
  auto it = timers_.find(first.key);
  if (first.key.id & kCallBit) {
    // Moved out and unscheduled before it runs, so the function may schedule or cancel calls, and
    // a modal loop inside it cannot fire it a second time.
    auto fn = std::move(it->second.fn);
    unschedule(it);
    fn();
    return true;
  }
  // A window timer: due again one period after this tick is generated.
  schedule_.erase(it->second.slot);
  // Rescheduled before the dispatch, because the handler may kill the timer or open a modal loop
  // in which it must keep ticking. The period counts from now: a 100 ms timer due at 1000 but
  // reached at 1350 fires once and is next due at 1450. Keeping seq preserves its place among
  // ties.
  it->second.slot = schedule_.insert(Slot{now + it->second.period, it->second.seq, first.key}).first;
  HWND hwnd = first.key.hwnd;
  UINT_PTR id = first.key.id;
  // A timer that outlived its window is removed at its next tick; the result is still true because
  // an entry was consumed.
  if (!IsWindow(hwnd)) {
    killTimer(hwnd, id);
    return true;
  }
  CWnd::Dispatch(hwnd, WM_TIMER, id, 0);
  return true;
}

bool UiLoop::dispatchOne() {
  if (!queue_.empty()) {
    // Taken off the queue before it runs, since the handler may post more items or run a nested
    // loop over this same queue.
    Item item = std::move(queue_.front());
    queue_.pop_front();
    if (item.fn) {
      item.fn();
    } else if (IsWindow(item.hwnd)) {
      CWnd::Dispatch(item.hwnd, item.msg, item.wParam, item.lParam);
    }
    return true;
  }
  return fireDue();
}

void UiLoop::drainPosted() {
  // Items posted by these handlers run as well, so the loop ends only once a handler leaves
  // nothing new behind.
  while (!queue_.empty()) {
    Item item = std::move(queue_.front());
    queue_.pop_front();
    if (item.fn) {
      item.fn();
    } else if (IsWindow(item.hwnd)) {
      CWnd::Dispatch(item.hwnd, item.msg, item.wParam, item.lParam);
    }
  }
}

std::uint64_t UiLoop::msUntilNextDue() const {
  if (schedule_.empty()) return UINT64_MAX;
  std::uint64_t due = schedule_.begin()->due;
  std::uint64_t now = nowMs();
  return due <= now ? 0 : due - now;
}

std::uint64_t UiLoop::msUntilNextWake() const {
  if (schedule_.empty()) return UINT64_MAX;
  const std::uint64_t now = nowMs();
  auto slackOf = [this](const Slot& s) -> std::uint64_t {
    // With no slack, a delayed call pulls the limit down to its own due time, so no later entry
    // can hold it back.
    if (s.key.id & kCallBit) return 0;
    return timers_.at(s.key).period / kTimerSlackDivisor;
  };
  auto it = schedule_.begin();
  if (it->due <= now) return 0;
  // Wake at the latest due time that none of the entries woken with it would
  // pass its own slack for.
  std::uint64_t wake = it->due;
  std::uint64_t limit = it->due + slackOf(*it);
  // Example at now = 900: A is due at 1000 with period 1000, so the limit is 1050. B, due at 1030
  // with period 200, moves the wake to 1030 and cuts the limit to 1040. C, due at 1045, is past
  // that and waits for another wake-up. The result is 130.
  for (++it; it != schedule_.end() && it->due <= limit; ++it) {
    wake = it->due;
    limit = std::min(limit, it->due + slackOf(*it));
  }
  return wake - now;
}

bool UiLoop::peekMessage(MSG* out, HWND hwnd, UINT first, UINT last, UINT flags) {
  // A range of 0 to 0 means no filter on the message number.
  bool any = first == 0 && last == 0;
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    // Posted work has no message to report, so it is passed over and stays queued for
    // dispatchOne().
    if (it->fn) continue;
    if (hwnd != 0 && it->hwnd != hwnd) continue;
    if (!any && (it->msg < first || it->msg > last)) continue;
    if (out) *out = MSG{it->hwnd, it->msg, it->wParam, it->lParam, static_cast<DWORD>(nowMs()), {}};
    if (flags & PM_REMOVE) queue_.erase(it);
    return true;
  }
  // Timers are looked at only when no queued message matched, even if other messages are still
  // waiting.
  if (any || (first <= WM_TIMER && WM_TIMER <= last)) {
    std::uint64_t now = nowMs();
    for (const Slot& s : schedule_) {
      // The schedule is sorted by due time, so the first entry in the future ends the search.
      if (s.due > now) break;
      if (s.key.id & kCallBit) continue;
      if (hwnd != 0 && s.key.hwnd != hwnd) continue;
      if (out) *out = MSG{s.key.hwnd, WM_TIMER, s.key.id, 0, static_cast<DWORD>(now), {}};
      // Without PM_REMOVE the timer stays due and the next peek reports it again. With it, the
      // timer moves one period on from now, as when it is dispatched.
      if (flags & PM_REMOVE) {
        auto it = timers_.find(s.key);
        Key key = s.key;  // s dies with its slot
        schedule_.erase(it->second.slot);
        it->second.slot = schedule_.insert(Slot{now + it->second.period, it->second.seq, key}).first;
      }
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// QtLoop

struct QtLoop::Impl {
  QtLoop* owner = nullptr;
  // Receiver of the queued pumps and signal connections; when it is destroyed, Qt drops those
  // still pending.
  QObject context;
  QTimer timer;
  // True while a pump is queued, so that many wake-ups cause only one.
  bool wakePending = false;
  std::map<int, std::unique_ptr<QSocketNotifier>> notifiers;
  int nextWatch = 1;
  QEventLoop* runLoop = nullptr;
  // The modal runs in progress, innermost last, with the modal depth each began at.
  struct Frame {
    ModalRun* run;
    int depth;
  };
  std::vector<Frame> frames;

  // Once the innermost modal run has ended, nothing more is dispatched inside it:
  // what is still waiting runs after the run has returned, in the loop around it.
  // A message box or menu opened after the end counts as a run of its own.
  bool innermostEnded() const {
    // Suppose a run began at depth 1 and has ended: dispatching stops while the depth is 1, and
    // resumes if a box opened afterwards raises it to 2.
    return !frames.empty() && frames.back().run->ended && owner->modalDepth() == frames.back().depth;
  }

  void pump() {
    // Cleared first, so that a handler that posts work or enters a nested loop can queue the next
    // pump while this one is still on the stack.
    wakePending = false;
    std::uint64_t start = steadyMs();
    // Work in slices so that Qt's own events (input, painting) keep flowing.
    int n = 0;
    while (!innermostEnded() && owner->dispatchOne()) {
      // The clock is read only after every 256th item; once 8 ms have passed, the rest is left to
      // the pump that arm() requests.
      if ((++n & 255) == 0 && steadyMs() - start >= 8) break;
    }
    arm();
  }
  // Chooses how the next pump comes about: at once for posted items or overdue entries, by the
  // QTimer for later ones, and not at all when nothing is scheduled.
  void arm() {
    if (owner->hasPosted()) {
      requestPump();
      return;
    }
    std::uint64_t next = owner->msUntilNextWake();
    if (next == UINT64_MAX) {
      timer.stop();
      return;
    }
    if (next == 0) {
      requestPump();
      return;
    }
    // The cap of 2^30 ms, about 12 days, keeps the value within int. If the timer fires before the
    // entry is due, the pump finds nothing ready and arms it again.
    timer.start(static_cast<int>(std::min<std::uint64_t>(next, 1u << 30)));
  }
  void requestPump() {
    if (wakePending) return;
    wakePending = true;
    // Queued, so the pump starts from the event loop and not inside the call that posted the item.
    QMetaObject::invokeMethod(&context, [this] { pump(); }, Qt::QueuedConnection);
  }
};

QtLoop::QtLoop() : impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  // Single shot, because each pump works out the next wait afresh.
  impl_->timer.setSingleShot(true);
  impl_->timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&impl_->timer, &QTimer::timeout, &impl_->context, [this] { impl_->pump(); });
}

QtLoop::~QtLoop() = default;

std::uint64_t QtLoop::nowMs() const { return steadyMs(); }

void QtLoop::sleepMs(std::uint32_t ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // An interrupted nanosleep writes the remaining time back into ts, so the loop sleeps only for
  // what is left.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

void QtLoop::wake() { impl_->requestPump(); }

int QtLoop::watchReadable(int fd, std::function<void()> onReadable) {
  int id = impl_->nextWatch++;
  auto n = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(n.get(), &QSocketNotifier::activated, &impl_->context, [cb = std::move(onReadable)] { cb(); });
  impl_->notifiers[id] = std::move(n);
  return id;
}

void QtLoop::unwatch(int watchId) {
  auto it = impl_->notifiers.find(watchId);
  if (it == impl_->notifiers.end()) return;
  // Deletion waits for the event loop, so the notifier is disabled now to stop further activations
  // until then.
  it->second->setEnabled(false);
  // The notifier may be the one whose signal is running; delete it later.
  it->second.release()->deleteLater();
  impl_->notifiers.erase(it);
}

int QtLoop::runModal(ModalRun& run) {
  // Calling quit() on a QEventLoop before exec() has no effect, so a run that ended early must not
  // enter the loop.
  if (run.ended) return run.result;
  QEventLoop loop;
  run.native = &loop;
  impl_->frames.push_back(Impl::Frame{&run, modalDepth_});
  // This call may come from a handler inside a pump that is now suspended, and items already
  // queued cause no new wake-up. Arming here gives the nested loop a pump of its own.
  impl_->arm();
  loop.exec(QEventLoop::AllEvents);
  impl_->frames.pop_back();
  run.native = nullptr;
  return run.result;
}

void QtLoop::endModal(ModalRun& run, int result) {
  // The flag is set even when no Qt loop is running yet; runModal() checks it on entry, and the
  // pump checks it before each item.
  run.ended = true;
  run.result = result;
  if (run.native) static_cast<QEventLoop*>(run.native)->quit();
}

void QtLoop::run() {
  QEventLoop loop;
  impl_->runLoop = &loop;
  impl_->arm();
  loop.exec();
  impl_->runLoop = nullptr;
}

void QtLoop::quit() {
  if (impl_->runLoop) impl_->runLoop->quit();
}

void QtLoop::processReady() {
  // Qt's events go first, as they may post items that the loop below then runs in the same call.
  QCoreApplication::processEvents();
  while (dispatchOne()) {
  }
  impl_->arm();
}

// ---------------------------------------------------------------------------
// VirtualLoop

VirtualLoop::VirtualLoop(std::uint64_t startMs) : now_(startMs) {}
VirtualLoop::~VirtualLoop() {
  // Uninstalls itself so that g_installed does not point to a destroyed loop.
  if (g_installed == this) InstallLoop(nullptr);
}

int VirtualLoop::watchReadable(int fd, std::function<void()> onReadable) {
  int id = nextWatch_++;
  watches_[id] = Watch{fd, std::move(onReadable)};
  return id;
}

void VirtualLoop::unwatch(int watchId) { watches_.erase(watchId); }

// Checks real descriptors without waiting, since virtual time says nothing about when device data
// arrives.
void VirtualLoop::pollDescriptors() {
  if (watches_.empty()) return;
  std::vector<pollfd> fds;
  std::vector<int> ids;
  for (const auto& [id, w] : watches_) {
    fds.push_back(pollfd{w.fd, POLLIN, 0});
    ids.push_back(id);
  }
  if (::poll(fds.data(), fds.size(), 0) <= 0) return;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    // Hang-ups and errors set revents too, so the callback also runs when the other end has
    // closed.
    if (fds[i].revents == 0) continue;
    // Looked up again by id, because an earlier callback may have removed this watch. The copy
    // below lets a callback remove its own.
    auto it = watches_.find(ids[i]);
    if (it != watches_.end()) {
      auto cb = it->second.cb;
      cb();
    }
  }
}

void VirtualLoop::runPending() {
  pollDescriptors();
  while (dispatchOne()) {
  }
}

// Steps from one due time to the next, so that handlers see the clock at their own due time. With
// now at 1000, a 40 ms timer just started and ms = 100, it fires at 1040 and 1080, and the clock
// ends at 1100. An entry due exactly at the target still runs.
void VirtualLoop::advance(std::uint64_t ms) {
  const std::uint64_t target = now_ + ms;
  for (;;) {
    pollDescriptors();
    if (dispatchOne()) continue;
    std::uint64_t next = msUntilNextDue();
    // UINT64_MAX is tested first, because adding it to now_ would wrap around.
    if (next == UINT64_MAX || now_ + next > target) break;
    now_ += next;
  }
  // A handler that sleeps may already have moved the clock past the target; it is not turned back.
  if (now_ < target) now_ = target;
  drainPosted();
}

void VirtualLoop::runWhileOpen(std::uint64_t ms) {
  enterModal();
  advance(ms);
  leaveModal();
}

int VirtualLoop::runModal(ModalRun& run) {
  const std::uint64_t start = now_;
  while (!run.ended) {
    pollDescriptors();
    if (dispatchOne()) continue;
    std::uint64_t next = msUntilNextDue();
    // Stays empty while the run may go on. The limit is tested against the time the next entry
    // would bring: with the default of 3600000 ms, an entry due exactly that long after the start
    // still runs, and one due a millisecond later ends the run.
    std::string reason;
    if (next == UINT64_MAX) {
      reason = run.what + " can never end: no message is waiting, no timer runs and no responder ended it";
    } else if (now_ + next - start > modalLimitMs_) {
      reason = wc::Format("%s is still open after %llu ms of virtual time", run.what.c_str(),
                          static_cast<unsigned long long>(modalLimitMs_));
    }
    if (!reason.empty()) {
      failures_.push_back(reason);
      if (onFailure_) {
        onFailure_(reason);
      } else {
        std::fprintf(stderr, "wcpanel toolkit: %s\n", reason.c_str());
      }
      run.ended = true;
      run.result = -1;
      break;
    }
    now_ += next;
  }
  return run.result;
}

void VirtualLoop::endModal(ModalRun& run, int result) {
  run.ended = true;
  run.result = result;
}

void VirtualLoop::respondToDialog(UINT templateId, DialogResponder fn) { byTemplate_[templateId] = std::move(fn); }
void VirtualLoop::respondToCaption(const std::string& caption, DialogResponder fn) {
  byCaption_[caption] = std::move(fn);
}
void VirtualLoop::clearResponders() {
  byTemplate_.clear();
  byCaption_.clear();
  menuAnswers_.clear();
}

void VirtualLoop::answerMenu(UINT commandId) {
  menuAnswers_.push_back([commandId](const CMenu&) { return commandId; });
}
void VirtualLoop::answerMenu(std::function<UINT(const CMenu&)> fn) { menuAnswers_.push_back(std::move(fn)); }

void VirtualLoop::runDialogResponder(CDialog& dlg) {
  // A responder for the template takes precedence over one for the caption, and at most one of
  // them runs. A dialog that matches neither is left untouched.
  auto it = byTemplate_.find(dlg.GetTemplateId());
  if (it != byTemplate_.end()) {
    auto fn = it->second;  // the responder may replace itself
    fn(dlg);
    return;
  }
  auto ct = byCaption_.find(dlg.GetWindowText());
  if (ct != byCaption_.end()) {
    auto fn = ct->second;
    fn(dlg);
  }
}

UINT VirtualLoop::takeMenuAnswer(const CMenu& menu) {
  if (menuAnswers_.empty()) return 0;
  // Removed before it is called, so an answer that leads to another menu takes the next one in the
  // queue and not itself.
  auto fn = std::move(menuAnswers_.front());
  menuAnswers_.pop_front();
  return fn(menu);
}

// ---------------------------------------------------------------------------
// Installation and the classic functions

UiLoop& uiLoop() {
  if (g_installed) return *g_installed;
  if (!g_fallback) {
    g_fallback = std::make_unique<QtLoop>();
    wc::setCurrentLoop(g_fallback.get());
  }
  return *g_fallback;
}

void InstallLoop(UiLoop* loop) {
  g_installed = loop;
  // Uninstalling makes the fallback current again, or null if none has been created yet.
  wc::setCurrentLoop(loop ? loop : g_fallback.get());
}

// The cast relies on isVirtual() being true only for a VirtualLoop or a class derived from it.
VirtualLoop* virtualLoop() { return g_installed && g_installed->isVirtual() ? static_cast<VirtualLoop*>(g_installed) : nullptr; }

// Calls the window procedure directly and so overtakes messages still waiting in the queue.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : TopLevelWindows()) CWnd::Dispatch(h, msg, wParam, lParam);
    return 0;
  }
  return CWnd::Dispatch(hwnd, msg, wParam, lParam);
}

namespace {
BroadcastHook& broadcastHook() {
  static BroadcastHook hook;
  return hook;
}
// The two maps are filled together, one for each direction of lookup.
struct Registered {
  std::map<std::string, UINT> byName;  // lower-case names
  std::map<UINT, std::string> byNumber;
};
Registered& registered() {
  static Registered r;
  return r;
}
}  // namespace

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    // Only registered names go to the hook, because their numbers hold just within one process;
    // other broadcasts are posted locally even when a hook is set.
    std::string name = RegisteredMessageName(msg);
    if (!name.empty() && broadcastHook()) {
      broadcastHook()(name, wParam, lParam);
      return TRUE;
    }
    for (HWND h : TopLevelWindows()) uiLoop().postMessage(h, msg, wParam, lParam);
    return TRUE;
  }
  // The window is checked now and again at dispatch, since it may be destroyed while the message
  // waits.
  if (!IsWindow(hwnd)) return FALSE;
  uiLoop().postMessage(hwnd, msg, wParam, lParam);
  return TRUE;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  return uiLoop().peekMessage(msg, hwnd, first, last, remove) ? TRUE : FALSE;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT periodMs) {
  if (!IsWindow(hwnd)) return 0;
  uiLoop().setTimer(hwnd, id, periodMs);
  return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) { return uiLoop().killTimer(hwnd, id) ? TRUE : FALSE; }

void Sleep(DWORD ms) { uiLoop().sleepMs(ms); }

DWORD GetTickCount() { return static_cast<DWORD>(uiLoop().nowMs()); }

UINT RegisterWindowMessage(const std::string& name) {
  if (name.empty()) return 0;
  Registered& r = registered();
  std::string key = wc::ToLowerAscii(name);
  auto it = r.byName.find(key);
  if (it != r.byName.end()) return it->second;
  // Names are not removed, so the count gives the next free number: the third name gets the first
  // number plus 2. When the range is used up, the result is 0 and nothing is stored.
  UINT number = kFirstRegisteredMessage + static_cast<UINT>(r.byName.size());
  if (number > kLastRegisteredMessage) return 0;
  r.byName[key] = number;
  // Keeps the spelling of the first registration, which is the one the broadcast hook receives.
  r.byNumber[number] = name;
  return number;
}

std::string RegisteredMessageName(UINT msg) {
  auto& m = registered().byNumber;
  auto it = m.find(msg);
  return it == m.end() ? std::string() : it->second;
}

BroadcastHook SetBroadcastHook(BroadcastHook hook) {
  BroadcastHook prev = std::move(broadcastHook());
  broadcastHook() = std::move(hook);
  return prev;
}

void DeliverBroadcast(const std::string& name, WPARAM wParam, LPARAM lParam) {
  // Registers the name if this process has not used it yet, so the message gets a local number
  // whatever number the sender had.
  UINT msg = RegisterWindowMessage(name);
  if (msg == 0) return;
  for (HWND h : TopLevelWindows()) uiLoop().postMessage(h, msg, wParam, lParam);
}

}  // namespace wc::ui
