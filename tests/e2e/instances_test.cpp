// Real wcpanel processes on one session bus: a newer instance's card selection
// ends the older one, the shutdown message ends the program, --show asks the
// running one instead of taking over, and --help, --version and a wrong option
// end at once without touching the running one.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/ipc/InstanceBus.h"

namespace {

namespace fs = std::filesystem;

// One received broadcast. The receiver's third argument is dropped; wParam is what tells the
// sending instances apart.
struct Seen {
  std::string name;
  std::uint64_t wParam;
};

class Instances : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves SetUp early, but TearDown still runs, so it has to cope with an empty
    // pids_ and an unset dir_.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus (the test script starts one)";
    // Static because QCoreApplication keeps referring to argc and argv for its whole life, and the
    // object is left in place for later tests.
    static int argc = 1;
    static char arg0[] = "test";
    static char* argv[] = {arg0, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    auto& bus = wc::ipc::InstanceBus::instance();
    if (!bus.connect()) GTEST_SKIP() << "the session bus does not answer";
    bus.setReceiver([this](const std::string& name, std::uint64_t w, std::int64_t) { seen_.push_back({name, w}); });
    dir_ = fs::temp_directory_path() / ("wcpanel-e2e-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // Only children not yet reaped are still listed. The blocking waitpid after the kill leaves no
    // zombie behind.
    for (pid_t p : pids_) {
      kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
    }
    // The receiver captured this fixture, and the bus object outlives it.
    wc::ipc::InstanceBus::instance().setReceiver(nullptr);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  pid_t Start(const std::vector<std::string>& args, const fs::path& output = {}, const fs::path& hkcu = {}) {
    pid_t pid = fork();
    if (pid == 0) {
      if (!output.empty()) {
        FILE* out = std::fopen(output.c_str(), "w");
        if (out) dup2(fileno(out), 1);
      }
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      setenv("WCPANEL_HKCU", (hkcu.empty() ? dir_ / "hkcu.db" : hkcu).c_str(), 1);
      setenv("WCPANEL_HKLM", (dir_ / "hklm.db").c_str(), 1);
      unsetenv("WCPANEL_DRIVER_SOCKET");
      std::vector<char*> argv;
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    pids_.push_back(pid);
    return pid;
  }

  // Runs the Qt loop until cond() holds or timeoutMs passes.
  bool WaitFor(const std::function<bool()>& cond, int timeoutMs = 15000) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
      if (t.elapsed() > timeoutMs) return false;
      // Waits in an event loop for 20 ms instead of sleeping, so that events are handled between
      // two checks of the condition.
      QEventLoop loop;
      QTimer::singleShot(20, &loop, &QEventLoop::quit);
      loop.exec();
    }
    return true;
  }

  // The window handle an instance announced in its card-selection broadcast.
  size_t Announcements() const {
    size_t n = 0;
    for (const auto& s : seen_) n += s.name == wc::ipc::kCardSelectedMessage;
    return n;
  }

  // WNOHANG makes waitpid return 0 while the child runs. Success reaps the child, so this returns
  // true once per process and the caller then has to call Forget.
  static bool Exited(pid_t pid, int* status) {
    int st = 0;
    if (waitpid(pid, &st, WNOHANG) != pid) return false;
    *status = st;
    return true;
  }

  // A reaped pid may be given to another process, which TearDown would otherwise kill.
  void Forget(pid_t pid) { std::erase(pids_, pid); }

  std::vector<Seen> seen_;
  std::vector<pid_t> pids_;
  fs::path dir_;
};

// The start-up box about a store that cannot be written is up before the main
// window exists; the shutdown message ends the program all the same.
TEST_F(Instances, ShutdownEndsTheProgramWhileTheStartUpBoxIsUp) {
  const fs::path blocked = dir_ / "not-a-folder";
  { FILE* f = std::fopen(blocked.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  pid_t panel = Start({WC_WCPANEL}, {}, blocked / "hkcu.db");
  int status = 0;
  // The box waits for its user; the program must not go past it by itself.
  EXPECT_FALSE(WaitFor([&] { return Exited(panel, &status); }, 1500)) << "the program ended by itself";
  EXPECT_EQ(Announcements(), 0u) << "the main window ran although the box is up";
  // Sent until the program ends: one sent before it listens on the bus is lost.
  bool ended = WaitFor([&] {
    if (Exited(panel, &status)) return true;
    pid_t tool = Start({WC_WCMSG, "shutdown"});
    int toolStatus = 0;
    WaitFor([&] { return Exited(tool, &toolStatus); });
    Forget(tool);
    return Exited(panel, &status);
  });
  ASSERT_TRUE(ended) << "the shutdown message did not end the program while its start-up box was up";
  Forget(panel);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Announcements(), 0u) << "the main window never ran";
}

TEST_F(Instances, NewerInstanceEndsTheOlderAndShutdownEndsTheNewer) {
  pid_t older = Start({WC_WCPANEL});
  // The second instance starts only after this announcement, which settles which of the two is
  // older.
  ASSERT_TRUE(WaitFor([&] { return Announcements() >= 1; })) << "the first instance never selected a card";

  pid_t newer = Start({WC_WCPANEL});
  int status = 0;
  ASSERT_TRUE(WaitFor([&] { return Exited(older, &status); })) << "the older instance kept running";
  Forget(older);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_GE(Announcements(), 2u);
  EXPECT_NE(seen_.back().wParam, seen_.front().wParam) << "both broadcasts came from one window";

  // The newer one did not end because of its own broadcast.
  EXPECT_FALSE(WaitFor([&] { return Exited(newer, &status); }, 300));

  // The outside tool's shutdown message ends it.
  pid_t tool = Start({WC_WCMSG, "shutdown"});
  ASSERT_TRUE(WaitFor([&] { return Exited(newer, &status); })) << "the shutdown message did not end the program";
  Forget(newer);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  int toolStatus = 0;
  ASSERT_TRUE(WaitFor([&] { return Exited(tool, &toolStatus); }));
  Forget(tool);
  EXPECT_EQ(WEXITSTATUS(toolStatus), 0);
}

// Each start ends by itself, selects no card and leaves the running instance alone.
TEST_F(Instances, HelpVersionAndAWrongOptionEndAtOnceAndShowAsksTheRunningOne) {
  pid_t running = Start({WC_WCPANEL});
  ASSERT_TRUE(WaitFor([&] { return Announcements() >= 1; })) << "the first instance never selected a card";

  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* printed;  // a part of what it prints on its standard output
  } cases[] = {
      {"help", {"--help"}, 0, "Usage: wcpanel [--show | --tray]"},
      {"short help", {"-h"}, 0, "--show"},
      {"version", {"--version"}, 0, "wcpanel 0.1"},
      {"help beside the old switches", {"/sos", "--help"}, 0, "/sos"},
      {"wrong option", {"--no-such-option"}, 2, ""},
      {"show and tray together", {"--show", "--tray"}, 2, ""},
      {"show", {"--show"}, 0, ""},
  };
  for (const Case& c : cases) {
    const fs::path out = dir_ / "out.txt";
    const size_t before = Announcements();
    std::vector<std::string> args{WC_WCPANEL};
    args.insert(args.end(), c.args.begin(), c.args.end());
    pid_t p = Start(args, out);
    int status = 0;
    ASSERT_TRUE(WaitFor([&] { return Exited(p, &status); })) << c.name << ": kept running";
    Forget(p);
    EXPECT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.name;
    std::string printed;
    if (FILE* f = std::fopen(out.c_str(), "r")) {
      char buf[4096];
      size_t n = std::fread(buf, 1, sizeof buf, f);
      printed.assign(buf, n);
      std::fclose(f);
    }
    EXPECT_NE(printed.find(c.printed), std::string::npos) << c.name << " printed: " << printed;
    // Nothing started: no card was selected, and the running instance still runs.
    EXPECT_EQ(Announcements(), before) << c.name;
    EXPECT_FALSE(Exited(running, &status)) << c.name << ": the running instance ended";
  }
}

}  // namespace
