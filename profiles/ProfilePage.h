// The base of the Configuration dialog's four pages: the dialog they belong to,
// the adapter they reach through it (so one change of the dialog's adapter
// reaches every page), and the exchange between members and controls with the
// controls' own change notifications kept out while members are being shown.
#pragma once

#include <string>

#include "platform/ui/toolkit.h"

class CConfigurationDlg;
class CWlanAdapter;

class CProfilePage : public CPropertyPage {
 public:
  // dlg may be null: the page then works on its own with the adapter given.
  CProfilePage(UINT templateId, CConfigurationDlg* dlg, CWlanAdapter* adapter);

  CConfigurationDlg* m_pParentDlg = nullptr;

  // The dialog's adapter, or the page's own when it has no dialog; may be null.
  CWlanAdapter* Adapter() const;
  // The dialog's mode (CFG_MODE_*), CFG_MODE_APPLY without a dialog.
  int Mode() const;

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;

 protected:
  // Members to controls; the change notifications this causes are ignored.
  void ShowMembers();
  // Controls to members when the window exists; FALSE when a value was refused.
  BOOL TakeControls();
  // Set while members are being shown: handlers of change notifications return.
  bool Exchanging() const { return m_bExchanging; }
  // Empties a drop-down list and fills it from a list resource.
  void FillList(int comboId, UINT stringId);
  void ShowItem(int id, bool show);
  void EnableItem(int id, bool enable);
  CComboBox* Combo(int id) const;
  CEdit* Edit(int id) const;
  // The dialog's Apply button.
  void EnableDialogApply(BOOL enable);

 private:
  CWlanAdapter* m_pOwnAdapter = nullptr;
  bool m_bExchanging = false;
};
