// The QoS page: the contention-free burst switch (dialog 198).
#pragma once

#include "pages/WcPage.h"

class CWlanAdapter;

class CQos : public CWcPage {
 public:
  enum { IDD = 198 };
  CQos() : CWcPage(IDD) {}

};
