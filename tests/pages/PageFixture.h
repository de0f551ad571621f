// Ground of the monitoring pages' tests: the sandbox of SandboxFixture, the
// program's resources, a stand-in main window that records what a page sends,
// and the page's adapter on either the simulated air or a scripted driver.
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
#include "tests/driver/RecordingDriver.h"

namespace wc::test {

inline constexpr UINT kRecordingMainTemplate = 9112;

struct SentMessage {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  std::string text;  // WM_ACL_ADD_STATION, WM_SHOW_PROFILE: the text it carried
};

// Stands in for the main window: records the private messages it receives and
// answers them through handlers the test sets.
class RecordingMain : public CDialog {
 public:
  RecordingMain() : CDialog(kRecordingMainTemplate) {}
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg >= WM_START_LINK_WATCH && msg <= WM_ACL_ADD_STATION) {
      SentMessage s{msg, wParam, lParam, {}};
      if ((msg == WM_ACL_ADD_STATION || msg == WM_SHOW_PROFILE) && wParam) {
        s.text = *reinterpret_cast<const std::string*>(wParam);
      }
      sent.push_back(s);
      auto h = handlers.find(msg);
      return h == handlers.end() ? 0 : h->second(wParam, lParam);
    }
    return CDialog::WindowProc(msg, wParam, lParam);
  }
  std::vector<SentMessage> Of(UINT msg) const {
    std::vector<SentMessage> out;
    for (const SentMessage& s : sent)
      if (s.msg == msg) out.push_back(s);
    return out;
  }
  std::map<UINT, std::function<LRESULT(WPARAM, LPARAM)>> handlers;
  std::vector<SentMessage> sent;
};

class PageFixture : public SandboxFixture {
 protected:
  PageFixture() : SandboxFixture("wcpanel-pages") {}
  void SetUp() override {
    SandboxFixture::SetUp();
    if (HasFatalFailure()) return;
    FailOnLoopFaults();
    wc::res::InstallResources();
    AddMainTemplate(kRecordingMainTemplate);
    main_ = std::make_unique<RecordingMain>();
    ASSERT_TRUE(main_->Create(kRecordingMainTemplate));
  }
  void TearDown() override {
    DestroyPage();
    main_.reset();
    adapter_.reset();
    wc::ndis::installDriver(nullptr);
    script_.reset();
    if (boxes_ && !boxes_->texts().empty()) ADD_FAILURE() << "message box: " << boxes_->texts().front();
    SandboxFixture::TearDown();
  }
  // Pages are destroyed first (they may still hold the adapter).
  virtual void DestroyPage() {}

  // The simulated air of a scenario; the adapter is made for its first card.
  void UseSim(const std::string& scenario) { UseSim(wc::sim::ParseScenario(scenario, "test.json")); }
  void UseSim(wc::sim::Scenario scenario) {
    LoadSim(std::move(scenario));
    wc::ndis::installDriver(sim_);
    OpenFirstCard();
  }
  // A scripted driver; the adapter is of the given chip family.
  void UseScript(int family) {
    script_ = std::make_shared<RecordingDriver>();
    wc::ndis::installDriver(script_);
    adapter_ = CreateWlanAdapter(family, "\\Device\\{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    adapter_->SetOsKind(10000);
  }

  std::shared_ptr<RecordingDriver> script_;
  std::unique_ptr<RecordingMain> main_;
};

}  // namespace wc::test
