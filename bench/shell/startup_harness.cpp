// Start-up harness: starts a program, waits until it reports on WCPANEL_READY_FD
// that its main window exists, records the elapsed time and its resident memory,
// then ends it. Runs the programs given on the command line alternately, N rounds,
// and prints the median of each side by side.
//
//   startup_harness ROUNDS PROGRAM [ARGS...] -- PROGRAM [ARGS...]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Times a program from just before fork until its first bytes arrive on a pipe, then reads its
// resident memory while it is still alive. main splits the command line into argument vectors and
// interleaves their runs, so that drift in machine load falls on all programs alike. runOnce fills
// one Sample per start, and a single failed start ends the harness with status 1.
struct Sample {
  double ms = 0;
  long rssKb = 0;
};

double nowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

long rssOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// argv must end in a null pointer for execv; main appends it.
bool runOnce(const std::vector<char*>& argv, Sample* out) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  double start = nowMs();
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The write end stays open across execv because pipe() does not set close-on-exec.
    setenv("WCPANEL_READY_FD", std::to_string(fds[1]).c_str(), 1);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // With the parent's copy closed, a child that dies silently causes a hang-up: poll wakes, read
  // returns 0 and the run fails without waiting out the 20 seconds.
  close(fds[1]);
  pollfd p{fds[0], POLLIN, 0};
  bool ok = poll(&p, 1, 20000) == 1;
  char buf[16];
  ok = ok && read(fds[0], buf, sizeof buf) > 0;
  out->ms = nowMs() - start;
  out->rssKb = rssOf(pid);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(fds[0]);
  return ok;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // For an even count this is the upper middle value: 10, 20, 30, 40 gives 30.
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s ROUNDS PROGRAM [ARGS...] -- PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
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
  std::vector<std::vector<double>> ms(progs.size()), rss(progs.size());
  for (int r = 0; r < rounds; ++r) {
    for (size_t i = 0; i < progs.size(); ++i) {
      Sample s;
      if (!runOnce(progs[i], &s)) {
        std::fprintf(stderr, "%s did not report ready\n", progs[i][0]);
        return 1;
      }
      ms[i].push_back(s.ms);
      rss[i].push_back(static_cast<double>(s.rssKb));
    }
  }
  for (size_t i = 0; i < progs.size(); ++i) {
    std::printf("%-40s start-up median %8.1f ms   RSS median %8.0f KiB\n", progs[i][0], median(ms[i]),
                median(rss[i]));
  }
  if (progs.size() == 2) {
    // First program over second: 300 ms against 200 ms prints 1.50x.
    std::printf("ratio start-up %.2fx   RSS %.2fx\n", median(ms[0]) / median(ms[1]), median(rss[0]) / median(rss[1]));
  }
  return 0;
}
