// The Station List page: its row texts as tables, both forms on scripted answers,
// and the stations of the simulated air in access-point mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

#include <QTreeWidget>

#include "pages/ScanResultApList.h"
#include "res/dialog_157_stations.h"
#include "tests/pages/PageFixture.h"

namespace {

using namespace wc::res;
using wc::ndis::Request;
using wc::ndis::Status;

// Sets the time zone for one scope (POSIX rules, no zone files needed).
class TimeZone {
 public:
  // The destructor puts the old zone back, so a TimeZone must live as long as the code that
  // formats local times. Zone strings use POSIX signs, which count westward: "UTC-1" is one hour
  // ahead of UTC and "EST5" is five hours behind.
  explicit TimeZone(const char* tz) {
    // Copied into a string because the pointer getenv returns may stop being valid once setenv
    // changes the variable.
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    // The C library keeps its own parsed copy of TZ; tzset makes it read the new value.
    tzset();
  }
  ~TimeZone() {
    if (old_) setenv("TZ", old_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  // Empty when TZ was not set at all, so the destructor can tell "unset" from "set to an empty
  // string".
  std::optional<std::string> old_;
};

// Converts Unix seconds to a FILETIME, which counts 100-nanosecond ticks from 1 January 1601.
// Seconds are scaled by 10,000,000 and moved by the ticks between 1601 and 1970, so 0 gives
// 116444736000000000. The sum is done signed, so moments between 1601 and 1970 work too; the
// result is then split into its low and high halves.
FILETIME FileTimeOfUnix(std::int64_t seconds) {
  const std::uint64_t ticks = std::uint64_t(seconds * 10000000 + 116444736000000000);
  return FILETIME{DWORD(ticks), DWORD(ticks >> 32)};
}

constexpr std::int64_t kChristmasEve2004 = 1103893509;  // 13:05:09 UTC, 24 December 2004

// Each row pins one rule of the text: local time, month before day, and an empty string once the
// top bit of the 64-bit value is set. In the EST5 row, 14 hours before 13:05:09 is 23:05:09 UTC on
// the 23rd, which is 18:05:09 there. One tick before 1970 must round down to 23:59:59; cutting
// towards zero would show 1970 instead.
TEST(StationListTexts, AssociationTime) {
  struct Case {
    const char* name;
    const char* tz;
    FILETIME time;
    const char* text;
  } cases[] = {
      {"UTC", "UTC0", FileTimeOfUnix(kChristmasEve2004), "13:05:09 12/24/2004"},
      {"a system at UTC+1", "UTC-1", FileTimeOfUnix(kChristmasEve2004), "14:05:09 12/24/2004"},
      {"west of UTC, the day before", "EST5", FileTimeOfUnix(kChristmasEve2004 - 14 * 3600), "18:05:09 12/23/2004"},
      {"summer time by the zone's rules", "CET-1CEST,M3.5.0,M10.5.0/3", FileTimeOfUnix(1120000000),
       "01:06:40 06/29/2005"},
      {"the first moment the record can hold", "UTC0", FILETIME{0, 0}, "00:00:00 01/01/1601"},
      {"a fraction of a second before 1970 rounds down", "UTC0", FILETIME{DWORD(116444735999999999ull),
                                                                     DWORD(116444735999999999ull >> 32)},
       "23:59:59 12/31/1969"},
      {"beyond what is a time", "UTC0", FILETIME{0, 0x80000000u}, ""},
  };
  for (const Case& c : cases) {
    // Built anew for each row and undone at the end of the pass, so no row inherits the zone of
    // the one before.
    TimeZone zone(c.tz);
    EXPECT_EQ(wc::pages::AssociationTimeText(c.time), c.text) << c.name;
  }
}

// The expected levels fit two percent per dB above -90 dBm, held between 1 and 100: -50 gives 40 *
// 2 = 80, -89 gives 2, and -90 gives 1 rather than 0. The lowest LONG checks that an extreme
// reading also ends at 1 %. The second table shows that the form and the Add To button are
// separate choices: families 2 and 7 both use the details form, but only 2 offers the button.
TEST(StationListTexts, SignalAndForms) {
  struct Signal {
    LONG dbm;
    const char* text;
  } levels[] = {{-50, "80 %"}, {-95, "1 %"}, {-90, "1 %"}, {-89, "2 %"}, {-40, "100 %"}, {0, "100 %"},
                 {LONG(0x80000000u), "1 %"}};
  for (const Signal& s : levels) EXPECT_EQ(wc::pages::StationSignalText(s.dbm), s.text) << s.dbm;

  struct Form {
    int family;
    CScanResultApList::Form form;
    bool addTo;
  } forms[] = {{1, CScanResultApList::Form::Addresses, false},
               {2, CScanResultApList::Form::Details, true},
               {3, CScanResultApList::Form::Addresses, false},
               {7, CScanResultApList::Form::Details, false},
               {0, CScanResultApList::Form::Addresses, false}};
  for (const Form& f : forms) {
    EXPECT_EQ(CScanResultApList::FormOf(static_cast<ChipFamily>(f.family)), f.form) << f.family;
    EXPECT_EQ(CScanResultApList::OffersAddTo(static_cast<ChipFamily>(f.family)), f.addTo) << f.family;
  }
}

// ---------------------------------------------------------------------------
// Scripted answers

struct Station {
  const char* mac;
  // Shown by the page as a letter: 0 is B, 1 is G and 2 is A.
  DWORD type;
  std::int64_t associated;  // Unix seconds
  LONG dbm;
};

// Builds a station details record: a 4-byte count, then 28-byte entries. The count is written as
// given and need not match the stations, which lets a test claim more than it supplies. The buffer
// has the full record size, with unused entries left zero; stations beyond kMax are dropped.
std::vector<std::uint8_t> DetailsPayload(DWORD count, const std::vector<Station>& stations) {
  std::vector<std::uint8_t> b(WLAN_STATION_DETAILS::kSize, 0);
  wc::drv::StoreLe32(b.data(), count);
  for (std::size_t i = 0; i < stations.size() && i < WLAN_STATION_DETAILS::kMax; ++i) {
    // Offsets within an entry: index 0, MAC 4, type 12, time 16 and 20, signal 24. The second
    // station starts at byte 32, so its MAC is at 36 and its signal at 56. The two bytes after the
    // MAC stay zero.
    BYTE* e = b.data() + 4 + 28 * i;
    // Entry indexes start at 1, not 0.
    wc::drv::StoreLe32(e, DWORD(i + 1));
    wc::sim::Mac mac{};
    EXPECT_TRUE(wc::sim::ParseMac(stations[i].mac, &mac));
    std::memcpy(e + 4, mac.data(), 6);
    wc::drv::StoreLe32(e + 12, stations[i].type);
    const FILETIME ft = FileTimeOfUnix(stations[i].associated);
    wc::drv::StoreLe32(e + 16, ft.dwLowDateTime);
    wc::drv::StoreLe32(e + 20, ft.dwHighDateTime);
    wc::drv::StoreLe32(e + 24, DWORD(stations[i].dbm));
  }
  return b;
}

// Builds the plain list record: a 4-byte count, then 24-byte entries with the MAC 4 bytes into
// each. The rest of an entry stays zero, and the count matches the addresses given.
std::vector<std::uint8_t> ListPayload(const std::vector<const char*>& macs) {
  std::vector<std::uint8_t> b(WLAN_STATION_LIST::kSize, 0);
  wc::drv::StoreLe32(b.data(), DWORD(macs.size()));
  for (std::size_t i = 0; i < macs.size(); ++i) {
    wc::sim::Mac mac{};
    EXPECT_TRUE(wc::sim::ParseMac(macs[i], &mac));
    std::memcpy(b.data() + 4 + 24 * i + 4, mac.data(), 6);
  }
  return b;
}

class StationList : public wc::test::PageFixture {
 protected:
  void DestroyPage() override { page_.reset(); }
  // Set the answers before calling this: the details form already queries while it is being
  // created. For the same reason the adapter is handed over before Create. A failed ASSERT here
  // leaves only this helper, not the calling test.
  void Open(bool withAdapter = true) {
    page_ = std::make_unique<CScanResultApList>();
    page_->SetMainWnd(main_.get());
    if (withAdapter) page_->SetAdapter(adapter_.get());
    ASSERT_TRUE(page_->Create(CScanResultApList::IDD, main_.get()));
  }
  CListCtrl& List() { return page_->m_list; }
  std::vector<std::string> Column(int c) {
    std::vector<std::string> out;
    for (int r = 0; r < List().GetItemCount(); ++r) out.push_back(List().GetItemText(r, c));
    return out;
  }
  // Reads the headings from the Qt tree widget behind the list control, so the test sees the text
  // the user sees.
  std::vector<std::string> Headings() {
    std::vector<std::string> out;
    QTreeWidget* tv = qobject_cast<QTreeWidget*>(List().widget());
    for (int c = 0; c < List().GetColumnCount(); ++c) out.push_back(tv->headerItem()->text(c).toStdString());
    return out;
  }
  CWnd* AddTo() { return page_->GetDlgItem(IDC_STATIONS_ADD_TO); }
  // Asks the event loop whether this page's station timer is pending, without letting time pass.
  bool Ticking() const { return uiLoop().hasTimer(page_->GetSafeHwnd(), CScanResultApList::TIMER_STATIONS); }
  // Counts the queries for one OID that the current script has recorded, so it needs a script in
  // place. The count grows over the test; to check that nothing more is asked, compare it before
  // and after.
  int Queries(DWORD oid) const {
    int n = 0;
    for (const auto& r : script_->requests()) n += r.type == wc::ndis::RequestType::Query && r.oid == oid;
    return n;
  }

  std::unique_ptr<CScanResultApList> page_;
};

TEST_F(StationList, DetailsFormWithNoStationsDisablesAddTo) {
  UseScript(2);
  script_->Answer(OID_WLAN_STATION_DETAILS, DetailsPayload(0, {}));
  Open();
  EXPECT_EQ(page_->Family(), ChipFamily::Wlan11g);
  EXPECT_EQ(Headings(), (std::vector<std::string>{"MAC Address", "Type", "Association Time", "RSSI"}));
  EXPECT_EQ(List().GetItemCount(), 0);
  ASSERT_NE(AddTo(), nullptr);
  EXPECT_TRUE(AddTo()->GetStyle() & WS_VISIBLE);
  EXPECT_FALSE(AddTo()->IsWindowEnabled());
  // The mask lets other extended styles be present while requiring all three of these.
  EXPECT_EQ(List().GetExtendedStyle() & (LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_ONECLICKACTIVATE),
            DWORD(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_ONECLICKACTIVATE));
}

TEST_F(StationList, DetailsFormShowsEachStationAndHandsOneToAccessControl) {
  TimeZone zone("UTC-1");
  UseScript(2);
  script_->Answer(OID_WLAN_STATION_DETAILS, DetailsPayload(3, {{"00-0C-F1-10-20-01", 1, kChristmasEve2004, -50},
                                                              {"00-40-96-10-20-03", 0, kChristmasEve2004 + 61, -95},
                                                              {"00-0C-F1-AB-CD-EF", 2, kChristmasEve2004, -70}}));
  Open();
  EXPECT_EQ(Column(0), (std::vector<std::string>{"00-0c-f1-10-20-01", "00-40-96-10-20-03", "00-0c-f1-ab-cd-ef"}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"G", "B", "A"}));
  // The zone is one hour ahead of UTC, and the second station joined 61 seconds later: 14:05:09
  // becomes 14:06:10.
  EXPECT_EQ(Column(2),
            (std::vector<std::string>{"14:05:09 12/24/2004", "14:06:10 12/24/2004", "14:05:09 12/24/2004"}));
  EXPECT_EQ(Column(3), (std::vector<std::string>{"80 %", "1 %", "40 %"}));
  EXPECT_TRUE(AddTo()->IsWindowEnabled());
  for (int c = 0; c < 4; ++c) EXPECT_GT(List().GetColumnWidth(c), 0) << c;

  // Nothing chosen: nothing sent.
  page_->PressButton(IDC_STATIONS_ADD_TO);
  EXPECT_TRUE(main_->Of(WM_ACL_ADD_STATION).empty());

  // A list control keeps the selected state and the selection mark apart, so both are set to
  // imitate a click on the second row.
  List().SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  List().SetSelectionMark(1);
  page_->PressButton(IDC_STATIONS_ADD_TO);
  ASSERT_EQ(main_->Of(WM_ACL_ADD_STATION).size(), 1u);
  EXPECT_EQ(main_->Of(WM_ACL_ADD_STATION)[0].text, "00-40-96-10-20-03");

  // Activation and Refresh read again; no timer in this form.
  script_->Answer(OID_WLAN_STATION_DETAILS, DetailsPayload(1, {{"00-0C-F1-10-20-01", 1, kChristmasEve2004, -50}}));
  ASSERT_TRUE(page_->OnSetActive());
  EXPECT_FALSE(Ticking());
  EXPECT_EQ(List().GetItemCount(), 1);
  // The new, empty answer is in place before time advances, so a stray poll would empty the list
  // and be noticed.
  script_->Answer(OID_WLAN_STATION_DETAILS, DetailsPayload(0, {}));
  loop_.advance(10000);
  EXPECT_EQ(List().GetItemCount(), 1) << "the 802.11g form reads on demand only";
  page_->PressButton(IDC_STATIONS_REFRESH);
  EXPECT_EQ(List().GetItemCount(), 0);
  EXPECT_FALSE(AddTo()->IsWindowEnabled());
  EXPECT_EQ(Queries(OID_WLAN_STATION_LIST), 0);
}

TEST_F(StationList, AddressFormPollsEveryTwoSecondsWhileVisible) {
  UseScript(1);
  script_->Answer(OID_WLAN_STATION_LIST, ListPayload({"00-40-96-10-20-03"}));
  Open();
  EXPECT_EQ(Headings(), (std::vector<std::string>{"MAC Address"}));
  EXPECT_EQ(List().GetItemCount(), 0) << "the list opens with the (empty) list it holds";
  EXPECT_FALSE(AddTo()->GetStyle() & WS_VISIBLE);
  EXPECT_EQ(Queries(OID_WLAN_STATION_LIST), 0);

  ASSERT_TRUE(page_->OnSetActive());
  EXPECT_TRUE(Ticking());
  EXPECT_EQ(Column(0), (std::vector<std::string>{"00-40-96-10-20-03"}));

  script_->Answer(OID_WLAN_STATION_LIST, ListPayload({"00-40-96-10-20-03", "00-40-96-10-20-04"}));
  // One millisecond short of the period still shows the old row; the next millisecond completes
  // 2000 and brings the second.
  loop_.advance(1999);
  EXPECT_EQ(List().GetItemCount(), 1);
  loop_.advance(1);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"00-40-96-10-20-03", "00-40-96-10-20-04"}));

  // A failed query keeps the last answer.
  script_->Fail(OID_WLAN_STATION_LIST);
  loop_.advance(2000);
  EXPECT_EQ(List().GetItemCount(), 2);

  // Leaving the page stops the polling.
  EXPECT_TRUE(page_->OnKillActive());
  EXPECT_FALSE(Ticking());
  // The following ten seconds would hold five polls if the timer were still running.
  const int before = Queries(OID_WLAN_STATION_LIST);
  loop_.advance(10000);
  EXPECT_EQ(Queries(OID_WLAN_STATION_LIST), before);

  // Refresh reads the plain list; the card-removed flag keeps the timer idle.
  script_->Answer(OID_WLAN_STATION_LIST, ListPayload({}));
  page_->PressButton(IDC_STATIONS_REFRESH);
  EXPECT_EQ(List().GetItemCount(), 0);
  ASSERT_TRUE(page_->OnSetActive());
  // Set after activation, when polling has started again; the six seconds below span three periods
  // in which no query may go out.
  page_->SetCardRemoved(TRUE);
  const int atRemoval = Queries(OID_WLAN_STATION_LIST);
  loop_.advance(6000);
  EXPECT_EQ(Queries(OID_WLAN_STATION_LIST), atRemoval);
}

