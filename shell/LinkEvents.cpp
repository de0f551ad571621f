/*
 * Turns the Status page's readings, card arrivals and the user's own actions into link events for
 * the registered observers. A reading goes through SampleFrom into LinkTracker, which compares it
 * with the one before and returns the events it causes; CLinkEvents then hands out the sample
 * first and the events after it. Card arrival and removal bypass the tracker. A profile apply also
 * arms one delayed call, and that call and the tracker's pending state have to be started and
 * dropped together.
 */
#include "shell/LinkEvents.h"

#include <algorithm>

#include "pages/Config.h"
#include "platform/base/eventloop.h"

namespace wc::shell {

const char* LinkEventName(LinkEventKind kind) {
  switch (kind) {
    case LinkEventKind::Connected: return "connected";
    case LinkEventKind::Lost: return "lost";
    case LinkEventKind::KeyRejected: return "wep-key-rejected";
    case LinkEventKind::RadioOffByHardware: return "radio-off";
    case LinkEventKind::CardInserted: return "card-inserted";
    case LinkEventKind::CardRemoved: return "card-removed";
    case LinkEventKind::ApplyConnected: return "apply-connected";
    case LinkEventKind::ApplyFailed: return "apply-failed";
  }
  return "";
}

namespace {
constexpr char kKeyRejectedReason[] = "the network does not accept the WEP key";

LinkEvent Event(LinkEventKind kind, const LinkSample& sample, const std::string& profile = "",
                const std::string& reason = "") {
  LinkEvent e;
  e.kind = kind;
  e.sample = sample;
  e.profile = profile;
  e.reason = reason;
  return e;
}
}  // namespace

// The modes are tested in a fixed order: a pending apply first, then settling, then ordinary
// changes. State and last reading are stored before that, so they are current even when no event
// results.
std::vector<LinkEvent> LinkTracker::Sample(const LinkSample& sample) {
  std::vector<LinkEvent> out;
  const State before = state_;
  const std::string networkBefore = last_.network;
  state_ = sample.connected ? State::Up : State::Down;
  last_ = sample;

  if (applyPending_) {
    // Only a link that came up after the apply took the old one down answers it.
    if (!sample.connected) {
      applyDownSeen_ = true;
      applyConnectedSamples_ = 0;
      return out;
    }
    // With the link up at the apply, the readings up, down, up, up count as nothing, down seen, 1,
    // 2, and the fourth gives the outcome. Another down in between starts the count again.
    if (!applyDownSeen_ || ++applyConnectedSamples_ < 2) return out;
    applyPending_ = false;
    settling_ = false;
    keyRejected_ = !sample.keyOk;
    out.push_back(sample.keyOk ? Event(LinkEventKind::ApplyConnected, sample, applyProfile_)
                               : Event(LinkEventKind::ApplyFailed, sample, applyProfile_, kKeyRejectedReason));
    return out;
  }
  if (settling_) {
    // Until the link is up again after what the user did, its state is only noted.
    settling_ = !sample.connected;
    keyRejected_ = false;
    return out;
  }
  if (!sample.connected) {
    keyRejected_ = false;
    // Only a link known to be up can be lost; further down readings stay silent.
    if (before == State::Up)
      out.push_back(Event(sample.hardwareRadio == 0 ? LinkEventKind::RadioOffByHardware : LinkEventKind::Lost, sample));
    return out;
  }
  if (before != State::Up || sample.network != networkBefore) {
    // The key check of a link's first reading still counts errors from before it.
    keyRejected_ = false;
    out.push_back(Event(LinkEventKind::Connected, sample));
    return out;
  }
  // Reported once for each run of bad readings: bad, bad, good, bad gives two events, as the good
  // one clears the flag.
  if (!sample.keyOk && !keyRejected_) out.push_back(Event(LinkEventKind::KeyRejected, sample));
  keyRejected_ = !sample.keyOk;
  return out;
}

void LinkTracker::Reset() {
  state_ = State::Unknown;
  keyRejected_ = false;
  settling_ = true;
  applyPending_ = false;
  applyProfile_.clear();
  last_ = LinkSample();
}

// Unlike Reset, this keeps the state and the last reading. A pending apply is dropped without an
// outcome event.
void LinkTracker::UserChange() {
  settling_ = true;
  applyPending_ = false;
  applyProfile_.clear();
}

void LinkTracker::UserApply(const std::string& profile) {
  applyPending_ = true;
  applyProfile_ = profile;
  applyConnectedSamples_ = 0;
  // A link already down has nothing left for the apply to take down.
  applyDownSeen_ = state_ != State::Up;
}

// Returns nothing when the apply was already answered or dropped. With the link up but the key
// refused, the key text replaces the caller's reason.
std::vector<LinkEvent> LinkTracker::ApplyDeadline(const std::string& reason) {
  std::vector<LinkEvent> out;
  if (!applyPending_) return out;
  applyPending_ = false;
  settling_ = false;
  // A driver that kept the link through the apply: the link that is up answers it.
  if (state_ == State::Up && last_.keyOk)
    out.push_back(Event(LinkEventKind::ApplyConnected, last_, applyProfile_));
  else
    out.push_back(Event(LinkEventKind::ApplyFailed, last_, applyProfile_,
                        state_ == State::Up ? kKeyRejectedReason : reason));
  return out;
}

// ---------------------------------------------------------------------------

CLinkEvents::~CLinkEvents() { CancelDeadline(); }

void CLinkEvents::AddObserver(LinkObserver* observer) {
  // Null and repeated observers are ignored, so an observer is not told twice of one event.
  if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
    observers_.push_back(observer);
}

void CLinkEvents::RemoveObserver(LinkObserver* observer) { std::erase(observers_, observer); }

LinkSample CLinkEvents::SampleFrom(const CConfig& status, long level, const std::string& tip) {
  LinkSample s;
  // Levels 1 to 3 mean connected; level 4, which OnTrayStatus also lets through, gives a
  // disconnected sample.
  s.connected = level >= 1 && level <= 3;
  s.keyOk = status.m_bKeyOk != FALSE;
  // The tip names the hardware switch when it could be read this tick.
  if (tip.find("Radio:Off") != std::string::npos || tip.find("Radio :Off") != std::string::npos)
    s.hardwareRadio = 0;
  else if (tip.find("Radio:On") != std::string::npos || tip.find("Radio :On") != std::string::npos)
    s.hardwareRadio = 1;
  // The network is filled in even without a link; the fields below keep their defaults then.
  s.network = status.m_strSsid;
  if (s.connected) {
    s.accessPoint = status.m_strBssid;
    s.signal = status.m_iSignal;
    s.quality = status.m_iLinkQuality;
    s.channel = status.m_iChannel;
    // The connected tip carries the speed the tick read: "Tx Link Speed: <text>".
    const std::string label = "Tx Link Speed: ";
    if (auto at = tip.find(label); at != std::string::npos) {
      at += label.size();
      // The speed runs to the next '\r', or to the end of the tip if there is none: "Tx Link
      // Speed: 54 Mbps\r" gives "54 Mbps".
      s.rate = tip.substr(at, tip.find('\r', at) == std::string::npos ? std::string::npos : tip.find('\r', at) - at);
    }
  }
  return s;
}

void CLinkEvents::Publish(const std::vector<LinkEvent>& events) {
  for (LinkEvent e : events) {
    // The outcome is known, so the deadline call must not fire for it later.
    if (e.kind == LinkEventKind::ApplyConnected || e.kind == LinkEventKind::ApplyFailed) CancelDeadline();
    if (e.card.empty()) e.card = card_;
    // An observer may add or remove observers; the list is walked by copy.
    const std::vector<LinkObserver*> observers = observers_;
    // An observer removed by an earlier one during this event is skipped, as its pointer may no
    // longer be valid; one added now hears from the next event on.
    for (LinkObserver* o : observers)
      if (std::find(observers_.begin(), observers_.end(), o) != observers_.end()) o->OnLinkEvent(e);
  }
}

void CLinkEvents::OnTrayStatus(const CConfig& status, long level, const std::string& tip) {
  if (level < 1 || level > 4) return;
  const LinkSample sample = SampleFrom(status, level, tip);
  // The tracker comes first, so an observer that looks at Tracker() while handling the sample sees
  // the new state.
  std::vector<LinkEvent> events = tracker_.Sample(sample);
  const std::vector<LinkObserver*> observers = observers_;
  for (LinkObserver* o : observers)
    if (std::find(observers_.begin(), observers_.end(), o) != observers_.end()) o->OnLinkSample(sample);
  Publish(events);
}

void CLinkEvents::OnCardSelected(const std::string& card) {
  card_ = card;
  CancelDeadline();
  tracker_.Reset();
}

// The card name is kept, so a removal reported later without a name can still use it.
void CLinkEvents::OnCardClosed() {
  CancelDeadline();
  tracker_.Reset();
}

void CLinkEvents::OnCardInserted(const std::string& card) {
  card_ = card;
  LinkEvent e;
  e.kind = LinkEventKind::CardInserted;
  e.card = card;
  Publish({e});
}

void CLinkEvents::OnCardRemoved(const std::string& card) {
  LinkEvent e;
  e.kind = LinkEventKind::CardRemoved;
  e.card = card.empty() ? card_ : card;
  Publish({e});
}

void CLinkEvents::OnUserChange() {
  CancelDeadline();
  tracker_.UserChange();
}

// A second apply replaces a pending one, which then gets no outcome event.
void CLinkEvents::OnUserApply(const std::string& label, std::function<std::string()> failureReason) {
  CancelDeadline();
  tracker_.UserApply(label);
  failureReason_ = std::move(failureReason);
  // One call, armed only while an apply waits for its link.
  deadlineCall_ = wc::currentLoop().callAfter(kApplyDeadlineMs, [this] {
    // This call has already fired, so its id is cleared before Publish, which would otherwise try
    // to cancel it.
    deadlineCall_ = 0;
    const std::string reason = failureReason_ ? failureReason_() : std::string("no link");
    Publish(tracker_.ApplyDeadline(reason));
  });
}

// An id of 0 means that no call is armed. The destructor relies on this too, because the delayed
// call holds a pointer to this object.
void CLinkEvents::CancelDeadline() {
  if (deadlineCall_) wc::currentLoop().cancel(deadlineCall_);
  deadlineCall_ = 0;
}

}  // namespace wc::shell
