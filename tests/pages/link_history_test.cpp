// The link history model: its sampling rules on a clock the test moves, its
// bounds after many hours, its series per card, and the CSV export as a table.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pages/LinkHistory.h"

namespace {

using namespace wc::history;

constexpr std::uint64_t kTick = 1500;
// Upper case on purpose: the model is expected to give addresses back in lower case.
constexpr char kApA[] = "00-0F-66-A1-10-01";
constexpr char kApB[] = "00-0F-66-A1-10-02";

// The kinds alone, in recorded order, so that a whole sequence is compared at once.
std::vector<EventKind> Kinds(const CardHistory& c) {
  std::vector<EventKind> out;
  for (const LinkEvent& e : c.events) out.push_back(e.kind);
  return out;
}

// Without SelectCard there is nowhere to record: the calls are dropped and Current() stays null.
TEST(LinkHistoryModel, NothingWithoutACard) {
  LinkHistory h;
  h.LinkUp(0, kApA, 80, 70, -50);
  h.Counters(0, 1, 1);
  h.Scan(0, {{kApA, "home", -50}});
  EXPECT_EQ(h.Current(), nullptr);
  EXPECT_TRUE(h.Cards().empty());
}

TEST(LinkHistoryModel, NoSampleWhileTheLinkIsDownAndEventsAtTheirTicks) {
  LinkHistory h;
  h.SelectCard(0, "{guid-1}", "card 1");
  std::uint64_t t = 0;
  h.LinkDown(t += kTick);  // down from the start: no event, no sample
  h.LinkDown(t += kTick);
  // The ticks where something changes are kept by name, to compare with the recorded times below.
  const std::uint64_t up = t += kTick;
  h.LinkUp(up, kApA, 80, 90, -50);
  // The same access point again: a sample, but no event.
  h.LinkUp(t += kTick, kApA, 78, 90, -51);
  const std::uint64_t roam = t += kTick;
  h.LinkUp(roam, kApB, 60, 85, -60);
  const std::uint64_t down = t += kTick;
  h.LinkDown(down);
  h.LinkDown(t += kTick);
  h.LinkDown(t += kTick);
  const std::uint64_t applied = t += kTick;
  // A profile can be applied while the link is down: it makes an event and no sample.
  h.ProfileApplied(applied, "office");
  const std::uint64_t back = t += kTick;
  h.LinkUp(back, kApA, 82, 90, -49);

  const CardHistory& c = *h.Current();
  // The four are up, the tick after it, roam and back, so link[2] is the roam's sample and link[3]
  // the reconnect's.
  ASSERT_EQ(c.link.size(), 4u) << "one sample per connected tick, none while down";
  EXPECT_EQ(c.link[0].ms, up);
  EXPECT_EQ(c.link[2].signal, 60);
  EXPECT_EQ(c.link[3].ms, back);
  // The roam gives a single ApChange, not a Disconnect and a Connect, and the two further LinkDown
  // calls add nothing.
  const std::vector<EventKind> want = {EventKind::Connect, EventKind::ApChange, EventKind::Disconnect,
                                       EventKind::ProfileApply, EventKind::Connect};
  ASSERT_EQ(Kinds(c), want);
  EXPECT_EQ(c.events[0].ms, up);
  EXPECT_EQ(c.events[0].detail, "00-0f-66-a1-10-01");
  EXPECT_EQ(c.events[1].ms, roam);
  EXPECT_EQ(c.events[1].detail, "00-0f-66-a1-10-02");
  EXPECT_EQ(c.events[2].ms, down);
  EXPECT_EQ(c.events[3].ms, applied);
  EXPECT_EQ(c.events[3].detail, "office");
  EXPECT_EQ(c.events[4].ms, back);
}

// Bytes times 8 over milliseconds is kilobits per second. From 1000 to 126000 bytes in 1000 ms is
// 125000 * 8 / 1000 = 1000. The late tick has 250000 bytes over 2000 ms, again 1000. The reading
// at 4100 must not become the base: the one at 5000 is measured from 4000, so 1000 bytes in 1000
// ms give 8. After a counter that went back, or a long gap, the reading is only a new base.
TEST(LinkHistoryModel, ThroughputFromTheCounters) {
  struct Case {
    const char* name;
    std::uint64_t ms;
    std::uint64_t tx, rx;
    bool sample;
    double txKbps, rxKbps;
  };
  // One sequence: each reading against the one before it that was kept.
  const Case cases[] = {
      {"the first reading is only a base", 1000, 1000, 5000, false, 0, 0},
      {"one second later", 2000, 126000, 5000, true, 1000.0, 0.0},
      {"a late tick spreads its bytes", 4000, 126000, 255000, true, 0.0, 1000.0},
      {"a reading right after is skipped", 4100, 999999, 999999, false, 0, 0},
      {"measured from the reading kept", 5000, 127000, 255000, true, 8.0, 0.0},
      {"a counter that went back starts afresh", 6000, 10, 10, false, 0, 0},
      {"after the restart", 7000, 135, 10, true, 1.0, 0.0},
      {"after a gap (page not running)", 60000, 200000, 200000, false, 0, 0},
      {"after the gap", 61500, 200000 + 1500 * 10, 200000, true, 80.0, 0.0},
  };
  LinkHistory h;
  h.SelectCard(0, "k", "n");
  // A running total, so a row without a sample also proves that nothing was added.
  std::size_t expected = 0;
  for (const Case& c : cases) {
    h.Counters(c.ms, c.tx, c.rx);
    if (c.sample) ++expected;
    ASSERT_EQ(h.Current()->rates.size(), expected) << c.name;
    if (!c.sample) continue;
    EXPECT_EQ(h.Current()->rates.back().ms, c.ms) << c.name;
    EXPECT_DOUBLE_EQ(h.Current()->rates.back().txKbps, c.txKbps) << c.name;
    EXPECT_DOUBLE_EQ(h.Current()->rates.back().rxKbps, c.rxKbps) << c.name;
  }
}

TEST(LinkHistoryModel, ScansMakeOneSeriesPerAccessPoint) {
  LinkHistory h;
  h.SelectCard(0, "k", "n");
  h.Scan(1000, {{kApA, "home", -50}, {"00:40:96:3B:7C:11", "cafe", -95}});
  // Same time as the scan before, so it replaces that sample: the series keeps -52 and not -50,
  // and has two samples after the third scan.
  h.Scan(1000, {{kApA, "home", -52}});  // the same list read again at once
  h.Scan(31000, {{kApA, "home", -55}, {kApB, "home", -70}});
  const CardHistory& c = *h.Current();
  // Series stand in the order first seen. Colons in an address become dashes and letters lower
  // case, so one access point written either way has one series.
  ASSERT_EQ(c.aps.size(), 3u);
  EXPECT_EQ(c.aps[0].bssid, "00-0f-66-a1-10-01");
  ASSERT_EQ(c.aps[0].samples.size(), 2u);
  EXPECT_EQ(c.aps[0].samples[0].rssi, -52);
  // The expected values fit 2 * (rssi + 90): -52 gives 76. For -95 that would be -10, which is
  // raised to 1.
  EXPECT_EQ(c.aps[0].samples[0].signal, 76);
  EXPECT_EQ(c.aps[1].bssid, "00-40-96-3b-7c-11");
  EXPECT_EQ(c.aps[1].samples[0].signal, 1) << "kept to 1-100";
  // The lookup takes the upper-case address too.
  EXPECT_EQ(c.Ap(kApB)->samples[0].ms, 31000u);
}

TEST(LinkHistoryModel, SeriesPerCardAcrossCardChanges) {
  LinkHistory h;
  h.SelectCard(0, "{a}", "card a");
  h.LinkUp(1500, kApA, 80, 90, -50);
  // Choosing another card while the first is connected also ends the first one's link, at this
  // time.
  h.SelectCard(3000, "{b}", "card b");
  h.LinkUp(4500, kApB, 40, 50, -70);
  h.CloseCard(6000);
  h.LinkUp(7500, kApB, 40, 50, -70);  // no card: dropped
  // A known key goes on with its old series, so there are still two cards and "{a}" has both its
  // samples.
  h.SelectCard(9000, "{a}", "card a");
  h.LinkUp(10500, kApA, 81, 90, -49);

  ASSERT_EQ(h.Cards().size(), 2u);
  const CardHistory& a = *h.Current();
  EXPECT_EQ(a.key, "{a}");
  ASSERT_EQ(a.link.size(), 2u);
  // The link of a card that goes ends then; it connects again when it comes back.
  const std::vector<EventKind> aEvents = {EventKind::Connect, EventKind::Disconnect, EventKind::Connect};
  EXPECT_EQ(Kinds(a), aEvents);
  EXPECT_EQ(a.events[1].ms, 3000u);
  const CardHistory* b = nullptr;
  // Found by key, so the test does not depend on the order of the cards.
  for (const CardHistory& c : h.Cards())
    if (c.key == "{b}") b = &c;
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->link.size(), 1u);
  EXPECT_EQ(b->events.back().kind, EventKind::Disconnect);
  EXPECT_EQ(b->events.back().ms, 6000u);
}

