// The program's registered messages across process boundaries: every instance of
// the utility (and outside tools such as wcmsg) meets on the desktop's session
// bus. A broadcast reaches every connected instance, the sender included; the
// receiver tells by wParam whether it sent the message itself.
//
// On the bus a message is the signal Message(s name, t wparam, x lparam) of
// interface org.wcpanel.Instance at object path /org/wcpanel/Instance. Received
// signals are accepted only from senders running as the same Unix user, which
// the receiver asks the bus for; a sender that leaves the bus at once may be gone
// before that answer, so short-lived senders stay connected a moment after
// flush() (wcmsg waits 300 ms).
//
// The show request (wcpanel --show) is a method call to one instance, not a
// signal: the running instance owns the bus name org.wcpanel.Instance and answers
// Show() on the same object path and interface. A newer instance takes the name
// over; an older one that is still running gets it back when the newer one leaves
// the bus. Calls are answered only for callers running as the same Unix user, and
// a caller asks only a name owner running as its own user.
//
// Delivery happens on the Qt event loop of the thread that called connect(); a
// QCoreApplication (or QApplication) must exist by then. Without a reachable
// session bus connect() fails within a bounded time and everything else is a no-op.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace wc::ipc {

inline constexpr const char* kBusObjectPath = "/org/wcpanel/Instance";
inline constexpr const char* kBusInterface = "org.wcpanel.Instance";
inline constexpr const char* kBusSignal = "Message";
inline constexpr const char* kInstanceName = "org.wcpanel.Instance";
inline constexpr const char* kShowMethod = "Show";

// The program's registered message names.
inline constexpr const char* kCardSelectedMessage = "MSG to Notify Specific Card was Selected";
inline constexpr const char* kShutdownMessage = "Shutdown WcPanel.exe Message";
inline constexpr const char* kTrayCallbackMessage = "TBarDlgMessage";

// Longest message name sent or accepted.
inline constexpr std::size_t kMaxMessageName = 255;

class InstanceBus {
 public:
  using Receiver = std::function<void(const std::string& name, std::uint64_t wParam, std::int64_t lParam)>;

  static InstanceBus& instance();

  // Connects to the session bus named by DBUS_SESSION_BUS_ADDRESS. Returns true
  // when connected (also when already connected). Never starts a bus of its own.
  bool connect();
  bool connected() const;
  // Sends to every instance on the bus; a no-op when not connected.
  void broadcast(const std::string& messageName, std::uint64_t wParam, std::int64_t lParam);
  // Called for every accepted message; may be replaced or cleared at any time.
  void setReceiver(Receiver receiver);
  // Waits (bounded) until everything broadcast so far has reached the bus and
  // the bus has applied this connection's subscriptions; tools call it before exiting.
  bool flush();
  // Takes the name kInstanceName (without waiting for the bus's answer) and calls
  // handler for every accepted Show(); a null handler answers Show() with an error
  // (the program is ending). False when not connected.
  using ShowHandler = std::function<void()>;
  bool serveShowRequests(ShowHandler handler);
  enum class ShowResult { Shown, NoInstance, NoBus, Failed };
  // Asks the instance that owns kInstanceName to show its main window; waits at
  // most kShowTimeoutMs for its answer.
  ShowResult askRunningInstanceToShow();
  static constexpr int kShowTimeoutMs = 3000;

  // Leaves the bus; connect() may be called again.
  void disconnect();

  // How long connect() waits for an address to answer before giving up.
  static constexpr int kConnectTimeoutMs = 500;

  struct Impl;

 private:
  InstanceBus();
  ~InstanceBus();
  std::unique_ptr<Impl> impl_;
};

}  // namespace wc::ipc
