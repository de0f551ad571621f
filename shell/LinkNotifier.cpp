/*
 * Turns a link event into the wording, category and urgency of a desktop notice and shows it
 * unless the user has switched its kind off. The notifier registers with the event source on
 * construction; an event then passes through MessageFor, which only maps it to text, then the
 * switch lookup, then the desktop call. No state is kept between events. The event source must
 * outlive the notifier, whose destructor calls it to unregister.
 */
#include "shell/LinkNotifier.h"

#include "platform/base/strutil.h"
#include "shell/NotificationKinds.h"

namespace wc::notify {

namespace {
constexpr char kIcon[] = "wcpanel";

// "access point 00-0F-66-A1-10-01, signal 74 %" (what is known of the link).
std::string LinkDetails(const wc::shell::LinkSample& s) {
  // Either part may be missing: with no access point and signal 60 the result is "signal 60 %",
  // and with neither it is empty, which MessageFor tests for. A signal of 0 or less is left out.
  std::string text;
  if (!s.accessPoint.empty()) text = "access point " + s.accessPoint;
  if (s.signal > 0) text += (text.empty() ? "" : ", ") + wc::Format("signal %d %%", s.signal);
  return text;
}

std::string Capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

std::string Network(const wc::shell::LinkSample& s) { return s.network.empty() ? "the network" : s.network; }
}  // namespace

std::optional<Message> MessageFor(const wc::shell::LinkEvent& e) {
  using K = wc::shell::LinkEventKind;
  auto make = [](const char* kind, const char* slot, std::string summary, std::string body, const char* category,
                 int urgency = 1) {
    Message m;
    // The kind must be spelled as in Kinds(): Enabled does not check it, so a misspelt one would
    // count as on while SetEnabled refused its name.
    m.kind = kind;
    m.slot = slot;
    m.notice = {std::move(summary), std::move(body), kIcon, category, urgency};
    return m;
  };
  const std::string network = Network(e.sample);
  switch (e.kind) {
    case K::Connected:
    case K::ApplyConnected: {
      // An applied profile names itself before what is known of the link.
      const std::string details = LinkDetails(e.sample);
      // Profile "Home" with only signal 74 known gives "Profile Home: signal 74 %"; without a
      // profile the body is "Signal 74 %".
      return make("connected", "link", "Connected to " + network,
                  e.profile.empty() ? Capitalised(details)
                                    : "Profile " + e.profile + (details.empty() ? "" : ": ") + details,
                  "network.connected");
    }
    case K::Lost:
      return make("lost", "link", "Connection lost", "The link with " + network + " went down.", "network.disconnected");
    case K::KeyRejected:
      return make("wep-key", "link", "WEP key rejected",
                  network + " does not accept the card's WEP key: the link is up, but no data gets through.",
                  "network.error", 2);
    case K::RadioOffByHardware:
      return make("radio-off", "link", "Radio switched off",
                  "The card's radio switch is off; the link with " + network + " went down.", "network.disconnected");
    case K::ApplyFailed:
      return make("apply-failed", "link", "Could not connect",
                  (e.profile.empty() ? std::string("The settings") : "Profile " + e.profile) + ": " +
                      (e.reason.empty() ? std::string("no link") : e.reason) + ".",
                  "network.error", 2);
    case K::CardInserted:
      return make("card-inserted", "card", "Card inserted", e.card, "device.added");
    case K::CardRemoved:
      return make("card-removed", "card", "Card removed", e.card, "device.removed");
  }
  // Reached by a kind that has no case above; OnLinkEvent then shows nothing.
  return std::nullopt;
}

}  // namespace wc::notify

CLinkNotifier::CLinkNotifier(wc::shell::CLinkEvents& events) : events_(events) { events_.AddObserver(this); }

CLinkNotifier::~CLinkNotifier() { events_.RemoveObserver(this); }

void CLinkNotifier::OnLinkEvent(const wc::shell::LinkEvent& event) {
  const std::optional<wc::notify::Message> m = wc::notify::MessageFor(event);
  if (!m || !wc::notify::Enabled(m->kind)) return;
  wc::ipc::DesktopNotifications::instance().show(m->slot, m->notice);
}
