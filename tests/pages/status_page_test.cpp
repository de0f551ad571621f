// The Status page against the simulated driver on the virtual clock: a small
// main window records what the page sends and posts, the air decides the link.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <unistd.h>

#include "driver/WlanAdapter.h"
#include "pages/Config.h"
#include "platform/base/strutil.h"
#include "platform/ndis/driver.h"
#include "platform/registry/registry.h"
#include "profiles/ConfigurationDlg.h"
#include "res/dialog_136_status.h"
#include "res/resources.h"
#include "res/messages.h"
#include "tests/SandboxFixture.h"
#include "tests/driver/BoxNotifier.h"
#include "sim/SimDriver.h"

namespace {

using namespace wc::res;

// RecordingMain's constructor, AddMainTemplate in SetUp and each Create call use this one id, so
// the template has to be added before the window is created.
constexpr UINT kMainTemplate = 9102;

// These three addresses repeat BSSIDs from kAir. Tests use them to pick a network to change and to
// build the expected link text, so an edit in one place needs the same edit in the other.
const char* kHome = "00-0F-66-00-00-01";
const char* kWepOpen = "00-90-4C-00-00-10";
const char* kWepShared = "00-90-4C-00-00-11";

// A family-2 card that joins "home" at start, with WEP networks around it.
const char* kAir = R"({
  "seed": 7, "clockEpoch": 1103893509,
  "cards": [{"family": 2, "mac": "00-1D-9C-4A-21-07", "ip": {"dhcp": true},
             "parameters": {"Ssid": "home", "RadioOn": "1"}}],
  "networks": [
    {"bssid": "00-0F-66-00-00-01", "ssid": "home", "channel": 6, "signal": -50,
     "dhcp": {"address": "192.168.1.23", "mask": "255.255.255.0", "gateway": "192.168.1.1", "dns": ["192.168.1.1"]}},
    {"bssid": "00-90-4C-00-00-10", "ssid": "wep-open", "channel": 3, "signal": -45,
     "wep": {"keys": ["0A1B2C3D4E"], "auth": "open"}},
    {"bssid": "00-90-4C-00-00-11", "ssid": "wep-shared", "channel": 9, "signal": -45,
     "wep": {"keys": ["0A1B2C3D4E"], "auth": "shared"}}
  ]
})";

// The same card as an access point.
const char* kApAir = R"({
  "seed": 9,
  "cards": [{"family": 2, "ip": {"address": "192.168.50.1", "mask": "255.255.255.0"},
             "parameters": {"Ssid": "my-ap", "BssType": "3", "DeviceType": "2", "Channel": "6", "ApMode": "1",
                            "RadioOn": "1"}}],
  "stations": [{"mac": "00-0C-F1-10-20-01", "type": "g", "signal": -50}]
})";

// A malformed address marks the test as failed but still returns a value, because the ASSERT
// macros can only be used in functions that return void.
wc::sim::Mac MacOf(const char* text) {
  wc::sim::Mac mac{};
  EXPECT_TRUE(wc::sim::ParseMac(text, &mac)) << text;
  return mac;
}

// The simulated driver with some queries answered by fixed 32-bit values.
class OverridingDriver : public wc::ndis::ForwardingDriver {
 public:
  OverridingDriver(std::shared_ptr<wc::sim::SimDriver> sim, std::map<std::uint32_t, std::uint32_t> answers)
      : ForwardingDriver(std::move(sim)), answers_(std::move(answers)) {}
  // Only a query for a listed oid is answered here. Sets, other oids and buffers under four bytes
  // go on to the simulated driver, so the copy below cannot run past the caller's buffer.
  wc::ndis::Status request(std::intptr_t handle, wc::ndis::Request& r) override {
    auto it = answers_.find(r.oid);
    if (r.type != wc::ndis::RequestType::Query || it == answers_.end() || r.length < 4)
      return ForwardingDriver::request(handle, r);
    std::memcpy(r.buffer, &it->second, 4);
    // The caller is told that four bytes came back, as a driver answering with a 32-bit value
    // would report.
    r.bytesTransferred = 4;
    return wc::ndis::Status::Success;
  }

 private:
  std::map<std::uint32_t, std::uint32_t> answers_;
};

// One recorded message. The text is a copy because wParam carries only the address of the page's
// string, which reads differently after the next update.
struct Sent {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  std::string text;  // WM_TRAY_STATUS: the tip as it read when the message arrived
};

// Stands in for the main window: records the page's messages.
class RecordingMain : public CDialog {
 public:
  RecordingMain() : CDialog(kMainTemplate) {}
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // These four messages are recorded and answered with 0 without reaching CDialog; everything
    // else takes the normal dialog path.
    if (msg == WM_TRAY_STATUS || msg == WM_CARD_GONE || msg == WM_MEDIA_CHANGED || msg == WM_SET_PAGE_LAYOUT) {
      // Only WM_TRAY_STATUS carries a string address in wParam. For the other messages it is a
      // plain value, so it must not be dereferenced.
      std::string text = msg == WM_TRAY_STATUS ? *reinterpret_cast<const std::string*>(wParam) : "";
      sent.push_back({msg, wParam, lParam, text});
      return 0;
    }
    return CDialog::WindowProc(msg, wParam, lParam);
  }
  // Returns copies in order of arrival, so a result stays usable after a test clears sent.
  std::vector<Sent> Of(UINT msg) const {
    std::vector<Sent> out;
    for (const Sent& s : sent)
      if (s.msg == msg) out.push_back(s);
    return out;
  }
  std::vector<Sent> sent;
};

