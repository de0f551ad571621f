// The Statistics page: its texts and counter arithmetic as tables, its steps on
// the virtual clock against scripted counters, and its figures from the
// simulated air.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "pages/Statistics.h"
#include "res/dialog_146_statistics.h"
#include "tests/pages/PageFixture.h"

namespace {

using namespace wc::res;
using wc::ndis::Request;
using wc::ndis::Status;

// ---------------------------------------------------------------------------
// Texts and arithmetic

TEST(StatisticsTexts, Throughput) {
  // The figure is bytes * 8 / ms, which is kilobits per second, with two decimals and padded on
  // the left to eight characters. 125000 * 8 / 1000 gives 1000.00, and one byte gives 0.008,
  // rounded to 0.01. Zero elapsed time gives zero instead of a division, and a wider figure is not
  // cut.
  struct Case {
    const char* name;
    ULONGLONG bytes;
    std::uint64_t ms;
    const char* text;
  } cases[] = {
      {"125000 bytes in one second", 125000, 1000, " 1000.00"},
      {"nothing moved", 0, 1000, "    0.00"},
      {"a tick a second late halves the figure", 125000, 2000, "  500.00"},
      {"half a second", 1000, 500, "   16.00"},
      {"no time passed", 5000, 0, "    0.00"},
      {"wider than eight characters", 1000000000, 1000, "8000000.00"},
      {"one byte", 1, 1000, "    0.01"},
  };
  for (const Case& c : cases) EXPECT_EQ(wc::pages::ThroughputText(c.bytes, c.ms), c.text) << c.name;
}

// The ratio is errors * 100 / frames without padding, unlike the throughput. Zero frames gives
// 0.00 even when there are errors, and the result is not capped at 100.
TEST(StatisticsTexts, ErrorRatio) {
  struct Case {
    const char* name;
    DWORD errors, frames;
    const char* text;
  } cases[] = {
      {"no frames", 5, 0, "0.00"},        {"no errors", 0, 10, "0.00"},
      {"a third", 1, 3, "33.33"},         {"every frame", 7, 7, "100.00"},
      {"more errors than frames", 3, 2, "150.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(wc::pages::ErrorRatioText(c.errors, c.frames), c.text) << c.name;
}

// The 32-bit difference, taken modulo 2^32, tells a wrap from a restart. From 0xFFFFFFF0 to 0x10
// it is 0x20, below 2^31, so it counts as movement. From 5000 to 12 it is 0xFFFFEC84, so the
// counter is taken to have restarted and the new reading itself is the advance.
TEST(StatisticsTexts, CounterAdvance) {
  struct Case {
    const char* name;
    DWORD previous, now, moved;
  } cases[] = {
      {"forward", 10, 25, 15},
      {"unchanged", 7, 7, 0},
      {"across 2^32", 0xFFFFFFF0u, 0x10, 0x20},
      {"from the top to zero", 0xFFFFFFFFu, 0, 1},
      {"the driver restarted", 5000, 12, 12},
      {"restarted at zero", 5000, 0, 0},
      {"just under half the range forward", 0, 0x7FFFFFFFu, 0x7FFFFFFFu},
      {"half the range back counts as a restart", 0x80000000u, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(wc::pages::CounterAdvance(c.previous, c.now), c.moved) << c.name;

  // Byte counters have 64 bits, and a smaller reading is treated as a restart and not as a wrap:
  // from 2^40 down to 300 the advance is 300.
  EXPECT_EQ(wc::pages::ByteAdvance(1000, 126000), 125000u);
  EXPECT_EQ(wc::pages::ByteAdvance(1ull << 40, 300), 300u) << "a reset counter counts from zero";
  EXPECT_EQ(wc::pages::ByteAdvance(42, 42), 0u);
}

// ---------------------------------------------------------------------------
// Steps against scripted counters

// What the scripted driver reports to GetStatistics.
struct Counters {
  // The handlers read these members when a request arrives, so a test changes the driver's answers
  // by assigning to them. Assigning a whole new Counters also puts the members it does not name
  // back to their defaults.
  ULONGLONG tx = 0, rx = 0;
  DWORD sent = 0, sendErrors = 0, received = 0, rxErrors = 0;
  // Placed at byte offsets 72 and 80 of the OID_WLAN_STATISTICS record.
  DWORD stat72 = 0, stat80 = 0;
  DWORD errorCounters[3] = {0, 0, 0};
  // When false, the query for that record returns NotSupported while the other counters go on
  // answering.
  bool statisticsRecord = true;
  bool framesAnswer = true;  // OID_GEN_XMIT_OK and the rest
};

class StatisticsPage : public wc::test::PageFixture {
 protected:
  void DestroyPage() override { page_.reset(); }

  // A family-2 adapter on a driver that answers from counters_.
  void Script() {
    UseScript(2);
    // Makes a handler for one 64-bit counter. It captures the member's address and not its value,
    // so each request sees the current count. The bytes go out lowest first, independent of the
    // host's byte order.
    auto put64 = [this](ULONGLONG* v) {
      return [v](Request& r) {
        if (r.length < 8) return Status::InvalidLength;
        for (int i = 0; i < 8; ++i) r.buffer[i] = BYTE(*v >> (8 * i));
        r.bytesTransferred = 8;
        return Status::Success;
      };
    };
    // The same for 32-bit counters, with framesAnswer as a common switch that makes all four frame
    // OIDs fail at once.
    auto put32 = [this](DWORD* v) {
      return [this, v](Request& r) {
        if (!counters_.framesAnswer) return Status::Failure;
        if (r.length < 4) return Status::InvalidLength;
        wc::drv::StoreLe32(r.buffer, *v);
        r.bytesTransferred = 4;
        return Status::Success;
      };
    };
    script_->Handle(OID_WLAN_TX_BYTES, put64(&counters_.tx));
    script_->Handle(OID_WLAN_RX_BYTES, put64(&counters_.rx));
    script_->Handle(OID_GEN_XMIT_OK, put32(&counters_.sent));
    script_->Handle(OID_GEN_XMIT_ERROR, put32(&counters_.sendErrors));
    script_->Handle(OID_GEN_RCV_OK, put32(&counters_.received));
    script_->Handle(OID_GEN_RCV_ERROR, put32(&counters_.rxErrors));
    script_->Handle(OID_WLAN_STATISTICS, [this](Request& r) {
      if (!counters_.statisticsRecord) return Status::NotSupported;
      // Clears the buffer first, so the fields that are not scripted read as zero and not as
      // leftovers in the caller's memory.
      std::memset(r.buffer, 0, r.length);
      wc::drv::StoreLe32(r.buffer + 72, counters_.stat72);
      wc::drv::StoreLe32(r.buffer + 80, counters_.stat80);
      r.bytesTransferred = WLAN_STATISTICS::kSize;
      return Status::Success;
    });
    script_->Handle(OID_WLAN_ERROR_COUNTERS, [this](Request& r) {
      std::memset(r.buffer, 0, r.length);
      // The three counters start at offset 4; the first four bytes of the record stay zero.
      for (int i = 0; i < 3; ++i) wc::drv::StoreLe32(r.buffer + 4 + 4 * i, counters_.errorCounters[i]);
      r.bytesTransferred = WLAN_ERROR_COUNTERS::kSize;
      return Status::Success;
    });
  }
  // Opens the page with the adapter (or without one).
  void Open(bool withAdapter = true) {
    page_ = std::make_unique<CStatistics>();
    page_->SetMainWnd(main_.get());
    // The adapter has to be in place before Create, because the page takes its baseline there and
    // later shows counts relative to it.
    if (withAdapter) page_->SetAdapter(adapter_.get());
    ASSERT_TRUE(page_->Create(CStatistics::IDD, main_.get()));
  }
  std::string Text(int id) const { return page_->GetDlgItemText(id); }
  bool Ticking() const { return uiLoop().hasTimer(page_->GetSafeHwnd(), CStatistics::TIMER_STATISTICS); }
  // Every counter moves by d frames.
  void MoveFrames(DWORD d) {
    counters_.sent += d;
    // Integer division keeps the error shares whole: 50 frames add 5 send errors and 10 receive
    // errors, while 5 frames add 0 and 1.
    counters_.sendErrors += d / 10;
    counters_.received += d;
    counters_.rxErrors += d / 5;
    counters_.stat72 += d;
  }

  Counters counters_;
  std::unique_ptr<CStatistics> page_;
};

TEST_F(StatisticsPage, WithoutAnAdapterActivationStartsNoTimerAndKeepsTheValues) {
  Open(false);
  page_->m_uFramesSent = 12;
  page_->m_strTxThroughput = "   42.00";
  // UpdateData(FALSE) copies the members into the controls. The values put there serve as markers
  // that activation and the passing time must leave alone.
  page_->UpdateData(FALSE);
  EXPECT_TRUE(page_->OnSetActive());
  EXPECT_FALSE(Ticking());
  EXPECT_FALSE(page_->IsActive());
  loop_.advance(3000);
  EXPECT_EQ(Text(IDC_STAT_TX_SUCCESS), "12");
  EXPECT_EQ(Text(IDC_STAT_TX_THROUGHPUT), "   42.00");
}

TEST_F(StatisticsPage, ShowsCountersSinceTheBaselineAndTicksOnceASecond) {
  Script();
  // The counters start above zero, so the zeros expected after opening can only come from
  // subtracting a baseline.
  counters_ = {.tx = 5000, .rx = 9000, .sent = 100, .sendErrors = 4, .received = 200, .rxErrors = 8, .stat72 = 50};
  Open();
  // The baseline was taken at creation: everything reads zero.
  EXPECT_EQ(Text(IDC_STAT_TX_SUCCESS), "0");
  EXPECT_EQ(Text(IDC_STAT_RX_CRC_SUCCESS), "0");
  // The initial text has no padding, while a computed zero is padded to eight characters. The
  // tests use this difference to tell an untouched field from one written by a tick.
  EXPECT_EQ(Text(IDC_STAT_TX_THROUGHPUT), "0.00");

  MoveFrames(50);
  ASSERT_TRUE(page_->OnSetActive());
  EXPECT_TRUE(Ticking());
  EXPECT_TRUE(page_->IsActive());
  EXPECT_EQ(Text(IDC_STAT_TX_SUCCESS), "50");
  EXPECT_EQ(Text(IDC_STAT_TX_ERROR), "5");
  EXPECT_EQ(Text(IDC_STAT_RX_SUCCESS), "50");
  EXPECT_EQ(Text(IDC_STAT_RX_CRC_ERROR), "10");
  EXPECT_EQ(Text(IDC_STAT_RX_CRC_SUCCESS), "50");
  // 5 errors in 50 frames give 10.00, and 10 in 50 give 20.00. Both come from the counts since the
  // baseline, not from the raw counters.
  EXPECT_EQ(Text(IDC_STAT_TX_RATIO), "10.00");
  EXPECT_EQ(Text(IDC_STAT_RX_RATIO), "20.00");
  // Activation takes the byte readings but leaves the throughput texts.
  EXPECT_EQ(Text(IDC_STAT_RX_THROUGHPUT), "0.00");

  // Activation has just taken the byte readings, so these bytes fall wholly within the first tick:
  // 125000 * 8 / 1000 is 1000.00 and 25000 * 8 / 1000 is 200.00.
  counters_.rx += 125000;
  counters_.tx += 25000;
  loop_.advance(999);
  EXPECT_EQ(Text(IDC_STAT_RX_THROUGHPUT), "0.00") << "no tick before a second has passed";
  loop_.advance(1);
  EXPECT_EQ(Text(IDC_STAT_RX_THROUGHPUT), " 1000.00");
  EXPECT_EQ(Text(IDC_STAT_TX_THROUGHPUT), "  200.00");

  // A tick with no new bytes and no frames received since the baseline.
  loop_.advance(1000);
  // The padding shows that the tick ran and computed a zero.
  EXPECT_EQ(Text(IDC_STAT_RX_THROUGHPUT), "    0.00");
}

TEST_F(StatisticsPage, ALateTickSpreadsItsBytesOverTheTimeTheyTook) {
  Script();
  Open();
  ASSERT_TRUE(page_->OnSetActive());
  counters_.rx += 125000;
  // The loop is held up for a second (a modal box elsewhere): the tick comes at 2 s.
  loop_.sleepMs(2000);
  // The clock has already moved two seconds, and the waiting tick is delivered only now. Divided
  // by the time really elapsed, 125000 * 8 / 2000 gives 500.00; assuming one second per tick would
  // give 1000.00.
  loop_.runPending();
  EXPECT_EQ(Text(IDC_STAT_RX_THROUGHPUT), "  500.00");
  // The next tick is on time again.
  counters_.rx += 125000;
  loop_.advance(1000);
  EXPECT_EQ(Text(IDC_STAT_RX_THROUGHPUT), " 1000.00");
}

TEST_F(StatisticsPage, ResetZeroesEverythingUntilTheNextTick) {
  Script();
  Open();
  ASSERT_TRUE(page_->OnSetActive());
  MoveFrames(300);
  counters_.tx += 50000;
  loop_.advance(1000);
  ASSERT_EQ(Text(IDC_STAT_TX_SUCCESS), "300");
  ASSERT_EQ(Text(IDC_STAT_TX_THROUGHPUT), "  400.00");

  // Reset takes a new baseline and puts the throughput texts back to their unpadded start.
  page_->PressButton(IDC_STAT_RESET);
  for (int id : {IDC_STAT_TX_SUCCESS, IDC_STAT_TX_ERROR, IDC_STAT_RX_SUCCESS, IDC_STAT_RX_CRC_ERROR,
                 IDC_STAT_RX_CRC_SUCCESS})
    EXPECT_EQ(Text(id), "0") << id;
  for (int id : {IDC_STAT_TX_THROUGHPUT, IDC_STAT_RX_THROUGHPUT, IDC_STAT_TX_RATIO, IDC_STAT_RX_RATIO})
    EXPECT_EQ(Text(id), "0.00") << id;

  MoveFrames(10);
  loop_.advance(1000);
  // Only the 10 frames since the reset count, not 310. The throughput is a padded zero because no
  // bytes moved in that second.
  EXPECT_EQ(Text(IDC_STAT_TX_SUCCESS), "10");
  EXPECT_EQ(Text(IDC_STAT_TX_THROUGHPUT), "    0.00");
}

TEST_F(StatisticsPage, CountersThatWrapOrRestartKeepCounting) {
  Script();
  // The baseline sits 0x100 below 2^32. Adding 0x200 wraps the counter to 0x100, and the modular
  // difference still gives 512.
  counters_.sent = 0xFFFFFF00u;
  counters_.rx = 1000000;
  Open();
  ASSERT_TRUE(page_->OnSetActive());

  counters_.sent += 0x200;  // past 2^32
  loop_.advance(1000);
  EXPECT_EQ(Text(IDC_STAT_TX_SUCCESS), "512");

  // The driver restarted: every counter starts again from zero.
  counters_ = {.tx = 100, .rx = 2500, .sent = 7, .received = 3};
  loop_.advance(1000);
  // The 512 frames shown before the restart are kept and the 7 sent since are added, so the total
  // is built from advances and not from the reading minus the baseline.
  EXPECT_EQ(Text(IDC_STAT_TX_SUCCESS), "519");
  EXPECT_EQ(Text(IDC_STAT_RX_SUCCESS), "3");
  // The reading fell from 1000000 to 2500, so 2500 bytes count for this second: 2500 * 8 / 1000 is
  // 20.00.
  EXPECT_EQ(Text(IDC_STAT_RX_THROUGHPUT), "   20.00") << "the bytes since the restart, not 2^64 minus something";
}

TEST_F(StatisticsPage, AReadingThatStopsPartWayKeepsWhatItDidNotReach) {
  Script();
  counters_ = {.sent = 10, .received = 10, .stat72 = 40};
  Open();
  ASSERT_TRUE(page_->OnSetActive());
  MoveFrames(20);
  loop_.advance(1000);
  ASSERT_EQ(Text(IDC_STAT_RX_CRC_SUCCESS), "20");

  // The 802.11 record is gone: the sum stays, it does not fall to 0 minus its baseline.
  counters_.statisticsRecord = false;
  // The scripted counter moves on from 60 to 65 while its record cannot be read, which leaves a
  // gap for the later tick to make up.
  MoveFrames(5);
  loop_.advance(1000);
  EXPECT_EQ(Text(IDC_STAT_TX_SUCCESS), "25");
  EXPECT_EQ(Text(IDC_STAT_RX_CRC_SUCCESS), "20");
  // It comes back: only what it moved meanwhile is added.
  counters_.statisticsRecord = true;
  loop_.advance(1000);
  // The last good reading was 60 and the new one is 65, so 5 is added to the 20 shown. The failed
  // query must not have replaced the stored reading.
  EXPECT_EQ(Text(IDC_STAT_RX_CRC_SUCCESS), "25");

  // The frame counters do not answer: those shown stay as they were.
  counters_.framesAnswer = false;
  MoveFrames(100);
  loop_.advance(1000);
  EXPECT_EQ(Text(IDC_STAT_TX_SUCCESS), "25");
  // Failed readings are passed over silently; a message box on a one-second timer would keep
  // coming back.
  EXPECT_TRUE(boxes_->texts().empty());
}

TEST_F(StatisticsPage, PausedTicksDoNothingAndLeavingThePageStopsTheTimer) {
  Script();
  Open();
  ASSERT_TRUE(page_->OnSetActive());
  page_->SetCardRemoved(TRUE);
  MoveFrames(40);
  loop_.advance(3000);
  EXPECT_EQ(Text(IDC_STAT_TX_SUCCESS), "0");
  EXPECT_TRUE(Ticking()) << "the pause suspends the ticks without stopping the timer";
  page_->SetCardRemoved(FALSE);
  // The first tick after the pause picks up all 40 frames at once, because the last reading was
  // kept while the ticks were idle.
  loop_.advance(1000);
  EXPECT_EQ(Text(IDC_STAT_TX_SUCCESS), "40");

  EXPECT_TRUE(page_->OnKillActive());
  EXPECT_FALSE(Ticking());
  EXPECT_FALSE(page_->IsActive());
  // One more frame makes a stray tick visible, since it would change the 40 on display.
  MoveFrames(1);
  loop_.advance(3000);
  EXPECT_EQ(Text(IDC_STAT_TX_SUCCESS), "40");

  // The main window's StopTimer when it closes.
  ASSERT_TRUE(page_->OnSetActive());
  EXPECT_TRUE(Ticking());
  // Stops the timer directly, without going through OnKillActive.
  page_->StopTimer();
  EXPECT_FALSE(Ticking());
}

TEST_F(StatisticsPage, LargeCountersSurviveLeavingThePage) {
  Script();
  Open();
  ASSERT_TRUE(page_->OnSetActive());
  // Each step stays below 2^31, because a larger advance would be taken for a restart. Two of them
  // add up to 0xFFFFFFE0, which no longer fits a signed 32-bit number.
  MoveFrames(0x7FFFFFF0u);
  loop_.advance(1000);
  MoveFrames(0x7FFFFFF0u);
  loop_.advance(1000);
  EXPECT_EQ(Text(IDC_STAT_TX_SUCCESS), std::to_string(DWORD(0xFFFFFFE0u)));
  // Leaving the page reads the controls back into the members.
  EXPECT_TRUE(page_->OnKillActive());
  // The text has to be read back as unsigned for the member to keep its value.
  EXPECT_EQ(page_->m_uFramesSent, 0xFFFFFFE0u);
}

TEST_F(StatisticsPage, AnotherCardStartsFromZero) {
  Script();
  counters_.sent = 1000;
  Open();
  ASSERT_TRUE(page_->OnSetActive());
  MoveFrames(10);
  loop_.advance(1000);
  ASSERT_EQ(Text(IDC_STAT_TX_SUCCESS), "10");

  // A second adapter object on the same scripted card reads other counters.
  auto other = CreateWlanAdapter(2, "\\Device\\{6B29FC40-CA47-1067-B31D-00DD010662DA}");
  // Lower than the first card's 1010. Taken as a restart of the same card, it would bring the
  // display to 15; as another card's first reading, it becomes the new baseline and shows 0.
  counters_.sent = 5;
  page_->SetAdapter(other.get());
  loop_.advance(1000);
  EXPECT_EQ(Text(IDC_STAT_TX_SUCCESS), "0");
  counters_.sent = 8;
  loop_.advance(1000);
  // 8 minus the new baseline of 5.
  EXPECT_EQ(Text(IDC_STAT_TX_SUCCESS), "3");
  // The page holds a plain pointer, and the local adapter is destroyed when the test ends, so the
  // page is detached from it first.
  page_->SetAdapter(nullptr);
}

// ---------------------------------------------------------------------------
// From the air

const char* kTrafficAir = R"({
  "seed": 11,
  "cards": [{"family": 2, "ip": {"dhcp": true},
             "traffic": {"txFramesPerSec": 45, "rxFramesPerSec": 70, "bytesPerFrame": 900},
             "parameters": {"Ssid": "home", "RadioOn": "1"}}],
  "networks": [{"bssid": "00-0F-66-00-00-01", "ssid": "home", "channel": 6, "signal": -45}]
})";

// strtod skips the leading spaces of the padded text and gives 0 when there is no number to read.
double Kbps(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

TEST_F(StatisticsPage, CountersAndThroughputFollowTheSimulatedTraffic) {
  UseSim(kTrafficAir);
  Open();
  // The card joins within a few seconds; the page then watches a minute of traffic.
  loop_.advance(5000);
  ASSERT_TRUE(sim_->cards().at(0).associated);
  ASSERT_TRUE(page_->OnSetActive());
  // Starts the minute from zero, so lastSent at the end counts only the frames of these 60 ticks.
  page_->PressButton(IDC_STAT_RESET);
  double tx = 0, rx = 0;
  DWORD lastSent = 0;
  for (int tick = 0; tick < 60; ++tick) {
    loop_.advance(1000);
    tx += Kbps(Text(IDC_STAT_TX_THROUGHPUT));
    rx += Kbps(Text(IDC_STAT_RX_THROUGHPUT));
    const DWORD sent = static_cast<DWORD>(std::stoul(Text(IDC_STAT_TX_SUCCESS)));
    // The total since the baseline may stand still from one tick to the next but must not fall.
    EXPECT_GE(sent, lastSent) << "tick " << tick;
    lastSent = sent;
  }
  // 45 and 70 frames of 900 bytes a second, less a fraction of a per cent of errors.
  EXPECT_NEAR(tx / 60, 45 * 900 * 8 / 1000.0, 0.05 * 324);
  EXPECT_NEAR(rx / 60, 70 * 900 * 8 / 1000.0, 0.05 * 504);
  EXPECT_NEAR(static_cast<double>(lastSent), 45 * 60, 0.05 * 45 * 60);
  EXPECT_GT(std::stoul(Text(IDC_STAT_RX_CRC_SUCCESS)), 0u);

  page_->PressButton(IDC_STAT_RESET);
  EXPECT_EQ(Text(IDC_STAT_TX_SUCCESS), "0");
  EXPECT_EQ(Text(IDC_STAT_RX_THROUGHPUT), "0.00");
}

// In a sheet, as the main window holds it: switching away stops the ticks.
TEST_F(StatisticsPage, SwitchingTabsStartsAndStopsTheTicks) {
  UseSim(kTrafficAir);
  // The page is constructed here without Open, because the sheet creates its window.
  page_ = std::make_unique<CStatistics>();
  page_->SetAdapter(adapter_.get());
  CPropertyPage other(131);
  CPropertySheet sheet;
  sheet.AddPage(&other);
  sheet.AddPage(page_.get());
  ASSERT_TRUE(sheet.Create(main_.get()));
  // The other page comes first and is active, and a page gets its window only when it is first
  // shown.
  EXPECT_FALSE(page_->GetSafeHwnd());
  ASSERT_TRUE(sheet.SetActivePage(1));
  EXPECT_TRUE(Ticking());
  loop_.advance(5000);
  // A tick writes padded text, so any difference from the initial 0.00 shows that ticks have run.
  EXPECT_NE(Text(IDC_STAT_TX_THROUGHPUT), "0.00");
  ASSERT_TRUE(sheet.SetActivePage(0));
  EXPECT_FALSE(Ticking());
  EXPECT_FALSE(page_->IsActive());
  // The windows are destroyed first, then the page. Left to the fixture, page_ would outlive the
  // local sheet that refers to it.
  sheet.DestroyWindow();
  page_.reset();
}

}  // namespace
