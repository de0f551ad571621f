// The main window with a simulated card: the user edits the current settings
// from the Status page, or applies a stored profile from the tray menu, and the
// card really joins (open, ASCII and hex WEP, shared key, a wrong key, a chosen
// access point, ad hoc, access point). While the link is down the link watch
// re-sends the stored driver parameters.
#include <cstdlib>
#include <map>
#include <optional>

#include "platform/base/strutil.h"
#include "platform/system/version.h"
#include "profiles/ProfileStore.h"
#include "res/dialog_132_encryption.h"
#include "res/dialog_136_status.h"
#include "res/dialog_156_general.h"
#include "res/resource.h"
#include "res/messages.h"
#include "shell/WcPanelDlg.h"
#include "tests/profiles/EditorFixture.h"
#include "tests/shell/main/ShellFixture.h"

namespace {

using namespace wc::res;

// Forwards to the simulated driver and notes every set with the loop's time.
class WatchingDriver : public wc::ndis::ForwardingDriver {
 public:
  // The base class is initialised before the member, so it takes its copy of inner while the
  // pointer is still set, and after that inner is moved into sim_. Both then share one simulated
  // driver, which sim() hands to the tests.
  explicit WatchingDriver(std::shared_ptr<wc::sim::SimDriver> inner) : ForwardingDriver(inner), sim_(std::move(inner)) {}
  // The order is note, fault, forward. A set is noted before fault is asked, so one that is made
  // to fail still stands in sets. An empty fault is skipped, and a fault that answers nullopt lets
  // the request go on to the card.
  wc::ndis::Status request(std::intptr_t h, wc::ndis::Request& r) override {
    if (r.type == wc::ndis::RequestType::Set) sets.push_back({wc::currentLoop().nowMs(), r.oid});
    if (fault)
      if (std::optional<wc::ndis::Status> failed = fault(r)) return *failed;
    return ForwardingDriver::request(h, r);
  }
  // When set and it answers a status, the request fails with it without reaching the card.
  std::function<std::optional<wc::ndis::Status>(const wc::ndis::Request&)> fault;
  struct Set {
    std::uint64_t atMs;
    std::uint32_t oid;
  };
  // Grows as long as this driver lives. Install makes a new driver and so an empty list; a test
  // interested in one stretch clears it first or filters by atMs.
  std::vector<Set> sets;
  wc::sim::SimDriver& sim() { return *sim_; }

