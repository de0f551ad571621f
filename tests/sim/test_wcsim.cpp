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

#include "platform/base/eventloop.h"
#include "platform/devices/devices.h"
#include "platform/ndis/recovery.h"
#include "platform/ndis/socketdriver.h"
#include "platform/ndis/w32n.h"
#include "sim/Control.h"
#include "wire/oids.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own serving process, with its sockets and settings store in a scratch
// directory. Tests reach it in two ways: as a driver client on the socket, and through Run, which
// starts the binary again as a control client.
class Wcsim : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("wcsim-proc-" + std::to_string(::getpid()));
    // Leftovers of an earlier run with the same process id would include old socket files, and the
    // wait below would take those for a ready server.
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
    // A child that could not start the binary has exited with 127 and made no sockets, so the wait
    // runs out and the test stops here. TearDown still runs after a fatal failure in SetUp.
    ASSERT_TRUE(fs::exists(sock_ + ".control"));
  }
  void TearDown() override {
    // The guard matters because kill with -1 would signal every process the user may signal.
    // SIGKILL also ends a server that a test left stopped.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    fs::remove_all(dir_);
  }
  // Runs the wcsim binary as a control client; returns its exit status.
  int Run(const std::vector<std::string>& args, std::string* out = nullptr) {
    // The single quotes carry JSON arguments through the shell unchanged, so no argument may
    // itself contain a single quote.
    std::string cmd = std::string(WCSIM_BINARY) + " --socket '" + sock_ + "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    // popen captures standard output alone, so error text is merged into it for the tests that
    // look for a field path.
    cmd += " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof(buf), p)) text += buf;
    int st = ::pclose(p);
    if (out) *out = text;
    // The tests tell the exit codes apart: 0 for done, 1 for a refused request, 2 for an unknown
    // command, 3 when the driver process is gone. A command that did not exit normally gives -1.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }

  fs::path dir_;
  std::string sock_;
  pid_t pid_ = -1;
};

// The version is the low two bytes, little-endian: 05 00 gives 5. The output is written even when
// the request fails, so callers must look at the status first.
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

// The driver client keeps one handle open while the control commands run beside it. Run returns
// only after its command has exited, so the query that follows already expects the new state.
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
  // A hung card still yields a reply with status Failure, while an unplugged one yields
  // AdapterRemoved further down.
  EXPECT_EQ(QueryVersion(client, h, &version), wc::ndis::Status::Failure);
  EXPECT_EQ(Run({"wake", "card0"}), 0);
  EXPECT_EQ(QueryVersion(client, h, &version), wc::ndis::Status::Success);
  EXPECT_EQ(Run({"radio", "card0", "off"}), 0);
  EXPECT_EQ(Run({"add-network", R"({"bssid": "00-11-22-33-44-55", "ssid": "new", "channel": 3})"}), 0);
  // The refused network reuses the address of the accepted one, which must survive for the signal
  // and remove-network commands below.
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
  // The process is already reaped and its id may be reused, so TearDown must not signal it.
  pid_ = -1;
  std::intptr_t h2 = client.open(devs[1].deviceName());
  // Opening may fail at once or still hand out a handle; either is accepted as long as no query
  // succeeds.
  if (h2 >= 0) {
    EXPECT_NE(QueryVersion(client, h2, &version), wc::ndis::Status::Success);
  }
  EXPECT_EQ(Run({"list"}), 3);
}

// ---- a driver that stops answering and answers again --------------------------------