TEST_F(StationList, DualBandUsesTheDetailsFormWithoutAddTo) {
  TimeZone zone("UTC0");
  UseScript(7);
  script_->Answer(OID_WLAN_STATION_DETAILS, DetailsPayload(1, {{"00-0C-F1-AB-CD-EF", 2, kChristmasEve2004, -60}}));
  // A different address from the one in the details, so a refresh that read the plain list would
  // show up in column 0.
  script_->Answer(OID_WLAN_STATION_LIST, ListPayload({"00-11-11-11-11-11"}));
  Open();
  EXPECT_EQ(Headings().size(), 4u);
  EXPECT_EQ(Column(1), (std::vector<std::string>{"A"}));
  EXPECT_EQ(Column(2), (std::vector<std::string>{"13:05:09 12/24/2004"}));
  EXPECT_FALSE(AddTo()->GetStyle() & WS_VISIBLE);
  ASSERT_TRUE(page_->OnSetActive());
  EXPECT_FALSE(Ticking());
  page_->PressButton(IDC_STATIONS_REFRESH);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"00-0c-f1-ab-cd-ef"})) << "Refresh reads the details too";
  EXPECT_EQ(Queries(OID_WLAN_STATION_LIST), 0);
}

TEST_F(StationList, AnswersThatClaimMoreStationsThanTheyHoldShowWhatIsThere) {
  UseScript(2);
  // 200 stations claimed, three entries sent.
  auto payload = DetailsPayload(200, {{"00-0C-F1-10-20-01", 1, kChristmasEve2004, -50},
                                      {"00-0C-F1-10-20-02", 1, kChristmasEve2004, -50},
                                      {"00-0C-F1-10-20-03", 1, kChristmasEve2004, -50}});
  // Delivers only the first 88 bytes, the count and three whole entries, so the number of rows
  // must come from the length received rather than from the 200 claimed.
  script_->AnswerCount(OID_WLAN_STATION_DETAILS, payload, 4 + 3 * 28);
  Open();
  EXPECT_EQ(List().GetItemCount(), 3);
  // A full answer that claims more than the record's room shows its 128.
  std::vector<Station> many;
  // All 128 share one MAC address, so the expected 128 rows also show that equal addresses are not
  // merged.
  for (int i = 0; i < 128; ++i) many.push_back({"00-0C-F1-00-00-00", 1, kChristmasEve2004, -50});
  script_->Answer(OID_WLAN_STATION_DETAILS, DetailsPayload(5000, many));
  page_->PressButton(IDC_STATIONS_REFRESH);
  EXPECT_EQ(List().GetItemCount(), 128);
  // A list answer that breaks off inside its second entry shows one.
  script_.reset();
  UseScript(1);
  page_->SetAdapter(adapter_.get());
  // Cuts the answer at 38 bytes. The second entry starts at byte 28 and its MAC fills bytes 32 to
  // 37, so the address arrives whole but the entry does not, and it must still be left out.
  script_->AnswerCount(OID_WLAN_STATION_LIST, ListPayload({"00-40-96-10-20-03", "00-40-96-10-20-04"}), 4 + 24 + 10);
  ASSERT_TRUE(page_->OnSetActive());
  EXPECT_EQ(Headings().size(), 1u) << "the form follows the new card's family";
  EXPECT_EQ(Column(0), (std::vector<std::string>{"00-40-96-10-20-03"}));
}

