// A real main window on the simulated card: what the world does to the link and
// the card comes out as link events; what the user does does not, except the
// outcome of a profile they applied.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/msgbox.h"
#include "profiles/ProfileStore.h"
#include "profiles/WlanProfile.h"
#include "tests/shell/cards/LiveShell.h"

namespace {

// The card starts with its radio on and its Ssid parameter set to velmor-home. The key of
// kestrel-office is the one the Office profile stores below, while the Wrong profile stores
// another. No network here is called nowhere, which is what leaves the Far profile without a link.
constexpr char kScenario[] = R"({"seed": 99, "cards": [{"id": "card0", "family": 2, "regDomain": 16,
  "ip": {"dhcp": true}, "parameters": {"Ssid": "velmor-home", "BssType": "1", "RadioOn": "1"}}],
  "networks": [
    {"bssid": "00-0F-66-A1-10-01", "ssid": "velmor-home", "channel": 6, "distance": 6},
    {"bssid": "00-90-4C-0E-55-31", "ssid": "kestrel-office", "channel": 11, "distance": 10,
     "wep": {"keys": ["0A1B2C3D4E"], "defaultKey": 0, "auth": "open"}}]})";

// It registers itself on construction and unregisters on destruction, so a test must declare it
// after the window whose events it watches. Locals are destroyed in reverse order, and the
// reference is then still valid in the destructor.
class Recorder : public wc::shell::LinkObserver {
 public:
  explicit Recorder(wc::shell::CLinkEvents& events) : events_(events) { events_.AddObserver(this); }
  ~Recorder() override { events_.RemoveObserver(this); }
  void OnLinkSample(const wc::shell::LinkSample&) override { ++samples; }
  void OnLinkEvent(const wc::shell::LinkEvent& e) override {
    seen.push_back(std::string(wc::shell::LinkEventName(e.kind)) + (e.reason.empty() ? "" : ": " + e.reason));
    last = e;
  }
  // What came since the last call.
  std::vector<std::string> Take() { return std::exchange(seen, {}); }

  int samples = 0;
  std::vector<std::string> seen;
  // Take() leaves this alone, so a test can take the event names first and then look at the
  // details of the newest event.
  wc::shell::LinkEvent last;

 private:
  wc::shell::CLinkEvents& events_;
};

class LinkEvents : public LiveShell {
 protected:
  void SetUp() override {
    LiveShell::SetUp();
    boxes_ = std::make_unique<MessageBoxRecorder>();
    InstallScenario(kScenario);
  }
  void TearDown() override {
    // The recorder goes before the base fixture is torn down, the reverse of the order in SetUp.
    boxes_.reset();
    LiveShell::TearDown();
  }
  static wc::sim::Mac Mac(const char* text) {
    wc::sim::Mac m{};
    wc::sim::ParseMac(text, &m);
    return m;
  }
  // An ASSERT in a helper returns only from the helper. The test goes on after a missing profile,
  // and its later checks fail as well.
  void ChooseFromTray(CWcPanelDlg& d, const std::string& name) {
    ASSERT_NE(ChooseTrayProfile(d, name), 0u) << name << " is not in the tray menu";
  }
  // The profile is a local passed by address. That works because SendMessage returns only after
  // the window has handled the message.
  static void StoreKestrel(CWcPanelDlg& d, const std::string& name, const std::string& key) {
    CWlanProfile p(name);
    p.m_strSsid = "kestrel-office";
    p.m_iEncryption = 1;
    p.m_iPreamble = 2;
    p.m_iFragThreshold = 2346;
    p.m_iRtsThreshold = 2347;
    p.m_iRcvAnt = 2;
    p.m_iPowerLimit = 4;
    // The key goes into slot 0, which is the defaultKey of kestrel-office in the scenario.
    ASSERT_TRUE(d.Adapter()->EncodeKey(key, 5, &p.m_strKey[0]));
    d.SendMessage(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&p), 1);
  }
  std::unique_ptr<MessageBoxRecorder> boxes_;
};

