// The Site Survey page: the row texts of the network list as tables, the fill
// from scan lists good and bad, Rescan with the progress dialog, the button
// states, and the survey of the simulated air.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>

#include <QTreeWidget>

#include "pages/ScanResult.h"
#include "res/dialog_107_survey.h"
#include "shell/ProgressDlg.h"
#include "tests/pages/PageFixture.h"
#include "tests/pages/SurveyRecords.h"

namespace {

using namespace wc::res;
using wc::ndis::Request;
using wc::ndis::Status;
using wc::test::ScanList;
using wc::test::ScanRecord;

// U+FFFD, the replacement character, as its three UTF-8 bytes. It is a std::string so that it can
// be joined to literals with +.
const std::string kFffd = "\xEF\xBF\xBD";

// ---------------------------------------------------------------------------
// Row texts

TEST(SurveyTexts, Ssid) {
  // An ill-formed sequence gives one mark for each byte: the cut-off E2 82 gives two and the
  // surrogate ED A0 80 three. A control character that is valid UTF-8 gives one mark for the whole
  // character, so C2 85 becomes a single one.
  struct Case {
    const char* name;
    std::string octets, text;
  } cases[] = {
      {"plain", "velmor-home", "velmor-home"},
      {"UTF-8 kept", "caf\xC3\xA9 \xF0\x9F\x93\xB6", "caf\xC3\xA9 \xF0\x9F\x93\xB6"},
      {"empty (hidden network)", "", ""},
      {"a control character", "a\x07z", "a" + kFffd + "z"},
      {"a line break", "two\r\nlines", "two" + kFffd + kFffd + "lines"},
      {"DEL", "x\x7F", "x" + kFffd},
      {"a C1 control in UTF-8", "\xC2\x85", kFffd},
      {"a byte that is no UTF-8", "a\xFFz", "a" + kFffd + "z"},
      {"Latin-1 text", "caf\xE9", "caf" + kFffd},
      {"a sequence cut short", "ab\xE2\x82", "ab" + kFffd + kFffd},
      {"an overlong slash", "\xC0\xAF", kFffd + kFffd},
      {"a surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
      {"beyond Unicode", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
      {"32 octets, no terminator", std::string(32, 'S'), std::string(32, 'S')},
  };
  for (const Case& c : cases) EXPECT_EQ(wc::pages::SsidText(c.octets), c.text) << c.name;
}

// Only 1 and 0 have mode names of their own and everything else reads "Auto". For WEP only 1
// counts as on, so an odd driver value such as 2 shows "Off".
TEST(SurveyTexts, ModeWepChannelSignal) {
  EXPECT_STREQ(wc::pages::NetworkModeText(1), "AP");
  EXPECT_STREQ(wc::pages::NetworkModeText(0), "Ad hoc");
  EXPECT_STREQ(wc::pages::NetworkModeText(2), "Auto");
  EXPECT_STREQ(wc::pages::NetworkModeText(0xFFFFFFFFu), "Auto");
  EXPECT_STREQ(wc::pages::WepText(1), "On");
  EXPECT_STREQ(wc::pages::WepText(0), "Off");
  EXPECT_STREQ(wc::pages::WepText(2), "Off");

  // Frequencies are in kHz and must hit a channel's centre exactly. 2413000 lies 1 MHz above
  // channel 1 and gives an empty text rather than the nearest channel.
  struct Channel {
    const char* name;
    DWORD khz;
    const char* text;
  } channels[] = {
      {"channel 1", 2412000, "1"},     {"channel 14", 2484000, "14"},     {"5 GHz 36", 5180000, "36"},
      {"5 GHz 149", 5745000, "149"},   {"4.9 GHz 240", 4920000, "240"},   {"between channels", 2413000, ""},
      {"no frequency", 0, ""},         {"MHz instead of kHz", 2412, ""},  {"far off", 0xFFFFFFFFu, ""},
  };
  for (const Channel& c : channels) EXPECT_EQ(wc::pages::ChannelText(c.khz), c.text) << c.name;
  // The numeric form reports a frequency without a channel as 0, where the text form is empty.
  EXPECT_EQ(wc::pages::SurveyChannel(5745000), 149);
  EXPECT_EQ(wc::pages::SurveyChannel(2413000), 0);

  // The percentages follow 2 * (dBm + 90), held between 1 and 100: -60 gives 60, -89 gives 2, -90
  // would give 0 and is raised to 1, and -30 would give 120 and is cut to 100. The smallest LONG
  // is there because doubling it before limiting it would overflow.
  struct Signal {
    LONG rssi;
    const char* text;
  } levels[] = {{-60, "60 % (-60 dBm)"},  {-95, "1 % (-95 dBm)"},   {-30, "100 % (-30 dBm)"},
                {-90, "1 % (-90 dBm)"},   {-89, "2 % (-89 dBm)"},   {-40, "100 % (-40 dBm)"},
                {5, "100 % (5 dBm)"},     {LONG(INT_MIN), "1 % (-2147483648 dBm)"}};
  for (const Signal& s : levels) EXPECT_EQ(wc::pages::SignalText(s.rssi), s.text) << s.rssi;
}

// The low seven bits of a byte count units of 500 kbit/s and the top bit marks a basic rate, shown
// as a star. 0x6C is 108, so 54M; 0xEC is the same rate with the top bit set, so 54M*. An unknown
// value such as 0x05 is skipped together with its separator, leaving no stray comma.
TEST(SurveyTexts, Rates) {
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    const char* text;
  } cases[] = {
      {"802.11b with two basic rates", {0x82, 0x84, 0x0B, 0x16}, "1M*, 2M*, 5.5M, 11M"},
      {"54M", {0x6C}, "54M"},
      {"54M basic", {0xEC}, "54M*"},
      {"every rate of the table",
       {0x82, 0x84, 0x8B, 0x96, 0x0C, 0x12, 0x18, 0x24, 0x30, 0x48, 0x60, 0x6C},
       "1M*, 2M*, 5.5M*, 11M*, 6M, 9M, 12M, 18M, 24M, 36M, 48M, 54M"},
      {"a value outside the table adds nothing", {0x82, 0x05, 0x84}, "1M*, 2M*"},
      {"nothing after the last known rate", {0x82, 0x05}, "1M*"},
      {"zero bytes between rates", {0x82, 0x00, 0x84}, "1M*, 2M*"},
      {"no rates", {}, ""},
      {"only unknown values", {0x01, 0xFF, 0x80}, ""},
  };
  for (const Case& c : cases) {
    // The array starts as zeros, so a short case is padded with bytes that add no text. It holds
    // twelve rates, as many as the longest case has; a longer one would be copied past its end.
    std::array<BYTE, 12> rates{};
    std::copy(c.bytes.begin(), c.bytes.end(), rates.begin());
    EXPECT_EQ(wc::pages::RatesText(rates), c.text) << c.name;
  }
}

// This takes one record through the whole path, from raw bytes through the decoder to the seven
// texts in column order. 2462000 kHz becomes channel 11 and the address is written in lower case
// with hyphens.
TEST(SurveyTexts, RowOfARecord) {
  ScanRecord r;
  r.bssid = {0x00, 0x90, 0x4C, 0x0E, 0x55, 0x31};
  r.ssid = "kestrel-office";
  r.privacy = 1;
  r.rssi = -60;
  r.khz = 2462000;
  r.mode = 1;
  const auto bytes = ScanList({r});
  const WLAN_BSSID_LIST list = DecodeBssidList(bytes.data(), bytes.size());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(wc::pages::SurveyRowOf(list[0]),
            (wc::pages::SurveyRow{"00-90-4c-0e-55-31", "kestrel-office", "AP", "On", "11", "60 % (-60 dBm)",
                                  "1M*, 2M*, 5.5M, 11M"}));
}

// ---------------------------------------------------------------------------
// The page

class SiteSurvey : public wc::test::PageFixture {
 protected:
  // The handler stands in for the main window's profile reload and appends stored_ to the page's
  // names. It looks up page_ when the message arrives, so it can be installed before a page
  // exists, but the page must exist by the time the message is sent.
  void SetUp() override {
    PageFixture::SetUp();
    main_->handlers[WM_RELOAD_PROFILES] = [this](WPARAM, LPARAM) {
      page_->m_profileNames.insert(page_->m_profileNames.end(), stored_.begin(), stored_.end());
      return LRESULT(1);
    };
  }
  void DestroyPage() override { page_.reset(); }
  // The main window and the adapter are set before Create, because creating the page already asks
  // for the profiles, requests a scan and fills the list. A test therefore prepares its driver
  // answers and stored_ before calling this. Without an adapter the page is created with none set.
  void Open(bool withAdapter = true) {
    page_ = std::make_unique<CScanResult>();
    page_->SetMainWnd(main_.get());
    if (withAdapter) page_->SetAdapter(adapter_.get());
    ASSERT_TRUE(page_->Create(CScanResult::IDD, main_.get()));
  }
  // A scripted card whose scan list is bytes.
  void ScriptList(const std::vector<BYTE>& bytes) {
    // The scripted card is set up once; later calls only replace its answer, so a test can change
    // the list while the page is open.
    if (!script_) UseScript(2);
    script_->Answer(OID_WLAN_BSSID_LIST, bytes);
  }
  CListCtrl& Networks() { return page_->m_listNetworks; }
  // Reads what the control shows, not the page's own copy of the scan, so a test on a column also
  // covers the filling of the rows.
  std::vector<std::string> Column(int c) {
    std::vector<std::string> out;
    for (int r = 0; r < Networks().GetItemCount(); ++r) out.push_back(Networks().GetItemText(r, c));
    return out;
  }
  std::vector<std::string> Row(int r) {
    std::vector<std::string> out;
    for (int c = 0; c < wc::pages::kSurveyColumns; ++c) out.push_back(Networks().GetItemText(r, c));
    return out;
  }
  std::vector<int> Widths() {
    std::vector<int> out;
    for (int c = 0; c < wc::pages::kSurveyColumns; ++c) out.push_back(Networks().GetColumnWidth(c));
    return out;
  }
  bool Enabled(int id) { return page_->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
  // A network that appears after the first scan.
  bool AddNeighbour() {
    wc::sim::NetworkSpec n;
    // A bad address is returned as false, so the caller's ASSERT_TRUE stops the test before it
    // waits for a network that was never added.
    if (!wc::sim::ParseMac("00-13-10-99-99-01", &n.bssid)) return false;
    n.ssid = "new-neighbour";
    n.channel = 4;
    n.signal = -50;
    return sim_->addNetwork(n);
  }
  // Counts the logged requests that match in both type and OID, each match adding 1. It reads the
  // scripted card's log, so it needs a test that uses that card.
  int Requests(wc::ndis::RequestType type, DWORD oid) const {
    int n = 0;
    for (const auto& r : script_->requests()) n += r.type == type && r.oid == oid;
    return n;
  }

  std::vector<std::string> stored_;
  std::unique_ptr<CScanResult> page_;
};

TEST_F(SiteSurvey, OpensWithSevenColumnsTheStoredProfilesAndTheDriversList) {
  ScanRecord adhoc;
  adhoc.bssid = {0x02, 0x1D, 0x9C, 0x5E, 0x00, 0x01};
  adhoc.ssid = "lan-party";
  adhoc.mode = 0;
  adhoc.khz = 2452000;
  adhoc.rssi = -95;
  // 0x05 is no known rate and drops out, so the row reads "54M, 54M*".
  adhoc.rates = {0x6C, 0x05, 0xEC};
  ScriptList(ScanList({ScanRecord{}, adhoc}));
  stored_ = {"Office", "home"};
  Open();

  // The list control is backed by a QTreeWidget, and the headings and their alignment are read
  // from that widget directly.
  QTreeWidget* tv = qobject_cast<QTreeWidget*>(Networks().widget());
  std::vector<std::string> headings;
  for (int c = 0; c < Networks().GetColumnCount(); ++c) headings.push_back(tv->headerItem()->text(c).toStdString());
  EXPECT_EQ(headings, (std::vector<std::string>{"BSSID", "SSID", "Mode", "WEP", "CH", "Signal", "Support Rates"}));
  EXPECT_EQ(tv->headerItem()->textAlignment(4) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_EQ(tv->headerItem()->textAlignment(5) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_EQ(tv->headerItem()->textAlignment(6) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
  // Only these three styles are compared, so further style bits would not fail the test.
  const DWORD ex = LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE | LVS_EX_HEADERDRAGDROP;
  EXPECT_EQ(Networks().GetExtendedStyle() & ex, ex);

  EXPECT_EQ(Row(0), (std::vector<std::string>{"00-0f-66-a1-10-01", "home", "AP", "Off", "6", "60 % (-60 dBm)",
                                              "1M*, 2M*, 5.5M, 11M"}));
  EXPECT_EQ(Row(1), (std::vector<std::string>{"02-1d-9c-5e-00-01", "lan-party", "Ad hoc", "Off", "9",
                                              "1 % (-95 dBm)", "54M, 54M*"}));
  // Sized to header and contents.
  for (int w : Widths()) EXPECT_GT(w, 0);
  // The rates column must be the wider one, as "1M*, 2M*, 5.5M, 11M" needs more room than "Off".
  EXPECT_GT(Networks().GetColumnWidth(6), Networks().GetColumnWidth(3));

  EXPECT_EQ(page_->m_listProfiles.GetItemCount(), 2);
  EXPECT_EQ(page_->m_listProfiles.GetItemText(0, 0), "Office");
  EXPECT_EQ(page_->m_profileNames, stored_);
  // Opening asks the main window for the profiles exactly once; a second request would append the
  // names again.
  EXPECT_EQ(main_->Of(WM_RELOAD_PROFILES).size(), 1u);
  EXPECT_TRUE(Enabled(IDC_SURVEY_EDIT));
  EXPECT_TRUE(Enabled(IDC_SURVEY_DELETE));
  EXPECT_TRUE(Enabled(IDC_SURVEY_NEW));
  // A scan was asked for; what shows is the list the driver held already.
  EXPECT_EQ(Requests(wc::ndis::RequestType::Set, OID_WLAN_BSSID_LIST_SCAN), 1);
  EXPECT_EQ(page_->ScanCopy().size(), 2u);
}

TEST_F(SiteSurvey, ButtonStatesFollowTheProfileCountAndTheReadOnlyFlag) {
  ScriptList(ScanList({}));
  Open();
  // No profiles: Edit and Delete are off from the start.
  EXPECT_FALSE(Enabled(IDC_SURVEY_EDIT));
  EXPECT_FALSE(Enabled(IDC_SURVEY_DELETE));
  EXPECT_TRUE(Enabled(IDC_SURVEY_NEW));
  // Activation starts the button timer, and the steps below rely on its ticks.
  ASSERT_TRUE(page_->OnSetActive());
  EXPECT_TRUE(uiLoop().hasTimer(page_->GetSafeHwnd(), CScanResult::TIMER_BUTTONS));
  EXPECT_FALSE(Enabled(IDC_SURVEY_EDIT)) << "left as they are while the list is empty";

  // Zero Configuration takes the card: within a second every button is off.
  page_->m_bReadOnly = TRUE;
  // One second of virtual time is enough for a tick, which is what carries the changed flag to the
  // buttons.
  loop_.advance(1000);
  for (int id : {IDC_SURVEY_RESCAN, IDC_SURVEY_NEW, IDC_SURVEY_DELETE, IDC_SURVEY_EDIT}) EXPECT_FALSE(Enabled(id)) << id;
  // While the card is removed the tick changes nothing.
  page_->SetCardRemoved(TRUE);
  // The flag is cleared only after the card counts as removed. A tick that ignored the removal
  // would now turn Rescan on, and the three seconds that follow give it time to do so.
  page_->m_bReadOnly = FALSE;
  loop_.advance(3000);
  EXPECT_FALSE(Enabled(IDC_SURVEY_RESCAN));
  page_->SetCardRemoved(FALSE);
  loop_.advance(1000);
  EXPECT_TRUE(Enabled(IDC_SURVEY_RESCAN));
  EXPECT_TRUE(Enabled(IDC_SURVEY_NEW));

  // Read-only Rescan does nothing, even when pressed.
  page_->m_bReadOnly = TRUE;
  // Emptying the log drops the scan request made at opening, so the count of 0 speaks for this
  // press alone.
  script_->clear();
  page_->PressButton(IDC_SURVEY_RESCAN);
  EXPECT_EQ(Requests(wc::ndis::RequestType::Set, OID_WLAN_BSSID_LIST_SCAN), 0);
}

TEST_F(SiteSurvey, ThirtyTwoProfilesKeepNewOffAtOpeningAndOnEveryTick) {
  ScriptList(ScanList({}));
  // 32 names reach the limit at which New goes off, while Edit and Delete need only a non-empty
  // list.
  for (int i = 0; i < 32; ++i) stored_.push_back("p" + std::to_string(i));
  Open();
  EXPECT_FALSE(Enabled(IDC_SURVEY_NEW));
  EXPECT_TRUE(Enabled(IDC_SURVEY_EDIT));
  ASSERT_TRUE(page_->OnSetActive());
  EXPECT_FALSE(Enabled(IDC_SURVEY_NEW)) << "a new name could not be saved";
  // A tick sets the buttons afresh, so the limit has to hold there as well as at activation.
  // Rescan is checked too, to show that the limit turns off New alone.
  loop_.advance(1000);
  EXPECT_FALSE(Enabled(IDC_SURVEY_NEW));
  EXPECT_TRUE(Enabled(IDC_SURVEY_RESCAN));
}

TEST_F(SiteSurvey, SeventyRecordsShowSixtyFourRowsAndKeepTheWidths) {
  ScriptList(ScanList(wc::test::Networks(3)));
  Open();
  // These widths were fitted to three short rows and are the reference for both halves of the
  // test.
  const std::vector<int> fitted = Widths();
  // A list that is wider than before and longer than the page shows.
  auto many = wc::test::Networks(70);
  // The long name is in the first record, so it is among the rows shown and would widen the SSID
  // column if the columns were fitted again.
  many[0].ssid = "a much longer network name than any before";
  script_->Answer(OID_WLAN_BSSID_LIST, ScanList(many));
  page_->RefreshNetworkList();
  EXPECT_EQ(Networks().GetItemCount(), 64);
  EXPECT_EQ(page_->ScanCopy().size(), 64u);
  // Rows count from 0, so row 63 is the last of the 64 and the first 64 records are the ones kept.
  EXPECT_EQ(Networks().GetItemText(63, 1), "net-63");
  EXPECT_EQ(Widths(), fitted) << "the column widths stay when records were left out";
  // Exactly 64: every record has its row, the columns fit again.
  many.resize(64);
  script_->Answer(OID_WLAN_BSSID_LIST, ScanList(many));
  page_->RefreshNetworkList();
  EXPECT_EQ(Networks().GetItemCount(), 64);
  // The long name is still in the first record after the resize, so this time the fitting has to
  // widen column 1.
  EXPECT_GT(Networks().GetColumnWidth(1), fitted[1]);
}

TEST_F(SiteSurvey, BadScanListsShowWhatCanBeShown) {
  struct Case {
    const char* name;
    std::function<std::vector<BYTE>()> bytes;
    std::vector<std::string> ssids;
  };
  // Here length is the size the record claims and bytes the size it really takes, so the two can
  // be set apart. rec("b", 5000) claims 5000 bytes but supplies 112.
  auto rec = [](const char* ssid, DWORD length = 112, DWORD bytes = 112) {
    ScanRecord r;
    r.ssid = ssid;
    r.length = length;
    r.bytes = bytes;
    return r;
  };
  std::vector<Case> cases = {
      {"empty list", [] { return ScanList({}); }, {}},
      {"count without records", [&] { return ScanList({}, 5); }, {}},
      {"more records than counted", [&] { return ScanList({rec("a"), rec("b"), rec("c")}, 2); }, {"a", "b"}},
      {"a record of length zero ends the walk", [&] { return ScanList({rec("a"), rec("b", 0), rec("c")}); }, {"a"}},
      {"a record longer than the answer ends it",
       [&] { return ScanList({rec("a"), rec("b", 5000)}); }, {"a"}},
      {"a record shorter than its fields reads them as zero",
       [&] { return ScanList({rec("short", 20, 20), rec("next")}); }, {"", "next"}},
      {"a list cut inside a record", [&] {
         // The second record claims 112 bytes, but with 40 cut off only 72 are left, so it is
         // dropped whole and "a" remains.
         auto b = ScanList({rec("a"), rec("b")});
         b.resize(b.size() - 40);
         return b;
       }, {"a"}},
      {"a count without its four bytes", [] { return std::vector<BYTE>{1, 0}; }, {}},
      {"32-byte SSID without a terminator",
       [&] { return ScanList({rec("0123456789abcdef0123456789ABCDEF")}); }, {"0123456789abcdef0123456789ABCDEF"}},
      {"control characters and bytes that are no UTF-8",
       [&] { return ScanList({rec("\x1b[31mred\xff")}); }, {kFffd + "[31mred" + kFffd}},
  };
  UseScript(2);
  Open();
  // All the cases run on one page, so each refresh must also clear the rows of the case before it.
  for (const Case& c : cases) {
    script_->Answer(OID_WLAN_BSSID_LIST, c.bytes());
    page_->RefreshNetworkList();
    EXPECT_EQ(Column(1), c.ssids) << c.name;
    // The page's copy of the scan must hold one record for each row, also when the list was cut
    // short.
    EXPECT_EQ(page_->ScanCopy().size(), c.ssids.size()) << c.name;
  }

  // A frequency and rates outside the tables.
  ScanRecord odd;
  odd.khz = 2413000;
  // None of these is a known rate; 0x81 is the unknown value 0x01 with the basic bit set. The row
  // stays, with both texts empty.
  odd.rates = {0x05, 0x7F, 0x81};
  script_->Answer(OID_WLAN_BSSID_LIST, ScanList({odd}));
  page_->RefreshNetworkList();
  EXPECT_EQ(Row(0)[wc::pages::kColChannel], "");
  EXPECT_EQ(Row(0)[wc::pages::kColRates], "");

  // No list at all: the rows go.
  script_->Fail(OID_WLAN_BSSID_LIST, 0, Status::NotSupported);
  // The row from the step before is still shown here, so this proves that a failed query removes
  // old rows and their copy.
  page_->RefreshNetworkList();
  EXPECT_EQ(Networks().GetItemCount(), 0);
  EXPECT_TRUE(page_->ScanCopy().empty());
}

TEST_F(SiteSurvey, ADriverThatClaimsMoreBytesThanTheBufferIsReadOnlyToTheBuffer) {
  UseScript(2);
  const auto list = ScanList(wc::test::Networks(2));
  const std::uint32_t size = std::uint32_t(list.size());
  script_->Handle(OID_WLAN_BSSID_LIST, [&, size](Request& r) {
    // A buffer that is too small, as in the size query, gets only the needed size back. The false
    // byte count is given with the successful answer alone.
    if (r.length < size) {
      r.bytesNeeded = size;
      return Status::BufferTooShort;
    }
    // Only the real list is written, so the handler itself stays inside the buffer whatever count
    // it reports next.
    std::memcpy(r.buffer, list.data(), size);
    r.bytesTransferred = 0x7FFFFFF0;  // far beyond the buffer
    return Status::Success;
  });
  Open();
  EXPECT_EQ(Column(1), (std::vector<std::string>{"net-0", "net-1"}));
}

TEST_F(SiteSurvey, AListThatGrowsBetweenTheSizeQueryAndTheFullQueryIsAskedAgain) {
  UseScript(2);
  int calls = 0;
  std::vector<BYTE> list = ScanList(wc::test::Networks(1));
  script_->Handle(OID_WLAN_BSSID_LIST, [&](Request& r) {
    // Each query finds one network more than the one before.
    list = ScanList(wc::test::Networks(++calls));
    // Each answer is one network larger than the size reported just before it, so no buffer sized
    // from the previous answer is ever large enough.
    if (r.length < list.size()) {
      r.bytesNeeded = std::uint32_t(list.size());
      return Status::BufferTooShort;
    }
    std::memcpy(r.buffer, list.data(), list.size());
    r.bytesTransferred = std::uint32_t(list.size());
    return Status::Success;
  });
  Open();
  // Size query (1), full queries with room for 1 and 2 networks fail, then room for 3 fails too:
  // three attempts, then nothing is shown rather than a guess.
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(Networks().GetItemCount(), 0);

  // A list that grows once is read at the second attempt.
  calls = 0;
  script_->Handle(OID_WLAN_BSSID_LIST, [&](Request& r) {
    ++calls;
    // The first call gives the size for one network. The second finds two, does not fit and
    // reports the larger size. The third fits, which makes the three calls expected below.
    list = ScanList(wc::test::Networks(calls == 1 ? 1 : 2));
    if (r.length < list.size()) {
      r.bytesNeeded = std::uint32_t(list.size());
      return Status::BufferTooShort;
    }
    std::memcpy(r.buffer, list.data(), list.size());
    r.bytesTransferred = std::uint32_t(list.size());
    return Status::Success;
  });
  page_->RefreshNetworkList();
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(Column(1), (std::vector<std::string>{"net-0", "net-1"}));

  // A size beyond any scan list is not allocated.
  script_->Handle(OID_WLAN_BSSID_LIST, [](Request& r) {
    // Close to 4 GiB. The page has to give up on the size itself, without trying to make such a
    // buffer.
    r.bytesNeeded = 0xFFFFFFF0u;
    return Status::BufferTooShort;
  });
  script_->clear();
  page_->RefreshNetworkList();
  EXPECT_EQ(Networks().GetItemCount(), 0);
  EXPECT_EQ(script_->requests().size(), 1u) << "only the size query";
}

TEST_F(SiteSurvey, RescanRunsTheProgressDialogForThreeSecondsThenShowsTheNewList) {
  ScriptList(ScanList(wc::test::Networks(1)));
  Open();
  int shown = 0;
  // -1 can't be mistaken for a measured depth, so the check below also fails if the responder
  // never ran.
  int waitDepth = -1;
  std::uint64_t opened = 0;
  // The page runs this callback for its progress display. DoModal returns only when the dialog
  // closes, so the rest of the rescan waits for it.
  page_->SetScanProgress([&] {
    CProgressDlg dlg;
    dlg.DoModal();
  });
  loop_.respondToDialog(CProgressDlg::IDD, [&](CDialog&) {
    ++shown;
    waitDepth = AfxWaitCursorDepth();
    opened = loop_.nowMs();
    // The driver finishes its scan while the dialog is up.
    script_->Answer(OID_WLAN_BSSID_LIST, ScanList(wc::test::Networks(4)));
  });
  script_->clear();
  // The time is virtual, so the three seconds can be compared exactly and cost no real waiting.
  const std::uint64_t t0 = loop_.nowMs();
  page_->PressButton(IDC_SURVEY_RESCAN);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(opened, t0);
  EXPECT_EQ(loop_.nowMs() - t0, 3000u);
  EXPECT_GE(waitDepth, 1) << "the wait cursor shows while the dialog runs";
  // The wait cursor has to be given back after the run, or it would stay on for the whole program.
  EXPECT_EQ(AfxWaitCursorDepth(), 0);
  ASSERT_FALSE(script_->requests().empty());
  // The first logged request is the one that counts: the scan has to be under way while the dialog
  // waits.
  EXPECT_EQ(script_->requests().front().type, wc::ndis::RequestType::Set);
  EXPECT_EQ(script_->requests().front().oid, OID_WLAN_BSSID_LIST_SCAN) << "the scan starts before the dialog";
  // The four networks were put in while the dialog was up, so seeing them proves that the list is
  // read after it closes. Read any earlier, it would show one.
  EXPECT_EQ(Networks().GetItemCount(), 4);
}

TEST_F(SiteSurvey, TheCardGoingAwayDuringRescanLeavesTheListAlone) {
  ScriptList(ScanList(wc::test::Networks(2)));
  Open();
  page_->SetScanProgress([&] {
    CProgressDlg dlg;
    dlg.DoModal();
  });
  // The adapter is taken away while the page is still inside its Rescan handler, so the handler
  // has to look at the adapter again once the dialog returns.
  loop_.respondToDialog(CProgressDlg::IDD, [&](CDialog&) { page_->SetAdapter(nullptr); });
  script_->clear();
  page_->PressButton(IDC_SURVEY_RESCAN);
  EXPECT_EQ(Networks().GetItemCount(), 2);
  // The two rows stay because the page asks for no list at all, not because a query failed; a
  // failed query would have emptied them.
  EXPECT_EQ(Requests(wc::ndis::RequestType::Query, OID_WLAN_BSSID_LIST), 0);
}

TEST_F(SiteSurvey, ColumnClicksKeepTheScanOrder) {
  ScriptList(ScanList(wc::test::Networks(3)));
  Open();
  // The notification is built by hand and sent to the page as the list would send it. The header
  // names the sending control and the code, and iSubItem 1 is the SSID column.
  NMLISTVIEW nm{};
  nm.hdr.hwndFrom = Networks().GetSafeHwnd();
  nm.hdr.idFrom = IDC_SURVEY_NETWORKS;
  nm.hdr.code = LVN_COLUMNCLICK;
  nm.iSubItem = 1;
  EXPECT_EQ(page_->SendMessage(WM_NOTIFY, IDC_SURVEY_NETWORKS, reinterpret_cast<LPARAM>(&nm)), 0);
  EXPECT_EQ(Column(1), (std::vector<std::string>{"net-0", "net-1", "net-2"}));
}

// ---------------------------------------------------------------------------
// The simulated air

TEST_F(SiteSurvey, ListsEveryNetworkOfTheDefaultScenarioInRange) {
  UseSim(wc::sim::DefaultScenarioText());
  // The card's own search scan has ended.
  loop_.advance(4000);
  Open();
  const std::vector<std::string> bssids = Column(0);
  // The page lists the networks in the driver's order and the scenario in its own, so the two are
  // compared as sets.
  std::set<std::string> shown(bssids.begin(), bssids.end());
  std::set<std::string> expected;
  for (const auto& n : sim_->scenario().networks) expected.insert(wc::drv::MacToText(n.bssid.data(), false));
  EXPECT_EQ(shown, expected);

  // Every row agrees with the driver's own answer, read once more now.
  DWORD needed = 0;
  // Without a buffer the call only reports the size needed; the second call fills a buffer of that
  // size.
  adapter_->GetBssidList(nullptr, 0, &needed);
  std::vector<BYTE> raw(needed);
  DWORD got = 0;
  ASSERT_TRUE(adapter_->GetBssidList(raw.data(), needed, &got));
  // Only the bytes the driver reports as written are decoded, not the whole buffer.
  const WLAN_BSSID_LIST now = DecodeBssidList(raw.data(), got);
  ASSERT_EQ(now.size(), static_cast<std::size_t>(Networks().GetItemCount()));
  for (std::size_t i = 0; i < now.size(); ++i) {
    const wc::pages::SurveyRow row = wc::pages::SurveyRowOf(now[i]);
    // The comparison goes by position, so it checks the order of the rows along with their texts.
    EXPECT_EQ(Row(static_cast<int>(i)), std::vector<std::string>(row.begin(), row.end())) << i;
  }
  // The WEP network and the ad hoc cell.
  const auto ssids = Column(1);
  const auto wep = Column(wc::pages::kColWep);
  const auto mode = Column(wc::pages::kColMode);
  const auto at = [&](const char* ssid) {
    return static_cast<std::size_t>(std::find(ssids.begin(), ssids.end(), ssid) - ssids.begin());
  };
  // A name that is missing gives ssids.size(), so this stops the test before wep is read past its
  // end.
  ASSERT_LT(at("kestrel-office"), ssids.size());
  EXPECT_EQ(wep[at("kestrel-office")], "On");
  EXPECT_EQ(wep[at("velmor-home")], "Off");
  ASSERT_LT(at("lan-party"), ssids.size());
  EXPECT_EQ(mode[at("lan-party")], "Ad hoc");
  EXPECT_EQ(Column(wc::pages::kColChannel)[at("cafe-corner")], "1");
  EXPECT_EQ(Column(wc::pages::kColRates)[at("cafe-corner")], "1M*, 2M*, 5.5M*, 11M*");
}

// A scan request the card does not answer is told at once (no wait for a scan
// that never started), and the list stays what the driver holds.
TEST_F(SiteSurvey, ARescanTheCardDoesNotTakeIsToldAndTheListStaysTheDrivers) {
  UseSim(wc::sim::DefaultScenarioText());
  loop_.advance(4000);
  Open();
  const int before = Networks().GetItemCount();
  // The new network is on the air but no scan has seen it yet. It shows whether a scan ran: the
  // count stays at before without one and rises by 1 with one.
  ASSERT_TRUE(AddNeighbour());
  int progress = 0;
  page_->SetScanProgress([&] {
    ++progress;
    CProgressDlg dlg;
    dlg.DoModal();
  });
  wc::sim::FaultSpec f;
  // The fault is limited to setting the scan OID, so reading the list still works. It strikes
  // once: the second Rescan below succeeds without the fault being removed.
  f.kind = wc::sim::CallKind::Set;
  f.oid = OID_WLAN_BSSID_LIST_SCAN;
  sim_->injectFault(f);
  const std::uint64_t t0 = loop_.nowMs();
  page_->PressButton(IDC_SURVEY_RESCAN);
  EXPECT_EQ(boxes_->texts(),
            std::vector<std::string>{"The card did not take the scan request. The list shows the networks it found last."});
  // The message is cleared so that the later check for no texts covers the second press only.
  boxes_->clear();
  EXPECT_EQ(progress, 0);
  // No virtual time has passed, so the page neither ran the dialog nor waited in some other way.
  EXPECT_EQ(loop_.nowMs(), t0);
  EXPECT_EQ(Networks().GetItemCount(), before);
  // The driver answers again: the next Rescan finds the new network.
  page_->PressButton(IDC_SURVEY_RESCAN);
  EXPECT_EQ(progress, 1);
  EXPECT_TRUE(boxes_->texts().empty());
  EXPECT_EQ(Networks().GetItemCount(), before + 1);
}

TEST_F(SiteSurvey, RescanPicksUpANetworkThatAppeared) {
  UseSim(wc::sim::DefaultScenarioText());
  loop_.advance(4000);
  Open();
  // The count is taken before the neighbour is added, so the difference of 1 belongs to the
  // rescan.
  const int before = Networks().GetItemCount();
  ASSERT_TRUE(AddNeighbour());
  // Running the dialog lets virtual time pass, and the simulated card needs that time to finish
  // its scan before the page reads the list.
  page_->SetScanProgress([&] {
    CProgressDlg dlg;
    dlg.DoModal();
  });
  page_->PressButton(IDC_SURVEY_RESCAN);
  EXPECT_EQ(Networks().GetItemCount(), before + 1);
  const auto ssids = Column(1);
  // The count alone could rise through some other network, so the new one is also looked up by its
  // SSID.
  EXPECT_NE(std::find(ssids.begin(), ssids.end(), "new-neighbour"), ssids.end());
}

}  // namespace
