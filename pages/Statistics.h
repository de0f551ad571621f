// The Statistics page (dialog 146): frame counters of the selected adapter since a
// baseline and the throughput of each direction, refreshed once a second while the
// page is the visible one. Every figure comes from CWlanAdapter::GetStatistics;
// the page only subtracts, divides and formats.
#pragma once

#include <cstdint>
#include <string>

#include "pages/WcPage.h"

class CWlanAdapter;

// One reading of the adapter's counters, in the order GetStatistics fills them.
struct StatisticsReading {
  ULONGLONG txBytes = 0, rxBytes = 0;
  DWORD framesSent = 0, sendErrors = 0, framesReceived = 0;
  int rxSuccessSum = 0;
  DWORD rxErrors = 0;
};

namespace wc::history {
class LinkHistory;
}

// ---- texts and counter arithmetic (pure) ----
namespace wc::pages {
// "%8.2f" of the kbit/s that bytes make over elapsedMs milliseconds.
std::string ThroughputText(ULONGLONG bytes, std::uint64_t elapsedMs);
// "%.2f" of errors / frames x 100, "0.00" when frames is 0.
std::string ErrorRatioText(DWORD errors, DWORD frames);
// How far a 32-bit frame counter moved from previous to now. A counter that
// passed 2^32 moved by the wrapped difference; one that fell back further than
// half its range was reset (the driver restarted) and counts again from zero.
DWORD CounterAdvance(DWORD previous, DWORD now);
// How far a 64-bit byte counter moved; a counter below its previous value was
// reset, and everything it holds arrived since the previous reading.
ULONGLONG ByteAdvance(ULONGLONG previous, ULONGLONG now);
}  // namespace wc::pages

class CStatistics : public CWcPage {
 public:
  enum { IDD = 146 };
  enum : UINT { TIMER_STATISTICS = 255 };
  enum : UINT { kTickMs = 1000 };

  CStatistics();
  ~CStatistics() override;

  // ---- operations of the main window ----
  // Takes a new baseline: the counters read now count as zero (card attached or
  // reconnected). The texts are left as they are. Nothing without an adapter.
  void ResetBaseline();
  // Kills timer 255 when the page is active and has an adapter (the window closes).
  void StopTimer();

  // A different adapter: its first reading becomes the new baseline.
  void SetAdapter(CWlanAdapter* adapter) override;

  BOOL IsActive() const { return m_bActive; }

  // Where the byte counters of each reading go (not owned), or nullptr; set by the
  // main window.
  wc::history::LinkHistory* m_pHistory = nullptr;

  // ---- shown values (controls 1231, 1232, 1235, 1236, 1239; 1237, 1238, 1233, 1234) ----
  DWORD m_uFramesSent = 0, m_uSendErrors = 0, m_uFramesReceived = 0, m_uRxErrors = 0;
  // The driver hands the sum over as an int; shown unsigned like the other counters.
  DWORD m_uRxSuccessSum = 0;
  std::string m_strRxErrorRatio = "0.00", m_strRxThroughput = "0.00";
  std::string m_strTxErrorRatio = "0.00", m_strTxThroughput = "0.00";

  // The raw counters as last read (the byte counters feed the throughput).
  const StatisticsReading& LastReading() const { return m_last; }

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnPageActivated() override;
  BOOL OnKillActive() override;
  void OnTimer(UINT_PTR id) override;

 private:
  void OnReset();
  // Reads the counters; what GetStatistics did not reach keeps its last value.
  StatisticsReading Read();
  // Moves the shown counters on by what the counters did since the last reading.
  void Advance(const StatisticsReading& now);
  void Rebase(const StatisticsReading& now);
  void ComputeRatios();
  void StartTimer();

  StatisticsReading m_last;          // the raw reading the shown counters were last advanced to
  std::uint64_t m_ullReadingMs = 0;  // loop time of the last byte reading
  BOOL m_bActive = FALSE;
  // Set when the adapter changed: the next reading is a baseline, not an advance.
  BOOL m_bNeedBaseline = TRUE;
};
