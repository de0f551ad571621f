// Link events of the main window for whoever wants to follow the link (desktop
// notifications, the session-bus interface, a link history): the Status page's
// readings as they reach the main window (WM_TRAY_STATUS), card arrival and
// removal, and the outcome of the profile applies the user asked for.
//
// The main window owns one CLinkEvents. Its hooks feed it; it turns what it is fed
// into events with LinkTracker (a plain state machine) and hands every sample and
// event to the observers in the order they were added. Observers are not owned and
// remove themselves before they go.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CConfig;

namespace wc::shell {

// What the Status page read at its last tick that reached the main window: every
// connected tick, and the first tick of a disconnection.
struct LinkSample {
  bool connected = false;
  // No climbing decrypt errors since the tick before (a wrong WEP key makes them climb).
  bool keyOk = true;
  // The card's hardware radio switch: 1 on, 0 off, -1 not known.
  int hardwareRadio = -1;
  std::string network;      // SSID
  std::string accessPoint;  // BSSID as the Status page shows it
  int signal = 0;           // percent
  int quality = 0;          // percent
  int channel = 0;
  std::string rate;         // link speed text, as shown
};

enum class LinkEventKind {
  Connected,           // the link came up (or moved to another network)
  Lost,                // the link went down
  KeyRejected,         // the link is up but the network does not accept the WEP key
  RadioOffByHardware,  // the link went down because the radio switch is off
  CardInserted,
  CardRemoved,
  ApplyConnected,      // a profile the user applied connected
  ApplyFailed,         // a profile the user applied did not connect (reason says why)
};

struct LinkEvent {
  LinkEventKind kind = LinkEventKind::Connected;
  LinkSample sample;    // the link as last read
  std::string card;     // the card's friendly name
  std::string profile;  // ApplyConnected, ApplyFailed: what was applied
  std::string reason;   // ApplyFailed
};

// The name of a kind in texts and on the bus: "connected", "lost", "wep-key-rejected",
// "radio-off", "card-inserted", "card-removed", "apply-connected", "apply-failed".
const char* LinkEventName(LinkEventKind kind);

class LinkObserver {
 public:
  virtual ~LinkObserver() = default;
  virtual void OnLinkSample(const LinkSample&) {}
  virtual void OnLinkEvent(const LinkEvent&) {}
};

// Turns samples and the user's own changes into events. After a reset (a card
// selected or closed) or a user change (the radio switch, another card, another
// country) samples only set the state until the link is up: what the user did, and
// the link coming back from it, is not news to them. After
// a profile apply the link's coming and going is the apply's business: its outcome is
// one event, ApplyConnected at the second connected sample (the first one's key check
// still counts errors from before the link), or ApplyFailed when that second sample
// shows a rejected key or the deadline passes without a link.
class LinkTracker {
 public:
  enum class State { Unknown, Down, Up };

  std::vector<LinkEvent> Sample(const LinkSample& sample);
  void Reset();
  void UserChange();
  void UserApply(const std::string& profile);
  // The apply's deadline passed: ApplyFailed with reason when it is still pending.
  std::vector<LinkEvent> ApplyDeadline(const std::string& reason);

  State state() const { return state_; }
  bool applyPending() const { return applyPending_; }
  const std::string& applyProfile() const { return applyProfile_; }
  const LinkSample& last() const { return last_; }

 private:
  State state_ = State::Unknown;
  bool keyRejected_ = false;
  bool settling_ = true;  // the next sample only sets the state
  bool applyPending_ = false;
  bool applyDownSeen_ = false;
  int applyConnectedSamples_ = 0;
  std::string applyProfile_;
  LinkSample last_;
};

// The main window's link events: its hooks call the operations below.
class CLinkEvents {
 public:
  // How long an applied profile has to bring the link up before it counts as failed.
  static constexpr std::uint64_t kApplyDeadlineMs = 20000;

  CLinkEvents() = default;
  ~CLinkEvents();
  CLinkEvents(const CLinkEvents&) = delete;
  CLinkEvents& operator=(const CLinkEvents&) = delete;

  void AddObserver(LinkObserver* observer);
  void RemoveObserver(LinkObserver* observer);

  // WM_TRAY_STATUS with link level 1-4: what the Status page holds now.
  void OnTrayStatus(const CConfig& status, long level, const std::string& tip);
  // A card was selected (its friendly name goes with later events) or closed.
  void OnCardSelected(const std::string& card);
  void OnCardClosed();
  void OnCardInserted(const std::string& card);
  void OnCardRemoved(const std::string& card);
  // The user switched the radio off, chose another card or another country.
  void OnUserChange();
  // The user applied a profile (label: its name, or the network of a dialog's
  // settings). failureReason is asked at the deadline why no link came.
  void OnUserApply(const std::string& label, std::function<std::string()> failureReason);

  const LinkTracker& Tracker() const { return tracker_; }

  // The sample a Status page's members make; tip is the tooltip it posted.
  static LinkSample SampleFrom(const CConfig& status, long level, const std::string& tip);

 private:
  void Publish(const std::vector<LinkEvent>& events);
  void CancelDeadline();

  LinkTracker tracker_;
  std::vector<LinkObserver*> observers_;
  int deadlineCall_ = 0;
  std::function<std::string()> failureReason_;
  std::string card_;
};

}  // namespace wc::shell