TEST(LinkHistoryModel, TheBoundsHoldAfterManyHours) {
  // Ten hours of ticks, roaming, drops, counters and scans in a seeded mix; after
  // every hour no series holds more than its capacity or older than an hour.
  LinkHistory h;
  // The standard fixes this generator's output, so the seed gives the same run everywhere.
  std::mt19937 rng(20270104);
  h.SelectCard(0, "k", "n");
  std::uint64_t t = 0;
  std::uint64_t nextStats = 0, nextScan = 0;
  for (int hour = 1; hour <= 10; ++hour) {
    // An hour here is kKeepMs, the time the model keeps, so each round replaces the whole history
    // once.
    const std::uint64_t end = static_cast<std::uint64_t>(hour) * kKeepMs;
    while (t < end) {
      t += kTick;
      const unsigned roll = rng() % 100;
      // Rolls 0 to 2 drop the link, 3 to 49 are on the first access point and 50 to 99 on the
      // second, so roaming is frequent and drops are few.
      if (roll < 3) {
        h.LinkDown(t);
      } else {
        h.LinkUp(t, roll < 50 ? kApA : kApB, static_cast<int>(rng() % 100) + 1, 90, -60);
      }
      if (roll == 7) h.ProfileApplied(t, "p");
      // Counters have their own 1000 ms step and catch up with the tick: at t = 3000 the readings
      // for 2000 and 3000 are both given. They are never ahead of t.
      while (nextStats <= t) {
        h.Counters(nextStats, nextStats * 100, nextStats * 300);
        nextStats += 1000;
      }
      if (t >= nextScan) {
        std::vector<ScanEntry> scan;
        // New access points keep appearing: the list of series must stay bounded too.
        for (int i = 0; i < 6; ++i)
          scan.push_back({"02-00-00-00-" + std::to_string(rng() % 90 + 10) + "-01", "x", -70});
        h.Scan(t, scan);
        nextScan = t + 10000;
      }
    }
    const CardHistory& c = *h.Current();
    EXPECT_LE(c.link.size(), kLinkCapacity) << "hour " << hour;
    // A lower bound as well, or a model that threw away too much would pass. About 3 in 100 ticks
    // are down and leave no sample, which nine tenths allows for.
    EXPECT_GE(c.link.size(), kLinkCapacity * 9 / 10) << "an hour is kept, hour " << hour;
    EXPECT_LE(c.rates.size(), kRateCapacity) << "hour " << hour;
    EXPECT_LE(c.events.size(), kEventCapacity) << "hour " << hour;
    EXPECT_LE(c.aps.size(), kMaxAps) << "hour " << hour;
    // The front is the oldest entry, so checking it covers the whole series.
    EXPECT_GE(c.link.front().ms + kKeepMs, t) << "hour " << hour;
    EXPECT_GE(c.rates.front().ms + kKeepMs, t) << "hour " << hour;
    // front() must not be called on an empty list.
    if (!c.events.empty()) {
      EXPECT_GE(c.events.front().ms + kKeepMs, t) << "hour " << hour;
    }
    for (const ApSeries& ap : c.aps) {
      EXPECT_LE(ap.samples.size(), kApCapacity);
      EXPECT_GE(ap.samples.front().ms + kKeepMs, t);
    }
  }
}