// Each test gets a sandbox, a recording main window and a page that is built but not yet created.
// Open() then supplies the simulated air, the driver and the adapter. Tests that run several cases
// call TearDown() and SetUp() themselves, so both must work repeatedly on the same fixture object.
class StatusPage : public wc::test::SandboxFixture {
 protected:
  StatusPage() : SandboxFixture("wcpanel-status") {}
  void SetUp() override {
    SandboxFixture::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so the failure has to be
    // checked here before anything is built on a sandbox that is not there.
    if (HasFatalFailure()) return;
    InstallStatusPageResources();
    main_ = std::make_unique<RecordingMain>();
    page_ = std::make_unique<CConfig>();
    AddMainTemplate(kMainTemplate);
  }
  void TearDown() override {
    // The page was given raw pointers to the main window and the adapter, so it goes first. The
    // adapter goes before the driver it was opened through, and the box check comes after all of
    // them so that messages raised while closing count too.
    page_.reset();
    main_.reset();
    adapter_.reset();
    wc::ndis::installDriver(nullptr);
    ExpectNoBoxes();
    SandboxFixture::TearDown();
  }

  // Loads the air and opens the page on its first card, as the main window does.
  void Open(const char* scenario = kAir, unsigned osKind = 10000) {
    LoadSim(scenario);
    // With no prepared answers the simulator is installed directly; otherwise it is wrapped, and
    // queries not listed still reach it.
    if (answers_.empty())
      wc::ndis::installDriver(sim_);
    else
      wc::ndis::installDriver(std::make_shared<OverridingDriver>(sim_, answers_));
    // The card is opened through the installed driver, so this has to follow installDriver.
    OpenFirstCard(static_cast<int>(osKind));
    ASSERT_TRUE(main_->Create(kMainTemplate));
    // Main window, adapter, system kind and GUID are all set before Create, because the page reads
    // them while it initialises: it shows the first status and decides which timers to start.
    page_->SetMainWnd(main_.get());
    page_->SetAdapter(adapter_.get());
    page_->m_uOsKind = osKind;
    // Drops the first and last character, so a 38-character GUID in braces becomes the 36
    // characters between them.
    page_->m_strAdapterGuid = card_.guid.substr(1, card_.guid.size() - 2);
    ASSERT_TRUE(page_->Create(CConfig::IDD, main_.get()));
  }
  std::string Text(int id) const { return page_->GetDlgItemText(id); }
  bool HasTimer(UINT id) const { return uiLoop().hasTimer(page_->GetSafeHwnd(), id); }
  Sent LastTray() const {
    auto all = main_->Of(WM_TRAY_STATUS);
    return all.empty() ? Sent{0, 0, 0, "<none>"} : all.back();
  }
  // Ticks of the 1.5 s timers.
  void Ticks(int n) { loop_.advance(1500u * static_cast<unsigned>(n)); }

  // Queries the driver answers with these values instead of the air's (set before Open).
  std::map<std::uint32_t, std::uint32_t> answers_;
  // The driver layer's messages become boxes at once, where the recorder sees them.
  BoxNotifier notifier_;
  // Members are destroyed in reverse order, so with main_ declared before page_ the page still
  // goes first if TearDown has not released them.
  std::unique_ptr<RecordingMain> main_;
  std::unique_ptr<CConfig> page_;
};