 private:
  std::shared_ptr<wc::sim::SimDriver> sim_;
};

// A test calls Install for its card, then Run on a panel dialog, and works inside the callback
// while loop_.advance moves the clock. Card() reads what the simulated card really holds, so the
// checks compare the pages with the card and not with what was typed.
class Connect : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    setenv("WCPANEL_HKLM", (dir_ / "hklm.db").c_str(), 1);
    setenv("WCPANEL_LIBDIR", WC_TEST_PLUGIN_DIR, 1);
    wc::sys::OverrideVersion(wc::sys::kVersionXP);
    boxes_ = std::make_unique<MessageBoxRecorder>();
  }
  // Undoes SetUp. The message recorder goes first and the version and environment are restored
  // before the base cleans up; driver_ is released last, so the fixture's reference still holds
  // the driver while the base TearDown runs.
  void TearDown() override {
    boxes_.reset();
    wc::sys::OverrideVersion(std::nullopt);
    unsetenv("WCPANEL_HKLM");
    unsetenv("WCPANEL_LIBDIR");
    ShellFixture::TearDown();
    driver_.reset();
  }
  // May be called several times in one test. The old driver is uninstalled and released, and the
  // System tree is emptied, before the new simulation is built: parameters of an earlier card
  // cannot leak into the next case, and whatever the new simulation stores there is not deleted
  // again.
  void Install(const std::string& scenario) {
    wc::ndis::installDriver(nullptr);
    driver_.reset();
    wc::reg::DeleteKeyTree(wc::reg::HKEY_LOCAL_MACHINE, "System");
    auto sim = std::make_shared<wc::sim::SimDriver>(wc::sim::ParseScenario(scenario, "test"));
    driver_ = std::make_shared<WatchingDriver>(sim);
    wc::ndis::installDriver(driver_);
  }
  // Returns a copy, so a held result does not follow the card; call it again after each
  // loop_.advance. It reads the first card, and at(0) throws when the scenario has none.
  wc::sim::CardStatus Card() { return driver_->sim().cards().at(0); }
  // The response is registered before DoModal, because DoModal does not return until the dialog
  // has ended. body runs inside the open dialog; afterwards the dialog is ended with 99 unless
  // body has already ended it.
  void Run(CWcPanelDlg& dlg, const std::function<void(CWcPanelDlg&)>& body) {
    loop_.respondToDialog(CWcPanelDlg::IDD, [&](CDialog& d) {
      body(static_cast<CWcPanelDlg&>(d));
      if (d.IsModal()) d.EndDialog(99);
    });
    dlg.DoModal();
  }
  static std::string StatusText(CWcPanelDlg& d, int id) { return d.m_pageStatus.GetDlgItemText(id); }

  // The Status page's Configuration button; edit runs inside the open dialog.
  void Configure(CWcPanelDlg& d, const std::function<void(CConfigurationDlg&)>& edit) {
    // Registered before the click, since the click opens the modal dialog and comes back after it
    // has closed. edit is captured by reference and so has to run within this call. The callbacks
    // in these tests press Apply themselves.
    loop_.respondToDialog(CConfigurationDlg::IDD, [&](CDialog& c) { edit(static_cast<CConfigurationDlg&>(c)); });
    static_cast<CButton*>(d.m_pageStatus.GetDlgItem(IDC_STATUS_CONFIGURATION))->Click();
  }
  // The mode is switched to WEP before the rest, because the key edits are disabled while it is
  // None. The length follows and the key comes last, so the key is typed under the length it is
  // meant for. auth is the item index: 0 in the open cases, 1 for shared key.
  static void SetWep(CConfigurationDlg& cfg, int auth, int lengthButton, const std::string& key) {
    cfg.Sheet()->SetActivePage(1);
    CWep* w = cfg.m_pPageWep;
    wc::test::Choose(w, IDC_WEP_MODE, 1);
    wc::test::Choose(w, IDC_WEP_AUTH, auth);
    static_cast<CButton*>(w->GetDlgItem(lengthButton))->Click();
    w->SetDlgItemText(IDC_WEP_KEY1, key);
  }
  // The tray menu's command for a profile name (clicking the icon opens the menu).
  void ChooseFromTray(CWcPanelDlg& d, const std::string& name) {
    // A failed ASSERT returns from this helper alone. The calling test goes on, and its later
    // checks on the card then fail as well.
    ASSERT_NE(ChooseTrayProfile(d, name), 0u) << name << " is not in the tray menu";
  }

  std::shared_ptr<WatchingDriver> driver_;
  std::unique_ptr<MessageBoxRecorder> boxes_;
};

std::string HomeCard(int family = 2, const std::string& params = R"("Ssid": "velmor-home", "BssType": "1", "RadioOn": "1")") {
  return wc::test::OneCard(family, params);
}

