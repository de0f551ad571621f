// The QoS page: the contention-free burst switch (dialog 198).
#pragma once

#include "platform/ui/toolkit.h"

class CWlanAdapter;

class CQos : public CPropertyPage {
 public:
  enum { IDD = 198 };
  CQos() : CPropertyPage(IDD) {}

  CWlanAdapter* m_pAdapter = nullptr;
};
