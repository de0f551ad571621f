// The link history: what the Status tick, the survey scans and the statistics
// counters read, kept in memory for an hour, one set of series per card. It makes
// no request of its own; the pages hand it what they have just read, and the Link
// History window draws and exports it. Plain state, no window, no driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace wc::history {

// How long and how much each series keeps. The Status tick comes every 1.5 s and
// the Statistics tick every second, so the capacities hold an hour of each; the
// age limit keeps the same hour when readings come faster.
inline constexpr std::uint64_t kKeepMs = 60ull * 60 * 1000;
inline constexpr std::size_t kLinkCapacity = 2400;
inline constexpr std::size_t kRateCapacity = 3600;
inline constexpr std::size_t kEventCapacity = 1024;
inline constexpr std::size_t kApCapacity = 1200;  // per access point
inline constexpr std::size_t kMaxAps = 48;        // per card
inline constexpr std::size_t kMaxCards = 8;
// Counter readings closer together than this are skipped (the throughput of a
// few milliseconds says nothing); readings further apart start afresh (the page
// was not running meanwhile, and a mean over the gap would be no reading).
inline constexpr std::uint64_t kMinRateSpanMs = 900;
inline constexpr std::uint64_t kMaxRateSpanMs = 5000;

struct LinkSample {
  std::uint64_t ms = 0;
  int signal = 0;   // percent, 1-100
  int quality = 0;  // percent as the driver reports it
  int rssi = 0;     // dBm
};

struct RateSample {
  std::uint64_t ms = 0;
  double txKbps = 0;
  double rxKbps = 0;
};

enum class EventKind { Connect, Disconnect, ApChange, ProfileApply };
// "connect", "disconnect", "ap-change", "profile-apply".
const char* EventName(EventKind kind);

struct LinkEvent {
  std::uint64_t ms = 0;
  EventKind kind = EventKind::Connect;
  std::string detail;  // the access point's BSSID, or the profile's name
};

struct ApSample {
  std::uint64_t ms = 0;
  int signal = 0;  // percent, 1-100
  int rssi = 0;    // dBm
};

// One access point seen by the survey scans.
struct ApSeries {
  std::string bssid;  // "00-0f-66-a1-10-01", lower case
  std::string ssid;
  std::deque<ApSample> samples;
};

// One network of a scan, as the survey page read it.
struct ScanEntry {
  std::string bssid;  // any case
  std::string ssid;
  int rssi = 0;
};

// Everything kept for one card.
struct CardHistory {
  std::string key;   // what tells cards apart (the interface GUID)
  std::string name;  // what the window shows
  std::deque<LinkSample> link;
  std::deque<RateSample> rates;
  std::deque<LinkEvent> events;
  std::vector<ApSeries> aps;  // in the order first seen

  // Sampling state.
  bool linkUp = false;
  std::string bssid;  // of the current link, lower case; empty while down
  bool haveCounters = false;
  std::uint64_t countersMs = 0, txBytes = 0, rxBytes = 0;
  std::uint64_t lastScanMs = 0;

  const ApSeries* Ap(const std::string& bssid) const;
};

// The signal percent of a level in dBm: 2 x dBm + 180, kept to 1-100.
int SignalPercent(int rssi);
// "00-0F-66-A1-10-01" and "00:0f:66:a1:10:01" alike as "00-0f-66-a1-10-01".
std::string NormalBssid(const std::string& bssid);

class LinkHistory {
 public:
  // The card whose readings follow (a card seen before gets its series back). The
  // card that goes had its link end now.
  void SelectCard(std::uint64_t ms, const std::string& key, const std::string& name);
  // No card is open: readings are dropped until the next SelectCard.
  void CloseCard(std::uint64_t ms);

  // A Status tick that found the link up, with what it read.
  void LinkUp(std::uint64_t ms, const std::string& bssid, int signal, int quality, int rssi);
  // A Status tick that found the link down: no sample, a disconnect event at the
  // first such tick after the link was up.
  void LinkDown(std::uint64_t ms);
  // A profile was applied to the card.
  void ProfileApplied(std::uint64_t ms, const std::string& name);
  // The statistics byte counters as read now.
  void Counters(std::uint64_t ms, std::uint64_t txBytes, std::uint64_t rxBytes);
  // The networks of a scan list as read now.
  void Scan(std::uint64_t ms, const std::vector<ScanEntry>& entries);

  // The card being sampled, or nullptr.
  const CardHistory* Current() const;
  const std::vector<CardHistory>& Cards() const { return cards_; }
  // Counts every change.
  std::uint64_t Revision() const { return revision_; }

  // The window that shows the history, told after every change; none while it is
  // closed. Watched(): a window is open.
  void SetObserver(std::function<void()> observer) { observer_ = std::move(observer); }
  bool Watched() const { return static_cast<bool>(observer_); }

 private:
  CardHistory* current();
  void changed();
  void event(CardHistory& card, std::uint64_t ms, EventKind kind, const std::string& detail);

  std::vector<CardHistory> cards_;
  int current_ = -1;
  std::uint64_t revision_ = 0;
  std::function<void()> observer_;
};

// ---- export ----
// One row per value: "time,card,series,source,name,value" with the time in UTC to
// the millisecond (ms plus epochOffsetMs, the wall clock's milliseconds at loop time 0),
// rows in time order and, at the same time, in the order signal, quality, rssi,
// tx_kbps, rx_kbps, event, ap_signal. The link's rows name its BSSID as source;
// an event names its kind as source and its BSSID or profile as name; an access
// point's row names its BSSID and SSID. Text fields are quoted where they hold a
// comma, quote or line break, and a field that a spreadsheet would take for a
// formula (=, +, -, @ first) is given a leading apostrophe.
std::string ToCsv(const CardHistory& card, std::int64_t epochOffsetMs);
// The time text of one row: "2027-01-04T10:00:01.500Z".
std::string CsvTime(std::int64_t epochMs);
// A text field as a CSV cell.
std::string CsvField(const std::string& text);

}  // namespace wc::history