// An apply with one set the driver does not answer, at each position of its
// sequence: the user is told once, the Status page names what the card holds,
// and the apply is sent again: the card ends on the network asked for and the
// Status page names its profile.
TEST_F(Connect, OneUnansweredSetAtEachPositionOfAnApplyIsToldAndSentAgain) {
  // The test has two parts: a clean apply of Kestrel counts its sets, then the same apply is
  // repeated once for each position with just that set failing.
  Install(HomeCard());
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(6000);
    for (const char* name : {"Home", "Kestrel"}) {
      CWlanProfile p(name);
      p.m_iPreamble = 2;
      p.m_iFragThreshold = 2346;
      p.m_iRtsThreshold = 2347;
      p.m_iRcvAnt = 2;
      p.m_iPowerLimit = 4;
      if (std::string(name) == "Home") {
        p.m_strSsid = "velmor-home";
      } else {
        p.m_strSsid = "kestrel-office";
        p.m_iEncryption = 1;
        // The key is 10 hexadecimal digits, which is 5 bytes, and the adapter writes its stored
        // form into key slot 0. That needs the card's adapter, so it is done inside the open
        // dialog.
        ASSERT_TRUE(d.Adapter()->EncodeKey("0a1b2c3d4e", 5, &p.m_strKey[0]));
      }
      // Request 1 saves the profile. SendMessage returns after the message has been handled, so
      // passing the address of the local p is enough.
      d.SendMessage(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&p), 1);
    }
    // The sets of one apply of Kestrel.
    std::size_t total = 0;
    // Counts the sets and lets them through, because nullopt means the request is not failed. It
    // is removed straight after the tray command, so sets sent later by the link watch are not
    // counted.
    driver_->fault = [&](const wc::ndis::Request& r) -> std::optional<wc::ndis::Status> {
      if (r.type == wc::ndis::RequestType::Set) ++total;
      return std::nullopt;
    };
    ChooseFromTray(d, "Kestrel");
    driver_->fault = nullptr;
    loop_.advance(8000);
    ASSERT_EQ(Card().ssid, "kestrel-office");
    ASSERT_TRUE(boxes_->texts().empty()) << boxes_->texts().front();
    // Guards the loop below: with a total of 0 it would run no round and the test would pass
    // without having failed a single set.
    ASSERT_GE(total, 15u);

    for (std::size_t at = 0; at < total; ++at) {
      SCOPED_TRACE("set " + std::to_string(at));
      // Each round starts from Home, confirmed on the card and on the Status page, so that
      // reaching Kestrel again can only come from this round's apply.
      ChooseFromTray(d, "Home");
      loop_.advance(8000);
      ASSERT_EQ(Card().ssid, "velmor-home");
      ASSERT_EQ(d.m_pageStatus.ProfileName(), "Home");
      boxes_->clear();
      std::size_t seen = 0;
      std::uint32_t failedOid = 0;
      driver_->fault = [&](const wc::ndis::Request& r) -> std::optional<wc::ndis::Status> {
        // seen is raised for sets alone, because the first test short-circuits on queries. With at
        // = 2 the sets numbered 0 and 1 pass, number 2 fails, and number 3 passes again since seen
        // has moved on. So one set per round fails.
        if (r.type != wc::ndis::RequestType::Set || seen++ != at) return std::nullopt;
        failedOid = r.oid;
        return wc::ndis::Status::Failure;
      };
      ChooseFromTray(d, "Kestrel");
      driver_->fault = nullptr;
      SCOPED_TRACE(wc::Format("OID %08X", failedOid));
      ASSERT_EQ(boxes_->texts().size(), 1u) << "told once";
      EXPECT_NE(boxes_->texts().front().find("Kestrel"), std::string::npos) << boxes_->texts().front();
      EXPECT_EQ(d.m_pageStatus.ProfileName(), "Home") << "what the card holds until it took the apply";
      // The driver answers normally again by now, so the repeated apply can go through within
      // these 10 simulated seconds.
      loop_.advance(10000);
      EXPECT_EQ(Card().ssid, "kestrel-office") << "sent again";
      EXPECT_TRUE(Card().associated);
      EXPECT_EQ(d.m_pageStatus.ProfileName(), "Kestrel");
      EXPECT_EQ(boxes_->texts().size(), 1u) << "not told again";
    }
  });
}

// The driver stops answering in the middle of an apply and for a while after:
// the card is closed, found again once the driver answers, and the apply is
// sent again to it.
TEST_F(Connect, AnApplyTheDriverStoppedAnsweringIsSentAgainWhenItAnswers) {
  Install(HomeCard());
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(6000);
    CWlanProfile p = StationProfile("Linksys", "linksys");
    d.SendMessage(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&p), 1);
    std::size_t sets = 0;
    bool down = false;
    driver_->fault = [&](const wc::ndis::Request& r) -> std::optional<wc::ndis::Status> {
      // The counter moves on sets alone: sets 1 to 5 pass and the sixth turns down on. From then
      // on queries fail too, until the test clears down, which the lambda reads by reference.
      if (r.type == wc::ndis::RequestType::Set && ++sets == 6) down = true;
      if (down) return wc::ndis::Status::Failure;
      return std::nullopt;
    };
    ChooseFromTray(d, "Linksys");
    // Proves the apply reached its sixth set, without which the outage would never have begun and
    // the rest would show nothing.
    EXPECT_TRUE(down);
    EXPECT_EQ(boxes_->texts().size(), 1u);
    loop_.advance(12000);  // the card is closed meanwhile: its queries fail too
    EXPECT_NE(Card().ssid, "linksys");
    down = false;
    driver_->fault = nullptr;
    loop_.advance(15000);
    EXPECT_TRUE(d.CardOpen()) << "found again";
    EXPECT_EQ(Card().ssid, "linksys");
    EXPECT_TRUE(Card().associated);
    EXPECT_EQ(d.m_pageStatus.ProfileName(), "Linksys");
  });
}

