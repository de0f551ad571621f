/*
 * Records what happens to a card's link over time and turns one card's record into CSV text.
 * SelectCard makes a card current; the recording calls add to that card and return without effect
 * while none is current. New entries carry the caller's time, the card is trimmed against that
 * time, and changed() then raises the revision and tells the observer. Trimming works from the
 * front of a series, so it relies on times that do not run backwards.
 */
#include "pages/LinkHistory.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <tuple>

namespace wc::history {

namespace {

// Applies the count limit first, then the age limit. The age test adds kKeepMs to the entry
// instead of subtracting it from now, because the unsigned difference would wrap during the first
// hour. An entry exactly one hour old stays.
template <class Q>
void TrimSeries(Q& q, std::size_t capacity, std::uint64_t now) {
  while (q.size() > capacity) q.pop_front();
  while (!q.empty() && q.front().ms + kKeepMs < now) q.pop_front();
}

// Ages all series of the card, not just the one written to, so a series that gets no new entries
// still empties. Access points left without samples are removed; Scan relies on that when it calls
// back() on their samples.
void Trim(CardHistory& c, std::uint64_t now) {
  TrimSeries(c.link, kLinkCapacity, now);
  TrimSeries(c.rates, kRateCapacity, now);
  TrimSeries(c.events, kEventCapacity, now);
  for (ApSeries& ap : c.aps) TrimSeries(ap.samples, kApCapacity, now);
  std::erase_if(c.aps, [](const ApSeries& ap) { return ap.samples.empty(); });
}

std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

}  // namespace

const char* EventName(EventKind kind) {
  switch (kind) {
    case EventKind::Connect: return "connect";
    case EventKind::Disconnect: return "disconnect";
    case EventKind::ApChange: return "ap-change";
    case EventKind::ProfileApply: return "profile-apply";
  }
  return "";
}

// For example -60 dBm gives 60, -40 dBm gives 100, and -90 dBm gives 0, which is raised to 1.
int SignalPercent(int rssi) { return std::clamp(2 * rssi + 180, 1, 100); }

// Changes separators and case but checks no format. An empty text stays empty, which LinkUp takes
// as no BSSID read. The cast matters because tolower is undefined for negative char values.
std::string NormalBssid(const std::string& bssid) {
  std::string out;
  for (char ch : bssid) {
    if (ch == ':') ch = '-';
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  return out;
}

// Stored BSSIDs are already in normal form (Scan puts them there), so only the argument is
// converted. The pointer leads into aps and does not outlast a change to that list.
const ApSeries* CardHistory::Ap(const std::string& b) const {
  const std::string n = NormalBssid(b);
  for (const ApSeries& ap : aps)
    if (ap.bssid == n) return &ap;
  return nullptr;
}

// ---------------------------------------------------------------------------

CardHistory* LinkHistory::current() { return current_ >= 0 ? &cards_[static_cast<std::size_t>(current_)] : nullptr; }

// The pointer leads into cards_, where SelectCard may erase, append or rotate; fetch it again
// after such a call.
const CardHistory* LinkHistory::Current() const {
  return current_ >= 0 ? &cards_[static_cast<std::size_t>(current_)] : nullptr;
}

// The revision goes up first, so the observer already sees the new number. It runs inside the
// recording call, which is why callers finish their changes to the card before coming here.
void LinkHistory::changed() {
  ++revision_;
  if (observer_) observer_();
}

// Does not notify; the caller does so once its own state is complete. The detail may refer to the
// card's bssid, so it must be copied into the event before the caller clears that field.
void LinkHistory::event(CardHistory& card, std::uint64_t ms, EventKind kind, const std::string& detail) {
  card.events.push_back({ms, kind, detail});
  Trim(card, ms);
}

// Closing first ends the old card's link with an event, even when the same card is selected again.
// It also leaves current_ at -1, so no index is in use while the list is rearranged.
void LinkHistory::SelectCard(std::uint64_t ms, const std::string& key, const std::string& name) {
  CloseCard(ms);
  auto it = std::find_if(cards_.begin(), cards_.end(), [&](const CardHistory& c) { return c.key == key; });
  if (it == cards_.end()) {
    // The card left longest ago makes room: its series are the oldest.
    if (cards_.size() >= kMaxCards) cards_.erase(cards_.begin());
    cards_.push_back(CardHistory{});
    // The erase and the append both invalidate the iterator, so it is taken afresh.
    it = cards_.end() - 1;
    it->key = key;
  }
  it->name = name;
  // What was read before the card went is no base for the next reading.
  it->haveCounters = false;
  current_ = static_cast<int>(it - cards_.begin());
  // The card last selected goes to the end, so the one erased above is the oldest.
  if (it != cards_.end() - 1) {
    // Moves the card to the end and keeps the others in order: selecting B in A B C D gives A C D
    // B. The iterator then names C, so current_ is set to the last index instead.
    std::rotate(it, it + 1, cards_.end());
    current_ = static_cast<int>(cards_.size()) - 1;
  }
  changed();
}

void LinkHistory::CloseCard(std::uint64_t ms) {
  CardHistory* c = current();
  if (!c) return;
  if (c->linkUp) event(*c, ms, EventKind::Disconnect, c->bssid);
  c->linkUp = false;
  c->bssid.clear();
  current_ = -1;
  changed();
}

// An empty BSSID still yields a sample, but it neither replaces the known one nor counts as a
// change of access point. A change needs both the old and the new BSSID to be known and different.
void LinkHistory::LinkUp(std::uint64_t ms, const std::string& bssid, int signal, int quality, int rssi) {
  CardHistory* c = current();
  if (!c) return;
  const std::string b = NormalBssid(bssid);
  if (!c->linkUp) {
    event(*c, ms, EventKind::Connect, b);
  } else if (!b.empty() && !c->bssid.empty() && b != c->bssid) {
    event(*c, ms, EventKind::ApChange, b);
  }
  c->linkUp = true;
  if (!b.empty()) c->bssid = b;
  c->link.push_back({ms, signal, quality, rssi});
  Trim(*c, ms);
  changed();
}

// Further ticks with the link down return here, so they neither add events nor wake the observer.
void LinkHistory::LinkDown(std::uint64_t ms) {
  CardHistory* c = current();
  if (!c || !c->linkUp) return;
  event(*c, ms, EventKind::Disconnect, c->bssid);
  c->linkUp = false;
  c->bssid.clear();
  changed();
}

void LinkHistory::ProfileApplied(std::uint64_t ms, const std::string& name) {
  CardHistory* c = current();
  if (!c) return;
  event(*c, ms, EventKind::ProfileApply, name);
  changed();
}

void LinkHistory::Counters(std::uint64_t ms, std::uint64_t tx, std::uint64_t rx) {
  CardHistory* c = current();
  if (!c) return;
  // A reading that comes too early leaves the base untouched, so the span goes on growing:
  // readings at 0, 500 and 1000 ms give one rate over 1000 ms. The check for time running
  // backwards keeps the unsigned difference from wrapping.
  if (c->haveCounters && ms >= c->countersMs && ms - c->countersMs < kMinRateSpanMs) return;
  const bool usable = c->haveCounters && ms > c->countersMs && ms - c->countersMs <= kMaxRateSpanMs &&
                      tx >= c->txBytes && rx >= c->rxBytes;
  if (usable) {
    // Bytes per millisecond times 8 is kbit/s.
    const double span = static_cast<double>(ms - c->countersMs);
    // For example 125000 bytes more after 1000 ms are 1000 kbit/s.
    c->rates.push_back({ms, static_cast<double>(tx - c->txBytes) * 8.0 / span,
                        static_cast<double>(rx - c->rxBytes) * 8.0 / span});
    Trim(*c, ms);
  }
  // A counter that went back (the driver restarted) or a gap starts afresh.
  c->haveCounters = true;
  c->countersMs = ms;
  c->txBytes = tx;
  c->rxBytes = rx;
  // A new base alone shows nothing new, so the observer is told only when a rate was added.
  if (usable) changed();
}

void LinkHistory::Scan(std::uint64_t ms, const std::vector<ScanEntry>& entries) {
  CardHistory* c = current();
  if (!c) return;
  for (const ScanEntry& e : entries) {
    const std::string b = NormalBssid(e.bssid);
    auto it = std::find_if(c->aps.begin(), c->aps.end(), [&](const ApSeries& ap) { return ap.bssid == b; });
    if (it == c->aps.end()) {
      if (c->aps.size() >= kMaxAps) {
        // The one heard from longest ago makes room.
        auto oldest = std::min_element(c->aps.begin(), c->aps.end(), [](const ApSeries& x, const ApSeries& y) {
          // No series is empty here: Trim removes empty ones, and a new one gets its sample in the
          // same pass of the loop.
          return x.samples.back().ms < y.samples.back().ms;
        });
        c->aps.erase(oldest);
      }
      c->aps.push_back(ApSeries{b, e.ssid, {}});
      it = c->aps.end() - 1;
    }
    // The latest name applies to the whole series, earlier samples included.
    it->ssid = e.ssid;
    const ApSample s{ms, SignalPercent(e.rssi), e.rssi};
    // The same list read twice at one time is one reading.
    if (!it->samples.empty() && it->samples.back().ms == ms) {
      it->samples.back() = s;
    } else {
      it->samples.push_back(s);
    }
  }
  c->lastScanMs = ms;
  Trim(*c, ms);
  changed();
}

// ---------------------------------------------------------------------------
// Export

std::string CsvTime(std::int64_t epochMs) {
  std::int64_t secs = epochMs / 1000, milli = epochMs % 1000;
  // Division rounds toward zero, so times before 1970 need a borrow: -1 becomes second -1 and 999
  // ms.
  if (milli < 0) {
    milli += 1000;
    --secs;
  }
  const std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(milli));
  return buf;
}

std::string CsvField(const std::string& text) {
  std::string t = text;
  // A spreadsheet would run "=..." as a formula: an SSID is anybody's text.
  if (!t.empty() && (t[0] == '=' || t[0] == '+' || t[0] == '-' || t[0] == '@')) t.insert(t.begin(), '\'');
  if (t.find_first_of(",\"\r\n") == std::string::npos) return t;
  std::string out = "\"";
  for (char ch : t) {
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

std::string ToCsv(const CardHistory& card, std::int64_t epochOffsetMs) {
  // (time, series order, order within the series, the row's text after the time).
  std::vector<std::tuple<std::uint64_t, int, std::size_t, std::string>> rows;
  const std::string cardField = CsvField(card.name);
  // The value goes in unescaped, so it must be a plain number or empty.
  auto add = [&](std::uint64_t ms, int order, std::size_t sub, const std::string& series, const std::string& source,
                 const std::string& name, const std::string& value) {
    rows.emplace_back(ms, order, sub,
                      cardField + "," + series + "," + CsvField(source) + "," + CsvField(name) + "," + value);
  };
  // The link samples carry the BSSID of the link at their time, taken from the events.
  std::string bssid;
  std::size_t nextEvent = 0;
  for (const LinkSample& s : card.link) {
    // Events at the sample's own time count as well: LinkUp stamps a Connect and the first sample
    // with the same ms, and that sample needs the new BSSID.
    while (nextEvent < card.events.size() && card.events[nextEvent].ms <= s.ms) {
      const LinkEvent& e = card.events[nextEvent++];
      if (e.kind == EventKind::Connect || e.kind == EventKind::ApChange) bssid = e.detail;
    }
    add(s.ms, 0, 0, "signal", bssid, "", std::to_string(s.signal));
    add(s.ms, 1, 0, "quality", bssid, "", std::to_string(s.quality));
    add(s.ms, 2, 0, "rssi", bssid, "", std::to_string(s.rssi));
  }
  for (const RateSample& r : card.rates) {
    add(r.ms, 3, 0, "tx_kbps", "", "", Number(r.txKbps));
    add(r.ms, 4, 0, "rx_kbps", "", "", Number(r.rxKbps));
  }
  for (std::size_t i = 0; i < card.events.size(); ++i) {
    const LinkEvent& e = card.events[i];
    // The index keeps events of the same millisecond in the order they were recorded.
    add(e.ms, 5, i, "event", EventName(e.kind), e.detail, "");
  }
  for (std::size_t a = 0; a < card.aps.size(); ++a)
    for (const ApSample& s : card.aps[a].samples)
      add(s.ms, 6, a, "ap_signal", card.aps[a].bssid, card.aps[a].ssid, std::to_string(s.signal));
  std::stable_sort(rows.begin(), rows.end(), [](const auto& x, const auto& y) {
    return std::tie(std::get<0>(x), std::get<1>(x), std::get<2>(x)) <
           std::tie(std::get<0>(y), std::get<1>(y), std::get<2>(y));
  });
  std::string out = "time,card,series,source,name,value\r\n";
  for (const auto& [ms, order, sub, text] : rows) {
    out += CsvTime(static_cast<std::int64_t>(ms) + epochOffsetMs);
    out += ',';
    out += text;
    out += "\r\n";
  }
  return out;
}

}  // namespace wc::history