// Follows one page from opening through association to the first address refresh, checking that
// the fields, bars, timers and tray message agree at each stage.
TEST_F(StatusPage, StartsDisconnectedThenShowsTheAssociatedLink) {
  Open();
  // The card is still searching when the page opens.
  EXPECT_EQ(Text(IDC_STATUS_PROFILE), "(default)");
  EXPECT_EQ(Text(IDC_STATUS_LINK), "Disconnected");
  EXPECT_EQ(Text(IDC_STATUS_MAC), "00-1D-9C-4A-21-07");
  EXPECT_EQ(Text(IDC_STATUS_SSID), "home");  // from the stored "Ssid" parameter
  EXPECT_TRUE(HasTimer(CConfig::TIMER_STATUS));
  EXPECT_TRUE(HasTimer(CConfig::TIMER_REFRESH));
  EXPECT_TRUE(HasTimer(CConfig::TIMER_SCAN_STATE));
  // Lets queued work run without asking for any time to pass, so the single tray message counted
  // next comes from opening the page and not from a timer tick.
  loop_.runPending();
  ASSERT_EQ(main_->Of(WM_TRAY_STATUS).size(), 1u);
  EXPECT_EQ(LastTray().text, "Disconnected\r\nHw Radio:On\r\nDriver: simulated");
  // Level 4 is the disconnected state. It is outside what TrayLevel returns in the cases below,
  // which give 0 to 3.
  EXPECT_EQ(LastTray().lParam, 4);

  // Three ticks are 4.5 s, enough for the card to find and join "home" but short of the 8 s
  // refresh.
  Ticks(3);
  const Sent tray = LastTray();
  EXPECT_EQ(tray.text, "Connect to: home\r\nTx Link Speed: 54 Mbps\r\nHw Radio :On\r\nDriver: simulated");
  EXPECT_EQ(tray.lParam, 1);  // about -50 dBm: 80 %
  // The tip travels by address: always the page's own string.
  EXPECT_EQ(reinterpret_cast<const std::string*>(tray.wParam), &page_->TipText());

  EXPECT_EQ(Text(IDC_STATUS_LINK), std::string("Connected: ") + kHome);
  EXPECT_EQ(Text(IDC_STATUS_NETWORK_TYPE), "Infrastructure Station");
  EXPECT_EQ(Text(IDC_STATUS_CHANNEL), "6");
  EXPECT_EQ(Text(IDC_STATUS_TX_RATE), "54 Mbps");
  // The scan state timer serves the disconnected display only, so it has to be gone once the link
  // is up.
  EXPECT_FALSE(HasTimer(CConfig::TIMER_SCAN_STATE));
  // The signal shows as dBm text and on both bars, from one reading.
  EXPECT_EQ(Text(IDC_STATUS_DBM), wc::Format("%d dBm", page_->m_iRssi));
  // A reading of -50 dBm gives 2 * -50 + 180 = 80. The lower clamp keeps a connected signal at 1
  // or more: -90 dBm would give 0 and shows as 1, while -40 dBm and above give 100.
  EXPECT_EQ(page_->m_iSignal, std::clamp(2 * page_->m_iRssi + 180, 1, 100));
  EXPECT_GE(page_->m_iSignal, 50);
  EXPECT_EQ(page_->m_barSignal.GetPos(), page_->m_iSignal);
  EXPECT_EQ(Text(IDC_STATUS_SIGNAL_VALUE), std::to_string(page_->m_iSignal));
  EXPECT_EQ(page_->m_barLinkQuality.GetPos(), page_->m_iLinkQuality);
  EXPECT_EQ(Text(IDC_STATUS_QUALITY_VALUE), std::to_string(page_->m_iLinkQuality));

  // The address block follows on the 8 s refresh.
  loop_.advance(4000);
  // The clock now stands at 4.5 s + 4 s = 8.5 s after opening, so the 8 s refresh has run once.
  EXPECT_EQ(Text(IDC_STATUS_IP), "192.168.1.23");
  EXPECT_EQ(Text(IDC_STATUS_MASK), "255.255.255.0");
  EXPECT_EQ(Text(IDC_STATUS_GATEWAY), "192.168.1.1");
  EXPECT_EQ(Text(IDC_STATUS_DNS), "192.168.1.1");
  EXPECT_EQ(Text(IDC_STATUS_DHCP), "DHCP Enabled");
  EXPECT_TRUE(page_->GetDlgItem(IDC_STATUS_DHCP)->IsWindowEnabled());
  EXPECT_TRUE(main_->Of(WM_CARD_GONE).empty());
}

