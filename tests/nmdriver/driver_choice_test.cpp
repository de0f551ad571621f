// The program's choice of driver: the switch and the variable, and the automatic
// choice against the stand-in NetworkManager (a Wi-Fi device: NetworkManager;
// none, or no NetworkManager at all: the simulator).
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ndis/driver.h"
#include "shell/CommandLine.h"
#include "shell/DriverChoice.h"
#include "tests/SandboxFixture.h"
#include "tests/nmdriver/NmStandIn.h"

namespace wc::test {
namespace {

// Checks how the program settles on a driver, from the request to the object that ends up
// installed. The first test runs pure parsing: arguments go through ParseStartOptions, and the
// result through RequestedDriver. The others hand a kind to InstallDriverOfKind and read the
// installed driver's name back through Chosen(). Environment variables and the installed driver
// are shared by the whole process, so SetUp saves and clears, and TearDown puts back, what a test
// changes.
class DriverChoice : public SandboxFixture {
 protected:
  DriverChoice() : SandboxFixture("wcpanel-choice") {}
  void SetUp() override {
    SandboxFixture::SetUp();
    saved_ = Saved("WCPANEL_DRIVER");
    savedBus_ = Saved("DBUS_SYSTEM_BUS_ADDRESS");
    unsetenv("WCPANEL_DRIVER");
  }
  void TearDown() override {
    Restore("WCPANEL_DRIVER", saved_);
    Restore("DBUS_SYSTEM_BUS_ADDRESS", savedBus_);
    wc::ndis::installDriver(nullptr);
    wc::ndis::setDefaultDriverFactory(nullptr);
    nm_.stop();
    SandboxFixture::TearDown();
  }
  static std::optional<std::string> Saved(const char* name) {
    const char* v = std::getenv(name);
    // The value is copied because the pointer from getenv may become invalid at the next setenv or
    // unsetenv. An unset variable becomes nullopt, which Restore unsets again instead of setting
    // it to an empty string.
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  static void Restore(const char* name, const std::optional<std::string>& v) {
    if (v) setenv(name, v->c_str(), 1);
    else unsetenv(name);
  }
  // The driver the program runs on once the choice was made.
  std::string Chosen() { return wc::ndis::currentDriver()->name(); }

  NmStandIn nm_;
  std::optional<std::string> saved_, savedBus_;
};

TEST_F(DriverChoice, SwitchAndVariableNameTheDriver) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // A null env means the variable is unset for that row. Where ok is false, kind is not
    // compared.
    const char* env;
    bool ok;
    DriverKind kind;
  } cases[] = {
      {"nothing asked", {}, nullptr, true, DriverKind::Automatic},
      {"the variable", {}, "networkmanager", true, DriverKind::NetworkManager},
      {"the switch wins over the variable", {"--driver", "sim"}, "networkmanager", true, DriverKind::Simulated},
      {"the switch with =", {"--driver=NetworkManager"}, nullptr, true, DriverKind::NetworkManager},
      {"the last switch wins", {"--driver=sim", "--driver", "networkmanager"}, nullptr, true,
       DriverKind::NetworkManager},
      {"the old switches are not the driver's", {"/sos", "/Test :p"}, nullptr, true, DriverKind::Automatic},
      {"an unknown name", {"--driver", "ndis"}, nullptr, false, DriverKind::Automatic},
      {"an unknown name in the variable", {}, "real", false, DriverKind::Automatic},
      {"the switch without a name", {"--driver"}, nullptr, false, DriverKind::Automatic},
  };
  for (const Case& c : cases) {
    if (c.env) setenv("WCPANEL_DRIVER", c.env, 1);
    else unsetenv("WCPANEL_DRIVER");
    const WcStartOptions options = ParseStartOptions(c.args);
    DriverKind kind = DriverKind::Automatic;
    std::string error;
    // RequestedDriver runs only if the arguments parsed to Run. A failure can therefore leave its
    // text in options.error or in error, and the check below accepts either.
    const bool ok = options.action == WcStartOptions::Action::Run && RequestedDriver(options.driver, &kind, &error);
    EXPECT_EQ(ok, c.ok) << c.name;
    if (c.ok) EXPECT_EQ(kind, c.kind) << c.name;
    else EXPECT_FALSE(error.empty() && options.error.empty()) << c.name;
  }
  EXPECT_NE(StartOptionsHelp().find("--driver NAME"), std::string::npos);
}

TEST_F(DriverChoice, AutomaticallyNetworkManagerOnlyWhenItManagesWifi) {
  std::string why;
  ASSERT_TRUE(nm_.start(&why)) << why;
  setenv("DBUS_SYSTEM_BUS_ADDRESS", nm_.address().c_str(), 1);
  std::string error;
  // NetworkManager without a Wi-Fi device: the simulator.
  ASSERT_TRUE(InstallDriverOfKind(DriverKind::Automatic, &error)) << error;
  EXPECT_EQ(Chosen(), "simulated");
  // The simulator is taken out first, so that the next name read comes from the new choice.
  wc::ndis::installDriver(nullptr);
  nm_.addWifiDevice("wlan0", "wlan0", NmStandIn::kDisconnected);
  ASSERT_TRUE(InstallDriverOfKind(DriverKind::Automatic, &error)) << error;
  EXPECT_EQ(Chosen(), "NetworkManager");
  wc::ndis::installDriver(nullptr);
  // Asked for, the simulator runs whatever NetworkManager manages.
  ASSERT_TRUE(InstallDriverOfKind(DriverKind::Simulated, &error)) << error;
  EXPECT_EQ(Chosen(), "simulated");
}

TEST_F(DriverChoice, NetworkManagerAskedForButAbsentIsAnError) {
  // The address names a socket inside the sandbox directory that this test never creates, so
  // connecting to the bus must fail.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (dir_ / "no-bus").string()).c_str(), 1);
  std::string error;
  EXPECT_FALSE(InstallDriverOfKind(DriverKind::NetworkManager, &error));
  EXPECT_EQ(error, "NetworkManager does not answer on the system bus");
  // Nothing asked for: the simulator.
  EXPECT_TRUE(InstallDriverOfKind(DriverKind::Automatic, &error));
  EXPECT_EQ(Chosen(), "simulated");
}

}  // namespace
}  // namespace wc::test
