// wcsim serve and its control commands as real processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/ndis/socketdriver.h"
#include "sim/Control.h"
#include "wire/oids.h"

namespace {

namespace fs = std::filesystem;

class Wcsim : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("wcsim-proc-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "run");
    sock_ = (dir_ / "run" / "driver.sock").string();
    pid_ = ::fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      ::setenv("WCPANEL_HKLM", (dir_ / "hklm.db").c_str(), 1);
      std::string scenario = std::string(WC_SIM_SCENARIO_DIR) + "/two-cards.json";
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::execl(WCSIM_BINARY, "wcsim", "serve", "--scenario", scenario.c_str(), "--socket", sock_.c_str(), nullptr);
      ::_exit(127);
    }
    // Ready once both sockets exist (bounded at 10 s: a sanitizer build on a busy
    // two-core machine starts slowly).
    for (int i = 0; i < 2000 && !(fs::exists(sock_) && fs::exists(sock_ + ".control")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::exists(sock_ + ".control"));
  }
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    fs::remove_all(dir_);
  }
  // Runs the wcsim binary as a control client; returns its exit status.
  int Run(const std::vector<std::string>& args, std::string* out = nullptr) {
    std::string cmd = std::string(WCSIM_BINARY) + " --socket '" + sock_ + "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof(buf), p)) text += buf;
    int st = ::pclose(p);
    if (out) *out = text;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }

  fs::path dir_;
  std::string sock_;
  pid_t pid_ = -1;
};

wc::ndis::Status QueryVersion(wc::ndis::Driver& d, std::intptr_t h, std::uint32_t* v) {
  std::uint8_t buf[4] = {};
  wc::ndis::Request r;
  r.oid = OID_WLAN_INTERFACE_VERSION;
  r.buffer = buf;
  r.length = 4;
  wc::ndis::Status s = d.request(h, r);
  *v = buf[0] | buf[1] << 8;
  return s;
}

TEST_F(Wcsim, ServesCardsAndObeysControlCommands) {
  struct stat st {};
  ASSERT_EQ(::stat((sock_ + ".control").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);  // user-only

  wc::ndis::SocketDriver client(sock_);
  auto devs = client.devices();
  ASSERT_EQ(devs.size(), 2u);
  std::intptr_t h = client.open(devs[0].deviceName());
  ASSERT_GE(h, 0);
  std::uint32_t version = 0;
  EXPECT_EQ(QueryVersion(client, h, &version), wc::ndis::Status::Success);
  EXPECT_EQ(version, 5u);

  std::string out;
  ASSERT_EQ(Run({"list"}, &out), 0) << out;
  EXPECT_NE(out.find("\"card1\""), std::string::npos);
  EXPECT_EQ(Run({"hang", "card0"}), 0);
  EXPECT_EQ(QueryVersion(client, h, &version), wc::ndis::Status::Failure);
  EXPECT_EQ(Run({"wake", "card0"}), 0);
  EXPECT_EQ(QueryVersion(client, h, &version), wc::ndis::Status::Success);
  EXPECT_EQ(Run({"radio", "card0", "off"}), 0);
  EXPECT_EQ(Run({"add-network", R"({"bssid": "00-11-22-33-44-55", "ssid": "new", "channel": 3})"}), 0);
  EXPECT_EQ(Run({"add-network", R"({"bssid": "00-11-22-33-44-55", "ssid": "new", "channel": 15})"}, &out), 1);
  EXPECT_NE(out.find("network.channel"), std::string::npos) << out;
  EXPECT_EQ(Run({"signal", "00-11-22-33-44-55", "-70"}), 0);
  EXPECT_EQ(Run({"remove-network", "00-11-22-33-44-55"}), 0);
  EXPECT_EQ(Run({"zeroconf", "on"}), 0);
  EXPECT_EQ(Run({"unplug", "nosuchcard"}, &out), 1);
  EXPECT_EQ(Run({"bogus"}), 2);

  EXPECT_EQ(Run({"unplug", "card0"}), 0);
  EXPECT_EQ(QueryVersion(client, h, &version), wc::ndis::Status::AdapterRemoved);
  EXPECT_EQ(client.devices().size(), 1u);
  EXPECT_EQ(Run({"plug", "card0"}), 0);
  EXPECT_EQ(client.devices().size(), 2u);

  // The driver process dies: requests fail, they do not hang.
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  std::intptr_t h2 = client.open(devs[1].deviceName());
  if (h2 >= 0) {
    EXPECT_NE(QueryVersion(client, h2, &version), wc::ndis::Status::Success);
  }
  EXPECT_EQ(Run({"list"}), 3);
}

}  // namespace
