// The Site Survey page's profile work on the virtual clock: both double-clicks,
// New, Edit and Delete with the 32-profile limit, the read-only flag, and the
// editors of network double-clicks, which must live until the main window has
// applied them and no longer. A stand-in main window runs the real profile store.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <cstring>

#include "pages/ScanResult.h"
#include "profiles/ConfigurationDlg.h"
#include "platform/registry/storefaults.h"
#include "profiles/ProfileStore.h"
#include "res/dialog_107_survey.h"
#include "res/dialog_132_encryption.h"
#include "res/dialog_155_configuration.h"
#include "res/dialog_156_general.h"
#include "tests/pages/PageFixture.h"
#include "tests/platform/ui/ListGestures.h"

namespace {

using namespace wc::res;

// What the editor showed when it opened.
struct Opened {
  int count = 0;
  int mode = -1;
  bool isPageDialog = false;  // the page's m_pConfigDlg pointed at it
  std::string name, ssid;
  int channel = 0, networkType = -1, wep = -1;
  std::array<BYTE, 6> bssid{};
  bool encryptionPageActive = false;
  CConfigurationDlg* dlg = nullptr;
};

class SurveyProfiles : public wc::test::PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    main_->handlers[WM_RELOAD_PROFILES] = [this](WPARAM, LPARAM) {
      wc::profiles::EnumerateProfileNames(&page_->m_profileNames);
      return LRESULT(1);
    };
    main_->handlers[WM_PROFILE_STORE] = [this](WPARAM w, LPARAM l) {
      auto* p = reinterpret_cast<CWlanProfile*>(w);
      if (l == 1) {
        wc::profiles::SaveProfile(*p, ChipFamily::Wlan11g);
        saved_.push_back(p->m_strName);
      } else if (l == 2) {
        wc::profiles::DeleteRegistryKey(p->m_strName, "", FALSE);
      } else if (l == 3) {
        wc::profiles::LoadProfile(p, ChipFamily::Wlan11g);
      }
      return LRESULT(0);
    };
  }
  void DestroyPage() override {
    page_.reset();
    delete mainDialog_;
    mainDialog_ = nullptr;
  }
  // The default scenario once the card's first scan has ended; the page opens with
  // the main window's own dialog for it, as after a card selection.
  void Open() {
    if (!adapter_) {
      UseSim(wc::sim::DefaultScenarioText());
      loop_.advance(4000);
    }
    page_ = std::make_unique<CScanResult>();
    page_->SetMainWnd(main_.get());
    page_->SetAdapter(adapter_.get());
    delete mainDialog_;  // a test may open the page more than once
    mainDialog_ = new CConfigurationDlg(adapter_.get(), 1, 11);
    mainDialog_->m_pMainWnd = main_.get();
    page_->m_pConfigDlg = mainDialog_;
    ASSERT_TRUE(page_->Create(CScanResult::IDD, main_.get()));
  }
  static void Store(const std::string& name, const std::string& ssid) {
    CWlanProfile p(name);
    p.m_strSsid = ssid;
    p.m_iChannel = 6;
    ASSERT_TRUE(wc::profiles::SaveProfile(p, ChipFamily::Wlan11g));
  }
  static bool Stored(const std::string& name) {
    std::vector<std::string> names;
    wc::profiles::EnumerateProfileNames(&names);
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  void DoubleClick(CListCtrl& list, int id, int row) { wc::test::DoubleClickRow(*page_, list, id, row); }
  int RowOf(const std::string& ssid) { return wc::test::RowWith(page_->m_listNetworks, 1, ssid); }
  int RowOfBssid(const std::string& bssid) { return wc::test::RowWith(page_->m_listNetworks, 0, bssid); }
  std::vector<std::string> Profiles() { return wc::test::ListItems(page_->m_listProfiles); }
  bool Enabled(int id) { return page_->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
  // Answers the editor: notes what it shows, then runs answer (which presses a button).
  void AnswerEditor(const std::function<void(CConfigurationDlg&)>& answer) {
    loop_.respondToDialog(CConfigurationDlg::IDD, [this, answer](CDialog& d) {
      auto& dlg = static_cast<CConfigurationDlg&>(d);
      ++opened_.count;
      opened_.dlg = &dlg;
      opened_.mode = dlg.m_iMode;
      opened_.isPageDialog = page_->m_pConfigDlg == &dlg;
      opened_.name = dlg.m_pPageGeneral->m_strProfileName;
      opened_.ssid = dlg.m_pPageGeneral->m_strSsid;
      opened_.channel = dlg.m_pPageGeneral->m_iChannel;
      opened_.networkType = dlg.m_pPageGeneral->m_iNetworkType;
      opened_.wep = dlg.m_pPageWep->m_iEncryptMode;
      std::copy(std::begin(dlg.m_abBssid), std::end(dlg.m_abBssid), opened_.bssid.begin());
      opened_.encryptionPageActive = dlg.Sheet() && dlg.Sheet()->GetActivePage() == dlg.m_pPageWep;
      answer(dlg);
    });
  }
  static void TypeKeyAndApply(CConfigurationDlg& dlg, const char* key) {
    dlg.Sheet()->SetActivePage(dlg.m_pPageWep);
    dlg.m_pPageWep->SetDlgItemText(IDC_WEP_KEY1, key);
    dlg.PressButton(IDC_CFG_APPLY_BUTTON);
  }
  static void Cancel(CConfigurationDlg& dlg) { dlg.PressButton(IDC_CFG_CANCEL); }
  static void NameAndSave(CConfigurationDlg& dlg, const std::string& name, const std::string& ssid) {
    dlg.Sheet()->SetActivePage(dlg.m_pPageGeneral);
    dlg.m_pPageGeneral->SetDlgItemText(IDC_GEN_PROFILE_NAME, name);
    if (!ssid.empty()) dlg.m_pPageGeneral->SetDlgItemText(IDC_GEN_SSID, ssid);
    dlg.PressButton(IDC_CFG_APPLY_BUTTON);
  }

  Opened opened_;
  std::vector<std::string> saved_;
  std::unique_ptr<CScanResult> page_;
  CConfigurationDlg* mainDialog_ = nullptr;
};

TEST_F(SurveyProfiles, ANetworkDoubleClickPrefillsTheEditorConnectsAndKeepsTheProfile) {
  Open();
  const int row = RowOf("kestrel-office");
  ASSERT_GE(row, 0);
  AnswerEditor([](CConfigurationDlg& dlg) { TypeKeyAndApply(dlg, "0A1B2C3D4E"); });
  DoubleClick(page_->m_listNetworks, IDC_SURVEY_NETWORKS, row);

  ASSERT_EQ(opened_.count, 1);
  EXPECT_EQ(opened_.mode, CFG_MODE_CONNECT);
  EXPECT_TRUE(opened_.isPageDialog) << "the main window reaches the open editor through the page";
  EXPECT_EQ(opened_.name, "kestrel-office");
  EXPECT_EQ(opened_.ssid, "kestrel-office");
  EXPECT_EQ(opened_.channel, 11);
  EXPECT_EQ(opened_.networkType, 0);
  EXPECT_EQ(opened_.wep, 1);
  EXPECT_EQ(opened_.bssid, (std::array<BYTE, 6>{0x00, 0x90, 0x4C, 0x0E, 0x55, 0x31}));
  EXPECT_TRUE(opened_.encryptionPageActive);
  EXPECT_EQ(page_->m_pConfigDlg, mainDialog_) << "the main window's dialog is back after the run";

  // The editor asked to connect with itself; the page saved and listed the profile.
  const auto connects = main_->Of(WM_CONNECT_PROFILE);
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0].wParam, 0u);
  EXPECT_EQ(reinterpret_cast<CConfigurationDlg*>(connects[0].lParam), opened_.dlg);
  EXPECT_EQ(saved_, (std::vector<std::string>{"kestrel-office"}));
  EXPECT_TRUE(Stored("kestrel-office"));
  CWlanProfile stored("kestrel-office");
  wc::profiles::LoadProfile(&stored, ChipFamily::Wlan11g);
  EXPECT_EQ(stored.m_strSsid, "kestrel-office");
  EXPECT_EQ(stored.m_iEncryption, 1);
  EXPECT_EQ(stored.m_iChannel, 11);
  EXPECT_EQ(stored.m_iPowerLimit, 4) << "what the scan does not tell starts as the editor's defaults";
  EXPECT_EQ(Profiles(), (std::vector<std::string>{"kestrel-office"}));
  EXPECT_EQ(page_->m_profileNames, (std::vector<std::string>{"kestrel-office"}));
  EXPECT_TRUE(Enabled(IDC_SURVEY_EDIT));
  EXPECT_TRUE(Enabled(IDC_SURVEY_DELETE));
  const auto shown = main_->Of(WM_SHOW_PROFILE);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "kestrel-office");

  // The editor lives until the main window has applied it.
  ASSERT_EQ(page_->KeptEditorCount(), 1u);
  opened_.dlg->ApplyToAdapter();
  EXPECT_TRUE(page_->ReleaseConnectEditor(opened_.dlg));
  EXPECT_EQ(page_->KeptEditorCount(), 0u);
  EXPECT_FALSE(page_->ReleaseConnectEditor(mainDialog_)) << "only its own editors";
  EXPECT_FALSE(page_->ReleaseConnectEditor(nullptr));

  // The card joins exactly that access point with the key.
  loop_.advance(5000);
  const wc::sim::CardStatus card = sim_->cards().at(0);
  EXPECT_TRUE(card.associated);
  EXPECT_EQ(card.bssid, "00-90-4C-0E-55-31");
}