// Activation still succeeds with no adapter, and Refresh leaves the list empty; no timer is
// started, as there is nothing to poll.
TEST_F(StationList, WithoutAnAdapterNothingIsAsked) {
  Open(false);
  EXPECT_EQ(page_->Family(), ChipFamily::None);
  EXPECT_TRUE(page_->OnSetActive());
  EXPECT_FALSE(Ticking());
  page_->PressButton(IDC_STATIONS_REFRESH);
  EXPECT_EQ(List().GetItemCount(), 0);
}

// ---------------------------------------------------------------------------
// The simulated air

// The shipped access-point scenario: three stations, one of them 802.11b.
TEST_F(StationList, StationsOfTheAirComeAndGo) {
  TimeZone zone("UTC0");
  wc::sim::Scenario air = wc::sim::LoadScenarioFile(WC_AP_SCENARIO);
  // Starts the simulated clock at a known moment, so the dates shown do not depend on the day the
  // test runs.
  air.clockEpoch = kChristmasEve2004;
  UseSim(std::move(air));
  // Gives the stations time to associate before the page reads them on opening.
  loop_.advance(1000);
  Open();
  EXPECT_EQ(Column(0), (std::vector<std::string>{"00-0c-f1-10-20-01", "00-0c-f1-10-20-02", "00-40-96-10-20-03"}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"G", "G", "B"}));
  // Associated about a second after the air started.
  for (const std::string& t : Column(2)) EXPECT_EQ(t.substr(8), " 12/24/2004") << t;
  for (const std::string& t : Column(3)) EXPECT_NE(t, "") << t;

  wc::sim::Mac gone{};
  ASSERT_TRUE(wc::sim::ParseMac("00-0C-F1-10-20-02", &gone));
  ASSERT_TRUE(sim_->removeStation(gone));
  wc::sim::StationSpec a;
  ASSERT_TRUE(wc::sim::ParseMac("00-0C-F1-10-20-09", &a.mac));
  a.type = 1;
  a.signal = -55;
  ASSERT_TRUE(sim_->addStation(a));
  loop_.advance(1000);
  page_->PressButton(IDC_STATIONS_REFRESH);
  // The departed station leaves no gap, and the newcomer is listed last.
  EXPECT_EQ(Column(0), (std::vector<std::string>{"00-0c-f1-10-20-01", "00-40-96-10-20-03", "00-0c-f1-10-20-09"}));
  // About -55 dBm: near 70 %.
  const int percent = std::atoi(Column(3)[2].c_str());
  // By the two-percent rule -55 dBm is 70 %; the bounds allow readings from -65 to -45 dBm.
  EXPECT_GE(percent, 50);
  EXPECT_LE(percent, 90);
}

}  // namespace