// Twenty different keys go past the limit: old cards make way, and the one just selected is always
// kept.
TEST(LinkHistoryModel, CardsAreBounded) {
  LinkHistory h;
  for (int i = 0; i < 20; ++i) h.SelectCard(static_cast<std::uint64_t>(i), "k" + std::to_string(i), "n");
  EXPECT_EQ(h.Cards().size(), kMaxCards);
  EXPECT_EQ(h.Current()->key, "k19");
}

TEST(LinkHistoryModel, ObserverIsToldOfEveryChange) {
  LinkHistory h;
  int told = 0;
  EXPECT_FALSE(h.Watched());
  h.SetObserver([&] { ++told; });
  EXPECT_TRUE(h.Watched());
  h.SelectCard(0, "k", "n");
  const std::uint64_t r = h.Revision();
  // SelectCard may have told the observer already, so the counts below start from here.
  const int before = told;
  // The first LinkUp adds an event and a sample, yet the observer is told once.
  h.LinkUp(1500, kApA, 80, 90, -50);
  EXPECT_EQ(told, before + 1);
  EXPECT_GT(h.Revision(), r);
  h.LinkDown(3000);
  // A repeated LinkDown changes nothing and must not tell: the two calls together add one.
  h.LinkDown(4500);  // nothing new
  EXPECT_EQ(told, before + 2);
  // An empty observer ends the watching.
  h.SetObserver(nullptr);
  EXPECT_FALSE(h.Watched());
}