// Link quality is the low byte of the driver's value, shown without clamping: a
// value above 100 lies outside the bar's range, so bar 1369 paints only the
// button face, without gradient or text. Judged on the bar's pixels.
TEST_F(StatusPage, LinkQualityAboveTheRangeLeavesItsBarBlank) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  struct Case {
    // Only the low byte counts: 0x132 is 306 but shows as 0x32 = 50, and 0x196 shows as 0x96 =
    // 150, which is still above the bar's range.
    std::uint32_t raw;
    const char* shown;  // edit 1238
    bool blank;
    bool full;  // the gradient reaches the right edge
  } cases[] = {
      {100, "100", false, true}, {0x132, "50", false, false}, {0, "0", false, false},
      {101, "101", true, false}, {0x196, "150", true, false}, {0xFF, "255", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    // The framework has already run SetUp, so each case first takes that state down and builds a
    // new one. The last case is taken down by the framework, which keeps the calls paired.
    TearDown();
    SetUp();
    // Must come before Open, which looks at answers_ when it chooses the driver to install.
    answers_ = {{OID_WLAN_LINK_QUALITY, c.raw}};
    Open();
    // Qt then treats the window as shown, with layout and painting, without putting it on a
    // screen. The attribute has to be set before the window is shown.
    main_->widget()->setAttribute(Qt::WA_DontShowOnScreen, true);
    main_->ShowWindow(SW_SHOW);
    page_->ShowWindow(SW_SHOW);
    Ticks(3);
    // The bars are fed only while connected, so without the link the pixel checks below would
    // judge an empty bar.
    ASSERT_EQ(Text(IDC_STATUS_LINK), std::string("Connected: ") + kHome);
    EXPECT_EQ(Text(IDC_STATUS_QUALITY_VALUE), c.shown);

    CPercentBar& bar = page_->m_barLinkQuality;
    // Invalidates the bar, delivers the events Qt has queued for it and grabs the result, so each
    // image reflects the current value of m_bShowText.
    auto render = [&] {
      bar.Invalidate(FALSE);
      QCoreApplication::sendPostedEvents();
      return bar.widget()->grab().toImage();
    };
    // The bar is drawn with and without its text. Pixels that differ between the two images belong
    // to the text, whatever colour the gradient has behind them.
    const QImage img = render();
    bar.m_bShowText = FALSE;
    const QImage plain = render();
    bar.m_bShowText = TRUE;
    ASSERT_GT(img.width(), 20);
    // Converts Qt's pixel order to a COLORREF, so that pixels can be compared with the system
    // colour and with RGB values.
    auto at = [](const QImage& im, int x, int y) {
      return RGB(qRed(im.pixel(x, y)), qGreen(im.pixel(x, y)), qBlue(im.pixel(x, y)));
    };
    // Inside the one-pixel frame.
    const int left = 1, right = img.width() - 2, mid = img.height() / 2;
    // Counts are gathered over the whole inner area and judged afterwards, which gives one failure
    // per property instead of one per pixel.
    int faceCount = 0, inside = 0, textPixels = 0, textAtEdges = 0;
    for (int y = 1; y < img.height() - 1; ++y)
      for (int x = left; x <= right; ++x) {
        ++inside;
        faceCount += at(img, x, y) == face;
        const bool text = at(img, x, y) != at(plain, x, y);
        textPixels += text;
        // The edges are the outer quarters. For an image 200 pixels wide, left is 1 and right is
        // 198, so text at x < 51 or x > 148 counts as misplaced.
        textAtEdges += text && (x < left + img.width() / 4 || x > right - img.width() / 4);
      }
    if (c.blank) {
      EXPECT_EQ(faceCount, inside);
      EXPECT_EQ(textPixels, 0);
      // Gradient and text checks apply only to a bar that paints them.
      continue;
    }
    // The first column belongs to the first band that reaches past x = 0 (238
    // bands from RGB(175,238,238) to RGB(0,0,255) over the inner width).
    const double band = (right - left + 1) / 238.0;
    // Bands can be narrower than a pixel. With 198 inner pixels a band is about 0.83 wide: band 0
    // ends at pixel 0 and covers nothing, band 1 ends at 1.66, so i becomes 1 and the expected
    // colour is RGB(174, 237, 238).
    int i = 0;
    while (static_cast<int>((i + 1) * band) <= 0) ++i;
    EXPECT_EQ(at(img, left, mid), RGB(static_cast<int>(175 - i * 175 / 238.0), static_cast<int>(238 - i * 238 / 238.0),
                                      static_cast<int>(238 + i * 17 / 238.0)));
    // The image without text is used so that only the fill decides. At 100 the gradient reaches
    // the last column; at 50 and at 0 that column still shows the button face.
    EXPECT_EQ(at(plain, right, mid) != face, c.full);
    // The percentage text sits in the middle of the bar.
    EXPECT_GT(textPixels, 5);
    EXPECT_EQ(textAtEdges, 0);
  }
}

// The same page goes through all the cases, so the level is seen to fall and to rise again. By the
// signal formula -70 dBm is 40 (level 2), -84 dBm is 12 (level 3) and -60 dBm is 60 (level 1).
TEST_F(StatusPage, TrayLevelFollowsTheSignal) {
  Open();
  Ticks(3);
  struct Case {
    double dbm;
    LPARAM level;
  } cases[] = {{-50, 1}, {-70, 2}, {-84, 3}, {-60, 1}};
  for (const Case& c : cases) {
    ASSERT_TRUE(sim_->setSignal(MacOf(kHome), c.dbm));
    Ticks(2);
    // The failure text includes the page's own reading, because that reading, not the configured
    // strength, is what the level is computed from.
    EXPECT_EQ(LastTray().lParam, c.level) << c.dbm << " dBm read as " << page_->m_iRssi;
  }
}

