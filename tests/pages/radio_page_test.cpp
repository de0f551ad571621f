// The Radio page and its Regulatory Domain Selection dialog against the
// simulated driver on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <QWidget>

#include "pages/Radio.h"
#include "res/dialog_191_regdomain.h"
#include "res/dialog_196_radio.h"
#include "tests/pages/RadioFixture.h"

namespace {

using namespace wc::res;

// The US plan of the simulated cards on a dual-band card: five sub-bands, five lines.
const char* kUs5GHz = "36, 40, 44, 48, \r\n52, 56, 60, 64, \r\n100, 104, 108, 112, 116, \r\n"
                      "120, 124, 128, 132, 136, 140, \r\n149, 153, 157, 161";

// A country list record: count, then entries of (own length, zero-terminated code).
std::vector<BYTE> CountryList(const std::vector<std::string>& codes, DWORD count) {
  // The first four bytes are kept for the count, which is passed apart from the codes so that a
  // list can claim more entries than it holds.
  std::vector<BYTE> b(4, 0);
  std::memcpy(b.data(), &count, 4);
  for (const std::string& c : codes) {
    // An entry's length includes its own four bytes. At most three characters follow, so at least
    // one zero is left to end the code. Two codes make 4 + 2 * 8 = 20 bytes.
    const DWORD len = 8;
    const std::size_t at = b.size();
    // The start offset is taken before growing, and the copies go through data() afterwards
    // because resizing may move the buffer.
    b.resize(at + len, 0);
    std::memcpy(b.data() + at, &len, 4);
    std::memcpy(b.data() + at + 4, c.data(), std::min<std::size_t>(c.size(), 3));
  }
  return b;
}
// Builds a fixed-size answer of a four-byte count and 64 one-byte channels, 68 bytes in all, with
// unused places zero. Callers must pass no more than 64 channels, each below 256.
std::vector<BYTE> ChannelList(const std::vector<int>& channels) {
  std::vector<BYTE> b(68, 0);
  const DWORD n = static_cast<DWORD>(channels.size());
  std::memcpy(b.data(), &n, 4);
  for (std::size_t i = 0; i < channels.size(); ++i) b[4 + i] = static_cast<BYTE>(channels[i]);
  return b;
}
// Gives the three bytes in which a country travels to and from the driver, two letters and a
// space. The code needs at least two characters.
std::vector<BYTE> Country(const char* code) { return {BYTE(code[0]), BYTE(code[1]), ' '}; }

// Runs the page without a property sheet. The main window double records the messages it is sent
// and passes radio requests to onSetRadio, so a test can see both what the page asked for and how
// it reacts to the answer.
class RadioPage : public PageFixture {
 protected:
  void DestroyPages() override { page_.reset(); }

