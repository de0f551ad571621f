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

// Context switches of a process so far (voluntary and not): each wake-up is one.
long ContextSwitches(pid_t pid) {
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (!f) return -1;
  long total = 0;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    long v = 0;
    if (std::sscanf(line, "voluntary_ctxt_switches: %ld", &v) == 1 ||
        std::sscanf(line, "nonvoluntary_ctxt_switches: %ld", &v) == 1)
      total += v;
  }
  std::fclose(f);
  return total;
}

// With no client, serve sleeps until something happens: no polling wake-ups. A
// signal still ends it at once.
TEST_F(Wcsim, IdleServeDoesNotWakeUpAndEndsOnASignal) {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past its start
  long before = ContextSwitches(pid_);
  ASSERT_GE(before, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  long after = ContextSwitches(pid_);
  EXPECT_LE(after - before, 1) << "wake-ups in 1.5 s of idling";

  ASSERT_EQ(::kill(pid_, SIGTERM), 0);
  int st = 0;
  for (int i = 0; i < 400 && ::waitpid(pid_, &st, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(WIFEXITED(st)) << "still running 2 s after SIGTERM";
  EXPECT_EQ(WEXITSTATUS(st), 0);
  pid_ = -1;
  EXPECT_FALSE(fs::exists(sock_));  // the socket file is removed on the way out
}

// ---- wcoid against the served driver ---------------------------------------------

// Runs wcoid on the fixture's socket, feeding it input on standard input; returns its exit status.
int RunWcoid(const std::string& sock, const std::vector<std::string>& args, const std::string& input,
             std::string* out, const fs::path& dir) {
  fs::path in = dir / "wcoid.in";
  {
    std::FILE* f = std::fopen(in.c_str(), "wb");
    std::fwrite(input.data(), 1, input.size(), f);
    std::fclose(f);
  }
  std::string cmd = std::string(WCOID_BINARY) + " --socket '" + sock + "'";
  for (const auto& a : args) cmd += " '" + a + "'";
  cmd += " < '" + in.string() + "' 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string text;
  char buf[512];
  while (std::fgets(buf, sizeof(buf), p)) text += buf;
  int st = ::pclose(p);
  if (out) *out = text;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST_F(Wcsim, WcoidTakesAPayloadFromStandardInputOrAFile) {
  wc::ndis::SocketDriver client(sock_);
  std::string dev = client.devices().at(0).deviceName();
  std::string out;
  // From standard input, with a line break at the end as an editor leaves it.
  ASSERT_EQ(RunWcoid(sock_, {dev, "set", "OID_WLAN_RTS_THRESHOLD", "-"}, "23 01 00 00\n", &out, dir_), 0) << out;
  ASSERT_EQ(RunWcoid(sock_, {dev, "query", "OID_WLAN_RTS_THRESHOLD", "4"}, "", &out, dir_), 0) << out;
  EXPECT_NE(out.find("0000  23 01 00 00"), std::string::npos) << out;
  // From a file.
  fs::path file = dir_ / "payload.hex";
  {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fputs("0x00040000", f);
    std::fclose(f);
  }
  ASSERT_EQ(RunWcoid(sock_, {dev, "set", "OID_WLAN_FRAGMENTATION_THRESHOLD", "@" + file.string()}, "", &out, dir_), 0)
      << out;
  ASSERT_EQ(RunWcoid(sock_, {dev, "query", "OID_WLAN_FRAGMENTATION_THRESHOLD", "4"}, "", &out, dir_), 0) << out;
  EXPECT_NE(out.find("0000  00 04 00 00"), std::string::npos) << out;
  // A key read from standard input (a 13-byte WEP key record).
  std::string key = "1c000000" "00000080" "0d000000" "11223344556677889900aabbcc" + std::string(6, '0');
  EXPECT_EQ(RunWcoid(sock_, {dev, "set", "OID_WLAN_ADD_WEP", "-"}, key, &out, dir_), 0) << out;
  // Faults are named, and the text that may be a key is not echoed.
  EXPECT_EQ(RunWcoid(sock_, {dev, "set", "OID_WLAN_ADD_WEP", "-"}, "secretzz", &out, dir_), 2);
  EXPECT_NE(out.find("the payload in standard input is not hexadecimal bytes"), std::string::npos) << out;
  EXPECT_EQ(out.find("secretzz"), std::string::npos) << out;
  EXPECT_EQ(RunWcoid(sock_, {dev, "set", "OID_WLAN_SSID", "@" + (dir_ / "none").string()}, "", &out, dir_), 2);
  EXPECT_NE(out.find("cannot read"), std::string::npos) << out;
}

TEST_F(Wcsim, WcoidNamesAnOverlongDeviceNameAsTheFault) {
  std::string out;
  std::string name(70000, 'A');
  EXPECT_EQ(RunWcoid(sock_, {name, "query", "OID_WLAN_SSID", "36"}, "", &out, dir_), 2);
  EXPECT_NE(out.find("device name too long"), std::string::npos) << out;
  EXPECT_EQ(out.find("no driver answers"), std::string::npos) << out;
  // A name that fits but names nothing: the driver answered that it has no such adapter.
  EXPECT_EQ(RunWcoid(sock_, {std::string(500, 'B'), "query", "OID_WLAN_SSID", "36"}, "", &out, dir_), 3);
  EXPECT_NE(out.find("no adapter"), std::string::npos) << out;
  EXPECT_EQ(out.find("no driver answers"), std::string::npos) << out;
}

// serve refuses a scenario file that no scenario could be, and says why.
TEST(WcsimServe, RefusesAnEndlessScenarioFile) {
  std::string sock = (fs::temp_directory_path() / ("wcsim-endless-" + std::to_string(::getpid()) + ".sock")).string();
  std::string cmd = std::string(WCSIM_BINARY) + " serve --scenario /dev/zero --socket '" + sock + "' 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string text;
  char buf[512];
  while (std::fgets(buf, sizeof(buf), p)) text += buf;
  int st = ::pclose(p);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 2);
  EXPECT_NE(text.find("wcsim: /dev/zero: larger than 1024 KiB"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(sock));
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

// A start-up that asks the served driver while it is slow or failing: an open, a
// device list or a net-card path that came too late (past the client's timeout)
// or failed is asked again once a second, and the card arrives once it answers.
TEST_F(WcsimStall, AnOpenOrADeviceListThatFailedOrCameTooLateIsAskedAgain) {
  struct Case {
    const char* what;
    std::vector<std::string> fault;
    bool listDevices;  // the failing call is the inventory's (else an open)
  } cases[] = {
      {"an open answered late", {"fault", "delay", "open", "--delay", "1000"}, false},
      {"a refused open", {"fault", "fail", "open"}, false},
      {"a device list answered late", {"fault", "delay", "devices", "--delay", "1000"}, true},
      {"an empty device list", {"fault", "fail", "devices"}, true},
  };
  const auto& card0 = devices_[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    arrivals_.clear();
    ASSERT_EQ(Run(c.fault), 0);
    if (c.listDevices) {
      wc::dev::HDEVINFO set = wc::dev::SetupDiGetClassDevsA(&wc::dev::GUID_NDIS_LAN_CLASS, nullptr, nullptr,
                                                           wc::dev::DIGCF_PRESENT | wc::dev::DIGCF_DEVICEINTERFACE);
      wc::dev::SP_DEVINFO_DATA data;
      EXPECT_FALSE(wc::dev::SetupDiEnumDeviceInfo(set, 0, &data)) << "the list came back empty";
      wc::dev::SetupDiDestroyDeviceInfoList(set);
    } else {
      EXPECT_EQ(W32N_OpenAdapterA(card0.deviceName().c_str()), kW32nInvalidHandle);
    }
    EXPECT_TRUE(ArrivalWithin(6000, card0.netCfgInstanceId)) << "reported once the driver answers";
    W32N_HANDLE h = W32N_OpenAdapterA(card0.deviceName().c_str());
    ASSERT_NE(h, kW32nInvalidHandle);
    EXPECT_EQ(QueryMedia(h), 0u);
    W32N_CloseAdapter(h);
    ASSERT_EQ(Run({"fault", "clear"}), 0);
  }
}

}  // namespace