// The order of the tests matters. Type 2 gives 1 whatever the key and signal; otherwise a bad key
// gives 3 even at signal 90 or 0; only then does the signal decide: 50 and above is 1, 25 to 49 is
// 2, 1 to 24 is 3, and 0 is 0.
TEST(StatusPageLevels, LevelByTypeKeyAndSignal) {
  struct Case {
    int type;
    BOOL keyOk;
    int signal;
    int level;
  } cases[] = {
      {0, TRUE, 100, 1}, {0, TRUE, 50, 1}, {0, TRUE, 49, 2}, {1, TRUE, 25, 2}, {0, TRUE, 24, 3},
      {0, TRUE, 1, 3},   {0, TRUE, 0, 0},  {0, FALSE, 90, 3}, {0, FALSE, 0, 3}, {2, TRUE, 0, 1},
      {2, FALSE, 10, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CConfig::TrayLevel(c.type, c.keyOk, c.signal), c.level) << c.type << "/" << c.keyOk << "/" << c.signal;
}

// For type 2 the caller's second argument is returned as it is, while types outside 0 to 2 give an
// empty text. Access point modes other than 1 and 2 fall back to the 11b text.
TEST(StatusPageTexts, NetworkTypeAndApModeTexts) {
  EXPECT_EQ(CConfig::NetworkTypeText(0, "x"), "Infrastructure Station");
  EXPECT_EQ(CConfig::NetworkTypeText(1, "x"), "Ad Hoc Station");
  EXPECT_EQ(CConfig::NetworkTypeText(2, "AP Mode"), "AP Mode");
  EXPECT_EQ(CConfig::NetworkTypeText(3, "x"), "");
  EXPECT_EQ(CConfig::NetworkTypeText(-1, "x"), "");
  EXPECT_EQ(CConfig::ApModeText(1), "AP (Mixed Mode)");
  EXPECT_EQ(CConfig::ApModeText(2), "AP (11g Mode)");
  EXPECT_EQ(CConfig::ApModeText(0), "AP (11b Mode)");
  EXPECT_EQ(CConfig::ApModeText(3), "AP (11b Mode)");
}

// Open authentication with a wrong key associates, but every frame fails to
// decrypt: the first error counter climbs and the tip says so.
TEST_F(StatusPage, WepKeyErrorShowsInTheTipWithLevelThree) {
  // The two keys differ in their last digit only; the second one is the network's key in kAir.
  struct Case {
    const char* key;
    bool error;
  } cases[] = {{"0A1B2C3D4F", true}, {"0A1B2C3D4E", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    TearDown();
    SetUp();
    Open();
    adapter_->SetAuthMode(0);
    adapter_->SetWepKey(TRUE, 0x80000000u, 0, c.key, FALSE);
    adapter_->SetWepStatus(TRUE);
    // The SSID is set last, so that the authentication mode, the key and WEP are already in place
    // when the card leaves "home" for this network.
    adapter_->SetSsid("wep-open", FALSE);
    Ticks(6);
    ASSERT_EQ(Text(IDC_STATUS_LINK), std::string("Connected: ") + kWepOpen);
    const Sent tray = LastTray();
    const std::string base = "Connect to: wep-open\r\nTx Link Speed: 54 Mbps\r\nHw Radio :On";
    // The error line goes between the radio line and the driver line, so the expected tip is put
    // together from its parts.
    EXPECT_EQ(tray.text, (c.error ? base + "\r\n WEP Key error!" : base) + "\r\nDriver: simulated");
    // At -45 dBm the signal is 90, which alone would be level 1; the key error overrides it with
    // 3.
    EXPECT_EQ(tray.lParam, c.error ? 3 : 1);  // -45 dBm
    EXPECT_EQ(page_->m_bKeyOk, c.error ? FALSE : TRUE);
  }
}

TEST_F(StatusPage, FirstConnectedTickComparesTheCounterWithZero) {
  Open();
  // The page learns the baseline only from its readings; a fresh page starts at 0.
  EXPECT_EQ(page_->m_uErrorBaseline, 0u);
  EXPECT_TRUE(page_->m_bKeyOk);
  Ticks(3);
  DWORD c1 = 0, c2 = 0, c3 = 0;
  // No virtual time passes between the last tick and this read, so the counter still has the value
  // the page saw.
  ASSERT_TRUE(adapter_->GetErrorCounters(&c1, &c2, &c3));
  EXPECT_EQ(page_->m_uErrorBaseline, c1);
  // With nothing earlier to compare against, the first difference is the counter itself: 0 or 1
  // leaves the key accepted, 2 or more reports an error.
  EXPECT_EQ(page_->m_bKeyOk, c1 < 2 ? TRUE : FALSE);
}

// An unplugged card and a hung one must look the same to the page: the media query fails, one
// WM_CARD_GONE is sent and the rest of the tick is skipped.
TEST_F(StatusPage, MediaQueryFailureSendsCardGone) {
  struct Case {
    const char* what;
    bool hang;
  } cases[] = {{"unplugged", false}, {"hung", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Open();
    Ticks(3);
    ASSERT_TRUE(main_->Of(WM_CARD_GONE).empty());
    ASSERT_TRUE(c.hang ? sim_->hang(card_.id) : sim_->unplug(card_.id));
    const std::size_t traysBefore = main_->Of(WM_TRAY_STATUS).size();
    Ticks(1);
    EXPECT_EQ(main_->Of(WM_CARD_GONE).size(), 1u);
    // The tick stops there: no tray update.
    EXPECT_EQ(main_->Of(WM_TRAY_STATUS).size(), traysBefore);
  }
}

TEST_F(StatusPage, SuspendedPageIgnoresItsTimers) {
  Open();
  Ticks(3);
  page_->SetCardRemoved(TRUE);
  // With the card gone, a timer that still queried the driver would give itself away by sending
  // WM_CARD_GONE.
  ASSERT_TRUE(sim_->unplug(card_.id));
  main_->sent.clear();
  // This timer stopped when the link came up. Starting it again puts all three timers to the test.
  page_->StartTimer(CConfig::TIMER_SCAN_STATE, 1500);
  // 20 s covers thirteen ticks of the 1.5 s timers and two of the 8 s refresh.
  loop_.advance(20000);
  EXPECT_TRUE(main_->sent.empty());
  EXPECT_EQ(Text(IDC_STATUS_LINK), std::string("Connected: ") + kHome);
}

TEST_F(StatusPage, DisconnectionIsShownOncePerLoss) {
  struct Case {
    const char* what;
    bool radioOff;
    const char* tip;
  } cases[] = {{"network gone", false, "Disconnected\r\nHw Radio:On\r\nDriver: simulated"},
               {"radio switched off", true, "Disconnected\r\nHw Radio:Off\r\nDriver: simulated"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Open();
    Ticks(3);
    ASSERT_EQ(LastTray().lParam, 1);
    // Both losses end in the same display; only the radio line of the tip differs, On for a lost
    // network and Off for the switch.
    if (c.radioOff)
      ASSERT_TRUE(sim_->setHardwareRadio(card_.id, false));
    else
      ASSERT_TRUE(sim_->removeNetwork(MacOf(kHome)));
    main_->sent.clear();
    Ticks(4);
    auto trays = main_->Of(WM_TRAY_STATUS);
    // Four ticks pass but one message arrives: after the first disconnected display the following
    // ticks stay silent.
    ASSERT_EQ(trays.size(), 1u);
    EXPECT_EQ(trays[0].text, c.tip);
    EXPECT_EQ(trays[0].lParam, 4);
    EXPECT_EQ(Text(IDC_STATUS_CHANNEL), "");  // infrastructure: no channel while down
    EXPECT_EQ(Text(IDC_STATUS_DBM), "");
    EXPECT_EQ(page_->m_barSignal.GetPos(), 0);
    EXPECT_EQ(page_->m_barLinkQuality.GetPos(), 0);
    EXPECT_TRUE(HasTimer(CConfig::TIMER_SCAN_STATE));
    // Only the beginning is compared, because the link text may go on with the scan state or a
    // BSSID.
    EXPECT_TRUE(Text(IDC_STATUS_LINK).rfind("Disconnected", 0) == 0) << Text(IDC_STATUS_LINK);
  }
}

TEST_F(StatusPage, ReconnectionRearmsTheDisconnectedDisplay) {
  Open();
  Ticks(3);
  const wc::sim::Mac home = MacOf(kHome);
  wc::sim::NetworkSpec network = wc::sim::ParseNetworkText(
      R"({"bssid": "00-0F-66-00-00-01", "ssid": "home", "channel": 6, "signal": -50})", "net");
  // A second round is needed because the first loss would be shown even if the flag were never
  // reset. Only a repeated loss proves that reconnecting clears it.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(sim_->removeNetwork(home));
    main_->sent.clear();
    Ticks(3);
    ASSERT_EQ(main_->Of(WM_TRAY_STATUS).size(), 1u);
    EXPECT_EQ(LastTray().lParam, 4);
    ASSERT_TRUE(sim_->addNetwork(network));
    // Six ticks, or 9 s, give the card time to find the returned network and join it again.
    Ticks(6);
    EXPECT_EQ(LastTray().lParam, 1);
    EXPECT_FALSE(page_->m_bDisconnectedShown);
  }
}

// Shared key authentication checks the key before associating, so unlike the open case a wrong key
// leaves the card disconnected, and the page names the access point that refused it.
TEST_F(StatusPage, RefusedSharedKeyNamesTheAccessPoint) {
  Open();
  adapter_->SetAuthMode(1);
  adapter_->SetWepKey(TRUE, 0x80000000u, 0, "0A1B2C3D4F", FALSE);
  adapter_->SetWepStatus(TRUE);
  adapter_->SetSsid("wep-shared", FALSE);
  Ticks(6);
  EXPECT_EQ(Text(IDC_STATUS_LINK), std::string("Disconnected. BSSID: ") + kWepShared);
  EXPECT_TRUE(page_->m_bBssidRead);
}

// With the link monitor stopped, the disconnected display alone sees the link
// come up (scan state 6): it refreshes SSID and fields, keeps the link text and
// lets the main window re-check the media state.
TEST_F(StatusPage, LinkUpSeenByTheDisconnectedDisplayPostsMediaChanged) {
  Open();
  page_->StopTimer(CConfig::TIMER_STATUS);
  // The marker shows whether a tick rewrites the field: an empty text afterwards can only come
  // from the page.
  page_->SetDlgItemText(IDC_STATUS_TX_RATE, "stale");
  Ticks(1);
  EXPECT_EQ(Text(IDC_STATUS_LINK), "Disconnected. Scanning...");
  EXPECT_TRUE(main_->Of(WM_MEDIA_CHANGED).empty());
  EXPECT_EQ(Text(IDC_STATUS_TX_RATE), "");
  page_->SetDlgItemText(IDC_STATUS_TX_RATE, "stale");
  // The link has come up by this second tick. The first one still found the card scanning and
  // posted nothing.
  Ticks(1);
  auto changed = main_->Of(WM_MEDIA_CHANGED);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].wParam, 1u);
  EXPECT_EQ(Text(IDC_STATUS_LINK), "Disconnected. Scanning...");
  EXPECT_EQ(Text(IDC_STATUS_TX_RATE), "");
  EXPECT_EQ(Text(IDC_STATUS_SSID), "home");
}

TEST_F(StatusPage, LinkMonitorStartsUnlessDisconnectedOnLaterSystems) {
  // Kinds 10000 and 2000 start the monitor even while disconnected. For 10001 it starts only if
  // the link is already up when the status is refreshed.
  struct Case {
    unsigned os;
    bool connectedAtStart;
    bool monitor;
  } cases[] = {{10000, false, true}, {10001, false, false}, {10001, true, true}, {2000, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.os);
    TearDown();
    SetUp();
    Open(kAir, c.os);
    if (c.connectedAtStart) {
      // Right after Open the card is still searching, so the connected case is made by hand: stop
      // the monitor, wait 4 s for the link, then refresh. A running timer can then only come from
      // RefreshStatus.
      page_->StopTimer(CConfig::TIMER_STATUS);
      loop_.advance(4000);
      page_->RefreshStatus(TRUE);
    }
    EXPECT_EQ(HasTimer(CConfig::TIMER_STATUS), c.monitor);
    EXPECT_TRUE(HasTimer(CConfig::TIMER_REFRESH));
  }
}

TEST_F(StatusPage, AccessPointModeAlwaysLevelOneWithoutDbm) {
  Open(kApAir);
  Ticks(4);
  EXPECT_EQ(page_->m_iNetworkType, 2);
  EXPECT_EQ(Text(IDC_STATUS_NETWORK_TYPE), "AP (Mixed Mode)");
  EXPECT_EQ(Text(IDC_STATUS_DBM), "");
  auto trays = main_->Of(WM_TRAY_STATUS);
  ASSERT_FALSE(trays.empty());
  // The level is 1 because TrayLevel returns that for network type 2 before it looks at the
  // signal.
  EXPECT_EQ(trays.back().lParam, 1);
  EXPECT_EQ(trays.back().text.rfind("Connect to: my-ap\r\n", 0), 0u) << trays.back().text;
}

TEST_F(StatusPage, AccessPointTextFollowsTheApModeOnEveryRefresh) {
  struct Case {
    const char* apMode;
    const char* text;
  } cases[] = {{"1", "AP (Mixed Mode)"}, {"2", "AP (11g Mode)"}, {"0", "AP (11b Mode)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.apMode);
    TearDown();
    SetUp();
    std::string air = kApAir;
    // The 13 characters are the whole "ApMode": "1" entry, quotes included. The search depends on
    // the exact spelling in kApAir; if it finds nothing, replace throws.
    air.replace(air.find("\"ApMode\": \"1\""), 13, std::string("\"ApMode\": \"") + c.apMode + "\"");
    Open(air.c_str());
    EXPECT_EQ(Text(IDC_STATUS_NETWORK_TYPE), c.text);
    // The field is emptied before each refresh, so the text checked next must have been written by
    // that call and not left over from an earlier one.
    page_->SetDlgItemText(IDC_STATUS_NETWORK_TYPE, "");
    page_->RefreshOnConnect();
    EXPECT_EQ(Text(IDC_STATUS_NETWORK_TYPE), c.text);
    page_->SetDlgItemText(IDC_STATUS_NETWORK_TYPE, "");
    page_->RefreshNetworkType();
    EXPECT_EQ(Text(IDC_STATUS_NETWORK_TYPE), c.text);
  }
}

TEST_F(StatusPage, ConfigurationButtonOpensTheEditorAndSwitchesLayout) {
  // The editor with its four pages.
  InstallConfigurationDialogResources();
  InstallGeneralPageResources();
  InstallEncryptionPageResources();
  InstallAdvancedPageResources();
  InstallMiscPageResources();
  Open();
  // Built with 14 as its last channel while the page is given 11, so seeing 11 in the open dialog
  // proves that the page hands over its own range.
  CConfigurationDlg dlg(adapter_.get(), 1, 14);
  page_->m_pConfigDlg = &dlg;
  page_->m_iFirstChannel = 1;
  page_->m_iLastChannel = 11;
  struct Case {
    int result;
    int transition;
    const char* profileAfter;
    bool layoutSent;
  } cases[] = {{IDOK, 2, "(default)", true}, {IDOK, 0, "(default)", false}, {IDCANCEL, 1, "office", false}};
  for (const Case& c : cases) {
    // Gives each case its own number: IDOK with 2 is 12, IDOK with 0 is 10, and IDCANCEL with 1 is
    // 21.
    SCOPED_TRACE(c.result * 10 + c.transition);
    page_->SetProfileName("office");
    main_->sent.clear();
    // Starting values the dialog would not supply, so a click that opens nothing fails the checks
    // below.
    int seenMode = -1, seenLast = -1;
    std::string seenName;
    // The answer is registered before the click because the dialog is modal: Click does not return
    // until the dialog has ended.
    loop_.respondToDialog(CConfigurationDlg::IDD, [&](CDialog& d) {
      auto& cfg = static_cast<CConfigurationDlg&>(d);
      seenMode = cfg.m_iMode;
      seenLast = cfg.m_iLastChannel;
      seenName = cfg.m_strAppliedName;
      cfg.m_iTransition = c.transition;
      cfg.EndDialog(c.result);
    });
    static_cast<CButton*>(page_->GetDlgItem(IDC_STATUS_CONFIGURATION))->Click();
    EXPECT_EQ(seenMode, CFG_MODE_CURRENT);
    EXPECT_EQ(seenLast, 11);
    EXPECT_EQ(seenName, "office");
    EXPECT_EQ(Text(IDC_STATUS_PROFILE), c.profileAfter);
    auto layout = main_->Of(WM_SET_PAGE_LAYOUT);
    // A layout message needs both IDOK and a transition other than 0. Cancelling sends nothing
    // even with transition 1, and it keeps the profile name.
    ASSERT_EQ(layout.size(), c.layoutSent ? 1u : 0u);
    if (c.layoutSent) {
      EXPECT_EQ(layout[0].wParam, static_cast<WPARAM>(c.transition));
    }
  }
  // The page outlives the local dialog, so it must not keep a pointer to it.
  page_->m_pConfigDlg = nullptr;
}

TEST_F(StatusPage, WithoutAnAdapterEveryOperationReturnsAtOnce) {
  ASSERT_TRUE(main_->Create(kMainTemplate));
  page_->SetMainWnd(main_.get());
  ASSERT_TRUE(page_->Create(CConfig::IDD, main_.get()));
  page_->RefreshStatus(TRUE);
  page_->ShowDisconnected();
  page_->RefreshOnConnect();
  page_->RefreshNetworkAddress();
  page_->RefreshNetworkType();
  page_->SetProfileName("office");
  // 10 s is longer than either timer period, so a timer started without an adapter would have
  // fired.
  loop_.advance(10000);
  EXPECT_TRUE(main_->sent.empty());
  EXPECT_FALSE(HasTimer(CConfig::TIMER_STATUS));
  EXPECT_EQ(Text(IDC_STATUS_LINK), "");
  // The profile name is plain text that needs no card, so it is still shown.
  EXPECT_EQ(Text(IDC_STATUS_PROFILE), "office");
  EXPECT_EQ(Text(IDC_STATUS_DHCP), "DHCP disabled");
}

// The Configuration button follows the adapter the page is given; without one,
// or with a dialog made for another adapter, a click opens nothing.
TEST_F(StatusPage, TheConfigurationButtonFollowsTheAdapter) {
  InstallConfigurationDialogResources();
  InstallGeneralPageResources();
  InstallEncryptionPageResources();
  InstallAdvancedPageResources();
  InstallMiscPageResources();
  LoadSim(kAir);
  wc::ndis::installDriver(sim_);
  OpenFirstCard();
  ASSERT_TRUE(main_->Create(kMainTemplate));
  page_->SetMainWnd(main_.get());
  // Here the page is created before it has an adapter, the reverse of Open, so that the button's
  // initial state can be checked.
  ASSERT_TRUE(page_->Create(CConfig::IDD, main_.get()));
  CWnd* button = page_->GetDlgItem(IDC_STATUS_CONFIGURATION);
  int opened = 0;
  loop_.respondToDialog(CConfigurationDlg::IDD, [&](CDialog& d) {
    ++opened;
    d.EndDialog(IDCANCEL);
  });
  // The command is sent straight to the page, so its handler runs even while the button is
  // disabled and has to refuse by itself.
  auto click = [&] { page_->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STATUS_CONFIGURATION, BN_CLICKED), 0); };
  EXPECT_FALSE(button->IsWindowEnabled()) << "built without an adapter";

  // Page and dialog both have a null adapter at this point. That must not count as a match.
  CConfigurationDlg stale(nullptr, 1, 11);
  page_->m_pConfigDlg = &stale;
  click();
  EXPECT_EQ(opened, 0);

  page_->SetAdapter(adapter_.get());
  EXPECT_TRUE(button->IsWindowEnabled());
  click();
  EXPECT_EQ(opened, 0) << "the dialog is not the adapter's";
  CConfigurationDlg own(adapter_.get(), 1, 11);
  page_->m_pConfigDlg = &own;
  click();
  EXPECT_EQ(opened, 1);

  page_->SetAdapter(nullptr);
  EXPECT_FALSE(button->IsWindowEnabled());
  // The dialog still belongs to the adapter that was removed, so the missing adapter alone has to
  // stop the click.
  click();
  EXPECT_EQ(opened, 1);
  page_->m_pConfigDlg = nullptr;
}

