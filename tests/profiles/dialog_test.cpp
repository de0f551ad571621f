// The Configuration dialog and its four pages on the virtual clock, against a
// simulated card: modes, captions, the active page, list contents, the entry
// rules and handlers, and what the Apply button does in each mode.
#include <QWidget>

#include <algorithm>
#include <fstream>
#include <random>

#include "platform/system/paths.h"
#include "profiles/ProfileStore.h"
#include "profiles/ProfileTables.h"
#include "res/dialog_132_encryption.h"
#include "res/dialog_144_advanced.h"
#include "res/dialog_155_configuration.h"
#include "res/dialog_156_general.h"
#include "res/dialog_199_misc.h"
#include "res/messages.h"
#include "tests/profiles/EditorFixture.h"

namespace wc::test {
namespace {

using namespace wc::res;

// Compared as a whole with the text of the message box, so it has to match the program's message
// character for character, spaces and line breaks included.
constexpr char kKeyMessage[] =
    "[Encryption Page] \n 1.Please input (5, 13 or 16) ascii code or (10, 26 or 32) hex word \n 2.Please don't input "
    "all zero vlaue";

// Stands in for the main window: records WM_CONNECT_PROFILE.
class MainStandIn : public CDialog {
 public:
  MainStandIn() : CDialog(kTemplate) {
    if (!Resources::instance().dialog(kTemplate)) {
      DialogTemplate t;
      t.id = kTemplate;
      t.cx = 100;
      t.cy = 60;
      t.style = WS_POPUP | WS_CAPTION;
      Resources::instance().addDialog(t);
    }
    Create(kTemplate);
  }
  // Takes the connect message without applying anything to the card. A test that wants the
  // settings sent has to call ApplyToAdapter itself. Other messages go to the base class.
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_CONNECT_PROFILE) {
      connects.push_back(reinterpret_cast<CConfigurationDlg*>(lParam));
      return 0;
    }
    return CDialog::WindowProc(msg, wParam, lParam);
  }
  static constexpr UINT kTemplate = 60155;
  std::vector<CConfigurationDlg*> connects;
};

class Editor : public EditorTest {};

TEST_F(Editor, CaptionButtonAndActivePageByMode) {
  Start(OneCard(2, R"("Ssid": "velmor-home", "BssType": "1", "RadioOn": "1")"));
  struct Case {
    int mode;
    int encryption;
    const char* caption;
    const char* button;
    // Just one combination opens on the Encryption page: connecting with a profile that uses WEP.
    // The current settings open on the General page even when the profile handed in has encryption
    // on.
    int activePage;
  } cases[] = {
      {CFG_MODE_EDIT_PROFILE, 1, "Profile editing", "Save", 0}, {CFG_MODE_EDIT_PROFILE, 0, "Profile editing", "Save", 0},
      {CFG_MODE_CONNECT, 1, "Configuration", "Apply", 1},       {CFG_MODE_CONNECT, 0, "Configuration", "Apply", 0},
      {CFG_MODE_CURRENT, 1, "Configuration", "Apply", 0},
  };
  for (const Case& c : cases) {
    // Folds both inputs into one number for the failure text, for instance mode 6 with encryption
    // 1 gives 61.
    SCOPED_TRACE(c.mode * 10 + c.encryption);
    CConfigurationDlg dlg(adapter_.get(), 1, 11);
    CWlanProfile p("p");
    p.m_iEncryption = c.encryption;
    dlg.SetProfile(p);
    dlg.m_iMode = c.mode;
    std::string caption, button;
    int active = -1;
    bool openWhileShown = false;
    Run(dlg, [&](CConfigurationDlg& d) {
      caption = d.GetWindowText();
      button = d.GetDlgItemText(IDC_CFG_APPLY_BUTTON);
      active = d.Sheet()->GetActiveIndex();
      // Read while the dialog is up, since the flag is expected to be cleared on closing. The same
      // flag is checked again after Run.
      openWhileShown = d.m_pPageGeneral->m_bDialogOpen != FALSE;
      // The sheet sits 7 pixels up and left of the placeholder's corner.
      RECT place{}, sheet{};
      d.GetDlgItem(IDC_CFG_SHEET_PLACE)->GetWindowRect(&place);
      d.Sheet()->GetWindowRect(&sheet);
      EXPECT_EQ(sheet.left, place.left - 7);
      EXPECT_EQ(sheet.top, place.top - 7);
      EXPECT_FALSE(d.GetDlgItem(IDC_CFG_SHEET_PLACE)->GetStyle() & WS_VISIBLE);
    });
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(button, c.button);
    EXPECT_EQ(active, c.activePage);
    EXPECT_TRUE(openWhileShown);
    EXPECT_FALSE(dlg.m_pPageGeneral->m_bDialogOpen) << "cancel clears the open flag";
    std::vector<std::string> titles;
    // The page objects can still be asked for their titles after the window has closed, because
    // they live on with dlg.
    for (CPropertyPage* page : {static_cast<CPropertyPage*>(dlg.m_pPageGeneral), static_cast<CPropertyPage*>(dlg.m_pPageWep),
                                static_cast<CPropertyPage*>(dlg.m_pPageAdvanced), static_cast<CPropertyPage*>(dlg.m_pPageMisc)})
      titles.push_back(page->GetTitle());
    EXPECT_EQ(titles, (std::vector<std::string>{"General", "Encryption", "Advanced", "Misc."}));
  }
}

// The dialog opens with the focus on the first field of the page it shows (the
// General page's profile name; the Encryption page's first enabled control when it
// opens there), not on its buttons.
TEST_F(Editor, OpensOnTheFirstFieldOfItsPage) {
  Start(OneCard(2, R"("Ssid": "velmor-home", "BssType": "1", "RadioOn": "1")"));
  for (int encryption : {0, 1}) {
    SCOPED_TRACE(encryption);
    CConfigurationDlg dlg(adapter_.get(), 1, 11);
    CWlanProfile p("p");
    p.m_iEncryption = encryption;
    dlg.SetProfile(p);
    dlg.m_iMode = CFG_MODE_CONNECT;
    QWidget* focus = nullptr;
    QWidget* first = nullptr;
    Run(dlg, [&](CConfigurationDlg& d) {
      // Asks the dialog's own widget which child holds its focus. This works per window and does
      // not depend on the dialog being the active window of the desktop.
      focus = d.widget()->focusWidget();
      CPropertyPage* page = d.Sheet()->GetActivePage();
      first = page->GetNextDlgTabItem(nullptr)->widget();
      if (encryption == 0) EXPECT_EQ(first, page->GetDlgItem(IDC_GEN_PROFILE_NAME)->widget());
      else EXPECT_EQ(page, static_cast<CPropertyPage*>(d.m_pPageWep));
    });
    // Two null pointers would compare equal below, so a missing first control has to be caught
    // here.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(focus, first);
  }
}

