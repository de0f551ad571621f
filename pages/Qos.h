// The QoS page (dialog 198): the contention-free burst (CFB) switch, sent to the
// driver on every click and kept nowhere else.
#pragma once

#include "pages/WcPage.h"

class CWlanAdapter;

class CQos : public CWcPage {
 public:
  enum { IDD = 198 };
  CQos();

  void DoDataExchange(CDataExchange* dx) override;
  // Another card (or none): the main window sends every card it selects CFB off,
  // so the buttons show off rather than the last card's choice.
  void SetAdapter(CWlanAdapter* adapter) override;

  // Bound to the Disabled/Enabled buttons: 0 Disabled, 1 Enabled.
  int m_iCfb = 0;

 private:
  void OnDisabled();
  void OnEnabled();
  void SetCfb(int mode);
};