TEST_F(StatusPage, SignalControlsHideForTheAccessPointLayout) {
  Open();
  // The checks below read each control's own WS_VISIBLE style bit, which does not depend on
  // whether the page itself is shown.
  page_->ShowSignalControls(FALSE);
  for (int id : {IDC_STATUS_SIGNAL_BAR, IDC_STATUS_QUALITY_BAR, IDC_STATUS_SIGNAL_LABEL, IDC_STATUS_DBM,
                 IDC_STATUS_QUALITY_LABEL, IDC_STATUS_LINK_LABEL, IDC_STATUS_LINK})
    EXPECT_FALSE(page_->GetDlgItem(id)->GetStyle() & WS_VISIBLE) << id;
  EXPECT_TRUE(page_->GetDlgItem(IDC_STATUS_SSID)->GetStyle() & WS_VISIBLE);
  // The hidden controls of the template stay hidden.
  for (int id : {IDC_STATUS_SIGNAL_PROGRESS, IDC_STATUS_QUALITY_PROGRESS, IDC_STATUS_SIGNAL_VALUE,
                 IDC_STATUS_QUALITY_VALUE, IDC_STATUS_TX_POWER_LABEL, IDC_STATUS_TX_POWER})
    EXPECT_FALSE(page_->GetDlgItem(id)->GetStyle() & WS_VISIBLE) << id;
}

}  // namespace