TEST_F(SurveyProfiles, CancelInTheEditorChangesNothing) {
  Open();
  AnswerEditor(Cancel);
  DoubleClick(page_->m_listNetworks, IDC_SURVEY_NETWORKS, RowOf("linksys"));
  EXPECT_EQ(opened_.count, 1);
  EXPECT_TRUE(saved_.empty());
  EXPECT_TRUE(Profiles().empty());
  EXPECT_TRUE(main_->Of(WM_CONNECT_PROFILE).empty());
  EXPECT_TRUE(main_->Of(WM_SHOW_PROFILE).empty());
  EXPECT_EQ(page_->KeptEditorCount(), 0u);
  EXPECT_EQ(page_->m_pConfigDlg, mainDialog_);
  EXPECT_FALSE(Enabled(IDC_SURVEY_EDIT));
}

TEST_F(SurveyProfiles, ReadOnlyAndUnmarkedDoubleClicksDoNothing) {
  Store("Office", "kestrel-office");
  Open();
  AnswerEditor(Cancel);
  DoubleClick(page_->m_listNetworks, IDC_SURVEY_NETWORKS, -1);
  DoubleClick(page_->m_listProfiles, IDC_SURVEY_PROFILES, -1);
  EXPECT_EQ(opened_.count, 0);
  page_->m_bReadOnly = TRUE;
  DoubleClick(page_->m_listNetworks, IDC_SURVEY_NETWORKS, 0);
  DoubleClick(page_->m_listProfiles, IDC_SURVEY_PROFILES, 0);
  page_->PressButton(IDC_SURVEY_NEW);
  page_->PressButton(IDC_SURVEY_EDIT);
  page_->PressButton(IDC_SURVEY_DELETE);
  EXPECT_EQ(opened_.count, 0);
  EXPECT_TRUE(main_->Of(WM_CONNECT_PROFILE).empty());
  EXPECT_TRUE(Stored("Office"));
}

