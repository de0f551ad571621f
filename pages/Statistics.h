// The Statistics page: frame counters and throughput since a baseline (dialog 146).
#pragma once

#include "platform/ui/toolkit.h"

class CWlanAdapter;

class CStatistics : public CPropertyPage {
 public:
  enum { IDD = 146 };
  CStatistics() : CPropertyPage(IDD) {}

  CWlanAdapter* m_pAdapter = nullptr;
};
