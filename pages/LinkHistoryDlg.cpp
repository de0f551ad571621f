/*
 * Shows one card's link history as three charts with a text summary, and writes it to a CSV file.
 * The free functions build charts from a CardHistory without touching the window; Refresh chooses
 * the card through ShownCard, builds the charts and hands them to the plots with a common time
 * range. A chosen card is remembered by its key, not its address, because the history moves its
 * cards about. Export looks the card up again after the file dialog for the same reason.
 */
#include "pages/LinkHistoryDlg.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>

#include "platform/base/strutil.h"
#include "platform/ui/filedialog.h"
#include "res/dialog_220_link_history.h"

using namespace wc::res;
using wc::plot::Chart;
using wc::plot::Line;

namespace wc::history {

namespace {

// Colours that read on a light and on a dark ground alike (mid lightness).
constexpr COLORREF kSignal = RGB(0x25, 0x63, 0xEB);
constexpr COLORREF kQuality = RGB(0x0D, 0x94, 0x88);
constexpr COLORREF kTransmit = RGB(0xEA, 0x58, 0x0C);
constexpr COLORREF kReceive = RGB(0x25, 0x63, 0xEB);
// Colours go by position and repeat after ten, so the eleventh access point has the colour of the
// first.
constexpr COLORREF kApColours[] = {RGB(0x25, 0x63, 0xEB), RGB(0xDC, 0x26, 0x26), RGB(0x16, 0xA3, 0x4A),
                                   RGB(0xD9, 0x77, 0x06), RGB(0x93, 0x33, 0xEA), RGB(0x08, 0x91, 0xB2),
                                   RGB(0xDB, 0x27, 0x77), RGB(0x65, 0xA3, 0x0D), RGB(0x6B, 0x72, 0x80),
                                   RGB(0xEA, 0x58, 0x0C)};

struct MarkStyle {
  EventKind kind;
  const char* legend;
  COLORREF colour;
};
// Ties each event kind to its marker colour and legend text. LinkChart draws no marker for a kind
// that has no row here.
constexpr MarkStyle kMarks[] = {
    {EventKind::Connect, "connected", RGB(0x16, 0xA3, 0x4A)},
    {EventKind::Disconnect, "disconnected", RGB(0xDC, 0x26, 0x26)},
    {EventKind::ApChange, "access point changed", RGB(0xD9, 0x77, 0x06)},
    {EventKind::ProfileApply, "profile applied", RGB(0x93, 0x33, 0xEA)},
};

// Moves a loop time onto the plots' time axis. Points, markers and the ends of the range must all
// carry the same shift, or they would no longer line up.
std::uint64_t Shifted(std::uint64_t ms) { return ms + kPlotShiftMs; }

// Readings of the link come every 1.5 s; a longer pause is a gap in the line.
constexpr std::uint64_t kLinkGapMs = 5000;
// The same length as kMaxRateSpanMs: Counters yields no rate over a longer pause, so the line has
// nothing to join there.
constexpr std::uint64_t kRateGapMs = 5000;
// Scans come seldom (a Rescan, the link watch while the link is down).
constexpr std::uint64_t kSurveyGapMs = 10 * 60 * 1000;

}  // namespace

// Prefers the live link. With the link down, the newest Connect or ApChange event answers, so the
// access point used last stays marked in the survey chart. The result is empty when there was
// none.
std::string ConnectedBssid(const CardHistory& card) {
  if (card.linkUp && !card.bssid.empty()) return card.bssid;
  for (auto it = card.events.rbegin(); it != card.events.rend(); ++it)
    if (it->kind == EventKind::Connect || it->kind == EventKind::ApChange) return it->detail;
  return "";
}

Chart LinkChart(const CardHistory& card) {
  Chart c;
  c.title = "Signal and link quality";
  c.unit = "%";
  c.fixedScale = true;
  c.lo = 0;
  c.hi = 100;
  c.gapMs = kLinkGapMs;
  c.legend = true;
  c.empty = "No link readings in this span: the link was down or no card was open.";
  Line signal{"Signal", kSignal, false, {}}, quality{"Link quality", kQuality, false, {}};
  signal.points.reserve(card.link.size());
  quality.points.reserve(card.link.size());
  for (const LinkSample& s : card.link) {
    signal.points.push_back({Shifted(s.ms), static_cast<double>(s.signal)});
    quality.points.push_back({Shifted(s.ms), static_cast<double>(s.quality)});
  }
  c.lines = {std::move(signal), std::move(quality)};
  // Markers carry the short event name, the legend the longer wording. The legend lists all the
  // kinds, whether or not such an event took place.
  for (const LinkEvent& e : card.events)
    for (const MarkStyle& m : kMarks)
      if (m.kind == e.kind) c.markers.push_back({Shifted(e.ms), m.colour, EventName(e.kind)});
  for (const MarkStyle& m : kMarks) c.legendMarks.push_back({m.legend, m.colour});
  return c;
}

// Sets no fixed scale, unlike the two percent charts, because throughput has no natural upper end.
Chart RateChart(const CardHistory& card) {
  Chart c;
  c.title = "Throughput";
  c.unit = "kbit/s";
  c.gapMs = kRateGapMs;
  c.legend = true;
  c.empty = "No throughput in this span: it is read while the Statistics page or this window is open.";
  Line tx{"Transmit", kTransmit, false, {}}, rx{"Receive", kReceive, false, {}};
  tx.points.reserve(card.rates.size());
  rx.points.reserve(card.rates.size());
  for (const RateSample& r : card.rates) {
    tx.points.push_back({Shifted(r.ms), r.txKbps});
    rx.points.push_back({Shifted(r.ms), r.rxKbps});
  }
  c.lines = {std::move(tx), std::move(rx)};
  return c;
}

Chart SurveyChart(const CardHistory& card) {
  Chart c;
  c.title = "Networks seen by survey scans";
  c.unit = "%";
  c.fixedScale = true;
  c.lo = 0;
  c.hi = 100;
  c.gapMs = kSurveyGapMs;
  c.legend = true;
  c.empty = "No survey scans in this span: Rescan on the Site Survey page adds one.";
  const std::string connected = ConnectedBssid(card);
  std::size_t i = 0;
  for (const ApSeries& ap : card.aps) {
    // The end of the BSSID tells apart access points that share a network name: 00-0f-66-a1-10-01
    // gives 10-01. The length test keeps the unsigned subtraction from wrapping on a short text.
    const std::string tail = ap.bssid.size() >= 5 ? ap.bssid.substr(ap.bssid.size() - 5) : ap.bssid;
    // Both BSSIDs went through NormalBssid when they were recorded, so a plain comparison finds
    // the connected one. The colour follows the place in the list; when an earlier access point is
    // dropped, the later ones change colour.
    Line l{(ap.ssid.empty() ? std::string("(no name)") : ap.ssid) + " (" + tail + ")",
           kApColours[i++ % std::size(kApColours)], ap.bssid == connected, {}};
    l.points.reserve(ap.samples.size());
    for (const ApSample& s : ap.samples) l.points.push_back({Shifted(s.ms), static_cast<double>(s.signal)});
    c.lines.push_back(std::move(l));
  }
  return c;
}

// Uses local time, while the rows inside the file are in UTC. The zero-padded fields, as in
// link-history-20270104-100001.csv, make names sort by time.
std::string CsvFileName(std::int64_t epochMs) {
  const std::time_t t = static_cast<std::time_t>(epochMs / 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "link-history-%04d%02d%02d-%02d%02d%02d.csv", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace wc::history

// ---------------------------------------------------------------------------
// The window

CLinkHistoryDlg::CLinkHistoryDlg(wc::history::LinkHistory* history) : CDialog(IDD), m_pHistory(history) {
  ON_CBN_SELCHANGE(IDC_HISTORY_SPAN, &CLinkHistoryDlg::OnSpanChange);
  ON_CBN_SELCHANGE(IDC_HISTORY_CARD, &CLinkHistoryDlg::OnCardChange);
  ON_BN_CLICKED(IDC_HISTORY_EXPORT, &CLinkHistoryDlg::OnExport);
}

// OnCancel only hides the window, so it may still exist here. It has to go while the plots and
// lists attached to it are still alive; they are destroyed after this body.
CLinkHistoryDlg::~CLinkHistoryDlg() {
  if (GetSafeHwnd()) DestroyWindow();
}

void CLinkHistoryDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_HISTORY_LINK, m_plotLink);
  DDX_Control(dx, IDC_HISTORY_RATE, m_plotRate);
  DDX_Control(dx, IDC_HISTORY_SURVEY, m_plotSurvey);
  DDX_Control(dx, IDC_HISTORY_CARD, m_comboCard);
  DDX_Control(dx, IDC_HISTORY_SPAN, m_comboSpan);
}

BOOL CLinkHistoryDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Runs DoDataExchange, which attaches the controls that the lines below fill.
  UpdateData(FALSE);
  // The span list's items, one per line of the string.
  const std::string spans = LoadString(IDS_HISTORY_SPANS);
  // An item counts only when a line break ends it, so text after the last break is not added. The
  // items must stand in the order of kSpansMs, because the list index is used directly as the
  // index into that array.
  std::size_t from = 0;
  for (std::size_t nl; (nl = spans.find('\n', from)) != std::string::npos; from = nl + 1)
    m_comboSpan.AddString(spans.substr(from, nl - from));
  m_comboSpan.SetCurSel(m_iSpan);
  Refresh();
  return TRUE;
}

