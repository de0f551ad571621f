// The Statistics page: frame counters and throughput since a baseline (dialog 146).
#pragma once

#include "driver/WlanAdapter.h"
#include "pages/WcPage.h"

class CWlanAdapter;

class CStatistics : public CWcPage {
 public:
  enum { IDD = 146 };
  CStatistics() : CWcPage(IDD) {}

  // Reads the counters into the baselines and the byte readings and zeroes the
  // five shown counters (card attached or reconnected).
  void ResetBaseline() {
    if (!m_pAdapter) return;
    m_pAdapter->GetStatistics(&m_ullTxBytes, &m_ullRxBytes, &m_uBaseFramesSent, &m_uBaseSendErrors,
                              &m_uBaseFramesReceived, &m_iBaseRxSuccessSum, &m_uBaseRxErrors);
    m_uFramesSent = m_uSendErrors = m_uFramesReceived = m_uRxErrors = 0;
    m_iRxSuccessSum = 0;
  }

  // Shown counters (differences to the baseline after each reading).
  DWORD m_uFramesSent = 0, m_uSendErrors = 0, m_uFramesReceived = 0, m_uRxErrors = 0;
  int m_iRxSuccessSum = 0;
  // Last byte readings and the baselines of the last reset.
  ULONGLONG m_ullTxBytes = 0, m_ullRxBytes = 0;
  DWORD m_uBaseFramesSent = 0, m_uBaseSendErrors = 0, m_uBaseFramesReceived = 0, m_uBaseRxErrors = 0;
  int m_iBaseRxSuccessSum = 0;
};