// The program's side of a card that stops answering: a failed media query, then the
// adapter closed; afterwards only a device arrival brings it back.
class WcsimStall : public Wcsim {
 protected:
  void SetUp() override {
    Wcsim::SetUp();
    wc::setCurrentLoop(&loop_);
    wc::ndis::recovery::forgetAll();
    client_ = std::make_shared<wc::ndis::SocketDriver>(sock_, wc::ndis::SocketDriver::Options{300, 200});
    wc::ndis::installDriver(client_);
    wc::dev::DeviceInterfaceFilter filter;
    // The handler only records device names. It captures this, so TearDown unregisters it before
    // anything else goes.
    note_ = wc::dev::RegisterDeviceNotification(
        [this](UINT type, const wc::dev::DeviceBroadcastHeader* h) {
          if (type == wc::dev::DBT_DEVICEARRIVAL)
            arrivals_.push_back(reinterpret_cast<const wc::dev::DeviceBroadcastInterface*>(h)->dbcc_name);
        },
        &filter);
    ASSERT_NE(note_, nullptr);
    devices_ = client_->devices();
    ASSERT_EQ(devices_.size(), 2u);
  }
  void TearDown() override {
    wc::dev::UnregisterDeviceNotification(note_);
    wc::ndis::recovery::forgetAll();
    wc::ndis::installDriver(nullptr);
    client_.reset();
    wc::setCurrentLoop(nullptr);
    Wcsim::TearDown();
  }
  // Returns 0 on success and otherwise the status as a number, which the tests compare with Status
  // values.
  DWORD QueryMedia(W32N_HANDLE h) {
    alignas(8) std::uint8_t rec[kW32nRequestSize] = {};
    std::uint8_t buf[4] = {};
    wc::ndis::record::Prepare(rec, kW32nQuery, OID_GEN_MEDIA_CONNECT_STATUS, buf, sizeof buf);
    return W32N_MakeNdisRequest(h, rec, nullptr, 1);
  }
  // Runs the loop for up to ms, or until an arrival ends with the card's GUID.
  bool ArrivalWithin(int ms, const std::string& guid) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      // The list is never cleared, so an arrival recorded earlier counts at once. The size test
      // keeps the subtraction from wrapping when a name is shorter than the GUID.
      for (const auto& a : arrivals_)
        if (a.size() >= guid.size() && a.compare(a.size() - guid.size(), guid.size(), guid) == 0) return true;
      loop_.runOnce(20);
    }
    return false;
  }

  wc::PollLoop loop_;
  std::shared_ptr<wc::ndis::SocketDriver> client_;
  wc::dev::HDEVNOTIFY note_ = nullptr;
  std::vector<std::string> arrivals_;
  std::vector<wc::ndis::DeviceRecord> devices_;
};

TEST_F(WcsimStall, AHungCardArrivesAgainOnceWoken) {
  const auto& card0 = devices_[0];
  W32N_HANDLE h = W32N_OpenAdapterA(card0.deviceName().c_str());
  ASSERT_NE(h, kW32nInvalidHandle);
  ASSERT_EQ(QueryMedia(h), 0u);
  ASSERT_EQ(Run({"hang", "card0"}), 0);
  EXPECT_NE(QueryMedia(h), 0u);
  W32N_CloseAdapter(h);
  // Expecting no arrival costs the full 1.5 seconds.
  EXPECT_FALSE(ArrivalWithin(1500, card0.netCfgInstanceId));  // still hung: nothing arrives
  ASSERT_EQ(Run({"wake", "card0"}), 0);
  EXPECT_TRUE(ArrivalWithin(5000, card0.netCfgInstanceId));
  W32N_HANDLE again = W32N_OpenAdapterA(card0.deviceName().c_str());
  ASSERT_NE(again, kW32nInvalidHandle);
  EXPECT_EQ(QueryMedia(again), 0u);
  W32N_CloseAdapter(again);
}

TEST_F(WcsimStall, AStoppedDriverProcessIsFoundAgainWhenItResumes) {
  const auto& card1 = devices_[1];
  W32N_HANDLE h = W32N_OpenAdapterA(card1.deviceName().c_str());
  ASSERT_NE(h, kW32nInvalidHandle);
  ASSERT_EQ(QueryMedia(h), 0u);
  ASSERT_EQ(::kill(pid_, SIGSTOP), 0);
  int st = 0;
  // SIGSTOP takes effect asynchronously, and a query sent too early could still be answered.
  // WUNTRACED reports the stop without reaping the child, so pid_ stays valid for SIGCONT and
  // TearDown.
  ASSERT_EQ(::waitpid(pid_, &st, WUNTRACED), pid_);
  // Here the whole process is silent, so the client itself reports TransportError; no driver is
  // running to return a status.
  EXPECT_EQ(QueryMedia(h), DWORD(wc::ndis::Status::TransportError));
  W32N_CloseAdapter(h);
  EXPECT_FALSE(ArrivalWithin(1500, card1.netCfgInstanceId));
  ASSERT_EQ(::kill(pid_, SIGCONT), 0);
  EXPECT_TRUE(ArrivalWithin(5000, card1.netCfgInstanceId));
}

}  // namespace