  // Opens the page on the card with the main window's radio flag, then activates it.
  void Open(int radioFlag = 1) {
    // Main window, adapter and flags are set before Create because OnInitDialog already draws the
    // lamp from them.
    page_ = std::make_unique<CRadio>();
    page_->SetMainWnd(main_.get());
    page_->SetAdapter(adapter_.get());
    page_->m_iRadioFlag = radioFlag;
    page_->m_iRadioIndex = radioFlag;
    // As the main window does: the flags follow a switch, the radio goes to the card.
    main_->onSetRadio = [this](bool on) {
      // The adapter may have been released by a test, so the switch then changes the page's flags
      // alone.
      if (adapter_) adapter_->SetRadio(on);
      page_->m_iRadioFlag = on ? 1 : 0;
      page_->m_iRadioIndex = on ? 1 : 0;
    };
    ASSERT_TRUE(page_->Create(CRadio::IDD, main_.get()));
    page_->OnSetActive();
  }
  bool Visible(int id) const {
    // Shown by the page (the page itself is never put on screen here).
    CWnd* c = page_->GetDlgItem(id);
    // A control that does not exist counts as hidden.
    return c && (c->GetStyle() & WS_VISIBLE) != 0;
  }
  std::string Text(int id) const { return page_->GetDlgItemText(id); }
  // Advances by exactly one polling period, which makes the page's timer fire once. Tests rely on
  // this when they count queries per tick.
  void Tick() { loop_.advance(CRadio::kRadioPeriodMs); }
  CButton* Button(int id) const { return static_cast<CButton*>(page_->GetDlgItem(id)); }
  // Runs Change with a responder that picks name (nullptr: no choice) and presses OK.
  void ChangeTo(const char* name, const std::function<void(CDialog&)>& before = {}) {
    // The responder has to be in place before the click, because it is what operates the dialog
    // that the click opens. Name and callback are captured by value, so it does not depend on this
    // call's arguments.
    loop_.respondToDialog(IDD_REG_DOMAIN, [this, name, before](CDialog& d) {
      auto& dlg = static_cast<CRegDomainDlg&>(d);
      // A test may call Change more than once; the names of the previous run must not remain.
      offered_.clear();
      for (int i = 0; i < dlg.m_list.GetCount(); ++i) offered_.push_back(dlg.m_list.GetLBText(i));
      // A negative index means nothing is selected, which is recorded as no name.
      preselected_ = dlg.m_list.GetCurSel() >= 0 ? dlg.m_list.GetLBText(dlg.m_list.GetCurSel()) : "";
      // The callback runs with the dialog open but before the choice and OK, so a failure it
      // causes hits the request that OK sends.
      if (before) before(d);
      if (name) dlg.m_list.SetCurSel(dlg.m_list.FindStringExact(-1, name));
      // The dialog may have ended by now, for example because the callback's changes closed it, so
      // OK is pressed only while it is still modal.
      if (d.IsModal()) d.PressButton(IDOK);
    });
    Button(IDC_RADIO_CHANGE)->Click();
    loop_.runPending();
  }

