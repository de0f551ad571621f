// wcpanel started as the desktop starts it, on the X display with a real XEmbed
// tray (trayer), watched from outside through the X server's own events: a hidden
// start maps no window (its icon docks in the tray), and `wcpanel --show` makes the
// running program map its main window while the new process ends at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Starts the real program and trayer as child processes and judges them by what the X server
// reports to a separate client. The fixture's own connection listens on the root window, Drain
// sorts the events of one process into mapped and reparented windows, and the tests assert on the
// difference between the two lists. SetUp asks for those events before it starts a child, since
// windows mapped earlier would go unreported. The conditions handed to WaitFor do the draining.
// Start records each child so that TearDown can end it, and a child a test has already reaped must
// be removed with Forget.
double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

bool OnPath(const char* tool) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string all = path;
  // With a PATH of "/a:/b" (5 characters) the entries start at 0 and 3. The last has no colon, so
  // its end becomes 5, and at then moves to 6, which ends the loop.
  for (size_t at = 0; at <= all.size();) {
    size_t end = all.find(':', at);
    if (end == std::string::npos) end = all.size();
    if (access((all.substr(at, end - at) + "/" + tool).c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

// What the root window reports about one program's windows.
struct Seen {
  // An unmap removes nothing from this list, so a window that only flashes up still counts as
  // mapped.
  std::vector<xcb_window_t> mapped;  // managed (not override-redirect) windows mapped on the root
  std::vector<xcb_window_t> docked;  // windows of it reparented into another (the tray's)
  // Mapped windows other than those docked: the icon's window may be mapped before
  // the tray takes it.
  std::vector<xcb_window_t> shown() const {
    std::vector<xcb_window_t> out;
    for (xcb_window_t w : mapped)
      if (std::find(docked.begin(), docked.end(), w) == docked.end()) out.push_back(w);
    return out;
  }
};

class DesktopStart : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (DISPLAY is not set)";
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus (the test script starts one)";
    if (!OnPath("trayer")) GTEST_SKIP() << "trayer is missing (scripts/deps.sh installs it)";
    c_ = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c_));
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    pidAtom_ = Atom("_NET_WM_PID");
    trayAtom_ = Atom("_NET_SYSTEM_TRAY_S0");
    // This must come before trayer is started: with another tray already owning the selection, the
    // wait at the end of SetUp would succeed at once and say nothing about trayer.
    if (TrayOwner() != XCB_NONE) GTEST_SKIP() << "an X tray runs on this display already";
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    // xcb buffers requests, so without the flush a child could start before the server knows which
    // events to report here.
    xcb_flush(c_);
    dir_ = fs::temp_directory_path() / ("wcpanel-desktop-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    trayer_ = Start({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"}, true);
    ASSERT_TRUE(WaitFor([&] { return TrayOwner() != XCB_NONE; }, 15000)) << "trayer did not take the tray selection";
  }
  // Also runs after SetUp has skipped or failed, hence the checks for a missing connection and an
  // empty path. The children are killed and reaped first, so none of them still writes into the
  // folder when it is removed.
  void TearDown() override {
    for (pid_t p : pids_) {
      kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
    }
    if (c_) xcb_disconnect(c_);
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return a;
  }
  xcb_window_t TrayOwner() {
    xcb_get_selection_owner_reply_t* o =
        xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, trayAtom_), nullptr);
    xcb_window_t w = o ? o->owner : static_cast<xcb_window_t>(XCB_NONE);
    std::free(o);
    return w;
  }
  // Gives -1 when the window has no such property or is already gone, so its events are not
  // credited to the program. The requested length of 1 counts 32-bit units, which is the 4 bytes
  // checked for.
  long WindowPid(xcb_window_t w) {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    long pid = -1;
    if (r && xcb_get_property_value_length(r) >= 4) pid = *static_cast<uint32_t*>(xcb_get_property_value(r));
    std::free(r);
    return pid;
  }

  // The windows' titles, for a failure message.
  std::string Names(const std::vector<xcb_window_t>& windows) {
    std::string out;
    for (xcb_window_t w : windows) {
      // The length of 256 counts 32-bit units, so at most 1024 bytes of a title are read.
      xcb_get_property_reply_t* r = xcb_get_property_reply(
          c_, xcb_get_property(c_, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
      out += "\"";
      if (r) out.append(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
      out += "\" ";
      std::free(r);
    }
    return out;
  }

  pid_t Start(const std::vector<std::string>& args, bool searchPath = false) {
    pid_t pid = fork();
    if (pid == 0) {
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      setenv("WCPANEL_HKCU", (dir_ / "hkcu.db").c_str(), 1);
      setenv("WCPANEL_HKLM", (dir_ / "hklm.db").c_str(), 1);
      unsetenv("WCPANEL_DRIVER_SOCKET");
      int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      dup2(devnull, 2);
      std::vector<char*> argv;
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      if (searchPath)
        execvp(argv[0], argv.data());
      else
        execv(argv[0], argv.data());
      // Reached only if exec failed. _exit ends the forked copy at once, so it neither returns
      // into the test nor runs the parent's exit handlers.
      _exit(127);
    }
    pids_.push_back(pid);
    return pid;
  }
  // Once a child is reaped the system may give its pid to another process, which TearDown would
  // then kill.
  void Forget(pid_t pid) { std::erase(pids_, pid); }

  // Reads the X events that arrived, noting those of program pid into seen.
  void Drain(pid_t pid, Seen* seen) {
    while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) {
      // The top bit marks an event sent by another client. Masking it off lets such an event match
      // its plain type: 147 becomes 19, a map notification.
      const uint8_t type = ev->response_type & 0x7F;
      if (type == XCB_MAP_NOTIFY) {
        auto* m = reinterpret_cast<xcb_map_notify_event_t*>(ev);
        if (!m->override_redirect && WindowPid(m->window) == pid) seen->mapped.push_back(m->window);
      } else if (type == XCB_REPARENT_NOTIFY) {
        auto* r = reinterpret_cast<xcb_reparent_notify_event_t*>(ev);
        if (r->parent != root_ && WindowPid(r->window) == pid) seen->docked.push_back(r->window);
      }
      std::free(ev);
    }
  }

  // Waits for X events (at most 50 ms at a time) until cond() holds or ms pass.
  bool WaitFor(const std::function<bool()>& cond, int ms) {
    const double until = NowMs() + ms;
    while (!cond()) {
      if (NowMs() > until) return false;
      pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
      // The time limit matters as much as the wakeup: a child's exit causes no X event, and events
      // xcb read while waiting for a reply are already in its queue, where poll cannot see them.
      poll(&p, 1, 50);
    }
    return true;
  }

  // A true result also reaps the child, so it comes only once per pid; a later call gets an error
  // from waitpid and returns false.
  static bool Exited(pid_t pid, int* status) { return waitpid(pid, status, WNOHANG) == pid; }

  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_atom_t pidAtom_ = 0, trayAtom_ = 0;
  pid_t trayer_ = 0;
  std::vector<pid_t> pids_;
  fs::path dir_;
};

TEST_F(DesktopStart, HiddenStartMapsNoWindowAndShowAsksTheRunningProgram) {
  Seen older;
  const pid_t app = Start({WC_WCPANEL, "--tray"});
  ASSERT_TRUE(WaitFor([&] { Drain(app, &older); return !older.docked.empty(); }, 20000)) << "the icon never docked in the tray";
  // The start's own timers (hiding at 10 ms) have long run by now.
  WaitFor([&] { Drain(app, &older); return false; }, 500);
  EXPECT_TRUE(older.shown().empty()) << older.shown().size() << " window(s) mapped at a hidden start: "
                                     << Names(older.shown());

  int status = 0;
  const pid_t show = Start({WC_WCPANEL, "--show"});
  // Draining by the first program's pid discards windows of the --show process itself, so a window
  // found afterwards belongs to the running program.
  ASSERT_TRUE(WaitFor([&] { Drain(app, &older); return Exited(show, &status); }, 15000)) << "--show kept running";
  Forget(show);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "--show ended with status " << status;
  EXPECT_TRUE(WaitFor([&] { Drain(app, &older); return !older.shown().empty(); }, 15000))
      << "the running program did not show its window";
  EXPECT_FALSE(Exited(app, &status)) << "--show ended the running program";
}

TEST_F(DesktopStart, ShowWithNothingRunningStartsShown) {
  Seen seen;
  const pid_t app = Start({WC_WCPANEL, "--show"});
  // Both conditions are needed: before docking, the icon's own window may count as shown. Once it
  // is docked, whatever shown() still returns is another window.
  EXPECT_TRUE(WaitFor([&] { Drain(app, &seen); return !seen.shown().empty() && !seen.docked.empty(); }, 20000))
      << "mapped " << seen.shown().size() << ", docked " << seen.docked.size();
  int status = 0;
  EXPECT_FALSE(Exited(app, &status)) << "--show with nothing to ask did not keep running";
}

}  // namespace