// ---------------------------------------------------------------------------
// CSV

TEST(LinkHistoryCsv, Fields) {
  // A comma, a quote or a line break puts the field in quotes, with inner quotes doubled. A
  // leading =, +, - or @ first gets an apostrophe, so that a spreadsheet shows it as text. The
  // formula case has both: the apostrophe goes inside the quotes.
  struct Case {
    const char* name;
    const char* text;
    const char* cell;
  } cases[] = {
      {"plain", "velmor-home", "velmor-home"},
      {"empty", "", ""},
      {"comma", "a,b", "\"a,b\""},
      {"quote", "say \"hi\"", "\"say \"\"hi\"\"\""},
      {"line break", "a\nb", "\"a\nb\""},
      {"formula", "=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"plus", "+1", "'+1"},
      {"minus", "-cmd", "'-cmd"},
      {"at", "@SUM(A1)", "'@SUM(A1)"},
      {"an equals sign later is text", "a=b", "a=b"},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvField(c.text), c.cell) << c.name;
}

TEST(LinkHistoryCsv, Times) {
  // Milliseconds since 1970 in UTC. Before the epoch the division must round down: -1 is second -1
  // plus 999 ms, not second 0 minus 1 ms.
  struct Case {
    const char* name;
    std::int64_t ms;
    const char* text;
  } cases[] = {
      {"the epoch", 0, "1970-01-01T00:00:00.000Z"},
      {"milliseconds", 1500, "1970-01-01T00:00:01.500Z"},
      {"a day in 2027", 1798365600123, "2026-12-27T10:00:00.123Z"},
      {"before the epoch", -1, "1969-12-31T23:59:59.999Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvTime(c.ms), c.text) << c.name;
}

TEST(LinkHistoryCsv, ExportOfAFixedHistory) {
  LinkHistory h;
  h.SelectCard(0, "{a}", "card, one");
  h.LinkUp(1500, kApA, 80, 90, -50);
  // Given after the link sample of 1500 although its time is earlier. It is only the base for the
  // next reading and gives no row.
  h.Counters(1000, 0, 0);
  h.Counters(2000, 1000, 2000);
  h.Scan(2000, {{kApA, "home", -50}, {kApB, "=cmd", -70}});
  h.LinkUp(3000, kApB, 40, 50, -70);
  h.LinkDown(4500);
  h.ProfileApplied(5000, "my \"profile\"");

  // Rows go by time across all series. At the same time the link values come before the event, and
  // the rates before the scan. The rates are 1000 * 8 / 1000 = 8.00 and 2000 * 8 / 1000 = 16.00. A
  // negative rssi is a number and gets no apostrophe, while the network name =cmd does. The
  // disconnect names the access point that was lost.
  const std::string want =
      "time,card,series,source,name,value\r\n"
      "1970-01-01T00:00:01.500Z,\"card, one\",signal,00-0f-66-a1-10-01,,80\r\n"
      "1970-01-01T00:00:01.500Z,\"card, one\",quality,00-0f-66-a1-10-01,,90\r\n"
      "1970-01-01T00:00:01.500Z,\"card, one\",rssi,00-0f-66-a1-10-01,,-50\r\n"
      "1970-01-01T00:00:01.500Z,\"card, one\",event,connect,00-0f-66-a1-10-01,\r\n"
      "1970-01-01T00:00:02.000Z,\"card, one\",tx_kbps,,,8.00\r\n"
      "1970-01-01T00:00:02.000Z,\"card, one\",rx_kbps,,,16.00\r\n"
      "1970-01-01T00:00:02.000Z,\"card, one\",ap_signal,00-0f-66-a1-10-01,home,80\r\n"
      "1970-01-01T00:00:02.000Z,\"card, one\",ap_signal,00-0f-66-a1-10-02,'=cmd,40\r\n"
      "1970-01-01T00:00:03.000Z,\"card, one\",signal,00-0f-66-a1-10-02,,40\r\n"
      "1970-01-01T00:00:03.000Z,\"card, one\",quality,00-0f-66-a1-10-02,,50\r\n"
      "1970-01-01T00:00:03.000Z,\"card, one\",rssi,00-0f-66-a1-10-02,,-70\r\n"
      "1970-01-01T00:00:03.000Z,\"card, one\",event,ap-change,00-0f-66-a1-10-02,\r\n"
      "1970-01-01T00:00:04.500Z,\"card, one\",event,disconnect,00-0f-66-a1-10-02,\r\n"
      "1970-01-01T00:00:05.000Z,\"card, one\",event,profile-apply,\"my \"\"profile\"\"\",\r\n";
  // With an offset of 0 the history's own ticks are read as time since the epoch.
  EXPECT_EQ(ToCsv(*h.Current(), 0), want);
}

TEST(LinkHistoryCsv, WallClockOffsetAndEmptyHistory) {
  LinkHistory h;
  h.SelectCard(0, "k", "n");
  // A card with nothing recorded still gives the header line.
  EXPECT_EQ(ToCsv(*h.Current(), 0), "time,card,series,source,name,value\r\n");
  h.ProfileApplied(500, "p");
  // The offset is added to each tick: 1798365600000 + 500 is half a second past 10:00.
  EXPECT_EQ(ToCsv(*h.Current(), 1798365600000),
            "time,card,series,source,name,value\r\n2026-12-27T10:00:00.500Z,n,event,profile-apply,p,\r\n");
}

}  // namespace