// Hides the window instead of ending it, so the chosen card and span are kept for the next
// showing.
void CLinkHistoryDlg::OnCancel() {
  ShowWindow(SW_HIDE);
  if (m_onClosed) m_onClosed();
}

// The number to add to a loop time to get wall-clock time. With the wall at 1000000 and the loop
// at 4000 it is 996000, so a sample taken at 1000 belongs to 997000. A callback, when set,
// supplies the number instead.
std::int64_t CLinkHistoryDlg::EpochOffsetMs() const {
  if (m_epochOffsetMs) return m_epochOffsetMs();
  const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return static_cast<std::int64_t>(wall.count()) - static_cast<std::int64_t>(uiLoop().nowMs());
}

// Tries the card the user picked, then the one being sampled, then the last in the list. A picked
// card that the history has dropped falls through to the others. Use the pointer at once; a later
// SelectCard can invalidate it.
const wc::history::CardHistory* CLinkHistoryDlg::ShownCard() const {
  if (!m_pHistory) return nullptr;
  if (!m_strCardKey.empty())
    for (const wc::history::CardHistory& c : m_pHistory->Cards())
      if (c.key == m_strCardKey) return &c;
  if (const wc::history::CardHistory* c = m_pHistory->Current()) return c;
  // No card open: the one sampled last.
  return m_pHistory->Cards().empty() ? nullptr : &m_pHistory->Cards().back();
}