// The keyboard's ways: Enter on a marked network row, and the row's menu (the Menu
// key, Shift+F10, a right click) with its "Connect", open the editor as a double
// click does; Enter on a profile row asks for the connection.
TEST_F(SurveyProfiles, EnterAndTheRowMenuOnANetworkActAsADoubleClick) {
  Open();
  const int row = RowOf("kestrel-office");
  ASSERT_GE(row, 0);
  CListCtrl& list = page_->m_listNetworks;
  list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list.SetSelectionMark(row);
  AnswerEditor([](CConfigurationDlg& dlg) { Cancel(dlg); });
  auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, key, mods, key == Qt::Key_Return ? QStringLiteral("\r") : QString());
    QCoreApplication::sendEvent(list.widget(), &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods);
    QCoreApplication::sendEvent(list.widget(), &up);
  };
  auto menuKey = [&] {
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(4, 4), list.widget()->mapToGlobal(QPoint(4, 4)));
    QCoreApplication::sendEvent(list.widget(), &menu);
  };

  press(Qt::Key_Return);
  ASSERT_EQ(opened_.count, 1);
  EXPECT_EQ(opened_.mode, CFG_MODE_CONNECT);
  EXPECT_EQ(opened_.ssid, "kestrel-office");

  std::vector<std::string> items;
  loop_.answerMenu([&](const CMenu& m) {
    for (int i = 0; i < m.GetMenuItemCount(); ++i) {
      std::string text;
      m.GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
      items.push_back(text);
    }
    return ID_SURVEY_CONNECT;
  });
  menuKey();
  EXPECT_EQ(items, (std::vector<std::string>{"&Connect"}));
  EXPECT_EQ(opened_.count, 2);
  loop_.answerMenu(0);  // dismissed: nothing
  menuKey();
  EXPECT_EQ(opened_.count, 2);
  loop_.answerMenu(ID_SURVEY_CONNECT);
  press(Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(opened_.count, 3);
  EXPECT_EQ(opened_.ssid, "kestrel-office");
  EXPECT_TRUE(main_->Of(WM_CONNECT_PROFILE).empty()) << "every editor was cancelled";

  // Read-only (Zero Configuration has the card): neither way opens anything.
  page_->m_bReadOnly = TRUE;
  press(Qt::Key_Return);
  loop_.answerMenu(ID_SURVEY_CONNECT);
  menuKey();
  EXPECT_EQ(opened_.count, 3);
}

