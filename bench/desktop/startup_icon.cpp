// Start-up of wcpanel from exec to its icon embedded in a real XEmbed tray, beside
// exec to its main window existing, in the same rounds:
//   bench_startup_icon ROUNDS WCPANEL [ARGS...]
// The main window exists when the program writes "ready" to WCPANEL_READY_FD (the
// first thing its modal loop runs after the window's OnInitDialog); the icon is
// embedded when the tray reparents a window of the program's process (a
// ReparentNotify seen on the root window). Prints the medians and their ratio.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/desktop/xwatch.h"

namespace {

using wc::bench::median;
using wc::bench::nowMs;
using wc::bench::windowPid;

struct Sample {
  double readyMs = -1;
  double embeddedMs = -1;
};

bool runOnce(xcb_connection_t* c, xcb_atom_t pidAtom, xcb_window_t root, std::vector<char*> argv, Sample* out) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const double start = nowMs();
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    setenv("WCPANEL_READY_FD", std::to_string(fds[1]).c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  const int xfd = xcb_get_file_descriptor(c);
  while ((out->readyMs < 0 || out->embeddedMs < 0) && nowMs() - start < 20000) {
    while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
      if ((ev->response_type & 0x7F) == XCB_REPARENT_NOTIFY && out->embeddedMs < 0) {
        auto* r = reinterpret_cast<xcb_reparent_notify_event_t*>(ev);
        if (r->parent != root && windowPid(c, pidAtom, r->window) == pid) out->embeddedMs = nowMs() - start;
      }
      std::free(ev);
    }
    pollfd p[2] = {{xfd, POLLIN, 0}, {fds[0], POLLIN, 0}};
    poll(p, out->readyMs < 0 ? 2 : 1, 50);
    if (out->readyMs < 0 && (p[1].revents & POLLIN)) {
      char buf[16];
      if (read(fds[0], buf, sizeof buf) > 0) out->readyMs = nowMs() - start;
    }
  }
  close(fds[0]);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return out->readyMs >= 0 && out->embeddedMs >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s ROUNDS WCPANEL [ARGS...]\n", argv[0]);
    return 2;
  }
  // Reparenting is reported to the old parent's substructure: the icon window is
  // made on the root and then taken into the tray.
  xcb_window_t root = 0;
  xcb_connection_t* c = wc::bench::watchRoot(&root);
  if (!c) return 1;
  xcb_atom_t pidAtom = wc::bench::internAtom(c, "_NET_WM_PID");
  std::vector<char*> args(argv + 2, argv + argc);
  args.push_back(nullptr);
  const int rounds = std::atoi(argv[1]);
  std::vector<double> ready, embedded, ratio;
  for (int i = 0; i < rounds; ++i) {
    Sample s;
    if (!runOnce(c, pidAtom, root, args, &s)) {
      std::fprintf(stderr, "round %d: ready %.1f ms, icon %.1f ms (missing)\n", i, s.readyMs, s.embeddedMs);
      continue;
    }
    ready.push_back(s.readyMs);
    embedded.push_back(s.embeddedMs);
    ratio.push_back(s.embeddedMs / s.readyMs);
  }
  if (ready.empty()) return 1;
  std::printf("rounds %zu: main window exists %.1f ms, icon embedded in the tray %.1f ms (medians); "
              "ratio %.2f (median of the rounds' ratios)\n",
              ready.size(), median(ready), median(embedded), median(ratio));
  xcb_disconnect(c);
  return 0;
}