TEST_F(Connect, FromTheStatusPageToAnotherNetwork) {
  struct Case {
    const char* name;
    const char* ssid;
    int auth;           // -1: WEP off
    int lengthButton;
    const char* key;
    const char* bssid;  // expected on the Status page and in the card
    // Open authentication does not check the key, so a wrong one does not stop the join. The last
    // case differs from the right key in its final digit, F instead of E; it still expects an
    // association, with the key error in the status tip.
    bool keyError;
  } cases[] = {
      {"open network", "linksys", -1, 0, "", "00-13-10-77-42-09", false},
      {"WEP typed as hexadecimal", "kestrel-office", 0, IDC_WEP_64, "0A1B2C3D4E", "00-90-4C-0E-55-31", false},
      {"WEP typed as ASCII", "ascii-lab", 0, IDC_WEP_64, "abcde", "00-90-4C-0E-55-40", false},
      {"shared key, 128 bits", "kestrel-secure", 1, IDC_WEP_128, "1F2E3D4C5B6A79880A1B2C3D4E", "00-90-4C-0E-55-32",
       false},
      {"a wrong key", "kestrel-office", 0, IDC_WEP_64, "0A1B2C3D4F", "00-90-4C-0E-55-31", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install(HomeCard());
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      loop_.advance(6000);
      ASSERT_TRUE(Card().associated);
      ASSERT_EQ(Card().ssid, "velmor-home");
      // Read inside the dialog before the new SSID is typed, and checked after it has closed: the
      // editor must open with the card's current settings.
      std::string shownSsid, shownChannel, shownType;
      Configure(d, [&](CConfigurationDlg& cfg) {
        CConfig1* g = cfg.m_pPageGeneral;
        shownSsid = g->GetDlgItemText(IDC_GEN_SSID);
        shownChannel = wc::test::Selected(g, IDC_GEN_CHANNEL);
        shownType = wc::test::Selected(g, IDC_GEN_NETWORK_TYPE);
        g->SetDlgItemText(IDC_GEN_SSID, c.ssid);
        if (c.auth >= 0) SetWep(cfg, c.auth, c.lengthButton, c.key);
        cfg.PressButton(IDC_CFG_APPLY);
      });
      EXPECT_EQ(shownSsid, "velmor-home");
      EXPECT_EQ(shownChannel, "6 ( 2437 MHz )");
      EXPECT_EQ(shownType, "Infrastructure Station");
      EXPECT_EQ(StatusText(d, IDC_STATUS_LINK), "Connecting......");
      EXPECT_EQ(StatusText(d, IDC_STATUS_PROFILE), "(default)");
      // Stops 100 ms short of the 3 seconds, where the card must still be on its old network. The
      // next advance crosses that point and leaves time to join.
      loop_.advance(2900);
      EXPECT_EQ(Card().ssid, "velmor-home") << "applied 3 seconds after Apply";
      loop_.advance(8000);
      ASSERT_TRUE(Card().associated) << c.ssid;
      EXPECT_EQ(Card().ssid, c.ssid);
      EXPECT_EQ(Card().bssid, c.bssid);
      EXPECT_EQ(StatusText(d, IDC_STATUS_LINK), std::string("Connected: ") + c.bssid);
      // Compares two truth values, so it checks both ways: the error text must be there for the
      // wrong key and must be absent in the other cases.
      EXPECT_EQ(d.m_pageStatus.TipText().find("WEP Key error!") != std::string::npos, c.keyError) << d.m_pageStatus.TipText();
      // The key is kept only in the driver's stored form.
      if (c.auth >= 0) {
        const std::string stored = [&] {
          std::string v;
          wc::reg::ReadString(wc::reg::HKEY_LOCAL_MACHINE, d.Selection().driverKey, "WepDefaultKey0", &v);
          return v;
        }();
        EXPECT_EQ(stored.size(), 32u);
        EXPECT_EQ(wc::ToLowerAscii(stored).find(wc::ToLowerAscii(c.key)), std::string::npos);
      }
    });
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(boxes_->texts().empty()) << boxes_->texts().front();
  }
}

