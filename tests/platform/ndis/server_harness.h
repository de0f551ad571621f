// Serving a test driver on a Unix socket: in a second thread of the test (so the
// test can look at the driver afterwards) or in a forked child process (so it
// can really die), plus a private temporary folder for the socket.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/base/eventloop.h"
#include "platform/ndis/socketdriver.h"

namespace wc::ndis::testing {

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/wcndis-XXXXXX";
    char* p = ::mkdtemp(tmpl);
    path_ = p ? p : "";
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A DriverServer on its own PollLoop in a second thread.
class ServerThread {
 public:
  ServerThread(std::shared_ptr<Driver> driver, std::string path, DriverServer::Options opt = {})
      : driver_(std::move(driver)), path_(std::move(path)), opt_(opt) {}
  ~ServerThread() { stop(); }

  bool start() {
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    std::promise<bool> ready;
    auto fut = ready.get_future();
    thread_ = std::thread([this, &ready] {
      PollLoop loop;
      DriverServer server(driver_, path_, loop, opt_);
      server_ = &server;
      bool ok = server.start(&error_);
      loop.watchReadable(wake_[0], [this, &loop] {
        char c[64];
        while (::read(wake_[0], c, sizeof c) > 0) {
        }
        std::deque<std::function<void()>> work;
        {
          std::lock_guard l(mu_);
          work.swap(work_);
        }
        for (auto& fn : work) fn();
        if (quit_) loop.quit();
      });
      ready.set_value(ok);
      if (ok) loop.run();
      server_ = nullptr;
    });
    bool ok = fut.get();
    if (!ok) {
      thread_.join();
      closeWake();
    }
    return ok;
  }

  // Runs fn on the server's thread and waits for it.
  void run(std::function<void()> fn) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    post([&] {
      fn();
      std::lock_guard l(m);
      done = true;
      cv.notify_one();
    });
    std::unique_lock l(m);
    cv.wait(l, [&] { return done; });
  }

  void stop() {
    if (!thread_.joinable()) return;
    quit_ = true;
    post([] {});
    thread_.join();
    closeWake();
  }

  DriverServer* server() { return server_; }
  const std::string& error() const { return error_; }

 private:
  void post(std::function<void()> fn) {
    {
      std::lock_guard l(mu_);
      work_.push_back(std::move(fn));
    }
    char c = 1;
    (void)!::write(wake_[1], &c, 1);
  }
  void closeWake() {
    ::close(wake_[0]);
    ::close(wake_[1]);
    wake_[0] = wake_[1] = -1;
  }

  std::shared_ptr<Driver> driver_;
  std::string path_;
  DriverServer::Options opt_;
  std::thread thread_;
  std::mutex mu_;
  std::deque<std::function<void()>> work_;
  std::atomic<bool> quit_{false};
  int wake_[2] = {-1, -1};
  DriverServer* server_ = nullptr;
  std::string error_;
};

// A DriverServer in a forked child process; the child knows only what the
// driver held at fork time.
class ForkedServer {
 public:
  ForkedServer(std::shared_ptr<Driver> driver, std::string path, DriverServer::Options opt = {})
      : driver_(std::move(driver)), path_(std::move(path)), opt_(opt) {}
  ~ForkedServer() { kill(); }

  bool start() {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return false;
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      ::close(ready[0]);
      PollLoop loop;
      DriverServer server(driver_, path_, loop, opt_);
      char ok = server.start() ? 1 : 0;
      (void)!::write(ready[1], &ok, 1);
      if (!ok) ::_exit(2);
      loop.run();
      ::_exit(0);
    }
    ::close(ready[1]);
    pollfd p{ready[0], POLLIN, 0};
    char ok = 0;
    bool got = ::poll(&p, 1, 5000) == 1 && ::read(ready[0], &ok, 1) == 1 && ok == 1;
    ::close(ready[0]);
    if (!got) kill();
    return got;
  }

  pid_t pid() const { return pid_; }

  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int st;
    ::waitpid(pid_, &st, 0);
    pid_ = -1;
  }

 private:
  std::shared_ptr<Driver> driver_;
  std::string path_;
  DriverServer::Options opt_;
  pid_t pid_ = -1;
};

}  // namespace wc::ndis::testing
