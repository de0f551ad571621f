// The one editor of adapter settings (dialog 155): a modal dialog with its own
// sheet of four pages, General, Encryption, Advanced and Misc., in one of four
// modes. It also applies a profile to the adapter without being shown (the tray
// menu, the Site Survey page's stored profiles).
//
//   mode                   shown  edits                               OK
//   CFG_MODE_APPLY (0)     never  a stored profile (SetProfile)       -
//   CFG_MODE_EDIT_PROFILE  yes    a new or stored profile             returns it (GetProfile); nothing
//                                                                       reaches the adapter
//   CFG_MODE_CONNECT (5)   yes    a profile from a scanned network    asks the main window to connect
//   CFG_MODE_CURRENT (6)   yes    the adapter's current settings      asks the main window to connect
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/toolkit.h"
#include "profiles/CiscoMisc.h"
#include "profiles/Config1.h"
#include "profiles/Config2.h"
#include "profiles/ProfileApply.h"
#include "profiles/Wep.h"
#include "profiles/WlanProfile.h"

class CWlanAdapter;
class CConfigurationDlg;

// A non-owning handle of a Configuration dialog that reads empty once the dialog
// is gone: what pages and timers hold of a dialog another object owns.
class CConfigDlgHandle {
 public:
  CConfigDlgHandle() = default;
  CConfigDlgHandle(CConfigurationDlg* dlg);  // NOLINT: stands in for the plain pointer
  CConfigurationDlg* get() const { return token_ ? *token_ : nullptr; }
  operator CConfigurationDlg*() const { return get(); }  // NOLINT
  CConfigurationDlg* operator->() const { return get(); }

 private:
  std::shared_ptr<CConfigurationDlg* const> token_;
};

enum : int { CFG_MODE_APPLY = 0, CFG_MODE_EDIT_PROFILE = 4, CFG_MODE_CONNECT = 5, CFG_MODE_CURRENT = 6 };

// Id of the dialog's Apply button (its OK action).
enum : UINT { IDC_CFG_APPLY = 1147 };

class CConfigurationDlg : public CDialog {
 public:
  enum { IDD = 155 };
  // firstChannel, lastChannel: the allowed 2.4 GHz range for the General page.
  CConfigurationDlg(CWlanAdapter* adapter, int firstChannel, int lastChannel);
  ~CConfigurationDlg() override;
  CConfigurationDlg(const CConfigurationDlg&) = delete;
  CConfigurationDlg& operator=(const CConfigurationDlg&) = delete;

  // Puts a profile into the pages before the dialog is shown or applied. On a
  // dual-band adapter a band outside 1-3 becomes 3, in the caller's record too.
  void SetProfile(CWlanProfile& profile);
  // The result of the last OK (the BSSID is not copied).
  void GetProfile(CWlanProfile& profile) const;
  // The dialog's whole state as the settings one apply sends.
  wc::profiles::AdapterSettings SettingsFromPages();
  // Sends the dialog's whole state to the adapter, ending with the association
  // (nothing in profile editing or without an adapter).
  wc::profiles::ApplyResult ApplyToAdapter();
  // The settings the last ApplyToAdapter sent (to send them again), if it sent any.
  const std::optional<wc::profiles::AdapterSettings>& LastSettings() const { return m_lastSettings; }
  // The Apply button, when the dialog's window exists.
  void EnableApply(BOOL enable);
  CPropertySheet* Sheet() const { return m_pSheet.get(); }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnClose() override;
  void OnDestroy() override;

  CConfig1* m_pPageGeneral = nullptr;
  CWep* m_pPageWep = nullptr;
  CConfig2* m_pPageAdvanced = nullptr;
  CCiscoMisc* m_pPageMisc = nullptr;
  int m_iMode = CFG_MODE_APPLY;
  // Result of the last OK: 0 no change of role, 1 access point to station, 2 station to access point.
  int m_iTransition = 0;
  // 0 infrastructure, 1 ad hoc, 2 access point; kept up to date by the General page.
  int m_iNetKind = 0;
  // The last applied network type was a station type.
  BOOL m_bStation = TRUE;
  CWnd* m_pMainWnd = nullptr;
  CWlanProfile m_profile;
  // kDualBandCaps when the adapter is dual-band (set by the main window).
  static constexpr int kDualBandCaps = 7;
  int m_bandCaps = 0;
  // The profile name last applied to the adapter, or the name shown in mode 6.
  std::string m_strAppliedName;
  // Not owned; may be null (then nothing reaches a driver).
  CWlanAdapter* m_pAdapter = nullptr;
  int m_iProfileChannel = 0;
  BYTE m_abBssid[6] = {};
  ChipFamily m_iChipFamily = ChipFamily::None;
  // The allowed 2.4 GHz channels; handed to the General page whenever the dialog shows.
  int m_iFirstChannel = 1;
  int m_iLastChannel = 14;

 private:
  void OnApply();
  // Step 1 of Apply: every page takes its controls; FALSE when one refused a value.
  BOOL TakeAllPages();
  void FillProfileFromPages();
  void EndAndClose(int result);
  BOOL BssidIsZero() const;

  std::unique_ptr<CConfig1> m_general;
  std::unique_ptr<CWep> m_wep;
  std::unique_ptr<CConfig2> m_advanced;
  std::unique_ptr<CCiscoMisc> m_misc;
  std::unique_ptr<CPropertySheet> m_pSheet;
  // The dialog was shown at least once (its pages then hold what the driver or the user gave).
  BOOL m_bShownOnce = FALSE;
  std::optional<wc::profiles::AdapterSettings> m_lastSettings;
  // Read by the handles; emptied by the destructor.
  std::shared_ptr<CConfigurationDlg*> m_alive;
  friend class CConfigDlgHandle;
};
