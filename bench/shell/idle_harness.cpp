// Idle cost of a running program: starts it, lets it settle, then measures for a
// window of real time its CPU time (utime + stime of /proc/<pid>/stat) and its
// voluntary context switches (wake-ups, /proc/<pid>/status), and ends it.
//
//   idle_harness SETTLE_S WINDOW_S PROGRAM [ARGS...]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Reading {
  double cpuSeconds = 0;
  long voluntarySwitches = 0;
  long rssKb = 0;
};

bool Read(pid_t pid, Reading* out) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  auto close = text.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(text.substr(close + 2));
  std::vector<std::string> f;
  for (std::string x; rest >> x;) f.push_back(x);
  if (f.size() < 13) return false;
  // After the command: state(0) ... utime(11) stime(12), in clock ticks.
  out->cpuSeconds = (std::stod(f[11]) + std::stod(f[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) out->voluntarySwitches = std::strtol(line.c_str() + 24, nullptr, 10);
    if (line.rfind("VmRSS:", 0) == 0) out->rssKb = std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s SETTLE_S WINDOW_S PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  const int settle = std::atoi(argv[1]);
  const int window = std::atoi(argv[2]);
  pid_t pid = fork();
  if (pid == 0) {
    execv(argv[3], argv + 3);
    _exit(127);
  }
  sleep(static_cast<unsigned>(settle));
  Reading a, b;
  if (!Read(pid, &a)) {
    std::fprintf(stderr, "program ended early\n");
    return 1;
  }
  sleep(static_cast<unsigned>(window));
  bool ok = Read(pid, &b);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  if (!ok) {
    std::fprintf(stderr, "program ended during the window\n");
    return 1;
  }
  const double cpu = b.cpuSeconds - a.cpuSeconds;
  const long wakeups = b.voluntarySwitches - a.voluntarySwitches;
  std::printf("window %d s: CPU %.3f s (%.3f s per minute), voluntary context switches %ld (%.1f per second), RSS %ld KiB\n",
              window, cpu, cpu * 60.0 / window, wakeups, static_cast<double>(wakeups) / window, b.rssKb);
  return 0;
}
