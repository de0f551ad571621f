#include "pages/Statistics.h"

#include "driver/WlanAdapter.h"
#include "pages/LinkHistory.h"
#include "platform/base/strutil.h"
#include "res/dialog_146_statistics.h"

using namespace wc::res;

namespace wc::pages {

std::string ThroughputText(ULONGLONG bytes, std::uint64_t elapsedMs) {
  // kbit/s: bytes x 8 / 1000 per second, i.e. bytes x 8 per millisecond.
  const double kbps = elapsedMs ? static_cast<double>(bytes) * 8.0 / static_cast<double>(elapsedMs) : 0.0;
  return wc::Format("%8.2f", kbps);
}

std::string ErrorRatioText(DWORD errors, DWORD frames) {
  const double ratio = frames ? static_cast<double>(errors) / static_cast<double>(frames) * 100.0 : 0.0;
  return wc::Format("%.2f", ratio);
}

DWORD CounterAdvance(DWORD previous, DWORD now) {
  const DWORD moved = now - previous;  // modulo 2^32: right across a wrap
  return moved < 0x80000000u ? moved : now;
}

ULONGLONG ByteAdvance(ULONGLONG previous, ULONGLONG now) { return now >= previous ? now - previous : now; }

}  // namespace wc::pages

using wc::pages::CounterAdvance;

CStatistics::CStatistics() : CWcPage(IDD) { ON_BN_CLICKED(IDC_STAT_RESET, &CStatistics::OnReset); }

// The window goes while the object is whole, so its timer and controls go with it.
CStatistics::~CStatistics() {
  if (GetSafeHwnd()) DestroyWindow();
}

void CStatistics::SetAdapter(CWlanAdapter* adapter) {
  // Another card's counters have nothing to do with the last reading: the next
  // reading of the new card starts from zero.
  const bool changed = adapter != m_pAdapter;
  if (changed) m_bNeedBaseline = TRUE;
  CWcPage::SetAdapter(adapter);
  // A card that comes (another one, or the same one restarted) shows nothing of
  // the figures before it. The controls are cleared too: leaving the page reads
  // them back into the counters.
  if (changed && adapter) {
    m_uFramesSent = m_uSendErrors = m_uFramesReceived = m_uRxErrors = 0;
    m_uRxSuccessSum = 0;
    m_strRxErrorRatio = m_strRxThroughput = m_strTxErrorRatio = m_strTxThroughput = "0.00";
    if (GetSafeHwnd()) UpdateData(FALSE);
  }
}

void CStatistics::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Text(dx, IDC_STAT_TX_SUCCESS, m_uFramesSent);
  DDX_Text(dx, IDC_STAT_TX_ERROR, m_uSendErrors);
  DDX_Text(dx, IDC_STAT_TX_RATIO, m_strTxErrorRatio);
  DDX_Text(dx, IDC_STAT_TX_THROUGHPUT, m_strTxThroughput);
  DDX_Text(dx, IDC_STAT_RX_SUCCESS, m_uFramesReceived);
  DDX_Text(dx, IDC_STAT_RX_CRC_ERROR, m_uRxErrors);
  DDX_Text(dx, IDC_STAT_RX_RATIO, m_strRxErrorRatio);
  DDX_Text(dx, IDC_STAT_RX_THROUGHPUT, m_strRxThroughput);
  DDX_Text(dx, IDC_STAT_RX_CRC_SUCCESS, m_uRxSuccessSum);
}

BOOL CStatistics::OnInitDialog() {
  // The baseline first, so the controls open with the zeroed counters.
  ResetBaseline();
  CWcPage::OnInitDialog();
  return TRUE;
}

// ---------------------------------------------------------------------------
// Readings

StatisticsReading CStatistics::Read() {
  StatisticsReading r = m_last;
  const BOOL read = m_pAdapter->GetStatistics(&r.txBytes, &r.rxBytes, &r.framesSent, &r.sendErrors,
                                              &r.framesReceived, &r.rxSuccessSum, &r.rxErrors);
  // The throughput of the link history comes from the same readings.
  if (read && m_pHistory) m_pHistory->Counters(uiLoop().nowMs(), r.txBytes, r.rxBytes);
  if (!read) {
    // A reading that stopped part-way left the rest as they were, except the
    // receive-success sum, which a missing 802.11 record sets to 0: that would
    // count as a driver restart, so the sum keeps its last value instead.
    r.rxSuccessSum = m_last.rxSuccessSum;
  }
  return r;
}

