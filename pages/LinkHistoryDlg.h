// The Link History window (dialog 220): the link history of a card over a chosen
// span in three plots (signal and link quality with the link's events, transmit
// and receive throughput, every access point the survey scans saw), their text
// summary and the CSV export. It reads the history it is given and asks the
// driver nothing; the main window keeps it and tells it when the history changed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "controls/HistoryPlot.h"
#include "pages/LinkHistory.h"
#include "platform/ui/toolkit.h"

// ---- what the plots show (pure) ----
namespace wc::history {

// The spans of the span list, in its order: 2 min, 10 min, 1 h.
inline constexpr std::uint64_t kSpansMs[] = {2 * 60 * 1000, 10 * 60 * 1000, 60 * 60 * 1000};

// The plots count time from an hour before the loop's clock started, so every
// span ends at "now" even in the program's first hour.
inline constexpr std::uint64_t kPlotShiftMs = kKeepMs;

// Signal and link quality of the card's link, with a marker for each event.
wc::plot::Chart LinkChart(const CardHistory& card);
// Transmit and receive throughput.
wc::plot::Chart RateChart(const CardHistory& card);
// One line per access point in the order first seen, named "SSID (xx-xx)" by the
// last two bytes of its BSSID; the one the card is (or was last) connected to is
// thick.
wc::plot::Chart SurveyChart(const CardHistory& card);
// The BSSID of the link now, else of the link last connected, else "".
std::string ConnectedBssid(const CardHistory& card);
// The name a file of this export gets: "link-history-20270104-101500.csv".
std::string CsvFileName(std::int64_t epochMs);

}  // namespace wc::history

class CLinkHistoryDlg : public CDialog {
 public:
  enum { IDD = 220 };

  explicit CLinkHistoryDlg(wc::history::LinkHistory* history);
  ~CLinkHistoryDlg() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  // Close, Escape and the title bar's close button hide the window.
  void OnCancel() override;

  // Draws the history again: the card list, the plots and the summary.
  void Refresh();
  // 0 for 2 min, 1 for 10 min, 2 for 1 h.
  void SetSpan(int index);
  int Span() const { return m_iSpan; }
  // Writes the shown card's history to a file the user chooses. TRUE when written.
  BOOL ExportCsv();
  // The card shown, or nullptr.
  const wc::history::CardHistory* ShownCard() const;

  // Told when the window was closed by the user.
  std::function<void()> m_onClosed;
  // The wall clock's milliseconds at the loop's time 0 (tests and pictures fix it).
  std::function<std::int64_t()> m_epochOffsetMs;

  CHistoryPlot m_plotLink, m_plotRate, m_plotSurvey;
  CComboBox m_comboCard, m_comboSpan;

 private:
  void OnSpanChange();
  void OnCardChange();
  void OnExport();
  std::int64_t EpochOffsetMs() const;

  wc::history::LinkHistory* m_pHistory;
  int m_iSpan = 1;
  // The card shown, by key; empty: the card being sampled.
  std::string m_strCardKey;
};
