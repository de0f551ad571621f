// Starting helper processes from tests: run to completion with captured
// output, or start one and read its output line by line.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace wc::reg::test {

struct Child {
  pid_t pid = -1;
  int out = -1;  // child's stdout
  int err = -1;  // child's stderr
};

inline bool Start(const std::vector<std::string>& args, Child* c) {
  int o[2], e[2];
  if (pipe2(o, O_CLOEXEC) != 0) return false;
  if (pipe2(e, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, o[1], 1);
  posix_spawn_file_actions_adddup2(&fa, e[1], 2);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int rc = posix_spawn(&c->pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(o[1]);
  close(e[1]);
  c->out = o[0];
  c->err = e[0];
  return rc == 0;
}

// Reads from the child's stdout until a full line is there (false at EOF or
// after timeoutMs without output).
inline bool ReadLine(Child& c, std::string* buffered, std::string* line, int timeoutMs = 5000) {
  while (true) {
    size_t nl = buffered->find('\n');
    if (nl != std::string::npos) {
      *line = buffered->substr(0, nl);
      buffered->erase(0, nl + 1);
      return true;
    }
    pollfd p{c.out, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[4096];
    ssize_t n = read(c.out, buf, sizeof buf);
    if (n <= 0) return false;
    buffered->append(buf, static_cast<size_t>(n));
  }
}

// Drains both pipes to EOF and returns the exit status (-signal when killed).
inline int Finish(Child& c, std::string* out = nullptr, std::string* err = nullptr) {
  std::string o, e;
  pollfd p[2] = {{c.out, POLLIN, 0}, {c.err, POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    if (poll(p, 2, 10000) <= 0) break;
    for (pollfd& f : p) {
      if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t n = read(f.fd, buf, sizeof buf);
      if (n <= 0) {
        close(f.fd);
        f.fd = -1;
        --open;
      } else {
        (&f == &p[0] ? o : e).append(buf, static_cast<size_t>(n));
      }
    }
  }
  for (pollfd& f : p) {
    if (f.fd >= 0) close(f.fd);
  }
  int status = 0;
  waitpid(c.pid, &status, 0);
  if (out) *out = o;
  if (err) *err = e;
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return WEXITSTATUS(status);
}

inline int Run(const std::vector<std::string>& args, std::string* out = nullptr, std::string* err = nullptr) {
  Child c;
  if (!Start(args, &c)) return -1000;
  return Finish(c, out, err);
}

// The user a test runs its children as when it runs as root, where file modes
// would not stop anything: "nobody".
inline uid_t TestUser() {
  if (geteuid() != 0) return geteuid();
  const passwd* pw = getpwnam("nobody");
  return pw ? pw->pw_uid : 65534;
}
inline gid_t TestGroup() {
  if (geteuid() != 0) return getegid();
  const passwd* pw = getpwnam("nobody");
  return pw ? pw->pw_gid : 65534;
}
// Gives a file or directory to TestUser() (a no-op unless the test runs as root).
inline bool GiveToTestUser(const std::string& path) {
  return geteuid() != 0 || lchown(path.c_str(), TestUser(), TestGroup()) == 0;
}
// In a child: gives up root's rights to override file modes. False when that fails.
inline bool DropOverride() {
  if (geteuid() != 0) return true;
  return setgroups(0, nullptr) == 0 && setgid(TestGroup()) == 0 && setuid(TestUser()) == 0 && geteuid() != 0;
}

// Whether a child without that right can list and enter the directory (a test
// directory below a /tmp that someone closed to other users cannot be reached).
inline bool TestUserCanReach(const std::string& dir) {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) _exit(DropOverride() && access(dir.c_str(), R_OK | X_OK) == 0 ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// As Run, but the program runs without the right to override file modes (as
// TestUser() when the test runs as root). 125 when that right cannot be dropped.
inline int RunWithoutOverride(const std::vector<std::string>& args, std::string* out = nullptr,
                              std::string* err = nullptr) {
  int o[2], e[2];
  if (pipe2(o, O_CLOEXEC) != 0 || pipe2(e, O_CLOEXEC) != 0) return -1000;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Child c;
  c.pid = fork();
  if (c.pid < 0) return -1000;
  if (c.pid == 0) {
    dup2(o[1], 1);
    dup2(e[1], 2);
    if (!DropOverride()) _exit(125);
    execve(argv[0], argv.data(), environ);
    _exit(126);
  }
  close(o[1]);
  close(e[1]);
  c.out = o[0];
  c.err = e[0];
  return Finish(c, out, err);
}

}  // namespace wc::reg::test