TEST_F(SurveyProfiles, EnterOnAProfileRowAsksForTheConnection) {
  Store("Home", "velmor-home");
  Open();
  CListCtrl& list = page_->m_listProfiles;
  list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list.SetSelectionMark(0);
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QCoreApplication::sendEvent(list.widget(), &down);
  const auto connects = main_->Of(WM_CONNECT_PROFILE);
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0].wParam, 1u);
  EXPECT_EQ(connects[0].lParam, 0);
  EXPECT_EQ(page_->m_strConnectingSsid, "velmor-home");
}

TEST_F(SurveyProfiles, AProfileDoubleClickAsksForTheConnectionAndApplyProfileAtMakesIt) {
  Store("Office", "kestrel-office");
  Store("Home", "velmor-home");
  Open();
  ASSERT_EQ(Profiles().size(), 2u);
  const int row = Profiles()[0] == "Home" ? 0 : 1;
  DoubleClick(page_->m_listProfiles, IDC_SURVEY_PROFILES, row);
  EXPECT_EQ(page_->m_strConnectingSsid, "velmor-home");
  const auto shown = main_->Of(WM_SHOW_PROFILE);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Home");
  const auto connects = main_->Of(WM_CONNECT_PROFILE);
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0].wParam, 1u);
  EXPECT_EQ(connects[0].lParam, row);
  EXPECT_EQ(opened_.count, 0) << "no editor is shown";

  // The main window's timer 257 then lets the page apply that row.
  page_->ApplyProfileAt(row);
  loop_.advance(5000);
  EXPECT_TRUE(sim_->cards().at(0).associated);
  EXPECT_EQ(sim_->cards().at(0).ssid, "velmor-home");
  // A row that went meanwhile applies nothing.
  page_->ApplyProfileAt(7);
  page_->ApplyProfileAt(-1);
}

