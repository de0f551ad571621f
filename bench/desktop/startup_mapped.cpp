// Start-up as the desktop sees it: from exec to the program's first top-level
// window mapped on the X display (a MapNotify on the root window for a window whose
// _NET_WM_PID is the program's), or with --docked to its icon docked in the tray (a
// ReparentNotify taking a window of the program's into another window), with the
// program's peak and resident memory at that moment (VmHWM, VmRSS). Runs the
// programs given alternately, ROUNDS times after one warm-up run each, and prints
// the medians side by side, each as a ratio to the last program (the reference), and
// the median and quartiles of each round's own ratio to the reference's run in that
// round (which a drift of the machine's speed between rounds does not move). With
// --docked it also counts the runs that mapped a top-level window before the icon
// docked. With --settle MS it also reads the peak memory MS milliseconds after that
// moment (the first paint, and what a program does right after showing itself).
//
//   startup_mapped [--docked] [--settle MS] ROUNDS PROGRAM [ARGS...] -- PROGRAM [ARGS...] [-- ...]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/desktop/xwatch.h"

namespace {

using wc::bench::median;
using wc::bench::nowMs;
using wc::bench::windowPid;

struct Sample {
  double ms = 0;
  long hwmKb = 0;
  long rssKb = 0;
  long settledHwmKb = 0;  // --settle: the peak that many milliseconds later
  bool mappedFirst = false;  // --docked: a top-level window was mapped before the icon docked
};

long statusField(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  const size_t n = std::strlen(name);
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, n, name) == 0) return std::strtol(line.c_str() + n, nullptr, 10);
  }
  return -1;
}

bool runOnce(xcb_connection_t* c, xcb_window_t root, xcb_atom_t pidAtom, bool docked, int settleMs,
             const std::vector<char*>& argv, Sample* out) {
  double start = nowMs();
  pid_t pid = fork();
  if (pid == 0) {
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  bool mapped = false;
  const int fd = xcb_get_file_descriptor(c);
  auto takeSample = [&] {
    out->ms = nowMs() - start;
    out->hwmKb = statusField(pid, "VmHWM:");
    out->rssKb = statusField(pid, "VmRSS:");
    mapped = true;
  };
  while (!mapped && nowMs() - start < 20000) {
    xcb_generic_event_t* ev = xcb_poll_for_event(c);
    if (!ev) {
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, 100);
      continue;
    }
    if ((ev->response_type & 0x7F) == XCB_MAP_NOTIFY) {
      auto* m = reinterpret_cast<xcb_map_notify_event_t*>(ev);
      // Menus and the tray icon's own window bypass the window manager; the main
      // window does not.
      if (!m->override_redirect && windowPid(c, pidAtom, m->window) == pid) {
        if (docked)
          out->mappedFirst = true;
        else
          takeSample();
      }
    } else if (docked && (ev->response_type & 0x7F) == XCB_REPARENT_NOTIFY) {
      auto* r = reinterpret_cast<xcb_reparent_notify_event_t*>(ev);
      if (r->parent != root && windowPid(c, pidAtom, r->window) == pid) takeSample();
    }
    std::free(ev);
  }
  if (mapped && settleMs > 0) {
    timespec pause{settleMs / 1000, (settleMs % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0) {
    }
    out->settledHwmKb = statusField(pid, "VmHWM:");
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return mapped;
}

}  // namespace

int main(int argc, char** argv) {
  const bool docked = argc > 1 && std::strcmp(argv[1], "--docked") == 0;
  if (docked) {
    --argc;
    ++argv;
  }
  int settleMs = 0;
  if (argc > 2 && std::strcmp(argv[1], "--settle") == 0) {
    settleMs = std::atoi(argv[2]);
    argc -= 2;
    argv += 2;
  }
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s [--docked] [--settle MS] ROUNDS PROGRAM [ARGS...] -- PROGRAM [ARGS...]\n",
                 argv[0]);
    return 2;
  }
  xcb_window_t root = 0;
  xcb_connection_t* c = wc::bench::watchRoot(&root);
  if (!c) return 2;
  xcb_atom_t pidAtom = wc::bench::internAtom(c, "_NET_WM_PID");

  int rounds = std::atoi(argv[1]);
  std::vector<std::vector<char*>> progs(1);
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      progs.emplace_back();
      continue;
    }
    progs.back().push_back(argv[i]);
  }
  for (auto& p : progs) p.push_back(nullptr);
  std::vector<std::vector<double>> ms(progs.size()), hwm(progs.size()), rss(progs.size()), settled(progs.size());
  std::vector<int> mappedFirst(progs.size(), 0);
  for (int r = -1; r < rounds; ++r) {
    for (size_t i = 0; i < progs.size(); ++i) {
      Sample s;
      if (!runOnce(c, root, pidAtom, docked, settleMs, progs[i], &s)) {
        std::fprintf(stderr, "%s %s\n", progs[i][0], docked ? "docked no icon" : "mapped no window");
        return 1;
      }
      if (r < 0) continue;  // the warm-up run
      mappedFirst[i] += s.mappedFirst ? 1 : 0;
      ms[i].push_back(s.ms);
      hwm[i].push_back(static_cast<double>(s.hwmKb));
      rss[i].push_back(static_cast<double>(s.rssKb));
      settled[i].push_back(static_cast<double>(s.settledHwmKb));
    }
  }
  const size_t ref = progs.size() - 1;
  // The file name and arguments, or the whole path when two programs would show alike.
  auto label = [&](size_t k, bool full) {
    std::string p = progs[k][0];
    std::string out = full ? p : p.substr(p.rfind('/') + 1);
    for (size_t a = 1; progs[k][a]; ++a) out += std::string(" ") + progs[k][a];
    return out;
  };
  auto nameOf = [&](size_t i) {
    std::string name = label(i, false);
    for (size_t j = 0; j < progs.size(); ++j) {
      if (j != i && label(j, false) == label(i, false)) name = label(i, true);
    }
    return name;
  };
  std::printf("medians of %d runs each; ratios to the last program\n", rounds);
  for (size_t i = 0; i < progs.size(); ++i) {
    const std::string name = nameOf(i);
    std::printf("  %-28s %s after %6.1f ms (%.2fx)   peak %6.0f KiB (%.2fx)   resident %6.0f KiB", name.c_str(),
                docked ? "docked" : "mapped", median(ms[i]), median(ms[i]) / median(ms[ref]), median(hwm[i]),
                median(hwm[i]) / median(hwm[ref]), median(rss[i]));
    if (settleMs > 0)
      std::printf("   peak %d ms later %6.0f KiB (%.2fx)", settleMs, median(settled[i]),
                  median(settled[i]) / median(settled[ref]));
    if (docked) std::printf("   window mapped first in %d of %d runs", mappedFirst[i], rounds);
    std::printf("\n");
  }
  std::printf("round by round, start-up ratio to the last program: median (quartiles)\n");
  for (size_t i = 0; i + 1 < progs.size(); ++i) {
    std::vector<double> ratio;
    for (size_t r = 0; r < ms[i].size(); ++r) ratio.push_back(ms[i][r] / ms[ref][r]);
    std::sort(ratio.begin(), ratio.end());
    auto at = [&ratio](double q) { return ratio[static_cast<size_t>(q * static_cast<double>(ratio.size() - 1) + 0.5)]; };
    std::printf("  %-28s %.2fx (%.2f-%.2f)\n", nameOf(i).c_str(), median(ratio), at(0.25), at(0.75));
  }
  xcb_disconnect(c);
  return 0;
}