TEST_F(Editor, CancelAndCloseEndWithCancel) {
  Start(OneCard(2, R"("Ssid": "velmor-home", "BssType": "1")"));
  for (bool close : {false, true}) {
    CConfigurationDlg dlg(adapter_.get(), 1, 11);
    dlg.m_iMode = CFG_MODE_CURRENT;
    // Leaves the dialog in both ways, by its Cancel button and by WM_CLOSE. Each must give
    // IDCANCEL and clear the open flag.
    loop_.respondToDialog(CConfigurationDlg::IDD, [&](CDialog& d) {
      if (close) d.SendMessage(WM_CLOSE);
      else Click(&d, IDC_CFG_CANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(dlg.m_pPageGeneral->m_bDialogOpen);
  }
}

// ---------------------------------------------------------------------------
// General page

TEST_F(Editor, NetworkTypesByFamilySystemModeAndFlagFile) {
  // The program looks for the file under its Windows path; the mapping gives the place on this
  // system where the test has to write it.
  const std::string flag = wc::sys::MapWindowsPath("C:\\Program Files\\velmor\\RW1100B\\axclo.bin");
  struct Case {
    const char* name;
    int family;
    // The system version as a number: 10000 in the ordinary cases, 100 for the Windows ME case and
    // 98 for the Windows 98 case. The last two lose the access-point entries.
    int os;
    int mode;
    // The file matters through its content: missing or saying 1, the 802.11b list keeps its
    // access-point entry, and saying 0 removes it.
    const char* flagText;  // nullptr: no flag file
    std::string extra;
    std::vector<std::string> items;
  } cases[] = {
      {"802.11b without the flag file", 1, 10000, CFG_MODE_CURRENT, nullptr, "", {"Infrastructure", "Ad hoc", "AP Mode"}},
      {"802.11b with the flag file saying 1", 1, 10000, CFG_MODE_CURRENT, "1", "", {"Infrastructure", "Ad hoc", "AP Mode"}},
      {"802.11b with the flag file saying 0", 1, 10000, CFG_MODE_CURRENT, "0", "", {"Infrastructure", "Ad hoc"}},
      {"802.11g", 2, 10000, CFG_MODE_CURRENT, nullptr, "",
       {"Infrastructure Station", "Ad hoc Station", "AP (Mixed Mode)", "AP (11g Mode)", "AP (11b Mode)"}},
      {"802.11g while editing a profile", 2, 10000, CFG_MODE_EDIT_PROFILE, nullptr, "",
       {"Infrastructure Station", "Ad hoc Station"}},
      {"dual band while editing a profile", 7, 10000, CFG_MODE_EDIT_PROFILE, nullptr, "",
       {"Infrastructure Station", "Ad hoc Station"}},
      {"802.11g on Windows ME", 2, 100, CFG_MODE_CURRENT, nullptr, "", {"Infrastructure Station", "Ad hoc Station"}},
      {"802.11b on Windows 98", 1, 98, CFG_MODE_CURRENT, nullptr, "", {"Infrastructure", "Ad hoc"}},
      {"802.11g without the access-point query", 2, 10000, CFG_MODE_CURRENT, nullptr,
       R"("unsupportedOids": [4288726289])", {"Infrastructure Station", "Ad hoc Station"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed before each case, since an earlier one may have written it and a null flagText means
    // the file must not exist.
    std::filesystem::remove(flag);
    if (c.flagText) {
      std::filesystem::create_directories(std::filesystem::path(flag).parent_path());
      std::ofstream(flag) << c.flagText;
    }
    Start(OneCard(c.family, R"("Ssid": "velmor-home", "BssType": "1")", c.extra), c.os);
    CConfigurationDlg dlg(adapter_.get(), 1, 11);
    dlg.m_iMode = c.mode;
    std::vector<std::string> items;
    Run(dlg, [&](CConfigurationDlg& d) { items = Items(d.m_pPageGeneral, IDC_GEN_NETWORK_TYPE); });
    EXPECT_EQ(items, c.items);
    EXPECT_TRUE(boxes_->texts().empty());
  }
}

TEST_F(Editor, CurrentSettingsShowTheCardsLink) {
  Start(OneCard(2, R"("Ssid": "velmor-home", "BssType": "1", "Channel": "6")"));
  // The page is expected to show the live link, so the card has to be joined before the dialog
  // opens.
  ASSERT_TRUE(Card().associated);
  CConfigurationDlg dlg(adapter_.get(), 1, 11);
  dlg.m_iMode = CFG_MODE_CURRENT;
  dlg.m_strAppliedName = "(default)";
  Run(dlg, [&](CConfigurationDlg& d) {
    CConfig1* g = d.m_pPageGeneral;
    EXPECT_EQ(g->GetDlgItemText(IDC_GEN_SSID), "velmor-home");
    EXPECT_EQ(Selected(g, IDC_GEN_NETWORK_TYPE), "Infrastructure Station");
    EXPECT_EQ(Selected(g, IDC_GEN_CHANNEL), "6 ( 2437 MHz )");
    EXPECT_EQ(g->GetDlgItemText(IDC_GEN_PROFILE_NAME), "(default)");
    EXPECT_FALSE(Enabled(g, IDC_GEN_PROFILE_NAME));
    EXPECT_FALSE(Enabled(g, IDC_GEN_CHANNEL)) << "infrastructure: the access point decides the channel";
    EXPECT_FALSE(Visible(g, IDC_GEN_SSID_HIDDEN));
    EXPECT_FALSE(Visible(g, IDC_GEN_BAND_24));
    // Thirteen items are Automatic and the twelve rates from 1 to 54 Mbps, the full list of a card
    // that knows both 802.11b and 802.11g rates.
    EXPECT_EQ(Items(g, IDC_GEN_RATE).size(), 13u);
    EXPECT_EQ(Selected(g, IDC_GEN_RATE), "Automatic");
  });
}

TEST_F(Editor, ChannelsOfTheRegulatoryRangeWhenTheDriverCannotTell) {
  Start(OneCard(2, R"("Ssid": "velmor-home", "BssType": "2", "Channel": "11")", R"("unsupportedOids": [4288726292])"));
  // With the driver's channel list unavailable, the two constructor numbers bound the list: 10 to
  // 13 gives four items. The frequency shown is 2407 + 5 times the channel, so channel 13 gives
  // 2472 MHz.
  CConfigurationDlg dlg(adapter_.get(), 10, 13);
  dlg.m_iMode = CFG_MODE_CURRENT;
  Run(dlg, [&](CConfigurationDlg& d) {
    EXPECT_EQ(Items(d.m_pPageGeneral, IDC_GEN_CHANNEL),
              (std::vector<std::string>{"10 ( 2457 MHz )", "11 ( 2462 MHz )", "12 ( 2467 MHz )", "13 ( 2472 MHz )"}));
    EXPECT_EQ(Selected(d.m_pPageGeneral, IDC_GEN_CHANNEL), "11 ( 2462 MHz )");
    EXPECT_TRUE(Enabled(d.m_pPageGeneral, IDC_GEN_CHANNEL)) << "ad hoc picks its channel";
  });
}

TEST_F(Editor, DualBandButtonsFilterTheChannels) {
  Start(OneCard(7, R"("Ssid": "atlas-5g", "BssType": "1", "Band": "3")"));
  CConfigurationDlg dlg(adapter_.get(), 1, 11);
  dlg.m_iMode = CFG_MODE_CURRENT;
  // Set by hand here because no panel is involved; in the program the card selection puts 7 there
  // for this family.
  dlg.m_bandCaps = 7;
  Run(dlg, [&](CConfigurationDlg& d) {
    CConfig1* g = d.m_pPageGeneral;
    for (int id : {IDC_GEN_BAND_LABEL, IDC_GEN_BAND_24, IDC_GEN_BAND_5, IDC_GEN_BAND_BOTH}) EXPECT_TRUE(Visible(g, id));
    EXPECT_EQ(g->GetCheckedRadioButton(IDC_GEN_BAND_24, IDC_GEN_BAND_BOTH), IDC_GEN_BAND_BOTH) << "Band 3";
    // Turns the item texts back into channel numbers and reads the list afresh on each call, so it
    // can be used again after each band button.
    auto channels = [&] {
      std::vector<int> out;
      for (const std::string& s : Items(g, IDC_GEN_CHANNEL)) out.push_back(wc::profiles::ChannelOfItemText(s));
      return out;
    };
    // With both bands chosen the list starts in the 2.4 GHz band, with a channel up to 14, and
    // ends in the 5 GHz band, with 36 or above.
    EXPECT_LE(channels().front(), 14);
    EXPECT_GE(channels().back(), 36);
    Click(g, IDC_GEN_BAND_24);
    ASSERT_FALSE(channels().empty());
    for (int ch : channels()) EXPECT_LE(ch, 14);
    EXPECT_EQ(Items(g, IDC_GEN_RATE).size(), 13u);
    Click(g, IDC_GEN_BAND_5);
    ASSERT_FALSE(channels().empty());
    for (int ch : channels()) EXPECT_GE(ch, 36);
    // The 5 GHz list leaves out 1, 2, 5.5 and 11 Mbps, so 13 items become 9.
    EXPECT_EQ(Items(g, IDC_GEN_RATE).size(), 9u) << "the 5 GHz rates";
  });
  // The choice is the button's place counted from 0, so 1 is the 5 GHz button, clicked last. It
  // can still be read after the dialog has closed.
  EXPECT_EQ(dlg.m_pPageGeneral->m_iBandChoice, 1);
}

TEST_F(Editor, ADualBandCardWithOnlyLowChannelsShowsNoBandButtons) {
  // Set to 2.4 GHz, the card reports only its 2.4 GHz channels.
  Start(OneCard(7, R"("Ssid": "velmor-home", "BssType": "1", "Band": "1")"));
  DWORD count = 0;
  BYTE channels[64] = {};
  // Confirms the premise with the driver before the dialog is tried: the card reports no channel
  // above 14.
  ASSERT_TRUE(adapter_->GetChannelList(&count, channels));
  for (DWORD i = 0; i < count; ++i) ASSERT_LE(channels[i], 14);
  CConfigurationDlg dlg(adapter_.get(), 1, 13);
  dlg.m_iMode = CFG_MODE_CURRENT;
  // The capability value still says dual band, so hidden buttons must follow from the channel list
  // and not from this value.
  dlg.m_bandCaps = 7;
  Run(dlg, [&](CConfigurationDlg& d) {
    for (int id : {IDC_GEN_BAND_LABEL, IDC_GEN_BAND_24, IDC_GEN_BAND_5, IDC_GEN_BAND_BOTH})
      EXPECT_FALSE(Visible(d.m_pPageGeneral, id));
  });
}

TEST_F(Editor, RateListsFollowChannelAndFamily) {
  Start(OneCard(7, R"("Ssid": "atlas-5g", "BssType": "2", "Channel": "149", "Band": "3")"));
  CConfigurationDlg dlg(adapter_.get(), 1, 11);
  dlg.m_iMode = CFG_MODE_CURRENT;
  dlg.m_bandCaps = 7;
  Run(dlg, [&](CConfigurationDlg& d) {
    CConfig1* g = d.m_pPageGeneral;
    EXPECT_EQ(Selected(g, IDC_GEN_CHANNEL), "149 ( 5745 MHz )");
    EXPECT_EQ(Items(g, IDC_GEN_RATE).front(), "Automatic");
    EXPECT_EQ(Items(g, IDC_GEN_RATE)[1], "6    Mbps");
    // A 2.4 GHz channel brings the full list back.
    auto items = Items(g, IDC_GEN_CHANNEL);
    // Item 0 is the lowest channel and lies in the 2.4 GHz band. The rate list has to change with
    // the channel, though neither the band nor the network type was touched.
    Choose(g, IDC_GEN_CHANNEL, 0);
    EXPECT_EQ(Items(g, IDC_GEN_RATE).size(), 13u) << items.front();
    EXPECT_EQ(Items(g, IDC_GEN_RATE)[3], "5.5 Mbps");
  });

  // Starts again with an 802.11b card, whose list has Automatic and four rates. Changing the
  // network type or the channel must not bring in the faster ones.
  Start(OneCard(1, R"("Ssid": "velmor-home", "BssType": "2", "IbssChannel": "6")"));
  CConfigurationDlg b(adapter_.get(), 1, 11);
  b.m_iMode = CFG_MODE_CURRENT;
  Run(b, [&](CConfigurationDlg& d) {
    CConfig1* g = d.m_pPageGeneral;
    EXPECT_EQ(Items(g, IDC_GEN_RATE), (std::vector<std::string>{"Automatic", "1    Mbps", "2    Mbps", "5.5 Mbps", "11  Mbps"}));
    Choose(g, IDC_GEN_NETWORK_TYPE, 0);
    EXPECT_EQ(Items(g, IDC_GEN_RATE).size(), 5u);
    Choose(g, IDC_GEN_CHANNEL, 2);
    EXPECT_EQ(Items(g, IDC_GEN_RATE).size(), 5u);
  });
}

TEST_F(Editor, CurrentRateOnA5GHzChannelShowsItsPlaceInThe5GHzList) {
  Start(OneCard(7, R"("Ssid": "atlas-5g", "BssType": "1", "Band": "3", "Rate": "4096")"));
  // The driver's index counts in the full list, where 9 is 24 Mbps. The 5 GHz list lacks the four
  // 802.11b rates, so the item to select is 9 - 4 = 5. Index 9 used directly would lie past the
  // last item, 8.
  ASSERT_TRUE(adapter_->SetTxRate(9));
  CConfigurationDlg dlg(adapter_.get(), 1, 11);
  dlg.m_iMode = CFG_MODE_CURRENT;
  dlg.m_bandCaps = 7;
  Run(dlg, [&](CConfigurationDlg& d) {
    ASSERT_EQ(Card().channel, 36);
    EXPECT_EQ(Selected(d.m_pPageGeneral, IDC_GEN_RATE), "24  Mbps");
  });
}

TEST_F(Editor, NetworkTypeChangesTheControlsAndTheOtherPages) {
  Start(OneCard(2, R"("Ssid": "velmor-home", "BssType": "1")"));
  CConfigurationDlg dlg(adapter_.get(), 1, 11);
  dlg.m_iMode = CFG_MODE_CURRENT;
  Run(dlg, [&](CConfigurationDlg& d) {
    CConfig1* g = d.m_pPageGeneral;
    // Item 2 is an access-point type. The choice must reach the dialog and the Advanced page at
    // once, without that page having been opened.
    Choose(g, IDC_GEN_NETWORK_TYPE, 2);
    EXPECT_TRUE(Visible(g, IDC_GEN_SSID_HIDDEN));
    EXPECT_TRUE(Enabled(g, IDC_GEN_CHANNEL));
    EXPECT_EQ(d.m_iNetKind, 2);
    EXPECT_EQ(d.m_pPageAdvanced->m_iNetworkType, 2);
    // The Apply button is checked in both directions, so the rule has to be applied again with
    // each change of the text.
    Type(g, IDC_GEN_SSID, "");
    EXPECT_FALSE(ApplyEnabled(d)) << "an access point needs an SSID";
    Type(g, IDC_GEN_SSID, "my-ap");
    EXPECT_TRUE(ApplyEnabled(d));
    Choose(g, IDC_GEN_NETWORK_TYPE, 1);
    EXPECT_FALSE(Visible(g, IDC_GEN_SSID_HIDDEN));
    EXPECT_EQ(d.m_iNetKind, 1);
    // The Encryption page offers no authentication choice in ad hoc.
    d.Sheet()->SetActivePage(1);
    EXPECT_FALSE(Enabled(d.m_pPageWep, IDC_WEP_AUTH));
    d.Sheet()->SetActivePage(0);
    Choose(g, IDC_GEN_NETWORK_TYPE, 0);
    EXPECT_FALSE(Enabled(g, IDC_GEN_CHANNEL));
    EXPECT_EQ(d.m_iNetKind, 0);
  });
}

TEST_F(Editor, ANewProfileIsNamedProfile1) {
  Start(OneCard(2, R"("Ssid": "velmor-home", "BssType": "1")"));
  CConfigurationDlg dlg(adapter_.get(), 1, 11);
  dlg.m_iMode = CFG_MODE_EDIT_PROFILE;
  Run(dlg, [&](CConfigurationDlg& d) {
    // No profile was handed in, so the name has to be supplied by the dialog itself.
    EXPECT_EQ(d.m_pPageGeneral->GetDlgItemText(IDC_GEN_PROFILE_NAME), "Profile1");
    EXPECT_TRUE(Enabled(d.m_pPageGeneral, IDC_GEN_PROFILE_NAME));
  });
}

// ---------------------------------------------------------------------------
// Encryption page

TEST_F(Editor, KeyEntryRuleEnablesApply) {
  Start(OneCard(2, R"("Ssid": "velmor-home", "BssType": "1")"));
  CConfigurationDlg dlg(adapter_.get(), 1, 11);
  dlg.m_iMode = CFG_MODE_CURRENT;
  Run(dlg, [&](CConfigurationDlg& d) {
    d.Sheet()->SetActivePage(1);
    CWep* w = d.m_pPageWep;
    // Switching WEP on enables the edits but leaves the default key empty, and that alone keeps
    // Apply disabled.
    Choose(w, IDC_WEP_MODE, 1);
    EXPECT_TRUE(Enabled(w, IDC_WEP_KEY1));
    EXPECT_FALSE(ApplyEnabled(d)) << "no default key text yet";
    Type(w, IDC_WEP_KEY1, "abcde");
    Type(w, IDC_WEP_KEY3, "0A1B2C3D4E");
    EXPECT_TRUE(ApplyEnabled(d)) << "64-bit: 5 ASCII and 10 hex characters";
    // The rule asks for text in the key chosen as default. Keys 1 and 3 are filled here, so
    // choosing key 2 blocks Apply and going back to key 1 allows it.
    Click(w, IDC_WEP_DEFAULT_KEY1 + 1);
    EXPECT_FALSE(ApplyEnabled(d)) << "default key 2 is empty";
    Click(w, IDC_WEP_DEFAULT_KEY1);
    EXPECT_TRUE(ApplyEnabled(d));
    // At 128 bits a key needs 13 characters or 26 digits, so both keys typed above are the wrong
    // length. Returning to 64 bits enables Apply again, which shows the short texts were left as
    // they were.
    Click(w, IDC_WEP_128);
    EXPECT_FALSE(ApplyEnabled(d)) << "128-bit: a 10-digit key does not fit";
    Click(w, IDC_WEP_64);
    EXPECT_TRUE(ApplyEnabled(d));
    // 152-bit to 64-bit cuts a 32-digit key to its first 10.
    Click(w, IDC_WEP_152);
    Type(w, IDC_WEP_KEY2, "00112233445566778899aabbccddeeff");
    // 152 bits take 32 digits and 64 bits take 10, so the long key is shortened to fit.
    Click(w, IDC_WEP_64);
    EXPECT_EQ(w->GetDlgItemText(IDC_WEP_KEY2), "0011223344");
    // WEP off empties the keys and allows Apply.
    Choose(w, IDC_WEP_MODE, 0);
    EXPECT_EQ(w->GetDlgItemText(IDC_WEP_KEY1), "");
    EXPECT_FALSE(Enabled(w, IDC_WEP_KEY1));
    EXPECT_FALSE(Enabled(w, IDC_WEP_AUTH));
    EXPECT_TRUE(ApplyEnabled(d));
  });
}

TEST_F(Editor, BadKeysKeepTheDialogOpenWithTheMessage) {
  Start(OneCard(2, R"("Ssid": "velmor-home", "BssType": "1")"));
  struct Case {
    const char* name;
    int wep;
    int lengthButton;
    std::string key;
    // Whether the dialog closes with IDOK. An accepted case must also send one connect message,
    // and a refused one none.
    bool accepted;
  } cases[] = {
      // Seven characters break the entry rule: Apply is not even enabled.
      {"seven characters", 1, IDC_WEP_64, "abcdefg", false},
      {"ten with a g", 1, IDC_WEP_64, "0A1B2C3D4g", false},
      {"26 zeros", 1, IDC_WEP_128, std::string(26, '0'), false},
      {"ten zeros", 1, IDC_WEP_64, std::string(10, '0'), false},
      {"a good hex key", 1, IDC_WEP_64, "0A1B2C3D4E", true},
      {"a good ASCII key", 1, IDC_WEP_128, "thirteen char", true},
      {"seven characters with WEP off", 0, IDC_WEP_64, "abcdefg", true},
      {"ten with a g with WEP off", 0, IDC_WEP_64, "0A1B2C3D4g", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_->clear();
    MainStandIn main;
    CConfigurationDlg dlg(adapter_.get(), 1, 11);
    dlg.m_iMode = CFG_MODE_CURRENT;
    dlg.m_pMainWnd = &main;
    bool openAfterApply = false;
    bool applyEnabled = false;
    INT_PTR result = Run(dlg, [&](CConfigurationDlg& d) {
      d.Sheet()->SetActivePage(1);
      CWep* w = d.m_pPageWep;
      // WEP is switched on first in each case because the key edit is disabled without it. The
      // mode the case really wants is chosen after typing.
      Choose(w, IDC_WEP_MODE, 1);
      Click(w, c.lengthButton);
      Type(w, IDC_WEP_KEY1, c.key);
      Choose(w, IDC_WEP_MODE, c.wep);
      // With WEP off the key edit was emptied; the text stays in the page as typed.
      if (!c.wep) w->m_strKeyText[0] = c.key;
      applyEnabled = ApplyEnabled(d);
      // In the seven-character case the button is disabled, so pressing it does nothing and no
      // message appears.
      d.PressButton(IDC_CFG_APPLY);
      openAfterApply = d.IsModal() && d.IsWindowVisible();
    });
    EXPECT_EQ(result, c.accepted ? IDOK : IDCANCEL);
    EXPECT_EQ(openAfterApply, !c.accepted);
    EXPECT_EQ(main.connects.size(), c.accepted ? 1u : 0u);
    // There are two reasons for silence: the key was accepted, or Apply was disabled and never ran
    // its check. A refused key of a permitted length must bring the key message, once.
    if (c.accepted || !applyEnabled) EXPECT_TRUE(boxes_->texts().empty()) << boxes_->texts().front();
    else EXPECT_EQ(boxes_->texts(), std::vector<std::string>{kKeyMessage});
    // The entry rule looks at the length alone. Ten characters with a g, or all zeros, still
    // enable Apply and are refused when it is pressed, while seven characters disable it as long
    // as WEP is on.
    EXPECT_EQ(applyEnabled, c.key.size() != 7 || !c.wep) << "the entry rule";
  }
}

TEST_F(Editor, AsciiKeysBecomeHexAndStoredKeysComeBackMasked) {
  Start(OneCard(2, R"("Ssid": "velmor-home", "BssType": "1")"));
  CConfigurationDlg dlg(adapter_.get(), 1, 11);
  dlg.m_iMode = CFG_MODE_EDIT_PROFILE;
  Run(dlg, [&](CConfigurationDlg& d) {
    d.Sheet()->SetActivePage(1);
    Choose(d.m_pPageWep, IDC_WEP_MODE, 1);
    // Five ASCII characters become ten hexadecimal digits: a is 61, b is 62, and so on to e, 65.
    // The stored form is made from those digits.
    Type(d.m_pPageWep, IDC_WEP_KEY1, "abcde");
    d.PressButton(IDC_CFG_APPLY);
  });
  CWlanProfile saved;
  dlg.GetProfile(saved);
  EXPECT_EQ(saved.m_iEncryption, 1);
  ASSERT_EQ(saved.m_strKey[0].size(), 32u);
  EXPECT_EQ(saved.m_strKey[0].find("6162636465"), std::string::npos) << "never the key itself";
  std::string back;
  // Decoding is told the length of 5 bytes and gives the digits back, so the 32 stored characters
  // really hold the key that was typed.
  ASSERT_TRUE(adapter_->DecodeKey(saved.m_strKey[0], 5, &back));
  EXPECT_EQ(back, "6162636465");

  // Editing it again shows the keys masked, a key typed in place too, until "Show
  // key" is checked; unchecked they are masked again, and every opening starts so.
  auto masked = [](CWep* w, int id) { return (w->GetDlgItem(id)->GetStyle() & ES_PASSWORD) != 0; };
  // Opened twice from the same profile. The first round leaves the box checked, so the second
  // shows that the choice is not carried over to another dialog.
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    CConfigurationDlg again(adapter_.get(), 1, 11);
    again.m_iMode = CFG_MODE_EDIT_PROFILE;
    again.SetProfile(saved);
    Run(again, [&](CConfigurationDlg& d) {
      d.Sheet()->SetActivePage(1);
      CWep* w = d.m_pPageWep;
      EXPECT_EQ(w->IsDlgButtonChecked(IDC_WEP_SHOW_KEY), 0u) << "off by default";
      EXPECT_EQ(w->GetDlgItemText(IDC_WEP_KEY1), "6162636465");
      EXPECT_TRUE(masked(w, IDC_WEP_KEY1));
      EXPECT_TRUE(masked(w, IDC_WEP_KEY4));
      Type(w, IDC_WEP_KEY1, "6");
      EXPECT_TRUE(masked(w, IDC_WEP_KEY1)) << "a typed key is masked too";
      Click(w, IDC_WEP_SHOW_KEY);
      for (int id : {IDC_WEP_KEY1, IDC_WEP_KEY2, IDC_WEP_KEY3, IDC_WEP_KEY4}) EXPECT_FALSE(masked(w, id)) << id;
      EXPECT_EQ(w->GetDlgItemText(IDC_WEP_KEY1), "6");
      // Leaving the page and coming back keeps what the user chose.
      d.Sheet()->SetActivePage(0);
      d.Sheet()->SetActivePage(1);
      EXPECT_FALSE(masked(w, IDC_WEP_KEY1));
      Click(w, IDC_WEP_SHOW_KEY);
      for (int id : {IDC_WEP_KEY1, IDC_WEP_KEY2, IDC_WEP_KEY3, IDC_WEP_KEY4}) EXPECT_TRUE(masked(w, id)) << id;
      if (opening == 0) Click(w, IDC_WEP_SHOW_KEY);  // left checked: the next opening starts off again
    });
  }
}

TEST_F(Editor, StoredWepParametersLoadIntoThePage) {
  Start(OneCard(2, R"("Ssid": "velmor-home", "BssType": "1")"));
  struct Case {
    const char* name;
    std::string mode;
    std::string length;
    bool wep;
    int lengthButton;
    std::string key;  // key 1's text
    // The messages expected while the dialog loads. The unknown code must be reported once, leave
    // WEP off and show no key.
    std::vector<std::string> boxes;
  } cases[] = {
      {"128-bit on", "5", "13", true, 1, "1f2e3d4c5b6a79880a1b2c3d4e", {}},
      {"off with 64-bit keys kept", "0", "5", false, 0, "0a1b2c3d4e", {}},
      {"an unknown code", "3", "13", false, 0, "",
       {"Wrong number recored in driver registry with EncryptionMode field"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_->clear();
    std::string stored;
    const std::string plain = c.length == "13" ? "1f2e3d4c5b6a79880a1b2c3d4e" : "0a1b2c3d4e";
    // Two digits make a byte, so 26 digits are encoded as 13 bytes and 10 digits as 5, the same
    // numbers the length parameter holds.
    ASSERT_TRUE(adapter_->EncodeKey(plain, int(plain.size() / 2), &stored));
    adapter_->WriteDriverParam("EncryptionMode", c.mode, FALSE);
    adapter_->WriteDriverParam("WepKeyLength", c.length, FALSE);
    adapter_->WriteDriverParam("WepDefaultKey0", stored, FALSE);
    CConfigurationDlg dlg(adapter_.get(), 1, 11);
    dlg.m_iMode = CFG_MODE_CURRENT;
    Run(dlg, [&](CConfigurationDlg& d) {
      d.Sheet()->SetActivePage(1);
      CWep* w = d.m_pPageWep;
      EXPECT_EQ(Selected(w, IDC_WEP_MODE), c.wep ? "WEP" : "None");
      EXPECT_EQ(w->GetDlgItemText(IDC_WEP_KEY1), c.key);
      if (!c.key.empty()) {
        EXPECT_TRUE(w->GetDlgItem(IDC_WEP_KEY1)->GetStyle() & ES_PASSWORD);
        // The button's offset gives the length: 0 is 64 bits and 1 is 128 bits, matching stored
        // lengths of 5 and 13 bytes.
        EXPECT_EQ(w->GetCheckedRadioButton(IDC_WEP_64, IDC_WEP_152), IDC_WEP_64 + c.lengthButton);
      }
    });
    EXPECT_EQ(boxes_->texts(), c.boxes);
  }
}

// ---------------------------------------------------------------------------
// Advanced page

TEST_F(Editor, NumbersAreCorrectedWhenTheEditIsLeft) {
  // An access point is needed because the beacon and DTIM edits are not shown for a station.
  Start(OneCard(2, R"("Ssid": "velmor-ap", "BssType": "3", "DeviceType": "2", "Channel": "6", "ApMode": "1")"));
  CConfigurationDlg dlg(adapter_.get(), 1, 11);
  dlg.m_iMode = CFG_MODE_CURRENT;
  Run(dlg, [&](CConfigurationDlg& d) {
    d.Sheet()->SetActivePage(2);
    CConfig2* a = d.m_pPageAdvanced;
    struct Case {
      int id;
      const char* typed;
      const char* shown;
    } cases[] = {
        {IDC_ADV_FRAG, "100", "256"},  {IDC_ADV_FRAG, "3000", "2346"}, {IDC_ADV_FRAG, "1000", "1000"},
        {IDC_ADV_RTS, "5000", "2347"}, {IDC_ADV_RTS, "0", "0"},        {IDC_ADV_BEACON, "10", "20"},
        {IDC_ADV_BEACON, "2000", "1000"}, {IDC_ADV_DTIM, "0", "1"},    {IDC_ADV_DTIM, "11", "10"},
    };
    // One dialog serves the whole table, and each value replaces the one before. The ends seen
    // here are 256 to 2346 for fragmentation, up to 2347 for RTS with 0 allowed, 20 to 1000 for
    // beacon and 1 to 10 for DTIM.
    for (const Case& c : cases) {
      Type(a, c.id, c.typed);
      Leave(a, c.id);
      EXPECT_EQ(a->GetDlgItemText(c.id), c.shown) << c.id << " " << c.typed;
    }
  });
}

TEST_F(Editor, NotNumbersAndAnOutOfRangeDurationAreRefusedAtApply) {
  Start(OneCard(2, R"("Ssid": "velmor-home", "BssType": "1")"));
  struct Case {
    int page;
    int id;
    const char* typed;
    // Text that is not a number, and a negative number, are refused and not corrected, because no
    // nearer end of the range can stand for what was meant.
    const char* message;
  } cases[] = {
      {2, IDC_ADV_FRAG, "abc", "Please enter a positive integer."},
      {2, IDC_ADV_RTS, "-5", "Please enter a positive integer."},
      {3, IDC_MISC_DURATION, "70000", "Please enter an integer between 0 and 65536."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes_->clear();
    MainStandIn main;
    CConfigurationDlg dlg(adapter_.get(), 1, 11);
    dlg.m_iMode = CFG_MODE_CURRENT;
    dlg.m_pMainWnd = &main;
    INT_PTR result = Run(dlg, [&](CConfigurationDlg& d) {
      d.Sheet()->SetActivePage(c.page);
      CWnd* page = d.Sheet()->GetPage(c.page);
      // Typed without leaving the edit (Enter presses Apply at once).
      page->GetDlgItem(c.id)->SetWindowText(c.typed);
      d.PressButton(IDC_CFG_APPLY);
      EXPECT_EQ(d.Sheet()->GetActiveIndex(), c.page) << "the page with the value stays";
    });
    // Apply did not close the dialog, so the result is that of cancelling, and no connect message
    // was sent.
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(main.connects.empty());
    ASSERT_FALSE(boxes_->texts().empty());
    EXPECT_EQ(boxes_->texts().front(), c.message);
  }
}

// The Advanced page corrects a number outside an edit's range to the nearer end,
// at Apply as when the edit is left; nothing is refused.
TEST_F(Editor, OutOfRangeAdvancedNumbersAreCorrectedAtApply) {
  Start(OneCard(2, R"("Ssid": "velmor-ap", "BssType": "3", "DeviceType": "2", "Channel": "6")"));
  struct Case {
    int id;
    const char* typed;
    // A pointer to the page's field that the edit fills, so one table can check different fields.
    // It is read through dlg after closing, which shows the corrected number was taken over and
    // not just displayed.
    int CConfig2::*member;
    int taken;
  } cases[] = {
      {IDC_ADV_FRAG, "100", &CConfig2::m_iFragThreshold, 256},
      {IDC_ADV_FRAG, "3000", &CConfig2::m_iFragThreshold, 2346},
      {IDC_ADV_RTS, "9999", &CConfig2::m_iRtsThreshold, 2347},
      {IDC_ADV_BEACON, "10", &CConfig2::m_iBeaconPeriod, 20},
      {IDC_ADV_DTIM, "0", &CConfig2::m_iDtimPeriod, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes_->clear();
    MainStandIn main;
    CConfigurationDlg dlg(adapter_.get(), 1, 11);
    dlg.m_iMode = CFG_MODE_CURRENT;
    dlg.m_pMainWnd = &main;
    INT_PTR result = Run(dlg, [&](CConfigurationDlg& d) {
      d.Sheet()->SetActivePage(2);
      // The text is set without leaving the edit, so the correction made on leaving has not run
      // and Apply has to make it.
      d.m_pPageAdvanced->GetDlgItem(c.id)->SetWindowText(c.typed);
      d.PressButton(IDC_CFG_APPLY);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(boxes_->texts().empty());
    EXPECT_EQ(main.connects.size(), 1u);
    EXPECT_EQ(dlg.m_pPageAdvanced->*c.member, c.taken);
  }
}

TEST_F(Editor, AdvancedControlsByFamilyAndNetworkType) {
  struct Case {
    const char* name;
    int family;
    const char* params;
    // The two groups depend on card and type together. Only the 802.11g access point shows the
    // beacon, DTIM and basic-rate settings; the 802.11b and dual-band access points keep the
    // power-saving control instead.
    bool powerSaving, apSettings;
  } cases[] = {
      {"802.11g station", 2, R"("Ssid": "velmor-home", "BssType": "1")", true, false},
      {"802.11g ad hoc", 2, R"("Ssid": "lan-party", "BssType": "2", "Channel": "9")", false, false},
      {"802.11g access point", 2, R"("Ssid": "velmor-ap", "BssType": "3", "DeviceType": "2", "Channel": "6")", false,
       true},
      {"802.11b access point", 1, R"("Ssid": "velmor-ap", "BssType": "3")", true, false},
      {"dual-band access point", 7, R"("Ssid": "velmor-ap", "BssType": "3", "DeviceType": "2", "Channel": "6")", true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(OneCard(c.family, c.params));
    CConfigurationDlg dlg(adapter_.get(), 1, 11);
    dlg.m_iMode = CFG_MODE_CURRENT;
    Run(dlg, [&](CConfigurationDlg& d) {
      d.Sheet()->SetActivePage(2);
      CConfig2* a = d.m_pPageAdvanced;
      EXPECT_EQ(Visible(a, IDC_ADV_PS_MODE), c.powerSaving);
      for (int id : {IDC_ADV_BASIC_RATE, IDC_ADV_BEACON, IDC_ADV_DTIM}) EXPECT_EQ(Visible(a, id), c.apSettings) << id;
      // These controls stay hidden in each of the five cases, whatever the card and type.
      for (int id : {IDC_ADV_RADIO, IDC_ADV_ENVIRONMENT, IDC_ADV_POWER_1MW, IDC_ADV_APPLY})
        EXPECT_FALSE(Visible(a, id)) << id;
    });
  }
}

TEST_F(Editor, ActivatingTheAdvancedPageOfAnAccessPointStoresTheBeaconPeriod) {
  Start(OneCard(2, R"("Ssid": "velmor-ap", "BssType": "3", "DeviceType": "2", "Channel": "6", "BeaconPeriod": "100")"));
  CConfigurationDlg dlg(adapter_.get(), 1, 11);
  dlg.m_iMode = CFG_MODE_CURRENT;
  Run(dlg, [&](CConfigurationDlg& d) {
    d.Sheet()->SetActivePage(2);
    Type(d.m_pPageAdvanced, IDC_ADV_BEACON, "250");
    Leave(d.m_pPageAdvanced, IDC_ADV_BEACON);
    // Leaving the edit takes the number 250 over into the page. Going to another page and back
    // activates the Advanced page a second time, and the stored parameter is checked after that.
    d.Sheet()->SetActivePage(0);
    d.Sheet()->SetActivePage(2);
  });
  EXPECT_EQ(Param("BeaconPeriod"), "250") << "written even though the dialog was cancelled";
}

TEST_F(Editor, ASingleAntennaShowsPrimaryDisabled) {
  Start(OneCard(2, R"("Ssid": "velmor-home", "BssType": "1")", R"("antennas": 1)"));
  CConfigurationDlg dlg(adapter_.get(), 1, 11);
  dlg.m_iMode = CFG_MODE_CURRENT;
  Run(dlg, [&](CConfigurationDlg& d) {
    d.Sheet()->SetActivePage(2);
    // With one antenna there is nothing to choose, so the list shows Primary and cannot be
    // changed.
    EXPECT_EQ(Selected(d.m_pPageAdvanced, IDC_ADV_RX_ANTENNA), "Primary");
    EXPECT_FALSE(Enabled(d.m_pPageAdvanced, IDC_ADV_RX_ANTENNA));
  });
}

// ---------------------------------------------------------------------------
// Misc. page

TEST_F(Editor, CiscoSettingsFromTheDriverParameters) {
  Start(OneCard(2, R"("Ssid": "velmor-home", "BssType": "1")"));
  struct Case {
    const char* flags;
    const char* limit;
    // Taken from the flag bits: 0x100 is roaming and 0x10000 is measurement. 0x20000 works in
    // reverse, as the restriction is checked when measurement is on and this bit is missing: 65536
    // gives 0, 1, 1 and 196864 gives 1, 1, 0.
    int roaming, measurement, restricted;
    const char* duration;
  } cases[] = {
      {"196864", "300", 1, 1, 0, "300"},  // 0x100 + 0x10000 + 0x20000
      {"65536", "", 0, 1, 1, "500"},      // 0x10000
      {"", "", 0, 0, 0, "500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    wc::reg::HKEY k = nullptr;
    wc::reg::RegOpenKeyEx(wc::reg::HKEY_LOCAL_MACHINE, card_.driverKey.c_str(), 0, wc::reg::KEY_ALL_ACCESS, &k);
    // Both values are deleted first, so nothing stays from the previous case. An empty text in the
    // table then means a missing parameter, for which the duration shown is 500.
    wc::reg::RegDeleteValue(k, "CCXFlags");
    wc::reg::RegDeleteValue(k, "CCXMeaLimit");
    wc::reg::RegCloseKey(k);
    if (*c.flags) adapter_->WriteDriverParam("CCXFlags", c.flags, FALSE);
    if (*c.limit) adapter_->WriteDriverParam("CCXMeaLimit", c.limit, FALSE);
    CConfigurationDlg dlg(adapter_.get(), 1, 11);
    dlg.m_iMode = CFG_MODE_CURRENT;
    Run(dlg, [&](CConfigurationDlg& d) {
      d.Sheet()->SetActivePage(3);
      CCiscoMisc* m = d.m_pPageMisc;
      EXPECT_EQ(m->GetCheckedRadioButton(IDC_MISC_ROAMING_OFF, IDC_MISC_ROAMING_ON),
                c.roaming ? IDC_MISC_ROAMING_ON : IDC_MISC_ROAMING_OFF);
      EXPECT_EQ(m->GetCheckedRadioButton(IDC_MISC_MEASURE_OFF, IDC_MISC_MEASURE_ON),
                c.measurement ? IDC_MISC_MEASURE_ON : IDC_MISC_MEASURE_OFF);
      EXPECT_EQ(m->IsDlgButtonChecked(IDC_MISC_NON_SERVING), UINT(c.restricted));
      EXPECT_EQ(m->GetDlgItemText(IDC_MISC_DURATION), c.duration);
      // The restriction and the duration belong to measurement, so they are enabled with it. The
      // clicks below check that they follow the buttons as well as the loaded state.
      for (int id : {IDC_MISC_NON_SERVING, IDC_MISC_DURATION, IDC_MISC_TUS}) EXPECT_EQ(Enabled(m, id), c.measurement == 1);
      Click(m, IDC_MISC_MEASURE_ON);
      EXPECT_TRUE(Enabled(m, IDC_MISC_DURATION));
      Click(m, IDC_MISC_MEASURE_OFF);
      EXPECT_FALSE(Enabled(m, IDC_MISC_DURATION));
    });
  }
}

TEST_F(Editor, DurationAboveTheLimitBecomesTheLimitWhenLeft) {
  Start(OneCard(2, R"("Ssid": "velmor-home", "BssType": "1", "CCXFlags": 65536)"));
  CConfigurationDlg dlg(adapter_.get(), 1, 11);
  dlg.m_iMode = CFG_MODE_CURRENT;
  Run(dlg, [&](CConfigurationDlg& d) {
    d.Sheet()->SetActivePage(3);
    // The limit itself is accepted and 12 stays as typed. 99999999999 does not fit in 32 bits and
    // must still end at the limit, not at some wrapped number.
    for (auto [typed, shown] : {std::pair{"70000", "65536"}, {"65536", "65536"}, {"99999999999", "65536"}, {"12", "12"}}) {
      Type(d.m_pPageMisc, IDC_MISC_DURATION, typed);
      Leave(d.m_pPageMisc, IDC_MISC_DURATION);
      EXPECT_EQ(d.m_pPageMisc->GetDlgItemText(IDC_MISC_DURATION), shown) << typed;
    }
  });
}

TEST_F(Editor, ACardWithoutCiscoSettingsGetsADisabledPage) {
  Start(OneCard(1, R"("Ssid": "velmor-home", "BssType": "1")"));
  CConfigurationDlg dlg(adapter_.get(), 1, 11);
  dlg.m_iMode = CFG_MODE_CURRENT;
  Run(dlg, [&](CConfigurationDlg& d) {
    d.Sheet()->SetActivePage(3);
    // The controls are disabled and not hidden, so the page can still be opened on a card without
    // these settings.
    for (int id : {IDC_MISC_ROAMING_OFF, IDC_MISC_ROAMING_ON, IDC_MISC_MEASURE_OFF, IDC_MISC_MEASURE_ON,
                   IDC_MISC_NON_SERVING, IDC_MISC_DURATION, IDC_MISC_ROAMING_LABEL})
      EXPECT_FALSE(Enabled(d.m_pPageMisc, id)) << id;
  });
  EXPECT_TRUE(boxes_->texts().empty());
}

// ---------------------------------------------------------------------------
// Apply in each mode

TEST_F(Editor, ProfileEditingStartsNoScanAndTellsNoOne) {
  Start(OneCard(2, R"("Ssid": "velmor-home", "BssType": "1")"));
  MainStandIn main;
  CConfigurationDlg dlg(adapter_.get(), 1, 11);
  dlg.m_iMode = CFG_MODE_EDIT_PROFILE;
  dlg.m_pMainWnd = &main;
  std::string ssidBefore = Card().ssid;
  INT_PTR r = Run(dlg, [&](CConfigurationDlg& d) {
    Type(d.m_pPageGeneral, IDC_GEN_PROFILE_NAME, "Cafe");
    Type(d.m_pPageGeneral, IDC_GEN_SSID, "cafe-corner");
    d.PressButton(IDC_CFG_APPLY);
  });
  EXPECT_EQ(r, IDOK);
  EXPECT_TRUE(main.connects.empty());
  // Apply in this mode ends in GetProfile alone: no connect message went out and the card is still
  // on its old network.
  EXPECT_EQ(Card().ssid, ssidBefore);
  CWlanProfile out;
  dlg.GetProfile(out);
  EXPECT_EQ(out.m_strName, "Cafe");
  EXPECT_EQ(out.m_strSsid, "cafe-corner");
}

TEST_F(Editor, ProfileNamesThatCannotBeStoredAreRefusedInTheEditor) {
  Start(OneCard(2, R"("Ssid": "velmor-home", "BssType": "1")"));
  struct Case {
    std::string name;
    const char* message;
  } cases[] = {
      {"", "Please enter a profile name."},
      {"home\\work", "A profile name cannot contain a backslash (\\)."},
      {"a\tb", "A profile name cannot contain control characters."},
      {std::string(300, 'x'), "A profile name can have at most 32 characters."},
  };
  for (int mode : {CFG_MODE_EDIT_PROFILE, CFG_MODE_CONNECT}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(mode) + " " + c.name.substr(0, 10));
      boxes_->clear();
      MainStandIn main;
      CConfigurationDlg dlg(adapter_.get(), 1, 11);
      CWlanProfile p(c.name);
      p.m_strSsid = "velmor-home";
      dlg.SetProfile(p);
      dlg.m_iMode = mode;
      dlg.m_pMainWnd = &main;
      int activeAfter = -1;
      INT_PTR r = Run(dlg, [&](CConfigurationDlg& d) {
        // The program sets the name as it came (an edit's limit stops typing only).
        d.m_pPageGeneral->SetDlgItemText(IDC_GEN_PROFILE_NAME, c.name);
        // Moves away from the General page on purpose, so that finding page 0 active afterwards
        // proves the refusal brought the user back to the name.
        d.Sheet()->SetActivePage(2);
        d.PressButton(IDC_CFG_APPLY);
        activeAfter = d.Sheet()->GetActiveIndex();
      });
      EXPECT_EQ(r, IDCANCEL);
      EXPECT_EQ(boxes_->texts(), std::vector<std::string>{c.message});
      EXPECT_EQ(activeAfter, 0) << "back on the General page";
      EXPECT_TRUE(main.connects.empty());
    }
  }
}

TEST_F(Editor, ApplyConnectsAndTracksTheRoleChange) {
  Start(OneCard(1, R"("Ssid": "velmor-home", "BssType": "1")"));
  MainStandIn main;
  CConfigurationDlg dlg(adapter_.get(), 1, 11);
  dlg.m_iMode = CFG_MODE_CURRENT;
  dlg.m_pMainWnd = &main;
  // Runs the same dialog object again each time. The role it took in one run is the starting point
  // for the next, which is what the transition is measured against.
  auto applyAs = [&](int type) {
    return Run(dlg, [&](CConfigurationDlg& d) {
      Choose(d.m_pPageGeneral, IDC_GEN_NETWORK_TYPE, type);
      d.PressButton(IDC_CFG_APPLY);
      EXPECT_FALSE(ApplyEnabled(d));
    });
  };
  ASSERT_EQ(applyAs(2), IDOK);
  // The transition tells the change of role: 2 from station to access point, 1 from access point
  // back to station, and 0 when the role stays the same, as in the third run.
  EXPECT_EQ(dlg.m_iTransition, 2);
  EXPECT_FALSE(dlg.m_bStation);
  ASSERT_EQ(applyAs(0), IDOK);
  EXPECT_EQ(dlg.m_iTransition, 1);
  EXPECT_TRUE(dlg.m_bStation);
  ASSERT_EQ(applyAs(0), IDOK);
  EXPECT_EQ(dlg.m_iTransition, 0);
  EXPECT_EQ(main.connects, (std::vector<CConfigurationDlg*>{&dlg, &dlg, &dlg}));
}

// A profile written by another program, edited: every value arrives in the controls.
TEST_F(Editor, AStoredProfileShowsEveryValueForEditing) {
  Start(OneCard(2, R"("Ssid": "velmor-home", "BssType": "1")"));
  CWlanProfile p("Office");
  p.m_strSsid = "office-net";
  p.m_iChannel = 6;
  p.m_iNetworkType = 1;
  p.m_iPreamble = 1;
  p.m_iFragThreshold = 2000;
  p.m_iRtsThreshold = 1000;
  p.m_iRcvAnt = 1;
  p.m_iPsMode = 2;
  p.m_iPowerLimit = 2;
  p.m_iEncryption = 1;
  p.m_iAuthenMode = 1;
  p.m_iKeyIndex = 0;
  p.m_iFastRoaming = 1;
  p.m_iRadioMeasurement = 1;
  p.m_iNonServingChannel = 1;
  p.m_iDurationLimit = 700;
  ASSERT_TRUE(adapter_->EncodeKey("0a1b2c3d4e", 5, &p.m_strKey[0]));
  ASSERT_TRUE(wc::profiles::SaveProfile(p, ChipFamily::Wlan11g));
  // Made from the name and filled from the store, so the values in the controls have passed
  // through saving and loading and are not those of p directly.
  CWlanProfile loaded("Office");
  wc::profiles::LoadProfile(&loaded, ChipFamily::Wlan11g);
  CConfigurationDlg dlg(adapter_.get(), 1, 11);
  dlg.m_iMode = CFG_MODE_EDIT_PROFILE;
  dlg.SetProfile(loaded);
  Run(dlg, [&](CConfigurationDlg& d) {
    CConfig1* g = d.m_pPageGeneral;
    EXPECT_EQ(g->GetDlgItemText(IDC_GEN_PROFILE_NAME), "Office");
    EXPECT_EQ(g->GetDlgItemText(IDC_GEN_SSID), "office-net");
    EXPECT_EQ(Selected(g, IDC_GEN_NETWORK_TYPE), "Ad hoc Station");
    EXPECT_EQ(Selected(g, IDC_GEN_CHANNEL), "6 ( 2437 MHz )");
    d.Sheet()->SetActivePage(1);
    CWep* w = d.m_pPageWep;
    EXPECT_EQ(Selected(w, IDC_WEP_MODE), "WEP");
    EXPECT_EQ(w->GetDlgItemText(IDC_WEP_KEY1), "0a1b2c3d4e");
    d.Sheet()->SetActivePage(2);
    CConfig2* a = d.m_pPageAdvanced;
    EXPECT_EQ(Selected(a, IDC_ADV_PREAMBLE), "Short");
    EXPECT_EQ(a->GetDlgItemText(IDC_ADV_FRAG), "2000");
    EXPECT_EQ(a->GetDlgItemText(IDC_ADV_RTS), "1000");
    EXPECT_EQ(Selected(a, IDC_ADV_RX_ANTENNA), "Secondary") << "the profile's, not the card's";
    // The power buttons are counted from the first one, so a limit of 2 checks the third button.
    EXPECT_EQ(a->GetCheckedRadioButton(IDC_ADV_POWER_1MW, IDC_ADV_POWER_MAX), IDC_ADV_POWER_1MW + 2);
    d.Sheet()->SetActivePage(3);
    CCiscoMisc* m = d.m_pPageMisc;
    EXPECT_EQ(m->GetDlgItemText(IDC_MISC_DURATION), "700");
    EXPECT_EQ(m->IsDlgButtonChecked(IDC_MISC_NON_SERVING), 1u);
    d.PressButton(IDC_CFG_APPLY);
  });
  // The way back: the profile read from the pages after Apply must equal the stored one, though
  // nothing was edited.
  CWlanProfile out;
  dlg.GetProfile(out);
  EXPECT_EQ(out.m_iNetworkType, 1);
  EXPECT_EQ(out.m_iChannel, 6);
  EXPECT_EQ(out.m_iPreamble, 1);
  EXPECT_EQ(out.m_iFragThreshold, 2000);
  EXPECT_EQ(out.m_iRtsThreshold, 1000);
  EXPECT_EQ(out.m_iRcvAnt, 1);
  EXPECT_EQ(out.m_iPowerLimit, 2);
  EXPECT_EQ(out.m_iEncryption, 1);
  EXPECT_EQ(out.m_iAuthenMode, 1);
  // The page showed the key decoded, and saving must still give the same stored form again.
  EXPECT_EQ(out.m_strKey[0], loaded.m_strKey[0]);
  EXPECT_EQ(out.m_iFastRoaming, 1);
  EXPECT_EQ(out.m_iRadioMeasurement, 1);
  EXPECT_EQ(out.m_iNonServingChannel, 1);
  EXPECT_EQ(out.m_iDurationLimit, 700);
}

// ---------------------------------------------------------------------------
// The rate shown is the rate sent, whatever the user did before picking it.

// The full list's texts, at their SetTxRate index.
const std::vector<std::string>& FullRateTexts() {
  // The position is the index, so the order must stay that of SetTxRate: 9 is 24 Mbps. The padding
  // spaces belong to the control's texts. The list is built once and lives to the end of the
  // program, so returning a reference is fine.
  static const std::vector<std::string> texts = {"Automatic", "1    Mbps", "2    Mbps", "5.5 Mbps", "11  Mbps",
                                                 "6    Mbps", "9    Mbps", "12  Mbps", "18  Mbps", "24  Mbps",
                                                 "36  Mbps",  "48  Mbps",  "54  Mbps"};
  return texts;
}
// Gives -1 for a text that is not in the list, which the caller checks before using the result.
int FullIndexOfText(const std::string& text) {
  const auto& t = FullRateTexts();
  auto it = std::find(t.begin(), t.end(), text);
  return it == t.end() ? -1 : int(it - t.begin());
}

TEST_F(Editor, EveryRateItemReachedByTypeBandAndChannelChangesIsTheRateSent) {
  struct Card {
    const char* name;
    int family;
    const char* params;
  } cards[] = {
      {"dual band, infrastructure on 36, both bands", 7, R"("Ssid": "atlas-5g", "BssType": "1", "Band": "3")"},
      {"802.11g, access point on 6", 2, R"("Ssid": "velmor-ap", "BssType": "3", "DeviceType": "2", "Channel": "6")"},
  };
  // A fixed seed gives the same walks on each run, so a failure can be repeated. The steps taken
  // are added to the failure text.
  std::mt19937 rng(2107);
  for (const Card& card : cards) {
    SCOPED_TRACE(card.name);
    Start(OneCard(card.family, card.params));
    for (int run = 0; run < 24; ++run) {
      std::string steps;
      std::string shown;
      MainStandIn main;
      CConfigurationDlg dlg(adapter_.get(), 1, 11);
      dlg.m_iMode = CFG_MODE_CURRENT;
      dlg.m_pMainWnd = &main;
      if (card.family == 7) dlg.m_bandCaps = 7;
      Run(dlg, [&](CConfigurationDlg& d) {
        CConfig1* g = d.m_pPageGeneral;
        const int n = 1 + int(rng() % 5);
        for (int i = 0; i < n; ++i) {
          const int what = int(rng() % 3);
          if (what == 0) {
            const int type = int(rng() % Items(g, IDC_GEN_NETWORK_TYPE).size());
            Choose(g, IDC_GEN_NETWORK_TYPE, type);
            steps += " type " + std::to_string(type);
          } else if (what == 1 && Visible(g, IDC_GEN_BAND_BOTH)) {
            const int band = int(rng() % 3);
            Click(g, IDC_GEN_BAND_24 + band);
            steps += " band " + std::to_string(band);
          } else if (!Items(g, IDC_GEN_CHANNEL).empty()) {
            const int at = int(rng() % Items(g, IDC_GEN_CHANNEL).size());
            Choose(g, IDC_GEN_CHANNEL, at);
            steps += " channel " + Selected(g, IDC_GEN_CHANNEL);
          }
        }
        const auto rates = Items(g, IDC_GEN_RATE);
        const int pick = int(rng() % rates.size());
        Choose(g, IDC_GEN_RATE, pick);
        shown = Selected(g, IDC_GEN_RATE);
        // An access point needs an SSID before Apply is enabled, and the walk may have ended on
        // that type.
        Type(g, IDC_GEN_SSID, "rates");
        d.PressButton(IDC_CFG_APPLY);
      });
      SCOPED_TRACE(steps + ", rate " + shown);
      ASSERT_EQ(main.connects.size(), 1u);
      // Finds the index from the text the user saw. On a 5 GHz channel 24 Mbps is item 5 of the
      // short list, but its index in the full list is 9, and that is what must be sent.
      const int expected = FullIndexOfText(shown);
      ASSERT_GE(expected, 0);
      dlg.ApplyToAdapter();
      EXPECT_EQ(wc::profiles::RateIndexFromMask(DWORD(std::stoul(Param("Rate"))), static_cast<ChipFamily>(card.family)), expected);

      // Saved as a profile and applied from the store (the tray): the same rate.
      CWlanProfile saved("rates");
      dlg.GetProfile(saved);
      // This dialog is never shown: the settings come from pages filled by SetProfile alone, as
      // when a profile is applied from the tray. A missing rate gives -1, which cannot equal
      // expected.
      CConfigurationDlg tray(adapter_.get(), 1, 14);
      tray.SetProfile(saved);
      EXPECT_EQ(tray.SettingsFromPages().rateIndex.value_or(-1), expected);
    }
  }
}

// ---------------------------------------------------------------------------
// Keys the driver cannot read

// A profile with a WEP key on a card whose driver does not answer the key
// transform: Save without touching anything keeps the key and the WEP state.
TEST_F(Editor, SavingAProfileTheDriverCannotDecodeKeepsItsKeys) {
  Start(OneCard(2, R"("Ssid": "velmor-home", "BssType": "1")", R"("unsupportedOids": [4288726279])"));
  const std::string stored = "00112233445566778899aabbccddeeff";
  CWlanProfile p("kestrel");
  p.m_strSsid = "kestrel-office";
  p.m_iEncryption = 1;
  p.m_iKeyIndex = 0;
  p.m_strKey[0] = stored;
  // Slots 0 and 2 are filled and slot 1 is left empty, so a key that moved to another slot would
  // be noticed.
  p.m_strKey[2] = stored;
  struct Case {
    const char* name;
    // Opening the Encryption page loads its controls and leaving it reads them back, so an
    // unreadable key could be lost there. The other case never touches the page.
    bool visitEncryption;
  } cases[] = {{"Save at once", false}, {"Save after looking at the Encryption page", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_->clear();
    CConfigurationDlg dlg(adapter_.get(), 1, 11);
    dlg.m_iMode = CFG_MODE_EDIT_PROFILE;
    // Each case starts from its own copy, so p keeps the original keys for the next one.
    CWlanProfile copy = p;
    dlg.SetProfile(copy);
    bool applyEnabled = false;
    INT_PTR result = Run(dlg, [&](CConfigurationDlg& d) {
      if (c.visitEncryption) {
        d.Sheet()->SetActivePage(1);
        d.Sheet()->SetActivePage(0);
      }
      applyEnabled = ApplyEnabled(d);
      d.PressButton(IDC_CFG_APPLY);
    });
    // Although the key cannot be shown as text, the stored key must count as present, or the user
    // could not save a change made on another page.
    EXPECT_TRUE(applyEnabled);
    EXPECT_EQ(result, IDOK);
    CWlanProfile out("kestrel");
    dlg.GetProfile(out);
    EXPECT_EQ(out.m_strKey[0], stored);
    EXPECT_EQ(out.m_strKey[2], stored);
    EXPECT_EQ(out.m_strKey[1], "");
    EXPECT_EQ(out.m_iEncryption, 1);
    EXPECT_TRUE(boxes_->texts().empty());
  }
}

// The current settings (mode 6) of a card whose driver cannot read its stored
// key: Apply sends neither the WEP step nor the association, and the stored key
// and WEP state in the driver parameters stay.
TEST_F(Editor, TheCurrentSettingsOfACardThatCannotReadItsKeyKeepTheKey) {
  const std::string stored = "00112233445566778899aabbccddeeff";
  Start(OneCard(2, R"("Ssid": "kestrel-office", "BssType": "1", "EncryptionMode": "1", "WepKeyLength": "5", "WepDefaultKey0": ")" +
                       stored + R"(", "WepDefaultKeyId": "0")",
                R"("unsupportedOids": [4288726279])"));
  MainStandIn main;
  CConfigurationDlg dlg(adapter_.get(), 1, 11);
  dlg.m_iMode = CFG_MODE_CURRENT;
  dlg.m_pMainWnd = &main;
  bool applyEnabled = false;
  INT_PTR result = Run(dlg, [&](CConfigurationDlg& d) {
    // The Encryption page is opened and left without a change, so its handlers have run before
    // Apply.
    d.Sheet()->SetActivePage(1);
    d.Sheet()->SetActivePage(0);
    applyEnabled = ApplyEnabled(d);
    d.PressButton(IDC_CFG_APPLY);
  });
  EXPECT_TRUE(applyEnabled) << "the stored key counts as the default key";
  ASSERT_EQ(result, IDOK);
  ASSERT_EQ(main.connects.size(), 1u);
  const wc::profiles::ApplyResult applied = dlg.ApplyToAdapter();
  EXPECT_TRUE(applied.keysUnreadable);
  // The steps that need the key are left out and not tried, so they do not count as failed sets;
  // keysUnreadable is what reports them.
  EXPECT_EQ(applied.failedSets, 0u);
  EXPECT_EQ(Param("WepDefaultKey0"), stored);
  EXPECT_EQ(Param("EncryptionMode"), "1");
}

// A key typed on such a card cannot be turned into its stored form: the profile
// is not saved with no key; the user is told and the editor stays open.
TEST_F(Editor, AKeyTheDriverCannotEncodeIsNotSavedAsNoKey) {
  Start(OneCard(2, R"("Ssid": "velmor-home", "BssType": "1")", R"("unsupportedOids": [4288726279])"));
  CConfigurationDlg dlg(adapter_.get(), 1, 11);
  dlg.m_iMode = CFG_MODE_EDIT_PROFILE;
  CWlanProfile p("typed");
  p.m_strSsid = "kestrel-office";
  p.m_iEncryption = 1;
  dlg.SetProfile(p);
  bool stayed = false;
  INT_PTR result = Run(dlg, [&](CConfigurationDlg& d) {
    d.Sheet()->SetActivePage(1);
    Type(d.m_pPageWep, IDC_WEP_KEY1, "0a1b2c3d4e");
    d.PressButton(IDC_CFG_APPLY);
    // Read inside the callback, since the dialog has ended by the time Run returns. The key has
    // the right form, so what is refused here is the saving and not the entry.
    stayed = d.IsModal() != FALSE;
  });
  EXPECT_TRUE(stayed);
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(boxes_->texts().size(), 1u);
  EXPECT_NE(boxes_->texts().front().find("cannot be saved"), std::string::npos);
}

// ---------------------------------------------------------------------------
// An access-point profile keeps its type in profile editing.

TEST_F(Editor, AnAccessPointProfileKeepsItsTypeInProfileEditing) {
  for (int family : {2, 7}) {
    SCOPED_TRACE(family);
    Start(OneCard(family, R"("Ssid": "velmor-home", "BssType": "1", "BeaconPeriod": "300")"));
    CConfigurationDlg dlg(adapter_.get(), 1, 11);
    dlg.m_iMode = CFG_MODE_EDIT_PROFILE;
    CWlanProfile p("my-ap");
    p.m_strSsid = "my-ap";
    // Type 3 is an access-point type, which a new profile is not offered in this mode. It must be
    // shown because this profile already has it, or saving would turn it into a station.
    p.m_iNetworkType = 3;
    p.m_iChannel = 6;
    dlg.SetProfile(p);
    std::string typeShown;
    bool psShown = true;
    INT_PTR result = Run(dlg, [&](CConfigurationDlg& d) {
      typeShown = Selected(d.m_pPageGeneral, IDC_GEN_NETWORK_TYPE);
      // Opening this page for an access point stores the beacon period when the current settings
      // are edited. Here it must not, which the check on the parameter at the end relies on.
      d.Sheet()->SetActivePage(2);
      psShown = Visible(d.m_pPageAdvanced, IDC_ADV_PS_MODE);
      d.Sheet()->SetActivePage(0);
      d.PressButton(IDC_CFG_APPLY);
    });
    EXPECT_EQ(typeShown, "AP (11g Mode)");
    EXPECT_EQ(dlg.m_pPageAdvanced->m_iNetworkType, 3) << "the Advanced page shows the same type";
    // Checked for the 802.11g card alone, because a dual-band access point does show the
    // power-saving control.
    if (family == 2) {
      EXPECT_FALSE(psShown) << "an access point has no power saving";
    }
    EXPECT_EQ(result, IDOK);
    CWlanProfile out("my-ap");
    dlg.GetProfile(out);
    EXPECT_EQ(out.m_iNetworkType, 3);
    EXPECT_EQ(Param("BeaconPeriod"), "300") << "profile editing writes nothing to the driver";
  }
}

// A new profile still offers no access-point type in profile editing, and the
// Advanced page follows the type shown.
TEST_F(Editor, ANewProfileOffersStationTypesAndTheAdvancedPageFollows) {
  Start(OneCard(2, R"("Ssid": "velmor-home", "BssType": "1")"));
  CConfigurationDlg dlg(adapter_.get(), 1, 11);
  dlg.m_iMode = CFG_MODE_EDIT_PROFILE;
  Run(dlg, [&](CConfigurationDlg& d) {
    EXPECT_EQ(Items(d.m_pPageGeneral, IDC_GEN_NETWORK_TYPE),
              (std::vector<std::string>{"Infrastructure Station", "Ad hoc Station"}));
    // Item 0, the infrastructure station, is shown for a new profile, and the Advanced page has to
    // hold the same type from the start.
    EXPECT_EQ(d.m_pPageAdvanced->m_iNetworkType, 0);
  });
}

}  // namespace
}  // namespace wc::test