  std::unique_ptr<CRadio> page_;
  std::vector<std::string> offered_;
  std::string preselected_;
};

TEST_F(RadioPage, LampCombinesTheHardwareSwitchWithTheSoftwareSetting) {
  struct Case {
    bool hardware;
    int flag;
    // The lamp is lit in one of the four combinations, with both the switch and the setting on.
    bool lit;
  } cases[] = {{true, 1, true}, {true, 0, false}, {false, 1, false}, {false, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hardware " << c.hardware << " flag " << c.flag);
    TearDown();
    SetUp();
    Load(OneCard(2, std::string(R"("hardwareRadio": )") + (c.hardware ? "true" : "false")));
    Open(c.flag);
    // Right away from OnInitDialog, and again on every tick.
    EXPECT_EQ(Visible(IDC_RADIO_LAMP_ON), c.lit);
    EXPECT_EQ(Visible(IDC_RADIO_LAMP_OFF), !c.lit);
    // The page's own state is compared with the pictures, so the two cannot drift apart unnoticed.
    EXPECT_EQ(page_->m_iLampState, c.lit ? 1 : 0);
    Tick();
    EXPECT_EQ(Visible(IDC_RADIO_LAMP_ON), c.lit);
    EXPECT_EQ(Visible(IDC_RADIO_LAMP_OFF), !c.lit);
    EXPECT_EQ(page_->m_iHardwareRadio, c.hardware ? 1 : 0);
    // The radio buttons show the main window's flag.
    EXPECT_EQ(Button(IDC_RADIO_ON)->GetCheck(), c.flag);
    // The two buttons are opposites: with flag 0, On reads 0 and Off reads 1 - 0 = 1.
    EXPECT_EQ(Button(IDC_RADIO_OFF)->GetCheck(), 1 - c.flag);
    // The first reading of the switch is no change, so opening and one tick ask for no radio
    // switch, even when the hardware is on.
    EXPECT_EQ(main_->Count(WM_SET_RADIO), 0);
  }
}

TEST_F(RadioPage, LampsAreShapedPicturesOfTheirOwnSize) {
  Load(OneCard(2));
  Open();
  for (CShapedButton* lamp : {&page_->m_lampOn, &page_->m_lampOff}) {
    EXPECT_EQ(lamp->widget()->size(), QSize(kLampSize, kLampSize));
    // The widget is clipped by the mask, while the hit test below goes through the region; both
    // have to describe the round shape.
    EXPECT_FALSE(lamp->widget()->mask().isEmpty());
    // A lamp is round: its corners are cut away, its middle is not.
    EXPECT_FALSE(lamp->Region().PtInRegion(0, 0));
    EXPECT_TRUE(lamp->Region().PtInRegion(kLampSize / 2, kLampSize / 2));
  }
}

TEST_F(RadioPage, WindowMadeAgainAfterTheSheetDroppedIt) {
  // The sheet destroys a removed page's window; the next showing builds it anew.
  Load(OneCard(2));
  Open(1);
  page_->DestroyWindow();
  // The lamp objects outlive the window, so their handles must be cleared when it goes and their
  // size and shape applied again when it returns.
  EXPECT_EQ(page_->m_lampOn.GetSafeHwnd(), 0u);
  ASSERT_TRUE(page_->Create(CRadio::IDD, main_.get()));
  page_->OnSetActive();
  EXPECT_TRUE(Visible(IDC_RADIO_LAMP_ON));
  EXPECT_EQ(page_->m_lampOn.widget()->size(), QSize(kLampSize, kLampSize));
  EXPECT_FALSE(page_->m_lampOn.Region().PtInRegion(0, 0));
  EXPECT_EQ(Text(IDC_RADIO_DOMAIN), "United States");
  // The timer belongs to a window handle, so the new window needs one of its own.
  EXPECT_TRUE(uiLoop().hasTimer(page_->GetSafeHwnd(), CRadio::TIMER_RADIO));
}

TEST_F(RadioPage, HardwareSwitchTurnsTheLampOffAndBackOnReappliesTheSoftwareRadio) {
  Load(OneCard(2));
  Open(1);
  ASSERT_TRUE(Visible(IDC_RADIO_LAMP_ON));
  sim_->setHardwareRadio(card_.id, false);
  // The page learns of the switch by polling, so nothing changes on it before this tick.
  Tick();
  EXPECT_TRUE(Visible(IDC_RADIO_LAMP_OFF));
  EXPECT_FALSE(Visible(IDC_RADIO_LAMP_ON));
  EXPECT_EQ(page_->m_iRadioFlag, 1) << "the software setting stays on";
  EXPECT_EQ(main_->Count(WM_SET_RADIO), 0);
  // A second tick with the switch still off must stay quiet too. The page reacts to the switch
  // coming back on, not to its being in one position.
  Tick();
  EXPECT_EQ(main_->Count(WM_SET_RADIO), 0);
  sim_->setHardwareRadio(card_.id, true);
  Tick();
  EXPECT_TRUE(Visible(IDC_RADIO_LAMP_ON));
  ASSERT_EQ(main_->Count(WM_SET_RADIO), 1);
  // The request carries the page's software setting, here 1, so the radio returns to what the user
  // had chosen.
  EXPECT_EQ(main_->sent.back().wParam, 1u);
  Tick();
  EXPECT_EQ(main_->Count(WM_SET_RADIO), 1) << "once per return of the switch";
}

TEST_F(RadioPage, OffAndOnAskTheMainWindowAndFollowItsFlag) {
  Load(OneCard(2));
  Open(1);
  Button(IDC_RADIO_OFF)->Click();
  ASSERT_EQ(main_->Count(WM_SET_RADIO), 1);
  EXPECT_EQ(main_->sent.back().wParam, 0u);
  EXPECT_EQ(page_->m_iRadioIndex, 0);
  // The request went through the fixture's onSetRadio to the adapter and from there to the
  // simulated card.
  EXPECT_FALSE(sim_->cards()[0].softwareRadio);
  Tick();
  EXPECT_TRUE(Visible(IDC_RADIO_LAMP_OFF));

  // A main window that does not switch (the radio stays off): the buttons show Off again.
  main_->onSetRadio = nullptr;
  Button(IDC_RADIO_ON)->Click();
  // The request is still sent, which makes two in all, but the flag stays 0 and the check marks
  // follow the flag rather than the click.
  EXPECT_EQ(main_->Count(WM_SET_RADIO), 2);
  EXPECT_EQ(Button(IDC_RADIO_OFF)->GetCheck(), 1);
  EXPECT_EQ(Button(IDC_RADIO_ON)->GetCheck(), 0);
}

TEST_F(RadioPage, An11bCardHasNoSoftwareRadioControlsButIsStillPolled) {
  Load(OneCard(1));
  Open(1);
  for (int id : {IDC_RADIO_LAMP_ON, IDC_RADIO_LAMP_OFF, IDC_RADIO_SW_LABEL, IDC_RADIO_OFF, IDC_RADIO_ON,
                 IDC_RADIO_STATUS_LABEL})
    EXPECT_FALSE(Visible(id)) << id;
  // The count is taken after Open, so queries made while opening do not enter the comparison with
  // two ticks.
  const int before = driver_->queries[OID_WLAN_HW_RADIO];
  sim_->setHardwareRadio(card_.id, false);
  Tick();
  Tick();
  EXPECT_EQ(driver_->queries[OID_WLAN_HW_RADIO], before + 2);
  // The poll must not bring a lamp into view on a card that has none, although the switch has just
  // changed.
  EXPECT_FALSE(Visible(IDC_RADIO_LAMP_ON));
  EXPECT_FALSE(Visible(IDC_RADIO_LAMP_OFF));
  EXPECT_EQ(main_->Count(WM_SET_RADIO), 0);
  EXPECT_EQ(Text(IDC_RADIO_CHANNELS_24), "1 - 11");
}

TEST_F(RadioPage, PausedOrCardlessTimerDoesNothing) {
  Load(OneCard(2));
  Open(1);
  // The switch goes off while polling is paused. The lamp staying lit and the unchanged query
  // count show that the tick left the driver alone.
  page_->m_bPaused = 1;
  const int before = driver_->queries[OID_WLAN_HW_RADIO];
  sim_->setHardwareRadio(card_.id, false);
  Tick();
  EXPECT_EQ(driver_->queries[OID_WLAN_HW_RADIO], before);
  EXPECT_TRUE(Visible(IDC_RADIO_LAMP_ON));
  page_->m_bPaused = 0;
  page_->SetAdapter(nullptr);
  Tick();
  // The count still equals the value from before the pause, so a tick without an adapter reaches
  // no driver either.
  EXPECT_EQ(driver_->queries[OID_WLAN_HW_RADIO], before);
  EXPECT_TRUE(uiLoop().hasTimer(page_->GetSafeHwnd(), CRadio::TIMER_RADIO)) << "the timer runs while the window exists";
}

TEST_F(RadioPage, DomainTextsForEachFamily) {
  struct Case {
    int family;
    const char* country;
    const char* name;
    const char* band24;
    const char* band5;
    // The range runs from the first to the last channel of the card's list and need not start at
    // 1, as France's 10 - 13 shows. The 5 GHz label and field appear for family 7 alone, and
    // Europe lacks the last line of the US plan.
    bool label5;
  } cases[] = {
      {1, "US", "United States", "1 - 11", "", false},
      {2, "US", "United States", "1 - 11", "", false},
      {2, "FR", "France", "10 - 13", "", false},
      {7, "US", "United States", "1 - 11", kUs5GHz, true},
      {7, "EU", "ETSI (Europe)", "1 - 13", "36, 40, 44, 48, \r\n52, 56, 60, 64, \r\n100, 104, 108, 112, 116, \r\n"
                                           "120, 124, 128, 132, 136, 140", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.family << " " << c.country);
    TearDown();
    SetUp();
    Load(OneCard(c.family, std::string(R"("country": ")") + c.country + "\""));
    Open();
    EXPECT_TRUE(Visible(IDC_RADIO_DOMAIN));
    EXPECT_TRUE(Visible(IDC_RADIO_DOMAIN_LABEL));
    EXPECT_TRUE(Visible(IDC_RADIO_CHANGE));
    EXPECT_EQ(Text(IDC_RADIO_DOMAIN), c.name);
    EXPECT_EQ(Text(IDC_RADIO_CHANNELS_24), c.band24);
    EXPECT_EQ(page_->m_str5GHz, c.band5);
    EXPECT_EQ(Visible(IDC_RADIO_LABEL_5), c.label5);
    EXPECT_EQ(Visible(IDC_RADIO_CHANNELS_5), c.label5);
  }
}

TEST_F(RadioPage, FiveGigahertzListLayoutInItsField) {
  Load(OneCard(7));
  // A scripted answer replaces the simulated card's list, which allows combinations no real plan
  // has. The first eleven channels form the 2.4 GHz range; the other four are tried for the 5 GHz
  // text.
  driver_->answers[OID_WLAN_CHANNEL_LIST] = Bytes(ChannelList({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 36, 149, 200, 34}));
  Open();
  EXPECT_EQ(Text(IDC_RADIO_CHANNELS_24), "1 - 11");
  // 200 lies in no sub-band; 34 comes after 149 in the list and sits in 36's sub-band.
  EXPECT_EQ(page_->m_str5GHz, "36, 149, 34");
  driver_->answers[OID_WLAN_CHANNEL_LIST] = Bytes(ChannelList({36, 40, 52, 56, 100, 16}));
  // Activating the page reads the list again and replaces both texts; without a 2.4 GHz channel
  // that range becomes blank instead of keeping 1 - 11.
  page_->OnSetActive();
  EXPECT_EQ(Text(IDC_RADIO_CHANNELS_24), "");
  // Channel 16 is listed with the 5 GHz numbers. The two breaks give the three lines counted in
  // the field below, and the channel count is the whole answer's six.
  EXPECT_EQ(page_->m_str5GHz, "36, 40, \r\n52, 56, \r\n100, 16");
  EXPECT_EQ(page_->m_nChannelCount, 6u);
  // The field shows the lines.
  auto* edit = page_->GetDlgItem(IDC_RADIO_CHANNELS_5);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(static_cast<CEdit*>(edit)->GetLineCount(), 3);
}

TEST_F(RadioPage, FailedChannelQueryKeepsTheTexts) {
  Load(OneCard(7));
  Open();
  ASSERT_EQ(page_->m_str5GHz, kUs5GHz);
  // A refusal differs from an answer without channels: the old texts stay, since nothing is known
  // to have changed.
  driver_->answers[OID_WLAN_CHANNEL_LIST] = Refuse();
  page_->OnSetActive();
  EXPECT_EQ(Text(IDC_RADIO_CHANNELS_24), "1 - 11");
  EXPECT_EQ(page_->m_str5GHz, kUs5GHz);
}

TEST_F(RadioPage, CountryDisplayAndItsFailures) {
  Load(OneCard(2));
  Open();
  ASSERT_EQ(Text(IDC_RADIO_DOMAIN), "United States");
  // A code the table does not know keeps the name shown.
  driver_->answers[OID_WLAN_COUNTRY] = Bytes(Country("XX"));
  page_->RefreshRegDomain();
  EXPECT_EQ(Text(IDC_RADIO_DOMAIN), "United States");
  EXPECT_TRUE(Visible(IDC_RADIO_DOMAIN));
  driver_->answers[OID_WLAN_COUNTRY] = Bytes(Country("us"));
  page_->RefreshRegDomain();
  EXPECT_EQ(Text(IDC_RADIO_DOMAIN), "United States");
  driver_->answers[OID_WLAN_COUNTRY] = Bytes(Country("EU"));
  page_->RefreshRegDomain();
  // A known code has to replace the name, which shows that the unchanged name after XX was not
  // simply a missed refresh.
  EXPECT_EQ(Text(IDC_RADIO_DOMAIN), "ETSI (Europe)");
  // No answer: the domain controls go, Change with them.
  driver_->answers[OID_WLAN_COUNTRY] = Refuse();
  page_->RefreshRegDomain();
  for (int id : {IDC_RADIO_DOMAIN, IDC_RADIO_DOMAIN_LABEL, IDC_RADIO_CHANGE}) EXPECT_FALSE(Visible(id)) << id;
  // They come back once it answers.
  driver_->answers.erase(OID_WLAN_COUNTRY);
  page_->RefreshRegDomain();
  EXPECT_TRUE(Visible(IDC_RADIO_CHANGE));
  // The main window's flag: a card without a country shows none, not the last one's.
  page_->m_iShowDomain = 0;
  // The flag has priority over the driver, which would answer the country query at this point.
  page_->OnSetActive();
  EXPECT_FALSE(Visible(IDC_RADIO_DOMAIN));
}

TEST_F(RadioPage, CardWithoutACountrySettingHidesTheDomainControls) {
  Load(OneCard(2, R"("countrySetting": false, "regDomain": 48)"));
  Open();
  for (int id : {IDC_RADIO_DOMAIN, IDC_RADIO_DOMAIN_LABEL, IDC_RADIO_CHANGE}) EXPECT_FALSE(Visible(id)) << id;
  // The channel range does not depend on the country setting, so it is shown although the domain
  // controls are hidden.
  EXPECT_EQ(Text(IDC_RADIO_CHANNELS_24), "1 - 13");
}

TEST_F(RadioPage, ChangingTheCountryFromTheUnitedStatesToJapan) {
  // The codes are deliberately out of alphabetical order and one is unknown, so sorting and
  // skipping both show in the offered names.
  Load(OneCard(7, R"("countries": ["US", "XX", "JP", "DE"])"));
  Open();
  ASSERT_EQ(Text(IDC_RADIO_CHANNELS_24), "1 - 11");
  ChangeTo("Japan");
  // "XX" is not in the table: three names, sorted, the current one selected.
  EXPECT_EQ(offered_, (std::vector<std::string>{"Germany", "Japan", "United States"}));
  EXPECT_EQ(preselected_, "United States");
  const auto sets = driver_->SetsOf(OID_WLAN_COUNTRY);
  // One OK must produce one set request, and the main window below is told once as well.
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].payload, Country("JP"));
  EXPECT_EQ(Text(IDC_RADIO_DOMAIN), "Japan");
  // Both channel texts are read again after the set; the new domain alone adds channels 12 to 14.
  EXPECT_EQ(Text(IDC_RADIO_CHANNELS_24), "1 - 14");
  EXPECT_EQ(page_->m_str5GHz, "34, 38, 42, 46, \r\n52, 56, 60, 64, 240, 244, 248, 252");
  EXPECT_EQ(main_->Count(WM_REG_DOMAIN_CHANGED), 1);
  std::string stored;
  adapter_->ReadDriverParam("COUNTRY", &stored, FALSE);
  // The stored text is padded to four characters, while the driver received three bytes.
  EXPECT_EQ(stored, "JP  ");
  // The next Change starts from Japan; OK on it sends Japan again.
  ChangeTo(nullptr);
  // The selection comes from the country now in force, not from the one at the time the page
  // opened.
  EXPECT_EQ(preselected_, "Japan");
  ASSERT_EQ(driver_->SetsOf(OID_WLAN_COUNTRY).size(), 2u);
  EXPECT_EQ(driver_->SetsOf(OID_WLAN_COUNTRY)[1].payload, Country("JP"));
}