void CStatistics::Rebase(const StatisticsReading& now) {
  m_last = now;
  m_ullReadingMs = uiLoop().nowMs();
  m_uFramesSent = m_uSendErrors = m_uFramesReceived = m_uRxErrors = 0;
  m_uRxSuccessSum = 0;
  m_bNeedBaseline = FALSE;
}

void CStatistics::Advance(const StatisticsReading& now) {
  m_uFramesSent += CounterAdvance(m_last.framesSent, now.framesSent);
  m_uSendErrors += CounterAdvance(m_last.sendErrors, now.sendErrors);
  m_uFramesReceived += CounterAdvance(m_last.framesReceived, now.framesReceived);
  m_uRxErrors += CounterAdvance(m_last.rxErrors, now.rxErrors);
  m_uRxSuccessSum += CounterAdvance(static_cast<DWORD>(m_last.rxSuccessSum), static_cast<DWORD>(now.rxSuccessSum));
  const ULONGLONG txBytes = m_last.txBytes, rxBytes = m_last.rxBytes;
  m_last = now;
  // The byte counters are the throughput's business (OnTimer).
  m_last.txBytes = txBytes;
  m_last.rxBytes = rxBytes;
}

void CStatistics::ComputeRatios() {
  m_strRxErrorRatio = wc::pages::ErrorRatioText(m_uRxErrors, m_uFramesReceived);
  m_strTxErrorRatio = wc::pages::ErrorRatioText(m_uSendErrors, m_uFramesSent);
}

// ---------------------------------------------------------------------------
// Operations

void CStatistics::ResetBaseline() {
  if (!m_pAdapter) return;
  Rebase(Read());
}

void CStatistics::StopTimer() {
  if (m_bActive && m_pAdapter && GetSafeHwnd()) KillTimer(TIMER_STATISTICS);
}

void CStatistics::StartTimer() {
  if (GetSafeHwnd()) SetTimer(TIMER_STATISTICS, kTickMs);
}

void CStatistics::OnReset() {
  ResetBaseline();
  m_strRxErrorRatio = m_strRxThroughput = m_strTxErrorRatio = m_strTxThroughput = "0.00";
  UpdateData(FALSE);
}

void CStatistics::OnPageActivated() {
  if (!m_pAdapter) return;
  StartTimer();
  const StatisticsReading now = Read();
  if (m_bNeedBaseline) {
    Rebase(now);
  } else {
    Advance(now);
    // The byte readings restart here; the throughput texts stay until the next tick.
    m_last.txBytes = now.txBytes;
    m_last.rxBytes = now.rxBytes;
    m_ullReadingMs = uiLoop().nowMs();
  }
  ComputeRatios();
  UpdateData(FALSE);
  m_bActive = TRUE;
}

BOOL CStatistics::OnKillActive() {
  if (m_pAdapter && GetSafeHwnd()) KillTimer(TIMER_STATISTICS);
  m_bActive = FALSE;
  return CWcPage::OnKillActive();
}

void CStatistics::OnTimer(UINT_PTR) {
  if (CardRemoved() || !m_pAdapter) return;
  const StatisticsReading now = Read();
  if (m_bNeedBaseline) {
    Rebase(now);
  } else {
    const ULONGLONG txBefore = m_last.txBytes, rxBefore = m_last.rxBytes;
    Advance(now);
    // The time since the last reading, not the timer's period: a late tick spreads
    // its bytes over the time they really took.
    const std::uint64_t nowMs = uiLoop().nowMs();
    if (nowMs > m_ullReadingMs) {
      const std::uint64_t elapsed = nowMs - m_ullReadingMs;
      m_strTxThroughput = wc::pages::ThroughputText(wc::pages::ByteAdvance(txBefore, now.txBytes), elapsed);
      m_strRxThroughput = wc::pages::ThroughputText(wc::pages::ByteAdvance(rxBefore, now.rxBytes), elapsed);
      m_last.txBytes = now.txBytes;
      m_last.rxBytes = now.rxBytes;
      m_ullReadingMs = nowMs;
    }
  }
  ComputeRatios();
  UpdateData(FALSE);
}