TEST_F(Connect, SharedKeyWithAWrongKeyNamesTheRefusingAccessPoint) {
  Install(HomeCard());
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(6000);
    Configure(d, [&](CConfigurationDlg& cfg) {
      cfg.m_pPageGeneral->SetDlgItemText(IDC_GEN_SSID, "kestrel-secure");
      // This key differs from the right one in its last digit. With shared key the access point
      // tests the key during authentication, so the join itself fails, unlike the wrong key under
      // open authentication.
      SetWep(cfg, 1, IDC_WEP_128, "1F2E3D4C5B6A79880A1B2C3D4F");
      cfg.PressButton(IDC_CFG_APPLY);
    });
    loop_.advance(12000);
    EXPECT_FALSE(Card().associated);
    EXPECT_EQ(StatusText(d, IDC_STATUS_LINK), "Disconnected. BSSID: 00-90-4C-0E-55-32");
  });
}

TEST_F(Connect, AChosenAccessPointAmongTwoOfOneNetwork) {
  Install(HomeCard());
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    loop_.advance(6000);
    ASSERT_EQ(Card().bssid, "00-0F-66-A1-10-01") << "the stronger one";
    // As the Site Survey page connects to one scanned access point.
    CConfigurationDlg cfg(d.Adapter(), 1, 11);
    // Apply sends its connect message to this window, so the dialog must know the panel before it
    // is run.
    cfg.m_pMainWnd = &d;
    cfg.m_iMode = CFG_MODE_CONNECT;
    CWlanProfile p("velmor-home");
    p.m_strSsid = "velmor-home";
    p.m_iChannel = 11;
    const BYTE weaker[6] = {0x00, 0x0F, 0x66, 0xA1, 0x10, 0x02};
    // Both access points carry the same SSID, so the address is what tells them apart. Without it
    // the card would take the stronger one, as it did above.
    std::copy(weaker, weaker + 6, p.m_abBssid);
    cfg.SetProfile(p);
    loop_.respondToDialog(CConfigurationDlg::IDD, [&](CDialog& c) { c.PressButton(IDC_CFG_APPLY); });
    ASSERT_EQ(cfg.DoModal(), IDOK);
    loop_.advance(12000);
    EXPECT_TRUE(Card().associated);
    EXPECT_EQ(Card().bssid, "00-0F-66-A1-10-02");
    EXPECT_EQ(Card().channel, 11);
    EXPECT_EQ(StatusText(d, IDC_STATUS_LINK), "Connected: 00-0F-66-A1-10-02");
  });
}