// A country the card refuses is told; the page shows the domain and channels the
// card keeps, and the main window's channel range is left alone.
TEST_F(RadioPage, ARefusedCountryIsToldAndThePageShowsTheCardsDomain) {
  Load(OneCard(7, R"("countries": ["US", "JP", "DE"])"));
  Open();
  ASSERT_EQ(Text(IDC_RADIO_DOMAIN), "United States");
  wc::sim::FaultSpec f;
  f.kind = wc::sim::CallKind::Set;
  f.oid = OID_WLAN_COUNTRY;
  sim_->injectFault(f);
  ChangeTo("Japan");
  ASSERT_EQ(driver_->SetsOf(OID_WLAN_COUNTRY).size(), 1u);
  EXPECT_EQ(boxes_->texts(),
            std::vector<std::string>{"The card did not take the country \"Japan\". It keeps its regulatory domain."});
  boxes_->clear();
  EXPECT_EQ(Text(IDC_RADIO_DOMAIN), "United States");
  EXPECT_EQ(Text(IDC_RADIO_CHANNELS_24), "1 - 11");
  EXPECT_EQ(main_->Count(WM_REG_DOMAIN_CHANGED), 0);
  // The driver answers again: the same choice takes.
  ChangeTo("Japan");
  EXPECT_TRUE(boxes_->texts().empty());
  EXPECT_EQ(Text(IDC_RADIO_DOMAIN), "Japan");
  EXPECT_EQ(Text(IDC_RADIO_CHANNELS_24), "1 - 14");
  EXPECT_EQ(main_->Count(WM_REG_DOMAIN_CHANGED), 1);
}

