// Three real processes: the simulated driver (wcsim serve), the program (wcpanel)
// and wcoid. A WEP network's settings are left in the card's driver parameters
// while the card, started earlier, searches for a network that is not there;
// the program's link watch applies them, and wcoid then reads from the card that
// it joined that network with WEP on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ndis/socketdriver.h"
#include "platform/registry/registry.h"
#include "tests/e2e/StoredKey.h"

namespace {

namespace fs = std::filesystem;

constexpr char kScenario[] = R"({"seed": 31, "cards": [{"id": "card0", "family": 2, "regDomain": 16,
  "ip": {"dhcp": true}, "parameters": {"Ssid": "far-away", "BssType": "1", "RadioOn": "1"}}],
  "networks": [
    {"bssid": "00-0F-66-A1-10-01", "ssid": "velmor-home", "channel": 6, "distance": 6},
    {"bssid": "00-90-4C-0E-55-31", "ssid": "kestrel-office", "channel": 11, "distance": 10,
     "wep": {"keys": ["0A1B2C3D4E"], "defaultKey": 0, "auth": "both"}}]})";

class ProfileEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("wcpanel-e2e-apply-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "run");
    sock_ = (dir_ / "run" / "driver.sock").string();
    std::ofstream(dir_ / "scenario.json") << kScenario;
    sim_ = Spawn({WC_WCSIM, "serve", "--scenario", (dir_ / "scenario.json").string(), "--socket", sock_});
    for (int i = 0; i < 2000 && !(fs::exists(sock_) && fs::exists(sock_ + ".control")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::exists(sock_ + ".control"));
  }
  void TearDown() override {
    for (pid_t p : {panel_, sim_}) {
      if (p > 0) {
        ::kill(p, SIGKILL);
        ::waitpid(p, nullptr, 0);
      }
    }
    wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, "");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  pid_t Spawn(const std::vector<std::string>& args) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("WCPANEL_HKLM", (dir_ / "hklm.db").c_str(), 1);
      ::setenv("WCPANEL_HKCU", (dir_ / "hkcu.db").c_str(), 1);
      ::setenv("WCPANEL_DRIVER_SOCKET", sock_.c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      // No session bus: this instance must not reach (and end) any other.
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      std::vector<char*> argv;
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    return pid;
  }

  // wcoid's answer to a query as bytes (empty when the query failed).
  std::vector<int> Query(const std::string& device, const char* oid, int length) {
    std::string cmd = std::string(WC_WCOID) + " --socket '" + sock_ + "' '" + device + "' query " + oid + " " +
                      std::to_string(length) + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) text += buf;
    ::pclose(p);
    if (text.find("status: 0 ") == std::string::npos) return {};
    std::vector<int> bytes;
    std::size_t pos = 0;
    while ((pos = text.find('\n', pos)) != std::string::npos) {
      ++pos;
      // Dump lines: "0000  00 90 4c ..." (offset, then up to 16 bytes, then the text column).
      if (pos + 5 >= text.size() || text.compare(pos + 4, 1, " ") != 0 || !std::isxdigit(text[pos])) continue;
      std::size_t at = pos + 5;
      for (int i = 0; i < 16; ++i, at += 3) {
        if (at + 2 >= text.size() || text[at] != ' ' || !std::isxdigit(text[at + 1])) break;
        bytes.push_back(std::stoi(text.substr(at + 1, 2), nullptr, 16));
      }
    }
    return bytes;
  }

  fs::path dir_;
  std::string sock_;
  pid_t sim_ = -1;
  pid_t panel_ = -1;
};

TEST_F(ProfileEndToEnd, StoredWepSettingsReachTheCardThroughTheProgram) {
  wc::ndis::SocketDriver client(sock_);
  auto devices = client.devices();
  ASSERT_EQ(devices.size(), 1u);
  const std::string device = devices[0].deviceName();
  const std::string driverKey = client.netCardRegistryPath() + "\\" +
                                devices[0].driverKeyName.substr(devices[0].driverKeyName.rfind('\\') + 1);

  // The card's own stored form of the key, from its key transform.
  std::intptr_t h = client.open(device);
  ASSERT_GE(h, 0);
  std::string stored;
  ASSERT_NO_FATAL_FAILURE(e2e::StoredKeyForm(client, h, {0x0A, 0x1B, 0x2C, 0x3D, 0x4E}, &stored));
  client.close(h);

  // The settings wait in the driver's parameters; the running card ignores them.
  ASSERT_EQ(wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, (dir_ / "hklm.db").string()), ERROR_SUCCESS);
  for (auto [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"Ssid", "kestrel-office"}, {"EncryptionMode", "1"}, {"WepKeyLength", "5"}, {"WepDefaultKeyId", "0"},
           {"WepDefaultKey0", stored}, {"AuthMode", "0"}})
    ASSERT_EQ(wc::reg::WriteString(wc::reg::HKEY_LOCAL_MACHINE, driverKey, name, value), ERROR_SUCCESS) << name;
  wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, "");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::vector<int> kestrel = {0x00, 0x90, 0x4C, 0x0E, 0x55, 0x31};
  EXPECT_NE(Query(device, "0xFFA0C001", 6), kestrel) << "not joined before the program runs";

  panel_ = Spawn({WC_WCPANEL});
  std::vector<int> bssid;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    bssid = Query(device, "0xFFA0C001", 6);
    if (bssid == kestrel) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  EXPECT_EQ(bssid, kestrel) << "the card joined the WEP network";
  // WEP is on (0 = enabled) and the media is connected (0).
  EXPECT_EQ(Query(device, "0xFFA0C01C", 4), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(Query(device, "0x00010114", 4), (std::vector<int>{0, 0, 0, 0}));
  int status = 0;
  EXPECT_EQ(::waitpid(panel_, &status, WNOHANG), 0) << "the program is still running";
}

}  // namespace