TEST_F(Connect, AStoredProfileSurvivesARestartAndJoinsFromTheTrayMenu) {
  struct Case {
    const char* name;
    std::function<void(CWlanProfile&)> fill;
    const char* mode;
    const char* ssid;
  } cases[] = {
      {"infrastructure with WEP", [](CWlanProfile& p) {
         p.m_strSsid = "kestrel-office";
         p.m_iEncryption = 1;
       }, "infrastructure", "kestrel-office"},
      {"ad hoc", [](CWlanProfile& p) {
         p.m_strSsid = "lan-party";
         p.m_iNetworkType = 1;
         p.m_iChannel = 9;
       }, "adhoc", "lan-party"},
      {"access point", [](CWlanProfile& p) {
         p.m_strSsid = "my-ap";
         p.m_iNetworkType = 2;
         p.m_iChannel = 6;
       }, "ap", "my-ap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case stores a profile under the same name, so what the previous case left is deleted
    // first.
    wc::reg::DeleteKeyTree(wc::reg::HKEY_CURRENT_USER, wc::profiles::kProfileRoot);
    Install(HomeCard());
    {
      // The inner block destroys the first panel before the stores are closed and opened again.
      // The second panel can therefore know the profile only from what was written.
      CWcPanelDlg first;
      Run(first, [&](CWcPanelDlg& d) {
        CWlanProfile p("Saved");
        p.m_iPreamble = 2;
        p.m_iFragThreshold = 2346;
        p.m_iRtsThreshold = 2347;
        p.m_iRcvAnt = 2;
        p.m_iPowerLimit = 4;
        c.fill(p);
        if (p.m_iEncryption) {
          ASSERT_TRUE(d.Adapter()->EncodeKey("0a1b2c3d4e", 5, &p.m_strKey[0]));
        }
        d.SendMessage(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&p), 1);
      });
    }
    wc::reg::ReopenHives();  // the program ends; its stores are closed
    CWcPanelDlg second;
    Run(second, [&](CWcPanelDlg& d) {
      loop_.advance(6000);
      ASSERT_EQ(Card().ssid, "velmor-home");
      ChooseFromTray(d, "Saved");
      EXPECT_EQ(d.m_pageStatus.ProfileName(), "Saved");
      loop_.advance(10000);
      EXPECT_EQ(Card().mode, c.mode);
      EXPECT_EQ(Card().ssid, c.ssid);
      // An access point does not join another network, so association is asked of the other two
      // modes alone.
      if (std::string(c.mode) != "ap") {
        EXPECT_TRUE(Card().associated);
      }
    });
    EXPECT_TRUE(boxes_->texts().empty()) << boxes_->texts().front();
  }
}

// A profile belongs to the user, not to a card: its stored key, made on one
// card, gives the right key on another.
TEST_F(Connect, AProfileSavedOnOneCardJoinsOnAnother) {
  const std::string card = R"({"family": 2, "regDomain": 16, "ip": {"dhcp": true},
                               "parameters": {"Ssid": "velmor-home", "BssType": "1", "RadioOn": "1"}})";
  Install(std::string(R"({"seed": 99, "cards": [)") + card + ", " + card + R"(], "networks": )" + wc::test::kNetworks +
          "}");
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    ASSERT_EQ(d.Selection().cards.size(), 2u);
    const std::string firstKey = d.Selection().driverKey;
    CWlanProfile p("Kestrel");
    p.m_strSsid = "kestrel-office";
    p.m_iEncryption = 1;
    p.m_iPreamble = 2;
    p.m_iFragThreshold = 2346;
    p.m_iRtsThreshold = 2347;
    p.m_iRcvAnt = 2;
    p.m_iPowerLimit = 4;
    // Encoded through the first card's adapter, before the other card is selected. That is the
    // point of the test: the second card has to use a key it did not encode.
    ASSERT_TRUE(d.Adapter()->EncodeKey("0a1b2c3d4e", 5, &p.m_strKey[0]));
    d.SendMessage(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&p), 1);

    d.CardCombo().SetCurSel(1);
    // SetCurSel changes the selection without notifying the parent, so the test sends the
    // notification a user's choice would cause.
    d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CARD_COMBO, CBN_SELCHANGE), static_cast<LPARAM>(d.CardCombo().GetSafeHwnd()));
    ASSERT_NE(d.Selection().driverKey, firstKey) << "the other card is selected";
    loop_.advance(6000);
    ChooseFromTray(d, "Kestrel");
    loop_.advance(12000);
    const wc::sim::CardStatus second = driver_->sim().cards().at(1);
    EXPECT_TRUE(second.associated);
    EXPECT_EQ(second.ssid, "kestrel-office");
    EXPECT_EQ(d.m_pageStatus.TipText().find("WEP Key error!"), std::string::npos) << d.m_pageStatus.TipText();
    EXPECT_EQ(driver_->sim().cards().at(0).ssid, "velmor-home") << "the first card was left alone";
  });
  EXPECT_TRUE(boxes_->texts().empty()) << boxes_->texts().front();
}