TEST_F(RadioPage, EmptyTruncatedOrRefusedCountryListSendsNothing) {
  struct Case {
    const char* name;
    ScriptedDriver::Answer answer;
    std::vector<std::string> offered;
  } cases[] = {
      {"empty list", Bytes(CountryList({}, 0)), {}},
      {"count beyond the entries", Bytes(CountryList({"JP", "DE"}, 40)), {"Germany", "Japan"}},
      {"a cut entry", Bytes([] {
         // Cutting 5 of the 20 bytes leaves 15. The first entry fills bytes 4 to 11 and is whole;
         // the second starts at 12 and keeps three bytes, fewer than its length field needs, so
         // Japan alone is offered.
         auto b = CountryList({"JP", "DE"}, 2);
         b.resize(b.size() - 5);
         return b;
       }()),
       {"Japan"}},
      {"refused", Refuse(), {}},
      {"size beyond reason", [](wc::ndis::Request& r) {
         // The driver claims to need a gigabyte. The page has to give up with no names rather than
         // keep asking with ever larger buffers.
         r.bytesNeeded = 1u << 30;
         return wc::ndis::Status::BufferTooShort;
       }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Load(OneCard(2));
    Open();
    driver_->answers[OID_WLAN_COUNTRY_LIST] = c.answer;
    // The current country is in none of these lists, so nothing is selected when OK is pressed and
    // there is no code to send.
    ChangeTo(nullptr);
    EXPECT_EQ(offered_, c.offered);
    EXPECT_TRUE(driver_->SetsOf(OID_WLAN_COUNTRY).empty());
    EXPECT_EQ(main_->Count(WM_REG_DOMAIN_CHANGED), 0);
    EXPECT_EQ(Text(IDC_RADIO_DOMAIN), "United States");
    EXPECT_EQ(Text(IDC_RADIO_CHANNELS_24), "1 - 11");
    ASSERT_NE(page_->m_pDomainDlg, nullptr);
  }
}

TEST_F(RadioPage, ClosingTheDialogWithoutOkChangesNothing) {
  Load(OneCard(2, R"("countries": ["US", "JP"])"));
  Open();
  // The baseline is taken before the click, because the test has to show that Cancel causes no
  // further channel query.
  const int before = driver_->queries[OID_WLAN_CHANNEL_LIST];
  loop_.respondToDialog(IDD_REG_DOMAIN, [](CDialog& d) {
    auto& dlg = static_cast<CRegDomainDlg&>(d);
    dlg.m_list.SetCurSel(dlg.m_list.FindStringExact(-1, "Japan"));
    // Japan is already selected at this point, so the result code alone decides that nothing is
    // sent.
    d.EndDialog(IDCANCEL);
  });
  Button(IDC_RADIO_CHANGE)->Click();
  loop_.runPending();
  EXPECT_TRUE(driver_->SetsOf(OID_WLAN_COUNTRY).empty());
  EXPECT_EQ(driver_->queries[OID_WLAN_CHANNEL_LIST], before) << "the texts are not recomputed";
  EXPECT_EQ(Text(IDC_RADIO_DOMAIN), "United States");
}

TEST_F(RadioPage, DriverThatStopsAnsweringWhileTheDialogIsOpen) {
  Load(OneCard(7, R"("countries": ["US", "JP"])"));
  Open();
  ASSERT_EQ(page_->m_str5GHz, kUs5GHz);
  ChangeTo("Japan", [this](CDialog&) { sim_->hang(card_.id); });
  // The set went out (and got no answer); the page reads no country back and
  // keeps the channels it knew.
  EXPECT_EQ(driver_->SetsOf(OID_WLAN_COUNTRY).size(), 1u);
  EXPECT_EQ(boxes_->texts(),
            std::vector<std::string>{"The card did not take the country \"Japan\". It keeps its regulatory domain."});
  boxes_->clear();
  for (int id : {IDC_RADIO_DOMAIN, IDC_RADIO_DOMAIN_LABEL, IDC_RADIO_CHANGE}) EXPECT_FALSE(Visible(id)) << id;
  EXPECT_EQ(Text(IDC_RADIO_CHANNELS_24), "1 - 11");
  EXPECT_EQ(page_->m_str5GHz, kUs5GHz);
  Tick();
  EXPECT_TRUE(Visible(IDC_RADIO_LAMP_ON)) << "a tick without an answer changes nothing";
}

TEST_F(RadioPage, CardTakenAwayWhileTheDialogIsOpenEndsIt) {
  Load(OneCard(2, R"("countries": ["US", "JP"])"));
  Open();
  // The main window closes the card (and deletes its adapter) during the modal
  // run; the dialog ends without sending anything.
  loop_.respondToDialog(IDD_REG_DOMAIN, [this](CDialog& d) {
    auto& dlg = static_cast<CRegDomainDlg&>(d);
    dlg.m_list.SetCurSel(dlg.m_list.FindStringExact(-1, "Japan"));
    // The page has to let go of the adapter before it is deleted, otherwise it would keep a
    // pointer to freed memory while its dialog is still running.
    page_->SetAdapter(nullptr);
    adapter_.reset();
  });
  const int before = driver_->queries[OID_WLAN_CHANNEL_LIST];
  Button(IDC_RADIO_CHANGE)->Click();
  loop_.runPending();
  EXPECT_EQ(driver_->queries[OID_WLAN_CHANNEL_LIST], before);
  EXPECT_TRUE(driver_->SetsOf(OID_WLAN_COUNTRY).empty());
  EXPECT_EQ(main_->Count(WM_REG_DOMAIN_CHANGED), 0);
  // Clearing the page's adapter has to reach the dialog too, since the dialog holds a pointer of
  // its own.
  EXPECT_EQ(page_->m_pDomainDlg->m_pAdapter, nullptr);
  // The timer outlives the card, so one more tick checks that it copes with the adapter being
  // gone.
  Tick();
}

}  // namespace
