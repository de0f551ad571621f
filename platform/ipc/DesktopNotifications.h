// Desktop notifications through the desktop's notification service
// (org.freedesktop.Notifications on the session bus). Every call is asynchronous:
// show() returns at once and the service's answer comes back on the Qt event loop.
// Without a service (or a bus) a notification is dropped: nothing waits for one,
// nothing is tried again.
//
// A slot names a place on the desktop: a notification replaces the one shown
// last for its slot (its id goes as replaces_id), so the link state shows as one
// notification that changes rather than a stack. A slot's id is forgotten when the
// service reports that notification closed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace wc::ipc {

inline constexpr const char* kNotificationsService = "org.freedesktop.Notifications";
inline constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";

struct Notice {
  std::string summary;
  std::string body;
  std::string icon;      // an icon name of the theme
  std::string category;  // the "category" hint of the notification interface ("network.connected")
  int urgency = 1;       // 0 low, 1 normal, 2 critical
};

class DesktopNotifications {
 public:
  static DesktopNotifications& instance();

  // The application name the service shows, and its desktop entry (without .desktop).
  void setApplication(const std::string& name, const std::string& desktopEntry);
  // Sends the notice; false when there is no bus to send it on.
  bool show(const std::string& slot, const Notice& notice);
  // The service's id of the notification shown last for slot (0: none).
  std::uint32_t idOf(const std::string& slot) const;

  struct Impl;

 private:
  DesktopNotifications();
  ~DesktopNotifications();
  std::unique_ptr<Impl> impl_;
};

}  // namespace wc::ipc