TEST_F(Connect, DeletingAProfileTakesItOutOfTheListsAndTheStatusPage) {
  Install(HomeCard());
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    for (const char* n : {"A", "B", "C"}) {
      CWlanProfile p(n);
      d.SendMessage(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&p), 1);
    }
    // Emptied so that the names found afterwards must come from the reload.
    d.m_pageSurvey.m_profileNames.clear();
    EXPECT_EQ(d.SendMessage(WM_RELOAD_PROFILES), 1);
    EXPECT_EQ(d.m_pageSurvey.m_profileNames, (std::vector<std::string>{"A", "B", "C"}));
    d.m_pageStatus.SetProfileName("C");
    CWlanProfile b("B");
    // Request 2 deletes by name. B is deleted while C is shown, and the Status page's name is
    // still expected to be cleared.
    EXPECT_EQ(d.SendMessage(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&b), 2), 0);
    EXPECT_EQ(d.m_pageSurvey.m_profileNames, (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(d.m_pageStatus.ProfileName(), "") << "cleared even though another profile was shown";
    EXPECT_EQ(StatusText(d, IDC_STATUS_PROFILE), "");
    std::vector<std::string> stored;
    wc::profiles::EnumerateProfileNames(&stored);
    EXPECT_EQ(stored, (std::vector<std::string>{"A", "C"}));
    // Another request number does nothing; an empty name deletes nothing.
    CWlanProfile a("A");
    d.SendMessage(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&a), 4);
    CWlanProfile none("");
    d.SendMessage(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&none), 2);
    stored.clear();
    wc::profiles::EnumerateProfileNames(&stored);
    EXPECT_EQ(stored, (std::vector<std::string>{"A", "C"}));
  });
}

TEST_F(Connect, SavingOnADualBandCardRemembersTheBand) {
  Install(wc::test::OneCard(7, R"("Ssid": "atlas-5g", "BssType": "1", "RadioOn": "1")"));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    CWlanProfile p("five");
    p.m_iBand = 2;
    d.SendMessage(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&p), 1);
    EXPECT_EQ(d.m_pageSurvey.m_iLastSavedBand, 2);
    // Made from the name alone; request 3 then loads the stored values into it.
    CWlanProfile back("five");
    d.SendMessage(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&back), 3);
    EXPECT_EQ(back.m_iBand, 2);
  });
}

// The message about a stored profile's unknown encryption code runs the loop; a
// card closed meanwhile is not applied to (its adapter object is gone).
TEST_F(Connect, ATrayApplyWhoseMessageOutlivesTheCardSendsNothing) {
  Install(HomeCard());
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    CWlanProfile p("Odd");
    p.m_strSsid = "kestrel-office";
    p.m_iEncryption = 3;
    d.SendMessage(WM_PROFILE_STORE, reinterpret_cast<WPARAM>(&p), 1);
    loop_.advance(6000);
    std::vector<std::string> shown;
    // The handler plays the user and the card at once: while the message is up it reports the card
    // gone, then answers OK. The previous handler is put back after the tray command, because this
    // one refers to locals of the lambda.
    auto previous = SetMessageBoxHandler([&](const MessageBoxRequest& r) {
      shown.push_back(r.text);
      if (r.text == "Reg Encryption Mode Value Error") d.SendMessage(WM_CARD_GONE);
      return IDOK;
    });
    // Drops the sets made while the panel started, so an SSID found below would have to come from
    // the tray command.
    driver_->sets.clear();
    ChooseFromTray(d, "Odd");
    SetMessageBoxHandler(previous);
    EXPECT_EQ(shown, std::vector<std::string>{"Reg Encryption Mode Value Error"});
    EXPECT_EQ(d.Adapter(), nullptr);
    for (const auto& s : driver_->sets) EXPECT_NE(s.oid, DWORD(OID_WLAN_SSID)) << "nothing applied";
  });
}

