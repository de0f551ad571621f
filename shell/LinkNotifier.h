// Desktop notifications of the link's events: the link came up or went down, the
// WEP key was rejected, the hardware radio switch went off, a card came or went,
// and the outcome of a profile the user applied. What the user did themselves
// (Radio Off, another card, an apply until its outcome) is not told; the main
// window's link events leave it out. Each kind obeys the user's switch
// (shell/NotificationKinds.h). The link state is one notification that changes
// (slot "link"), the card's another (slot "card").
#pragma once

#include <optional>
#include <string>

#include "platform/ipc/DesktopNotifications.h"
#include "shell/LinkEvents.h"

namespace wc::notify {

struct Message {
  std::string kind;  // the switch that governs it (NotificationKinds.h)
  std::string slot;  // "link" or "card"
  wc::ipc::Notice notice;
};

// What the desktop is told for an event, or nothing for an event no one is told of.
std::optional<Message> MessageFor(const wc::shell::LinkEvent& event);

}  // namespace wc::notify

// Follows a main window's link events while it lives and sends the notifications.
class CLinkNotifier : public wc::shell::LinkObserver {
 public:
  explicit CLinkNotifier(wc::shell::CLinkEvents& events);
  ~CLinkNotifier() override;
  void OnLinkEvent(const wc::shell::LinkEvent& event) override;

 private:
  wc::shell::CLinkEvents& events_;
};