// The range test also turns away the -1 of a list without a selection, and Refresh relies on it
// when it indexes kSpansMs. Before the window exists the choice is just stored, and OnInitDialog
// applies it.
void CLinkHistoryDlg::SetSpan(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(wc::history::kSpansMs))) return;
  m_iSpan = index;
  if (m_comboSpan.GetSafeHwnd()) m_comboSpan.SetCurSel(index);
  Refresh();
}

void CLinkHistoryDlg::OnSpanChange() { SetSpan(m_comboSpan.GetCurSel()); }

void CLinkHistoryDlg::OnCardChange() {
  const int sel = m_comboCard.GetCurSel();
  if (!m_pHistory || sel < 0 || sel >= static_cast<int>(m_pHistory->Cards().size())) return;
  // List positions match Cards() because Refresh fills the list in that order.
  const wc::history::CardHistory& c = m_pHistory->Cards()[static_cast<std::size_t>(sel)];
  // The card being sampled is followed across card changes; another one is kept.
  m_strCardKey = m_pHistory->Current() == &c ? "" : c.key;
  Refresh();
}

void CLinkHistoryDlg::Refresh() {
  if (!GetSafeHwnd() || !m_pHistory) return;
  // The card list, in the history's order.
  const auto& cards = m_pHistory->Cards();
  const wc::history::CardHistory* shown = ShownCard();
  // The list is rebuilt only when its names or their order differ, as emptying it would lose the
  // selection each time.
  bool same = m_comboCard.GetCount() == static_cast<int>(cards.size());
  for (std::size_t i = 0; same && i < cards.size(); ++i)
    same = m_comboCard.GetLBText(static_cast<int>(i)) == cards[i].name;
  if (!same) {
    m_comboCard.ResetContent();
    for (const wc::history::CardHistory& c : cards) m_comboCard.AddString(c.name);
  }
  int sel = -1;
  // Compares addresses, not names, since two cards may have the same name. With no card the index
  // stays -1, which clears the selection.
  for (std::size_t i = 0; i < cards.size(); ++i)
    if (&cards[i] == shown) sel = static_cast<int>(i);
  if (m_comboCard.GetCurSel() != sel) m_comboCard.SetCurSel(sel);
  m_comboCard.EnableWindow(cards.size() > 1);
  if (CWnd* b = GetDlgItem(IDC_HISTORY_EXPORT)) b->EnableWindow(shown != nullptr);

  const std::uint64_t end = wc::history::kPlotShiftMs + uiLoop().nowMs();
  // The shift is already in end. Loop time alone could be smaller than the span, and the unsigned
  // difference would then wrap.
  const std::uint64_t start = end - wc::history::kSpansMs[m_iSpan];
  // Takes the shift out again, so that a plotted time plus this offset is wall-clock time.
  const std::int64_t offset = EpochOffsetMs() - static_cast<std::int64_t>(wc::history::kPlotShiftMs);
  const wc::history::CardHistory empty;
  // Without a card the charts are built from an empty history, so they hold no points. Neither
  // choice copies a history.
  const wc::history::CardHistory& card = shown ? *shown : empty;
  const Chart link = wc::history::LinkChart(card), rate = wc::history::RateChart(card),
              survey = wc::history::SurveyChart(card);
  std::string summary = "Signal and link quality: " + wc::plot::SummaryText(link, start, end) + "\r\n" +
                        "Throughput: " + wc::plot::SummaryText(rate, start, end) + "\r\n" +
                        "Networks seen by survey scans: " + wc::plot::SummaryText(survey, start, end);
  m_plotLink.SetChart(link, start, end, offset);
  m_plotRate.SetChart(rate, start, end, offset);
  m_plotSurvey.SetChart(survey, start, end, offset);
  // Leaves the field alone while its text is unchanged, which spares a needless update on each
  // refresh.
  if (GetDlgItemText(IDC_HISTORY_SUMMARY) != summary) SetDlgItemText(IDC_HISTORY_SUMMARY, summary);
}