TEST_F(Connect, CardSelectionTellsTheEditorsChipCodeAndCountry) {
  struct Case {
    int family;
    const char* extra;
    int chipCode;
    BOOL country;
  } cases[] = {
      {7, "", 7, TRUE},
      {2, "", 0, TRUE},
      {2, R"("countrySetting": false)", 0, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.family) + c.extra);
    Install(wc::test::OneCard(c.family, R"("Ssid": "velmor-home", "BssType": "1", "RadioOn": "1")", c.extra));
    CWcPanelDlg dlg;
    Run(dlg, [&](CWcPanelDlg& d) {
      // The checks below follow these pointers, so a null one ends the callback here.
      ASSERT_NE(d.m_pageSurvey.m_pConfigDlg, nullptr);
      ASSERT_NE(d.m_pageStatus.m_pConfigDlg, nullptr);
      EXPECT_EQ(static_cast<int>(d.m_pageSurvey.m_pConfigDlg->m_pPageGeneral->m_iChipCode), c.chipCode);
      EXPECT_EQ(d.m_pageSurvey.m_pConfigDlg->m_bandCaps, c.family == 7 ? 7 : 0);
      EXPECT_EQ(d.m_pageStatus.m_pConfigDlg->m_pPageGeneral->m_bCountryKnown, c.country);
    });
  }
}

TEST_F(Connect, WhileTheLinkIsDownTheStoredParametersAreSentAgain) {
  // The card is set to a network that is not there.
  Install(HomeCard(2, R"("Ssid": "far-away", "BssType": "1", "RadioOn": "1", "AuthMode": "0", "Rate": "65295",
                         "PowerMode": "0", "PreambleType": "2", "FragThreshold": "2346", "RtsThreshold": "2347",
                         "RxAntennaNumber": "-1", "TxPwrLimit": "-1", "CCXFlags": 131072, "CCXMeaLimit": 500)"));
  CWcPanelDlg dlg;
  Run(dlg, [&](CWcPanelDlg& d) {
    // Taken when the panel is open; the expected times are counted from here and not from the
    // loop's zero.
    const std::uint64_t start = loop_.nowMs();
    loop_.advance(40000);
    std::vector<std::uint64_t> at;
    for (const auto& s : driver_->sets)
      if (s.oid == OID_WLAN_AUTHENTICATION_MODE) at.push_back(s.atMs - start);
    // 3, 6 and 9 seconds after the start, then 30 seconds later.
    ASSERT_EQ(at.size(), 4u);
    EXPECT_NEAR(double(at[0]), 3000, 20);
    EXPECT_NEAR(double(at[1]), 6000, 20);
    EXPECT_NEAR(double(at[2]), 9000, 20);
    EXPECT_NEAR(double(at[3]), 39000, 20);
    // One re-apply in the order of the stored parameters, then the stored SSID.
    std::vector<std::uint32_t> first;
    // Picks the sets sent in the same millisecond as the first authentication set. The difference
    // is unsigned, so a set noted before start would wrap to a huge value and fall outside the
    // window.
    for (const auto& s : driver_->sets)
      if (s.atMs - start >= at[0] && s.atMs - start < at[0] + 1) first.push_back(s.oid);
    const std::vector<std::uint32_t> order = {OID_WLAN_DEVICE_TYPE,  OID_WLAN_INFRASTRUCTURE_MODE,
                                              OID_WLAN_AUTHENTICATION_MODE, OID_WLAN_DESIRED_RATES,
                                              OID_WLAN_POWER_MODE,   OID_WLAN_PREAMBLE_TYPE,
                                              OID_WLAN_FRAGMENTATION_THRESHOLD, OID_WLAN_RTS_THRESHOLD,
                                              OID_WLAN_RX_ANTENNA,   OID_WLAN_TX_POWER_LIMIT,
                                              OID_WLAN_WEP_STATUS,   OID_WLAN_REMOVE_WEP,
                                              OID_WLAN_CCX_SETTINGS, OID_WLAN_SSID};
    std::size_t next = 0;
    // Looks for order as a subsequence: next moves on a match and other sets in between are passed
    // over. Sets A, X, B against the order A, B end with next = 2, the full size; B before A would
    // end with 1.
    for (std::uint32_t oid : first)
      if (next < order.size() && oid == order[next]) ++next;
    EXPECT_EQ(next, order.size()) << "the re-apply's requests in their order";
    EXPECT_FALSE(Card().associated);
    std::string ssid;
    wc::reg::ReadString(wc::reg::HKEY_LOCAL_MACHINE, d.Selection().driverKey, "Ssid", &ssid);
    EXPECT_EQ(ssid, "far-away");
  });
}

}  // namespace