// The connection a profile double-click asked for is the profile it chose, by
// name: a Delete or New before the main window's timer 257 runs applies neither
// another profile nor the deleted one.
TEST_F(SurveyProfiles, TheProfileADoubleClickChoseIsAppliedWhateverRowsChangeMeanwhile) {
  struct Case {
    const char* name;
    bool deleteChosen;  // else the other profile is deleted
  } cases[] = {{"the other row is deleted", false}, {"the chosen profile is deleted", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wc::reg::DeleteKeyTree(wc::reg::HKEY_CURRENT_USER, wc::profiles::kProfileRoot);
    Store("Office", "kestrel-office");
    Store("Home", "velmor-home");
    Open();
    ASSERT_EQ(Profiles().size(), 2u);
    const int home = Profiles()[0] == "Home" ? 0 : 1;
    DoubleClick(page_->m_listProfiles, IDC_SURVEY_PROFILES, home);
    page_->m_listProfiles.SetSelectionMark(c.deleteChosen ? home : 1 - home);
    page_->PressButton(IDC_SURVEY_DELETE);
    ASSERT_EQ(Profiles().size(), 1u);
    const std::string before = sim_->cards().at(0).ssid;
    // What the main window's timer 257 does with the connection asked for.
    page_->ApplyProfileNamed(page_->m_strConnectingProfile);
    loop_.advance(5000);
    if (c.deleteChosen) {
      EXPECT_EQ(sim_->cards().at(0).ssid, before) << "nothing applied, not the profile in its row";
    } else {
      EXPECT_EQ(sim_->cards().at(0).ssid, "velmor-home");
    }
    DestroyPage();
  }
}

TEST_F(SurveyProfiles, NewEditAndDeleteGoThroughTheStore) {
  Open();
  AnswerEditor([](CConfigurationDlg& dlg) { NameAndSave(dlg, "Lab", "lab-net"); });
  page_->PressButton(IDC_SURVEY_NEW);
  EXPECT_EQ(opened_.mode, CFG_MODE_EDIT_PROFILE);
  EXPECT_TRUE(opened_.isPageDialog);
  EXPECT_EQ(Profiles(), (std::vector<std::string>{"Lab"}));
  EXPECT_TRUE(Stored("Lab"));
  EXPECT_TRUE(Enabled(IDC_SURVEY_EDIT));
  EXPECT_TRUE(Enabled(IDC_SURVEY_DELETE));
  EXPECT_TRUE(main_->Of(WM_SHOW_PROFILE).empty());
  EXPECT_TRUE(main_->Of(WM_CONNECT_PROFILE).empty()) << "editing never connects";

  // Edit renames: the row follows, the store keeps the old entry beside the new one.
  opened_ = {};
  page_->m_listProfiles.SetSelectionMark(0);
  AnswerEditor([](CConfigurationDlg& dlg) { NameAndSave(dlg, "Lab 2", ""); });
  page_->PressButton(IDC_SURVEY_EDIT);
  EXPECT_EQ(opened_.name, "Lab");
  EXPECT_EQ(opened_.ssid, "lab-net") << "the stored profile was loaded into the editor";
  EXPECT_EQ(Profiles(), (std::vector<std::string>{"Lab 2"}));
  EXPECT_TRUE(Stored("Lab 2"));
  EXPECT_TRUE(Stored("Lab"));

  // Delete removes the row and the stored profile, without asking.
  page_->m_listProfiles.SetSelectionMark(0);
  page_->PressButton(IDC_SURVEY_DELETE);
  EXPECT_TRUE(Profiles().empty());
  EXPECT_FALSE(Stored("Lab 2"));
  EXPECT_FALSE(Enabled(IDC_SURVEY_EDIT));
  EXPECT_FALSE(Enabled(IDC_SURVEY_DELETE));
  EXPECT_TRUE(boxes_->texts().empty());

  // Without a marked row Edit and Delete do nothing.
  Store("Keep", "x");
  page_->m_listProfiles.InsertItem(0, "Keep");
  page_->m_listProfiles.SetSelectionMark(-1);
  opened_ = {};
  page_->PressButton(IDC_SURVEY_EDIT);
  page_->PressButton(IDC_SURVEY_DELETE);
  EXPECT_EQ(opened_.count, 0);
  EXPECT_TRUE(Stored("Keep"));
}

// A store that would not take a deletion keeps the profile: its row comes back
// where it was, and a Delete once there is room removes both.
TEST_F(SurveyProfiles, ADeletionTheStoreRefusesKeepsTheRow) {
  Store("Home", "home-net");
  Store("Work", "work-net");
  Open();
  const std::vector<std::string> before = Profiles();
  ASSERT_EQ(before.size(), 2u);
  const int row = before[0] == "Work" ? 0 : 1;
  wc::reg::ReopenHives();
  wc::reg::InjectStoreFault({wc::reg::StoreFault::Kind::Write, 1, true});
  page_->m_listProfiles.SetSelectionMark(row);
  page_->PressButton(IDC_SURVEY_DELETE);
  EXPECT_EQ(Profiles(), before);
  EXPECT_TRUE(Stored("Work"));
  EXPECT_TRUE(Enabled(IDC_SURVEY_EDIT));
  EXPECT_TRUE(Enabled(IDC_SURVEY_DELETE));
  wc::reg::ClearStoreFaults();
  page_->m_listProfiles.SetSelectionMark(row);
  page_->PressButton(IDC_SURVEY_DELETE);
  EXPECT_EQ(Profiles(), std::vector<std::string>{"Home"});
  EXPECT_FALSE(Stored("Work"));
}

TEST_F(SurveyProfiles, ThirtyTwoProfilesAreTheLimit) {
  for (int i = 0; i < 31; ++i) Store("p" + std::to_string(i), "net");
  Open();
  EXPECT_TRUE(Enabled(IDC_SURVEY_NEW));
  AnswerEditor([](CConfigurationDlg& dlg) { NameAndSave(dlg, "p31", "net"); });
  page_->PressButton(IDC_SURVEY_NEW);
  EXPECT_EQ(Profiles().size(), 32u);
  EXPECT_FALSE(Enabled(IDC_SURVEY_NEW)) << "the 32nd profile turns New off";
  page_->PressButton(IDC_SURVEY_NEW);
  EXPECT_EQ(opened_.count, 1) << "the 33rd cannot even be started";

  // A network double-click at the limit saves only a name that is listed already.
  opened_ = {};
  saved_.clear();
  AnswerEditor([](CConfigurationDlg& dlg) { dlg.PressButton(IDC_CFG_APPLY_BUTTON); });
  DoubleClick(page_->m_listNetworks, IDC_SURVEY_NETWORKS, RowOf("linksys"));
  EXPECT_EQ(opened_.count, 1);
  EXPECT_TRUE(saved_.empty());
  EXPECT_FALSE(Stored("linksys"));
  EXPECT_EQ(Profiles().size(), 32u);
  EXPECT_EQ(main_->Of(WM_CONNECT_PROFILE).size(), 1u) << "the connection is made all the same";
  AnswerEditor([](CConfigurationDlg& dlg) { NameAndSave(dlg, "p5", ""); });
  DoubleClick(page_->m_listNetworks, IDC_SURVEY_NETWORKS, RowOf("linksys"));
  EXPECT_EQ(saved_, (std::vector<std::string>{"p5"}));
  CWlanProfile p5("p5");
  wc::profiles::LoadProfile(&p5, ChipFamily::Wlan11g);
  EXPECT_EQ(p5.m_strSsid, "linksys");

  // Deleting one re-enables New; an activation keeps it as the count says.
  page_->m_listProfiles.SetSelectionMark(3);
  page_->PressButton(IDC_SURVEY_DELETE);
  EXPECT_TRUE(Enabled(IDC_SURVEY_NEW));
  EXPECT_EQ(Profiles().size(), 31u);
  ASSERT_TRUE(page_->OnSetActive());
  EXPECT_TRUE(Enabled(IDC_SURVEY_NEW));
}

TEST_F(SurveyProfiles, EditorsOfDoubleClicksGoOnceTheyCanNoLongerBeApplied) {
  Open();
  AnswerEditor([](CConfigurationDlg& dlg) { dlg.PressButton(IDC_CFG_APPLY_BUTTON); });
  DoubleClick(page_->m_listNetworks, IDC_SURVEY_NETWORKS, RowOf("linksys"));
  CConfigurationDlg* first = opened_.dlg;
  ASSERT_EQ(page_->KeptEditorCount(), 1u);
  // A second OK before the first was applied: the main window now waits for the
  // second; the first is released.
  DoubleClick(page_->m_listNetworks, IDC_SURVEY_NETWORKS, RowOf("lan-party"));
  EXPECT_EQ(page_->KeptEditorCount(), 1u);
  EXPECT_FALSE(page_->ReleaseConnectEditor(first));
  CConfigurationDlg* second = opened_.dlg;
  EXPECT_EQ(second->m_pAdapter, adapter_.get());

  // The card goes: the waiting editor may no longer reach it, and goes at the next
  // safe moment (here the next double-click, whose editor is cancelled).
  page_->SetAdapter(nullptr);
  EXPECT_EQ(second->m_pAdapter, nullptr);
  EXPECT_EQ(page_->KeptEditorCount(), 1u) << "not while it might be in the middle of being applied";
  second->ApplyToAdapter();  // applies nothing: no adapter
  page_->SetAdapter(adapter_.get());
  AnswerEditor(Cancel);
  DoubleClick(page_->m_listNetworks, IDC_SURVEY_NETWORKS, RowOf("linksys"));
  EXPECT_EQ(page_->KeptEditorCount(), 0u);

  // One still waiting when the page goes is released with it (the leak checker
  // of the sanitizer build watches this).
  AnswerEditor([](CConfigurationDlg& dlg) { dlg.PressButton(IDC_CFG_APPLY_BUTTON); });
  DoubleClick(page_->m_listNetworks, IDC_SURVEY_NETWORKS, RowOf("linksys"));
  EXPECT_EQ(page_->KeptEditorCount(), 1u);
  page_.reset();
}

TEST_F(SurveyProfiles, ANetworkWithoutAUsableNameOrChannelStillOpensTheEditor) {
  UseScript(2);
  std::vector<BYTE> list(4, 0);
  wc::drv::StoreLe32(list.data(), 2);
  for (const char* ssid : {"odd\x07name\xFF", ""}) {
    std::vector<BYTE> e(112, 0);
    wc::drv::StoreLe32(e.data(), 112);
    e[4] = 0x00, e[5] = 0x11, e[9] = BYTE(list.size());
    wc::drv::StoreLe32(e.data() + 12, DWORD(std::strlen(ssid)));
    std::memcpy(e.data() + 16, ssid, std::strlen(ssid));
    wc::drv::StoreLe32(e.data() + 48, 7);        // a privacy value that is neither 0 nor 1
    wc::drv::StoreLe32(e.data() + 72, 2413000);  // between two channels
    wc::drv::StoreLe32(e.data() + 92, 1);
    list.insert(list.end(), e.begin(), e.end());
  }
  script_->Answer(OID_WLAN_BSSID_LIST, list);
  Open();
  AnswerEditor(Cancel);
  DoubleClick(page_->m_listNetworks, IDC_SURVEY_NETWORKS, 0);
  ASSERT_EQ(opened_.count, 1);
  // The page hands the editor the octets; its text field keeps the control
  // character and can hold the byte that is no UTF-8 only as U+FFFD.
  EXPECT_EQ(opened_.ssid, "odd\x07name\xEF\xBF\xBD");
  EXPECT_EQ(opened_.name, "odd\xEF\xBF\xBDname\xEF\xBF\xBD") << "a name the list and the store can hold";
  EXPECT_EQ(opened_.channel, 1) << "the first channel of the range";
  EXPECT_EQ(opened_.wep, 0);
  EXPECT_TRUE(boxes_->texts().empty()) << "no 'Reg Encryption Mode Value Error' for a driver's odd privacy value";
  DoubleClick(page_->m_listNetworks, IDC_SURVEY_NETWORKS, 1);
  EXPECT_EQ(opened_.count, 2);
  EXPECT_EQ(opened_.name, "");
}

}  // namespace