TEST_F(LinkEvents, WhatTheWorldDoesIsTold) {
  CWcPanelDlg dlg;
  Recorder rec(dlg.LinkEvents());
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(8000);
    ASSERT_TRUE(sim().cards().at(0).associated);
    ASSERT_GT(rec.samples, 0);
    rec.Take();  // the start: whatever the first readings were

    ASSERT_TRUE(sim().setSignal(Mac("00-0F-66-A1-10-01"), -100));
    loop_.advance(4000);
    EXPECT_EQ(rec.Take(), std::vector<std::string>{"lost"});
    // The link is down in this sample, yet it still names the network that was lost, which the
    // notification text needs.
    EXPECT_EQ(rec.last.sample.network, "velmor-home");

    ASSERT_TRUE(sim().setSignal(Mac("00-0F-66-A1-10-01"), -50));
    loop_.advance(8000);
    EXPECT_EQ(rec.Take(), std::vector<std::string>{"connected"});
    EXPECT_EQ(rec.last.sample.accessPoint, "00-0F-66-A1-10-01");
    EXPECT_GT(rec.last.sample.signal, 0);
    EXPECT_EQ(rec.last.card, d.Selection().selected->m_strFriendlyName);

    ASSERT_TRUE(sim().setHardwareRadio("card0", false));
    loop_.advance(4000);
    // The hardware switch also takes the link down, but only the cause is told: one radio-off and
    // no lost beside it.
    EXPECT_EQ(rec.Take(), std::vector<std::string>{"radio-off"});
    ASSERT_TRUE(sim().setHardwareRadio("card0", true));
    loop_.advance(8000);
    EXPECT_EQ(rec.Take(), std::vector<std::string>{"connected"});

    // The name is copied while the card is still selected, so the checks after the unplug do not
    // depend on the selection.
    const std::string card = d.Selection().selected->m_strFriendlyName;
    ASSERT_TRUE(sim().unplug("card0"));
    // Only pending work is run and the clock is not advanced, so the card events must not wait for
    // a later timed sample.
    loop_.runPending();
    EXPECT_EQ(rec.Take(), std::vector<std::string>{"card-removed"});
    EXPECT_EQ(rec.last.card, card);
    ASSERT_TRUE(sim().plug("card0"));
    loop_.runPending();
    EXPECT_EQ(rec.Take(), std::vector<std::string>{"card-inserted"});
    EXPECT_EQ(rec.last.card, card);
  });
}

TEST_F(LinkEvents, WhatTheUserDoesIsNotNewsButAnApplyHasItsOutcome) {
  CWcPanelDlg dlg;
  Recorder rec(dlg.LinkEvents());
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(8000);
    ASSERT_TRUE(sim().cards().at(0).associated);
    StoreKestrel(d, "Office", "0a1b2c3d4e");
    StoreKestrel(d, "Wrong", "0102030405");
    CWlanProfile far("Far");
    far.m_strSsid = "nowhere";
    d.SendMessage(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&far), 1);
    rec.Take();

    d.SwitchRadio(FALSE);
    loop_.advance(6000);
    d.SwitchRadio(TRUE);
    loop_.advance(10000);
    EXPECT_TRUE(sim().cards().at(0).associated);
    // The link had time to drop in the 6 s off and was up again after the 10 s on, yet neither
    // change may appear.
    EXPECT_EQ(rec.Take(), std::vector<std::string>{}) << "the user's own radio switch";

    ChooseFromTray(d, "Office");
    loop_.advance(12000);
    ASSERT_EQ(sim().cards().at(0).ssid, "kestrel-office");
    // The card leaves velmor-home and joins kestrel-office, but the list holds the outcome alone,
    // without a lost or a connected.
    EXPECT_EQ(rec.Take(), std::vector<std::string>{"apply-connected"});
    EXPECT_EQ(rec.last.profile, "Office");
    EXPECT_EQ(rec.last.sample.network, "kestrel-office");

    ChooseFromTray(d, "Wrong");
    loop_.advance(12000);
    // Only the key differs from the Office profile. The reason must name the key, not the
    // deadline.
    EXPECT_EQ(rec.Take(), std::vector<std::string>{"apply-failed: the network does not accept the WEP key"});

    ChooseFromTray(d, "Far");
    // The wait follows the constant, but the expected reason spells out 20 s, so a new deadline
    // may need a new text here.
    loop_.advance(wc::shell::CLinkEvents::kApplyDeadlineMs + 1000);
    EXPECT_EQ(rec.Take(), std::vector<std::string>{"apply-failed: no link within 20 s"});
    EXPECT_EQ(rec.last.profile, "Far");
  });
  // A failed apply is told through the event alone and opens no message box. The streamed front()
  // is evaluated only when the check fails, so an empty list does no harm.
  EXPECT_TRUE(boxes_->texts().empty()) << boxes_->texts().front();
}

}  // namespace