void CLinkHistoryDlg::OnExport() { ExportCsv(); }

// Returns TRUE only once the file is written and closed; having no card, a cancelled dialog and a
// failed write all return FALSE.
BOOL CLinkHistoryDlg::ExportCsv() {
  if (!ShownCard()) return FALSE;
  // Taken once, so the suggested name and the rows use the same relation between loop time and
  // wall clock, however long the dialog stays open.
  const std::int64_t offset = EpochOffsetMs();
  std::string path;
  const std::string suggested =
      wc::history::CsvFileName(offset + static_cast<std::int64_t>(uiLoop().nowMs()));
  if (!GetSaveFileName(this, "Export Link History", suggested, "CSV files (*.csv);;All files (*)", &path))
    return FALSE;
  // The dialog ran the loop: the history may have moved on, or its card gone.
  const wc::history::CardHistory* card = ShownCard();
  if (!card) return FALSE;
  const std::string csv = wc::history::ToCsv(*card, offset);
  // Binary mode keeps the CR LF line ends exactly as ToCsv wrote them.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(csv.data(), static_cast<std::streamsize>(csv.size()));
  // Closing flushes what is still buffered, so a full disk may show up only here. The stream is
  // therefore tested after the close.
  if (out) out.close();
  if (!out) {
    // Saved before the calls below can change errno. It may be 0, hence the general wording as a
    // fallback.
    const int err = errno;
    AfxMessageBox(wc::Format("The link history could not be written to %s: %s", path.c_str(),
                             err ? std::strerror(err) : "write failed"),
                  MB_OK | MB_ICONSTOP);
    return FALSE;
  }
  return TRUE;
}
