#include "shell/LinkNotifier.h"

#include "platform/base/strutil.h"
#include "shell/NotificationKinds.h"

namespace wc::notify {

namespace {
constexpr char kIcon[] = "wcpanel";

// "access point 00-0F-66-A1-10-01, signal 74 %" (what is known of the link).
std::string LinkDetails(const wc::shell::LinkSample& s) {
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
  Message m;
  m.slot = "link";
  m.notice.icon = kIcon;
  switch (e.kind) {
    case K::Connected:
      m.kind = "connected";
      m.notice.summary = "Connected to " + Network(e.sample);
      m.notice.body = Capitalised(LinkDetails(e.sample));
      m.notice.category = "network.connected";
      break;
    case K::ApplyConnected:
      m.kind = "connected";
      m.notice.summary = "Connected to " + Network(e.sample);
      m.notice.body = LinkDetails(e.sample);
      m.notice.body = e.profile.empty() ? Capitalised(m.notice.body)
                                        : "Profile " + e.profile + (m.notice.body.empty() ? "" : ": ") + m.notice.body;
      m.notice.category = "network.connected";
      break;
    case K::Lost:
      m.kind = "lost";
      m.notice.summary = "Connection lost";
      m.notice.body = "The link with " + Network(e.sample) + " went down.";
      m.notice.category = "network.disconnected";
      break;
    case K::KeyRejected:
      m.kind = "wep-key";
      m.notice.summary = "WEP key rejected";
      m.notice.body = Network(e.sample) + " does not accept the card's WEP key: the link is up, but no data gets through.";
      m.notice.category = "network.error";
      m.notice.urgency = 2;
      break;
    case K::RadioOffByHardware:
      m.kind = "radio-off";
      m.notice.summary = "Radio switched off";
      m.notice.body = "The card's radio switch is off; the link with " + Network(e.sample) + " went down.";
      m.notice.category = "network.disconnected";
      break;
    case K::ApplyFailed:
      m.kind = "apply-failed";
      m.notice.summary = "Could not connect";
      m.notice.body = (e.profile.empty() ? std::string("The settings") : "Profile " + e.profile) + ": " +
                      (e.reason.empty() ? std::string("no link") : e.reason) + ".";
      m.notice.category = "network.error";
      m.notice.urgency = 2;
      break;
    case K::CardInserted:
      m.kind = "card-inserted";
      m.slot = "card";
      m.notice.summary = "Card inserted";
      m.notice.body = e.card;
      m.notice.category = "device.added";
      break;
    case K::CardRemoved:
      m.kind = "card-removed";
      m.slot = "card";
      m.notice.summary = "Card removed";
      m.notice.body = e.card;
      m.notice.category = "device.removed";
      break;
    default:
      return std::nullopt;
  }
  return m;
}

}  // namespace wc::notify

CLinkNotifier::CLinkNotifier(wc::shell::CLinkEvents& events) : events_(events) { events_.AddObserver(this); }

CLinkNotifier::~CLinkNotifier() { events_.RemoveObserver(this); }

void CLinkNotifier::OnLinkEvent(const wc::shell::LinkEvent& event) {
  const std::optional<wc::notify::Message> m = wc::notify::MessageFor(event);
  if (!m || !wc::notify::Enabled(m->kind)) return;
  wc::ipc::DesktopNotifications::instance().show(m->slot, m->notice);
}
