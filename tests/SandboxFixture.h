// Common ground of the tests that run pages and dialogs against a driver: both
// registry hives in a private temporary folder, the virtual-clock loop, every
// message box recorded, and the adapter of a simulated card. A fixture extends
// it with its own main window, driver and pages; it releases those in its
// TearDown before calling this one's.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "driver/WlanAdapter.h"
#include "platform/ndis/driver.h"
#include "platform/registry/registry.h"
#include "platform/ui/toolkit.h"
#include "res/resources.h"
#include "sim/SimDriver.h"

namespace wc::test {

class SandboxFixture : public ::testing::Test {
 protected:
  // `prefix` names the temporary folder (one per test).
  explicit SandboxFixture(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    EnsureQtApplication();
    dir_ = std::filesystem::temp_directory_path() /
           (prefix_ + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
    ASSERT_EQ(wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, (dir_ / "hklm.db").string()), ERROR_SUCCESS);
    ASSERT_EQ(wc::reg::SetHiveFile(wc::reg::HKEY_CURRENT_USER, (dir_ / "hkcu.db").string()), ERROR_SUCCESS);
    InstallLoop(&loop_);
    boxes_ = std::make_unique<MessageBoxRecorder>();
  }
  void TearDown() override {
    adapter_.reset();
    wc::ndis::installDriver(nullptr);
    sim_.reset();
    loop_.clearResponders();
    boxes_.reset();
    InstallLoop(nullptr);
    wc::reg::SetHiveFile(wc::reg::HKEY_LOCAL_MACHINE, "");
    wc::reg::SetHiveFile(wc::reg::HKEY_CURRENT_USER, "");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // A failure the loop reports (a modal nobody answered, ...) fails the test.
  void FailOnLoopFaults() {
    loop_.setFailureHandler([](const std::string& why) { ADD_FAILURE() << why; });
  }
  // The test ends with no message box shown.
  void ExpectNoBoxes() const {
    if (boxes_) {
      EXPECT_TRUE(boxes_->texts().empty()) << boxes_->texts().front();
    }
  }
  // Registers the template of a stand-in main window.
  static void AddMainTemplate(UINT id) {
    DialogTemplate t;
    t.id = id;
    t.cx = 262;
    t.cy = 240;
    t.style = WS_POPUP | WS_CAPTION;
    Resources::instance().addDialog(t);
  }
  // Loads the scenario into sim_ (not yet installed as the driver).
  void LoadSim(const std::string& scenario) {
    sim_ = std::make_shared<wc::sim::SimDriver>(wc::sim::ParseScenario(scenario, "test.json"));
  }
  void LoadSim(wc::sim::Scenario scenario) { sim_ = std::make_shared<wc::sim::SimDriver>(std::move(scenario)); }
  // Makes the adapter of sim_'s first card, as a card selection does.
  void OpenFirstCard(int osKind = 10000) {
    card_ = sim_->cards().at(0);
    adapter_ = CreateWlanAdapter(card_.family, card_.deviceName);
    adapter_->SetDriverKey(card_.driverKey);
    adapter_->SetOsKind(osKind);
  }

  VirtualLoop loop_;
  std::unique_ptr<MessageBoxRecorder> boxes_;
  std::filesystem::path dir_;
  std::shared_ptr<wc::sim::SimDriver> sim_;
  wc::sim::CardStatus card_;
  std::unique_ptr<CWlanAdapter> adapter_;

 private:
  std::string prefix_;
  static inline int counter_ = 0;
};

}  // namespace wc::test
