// Pages of the Radio/QoS/About family against the simulated driver on the
// virtual clock: a small main window stands in for the real one, records what
// the pages send and post, and answers WM_SET_RADIO the way the main window
// does; a driver in front of the simulator records sets and can answer chosen
// requests itself.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "driver/WlanAdapter.h"
#include "platform/ndis/driver.h"
#include "platform/registry/registry.h"
#include "platform/ui/toolkit.h"
#include "res/messages.h"
#include "res/resources.h"
#include "sim/SimDriver.h"
#include "tests/SandboxFixture.h"
#include "tests/driver/BoxNotifier.h"

// Forwards to the simulator; records every set with its payload and lets a test
// answer chosen OIDs itself.
class ScriptedDriver : public wc::ndis::ForwardingDriver {
 public:
  using Answer = std::function<wc::ndis::Status(wc::ndis::Request&)>;
  struct SetRecord {
    DWORD oid;
    std::vector<BYTE> payload;
  };
  explicit ScriptedDriver(std::shared_ptr<wc::sim::SimDriver> sim) : ForwardingDriver(sim) {}
  wc::ndis::Status request(std::intptr_t handle, wc::ndis::Request& r) override {
    if (r.type == wc::ndis::RequestType::Set)
      sets.push_back({r.oid, std::vector<BYTE>(r.buffer, r.buffer ? r.buffer + r.length : r.buffer)});
    else
      ++queries[r.oid];
    auto it = answers.find(r.oid);
    if (it != answers.end() && r.type == wc::ndis::RequestType::Query) return it->second(r);
    return ForwardingDriver::request(handle, r);
  }
  std::vector<SetRecord> SetsOf(DWORD oid) const {
    std::vector<SetRecord> out;
    for (const SetRecord& s : sets)
      if (s.oid == oid) out.push_back(s);
    return out;
  }
  std::map<DWORD, Answer> answers;
  std::vector<SetRecord> sets;
  std::map<DWORD, int> queries;
};

// Answers a query with fixed bytes (a variable list: BufferTooShort with the size
// when the buffer is too small).
inline ScriptedDriver::Answer Bytes(std::vector<BYTE> bytes) {
  return [bytes](wc::ndis::Request& r) {
    if (r.length < bytes.size()) {
      r.bytesNeeded = static_cast<std::uint32_t>(bytes.size());
      return wc::ndis::Status::BufferTooShort;
    }
    std::copy(bytes.begin(), bytes.end(), r.buffer);
    r.bytesTransferred = static_cast<std::uint32_t>(bytes.size());
    return wc::ndis::Status::Success;
  };
}
inline ScriptedDriver::Answer Refuse() {
  return [](wc::ndis::Request&) { return wc::ndis::Status::NotSupported; };
}

struct Sent {
  UINT msg;
  WPARAM wParam;
};

// Stands in for the main window.
class RecordingMain : public CDialog {
 public:
  static constexpr UINT kTemplate = 9102;
  RecordingMain() : CDialog(kTemplate) {}
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_SET_RADIO || msg == WM_REG_DOMAIN_CHANGED) {
      sent.push_back({msg, wParam});
      if (msg == WM_SET_RADIO && onSetRadio) onSetRadio(wParam != 0);
      return 1;
    }
    return CDialog::WindowProc(msg, wParam, lParam);
  }
  int Count(UINT msg) const {
    int n = 0;
    for (const Sent& s : sent) n += s.msg == msg;
    return n;
  }
  std::vector<Sent> sent;
  std::function<void(bool on)> onSetRadio;
};

class PageFixture : public wc::test::SandboxFixture {
 protected:
  PageFixture() : SandboxFixture("wcpanel-radio") {}
  void SetUp() override {
    SandboxFixture::SetUp();
    if (HasFatalFailure()) return;
    FailOnLoopFaults();
    wc::res::InstallRadioPageResources();
    wc::res::InstallRegDomainResources();
    wc::res::InstallQosPageResources();
    wc::res::InstallAboutPageResources();
    AddMainTemplate(RecordingMain::kTemplate);
    main_ = std::make_unique<RecordingMain>();
  }
  void TearDown() override {
    DestroyPages();
    main_.reset();
    adapter_.reset();
    wc::ndis::installDriver(nullptr);
    driver_.reset();
    ExpectNoBoxes();
    SandboxFixture::TearDown();
  }
  // Pages of the test are destroyed before the adapter and the main window.
  virtual void DestroyPages() {}

  // A scenario with one card of the family; extra card fields after a comma.
  static std::string OneCard(int family, const std::string& cardFields = "", const std::string& params = "") {
    return R"({"seed": 3, "cards": [{"family": )" + std::to_string(family) + R"(, "parameters": {"Ssid": "velmor-home")" +
           (params.empty() ? "" : ", " + params) + "}" + (cardFields.empty() ? "" : ", " + cardFields) +
           R"(}], "networks": [{"bssid": "00-0F-66-A1-10-01", "ssid": "velmor-home", "channel": 6, "signal": -48}]})";
  }
  // Loads the scenario and makes the adapter of its card, as a card selection does.
  void Load(const std::string& scenario) {
    LoadSim(scenario);
    driver_ = std::make_shared<ScriptedDriver>(sim_);
    wc::ndis::installDriver(driver_);
    OpenFirstCard();
    ASSERT_TRUE(main_->Create(RecordingMain::kTemplate));
  }

  // The driver layer's texts become boxes the recorder sees.
  BoxNotifier notifier_;
  std::shared_ptr<ScriptedDriver> driver_;
  std::unique_ptr<RecordingMain> main_;
};
