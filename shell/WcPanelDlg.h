// The main window: the program's only top-level window (dialog 102). It hosts the
// adapter's pages in an embedded property sheet, chooses among the installed
// cards, owns the driver-control object, the card manager, the timers and the
// notification icon, and is the hub of the pages' messages.
#pragma once

#include <memory>
#include <string>

#include "pages/About.h"
#include "pages/AccessControl.h"
#include "pages/Config.h"
#include "pages/Qos.h"
#include "pages/Radio.h"
#include "pages/ScanResult.h"
#include "pages/ScanResultApList.h"
#include "pages/Statistics.h"
#include "platform/ui/toolkit.h"
#include "shell/CardManager.h"

class CWlanAdapter;

class CWcPanelDlg : public CDialog {
 public:
  enum { IDD = 102 };
  // Main-window timers.
  enum : UINT { TIMER_REDISCOVER = 254, TIMER_HIDE = 255, TIMER_LINK_WATCH = 256, TIMER_CONNECT = 257,
                TIMER_ZERO_CONFIG = 258 };

  explicit CWcPanelDlg(CWnd* parent = nullptr);
  ~CWcPanelDlg() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL DestroyWindow() override;
  void OnSysCommand(UINT id, LPARAM lParam) override;
  void OnPaint() override;
  void OnDestroy() override;
  void OnClose() override;
  void OnTimer(UINT_PTR id) override;

  // Command 1248 (OK) and the caption's close button: hide, keep running.
  void OnHide();
  // Command 1254, which the Enter key produces anywhere in the program.
  void OnApply();
  // Brings the window back (notification icon).
  void ShowMainWindow();

  // WM_SET_PAGE_LAYOUT: 1 station, 2 access point; 0, or -1 when the layout is already showing.
  LRESULT OnSetPageLayout(WPARAM wParam, LPARAM lParam);
  LRESULT OnCardSelected(WPARAM wParam, LPARAM lParam);
  LRESULT OnReloadProfiles(WPARAM wParam, LPARAM lParam);
  // Appends the stored profile names to the Site Survey page's list (the caller empties it).
  void LoadProfileNames();
  // Tells every instance that this one selected a card; older instances end.
  void BroadcastCardSelected();

  CPropertySheet& sheet() { return m_sheet; }

  // ---- members ----
  BOOL m_bTestMode = FALSE;
  HICON m_hIcon = nullptr;
  HICON m_hStateIcon[4] = {};
  CComboBox m_cardCombo;
  CPropertySheet m_sheet;
  CConfig m_pageStatus;
  CScanResult m_pageSurvey;
  CScanResultApList m_pageStations;
  CStatistics m_pageStatistics;
  CRadio m_pageRadio;
  CQos m_pageQos;
  CAccessControl* m_pAccessControl = nullptr;
  CAbout m_pageAbout;
  CCardManager* m_pCardManager = nullptr;
  CWlanAdapter* m_pAdapter = nullptr;
  int m_iChipFamily = 0;
  BOOL m_bNot11b = FALSE;
  BOOL m_bGFamily = FALSE;
  BOOL m_bDualBand = FALSE;
  BOOL m_bRadioQosPages = FALSE;
  BOOL m_bRadioOn = FALSE;
  BOOL m_bCardRemoved = FALSE;
  BOOL m_bTrayIconRemoved = TRUE;
  NOTIFYICONDATA m_nid;
  BOOL m_bZeroConfigActive = FALSE;
  BOOL m_bZeroConfigOwnsCard = FALSE;
  BOOL m_bStartupRestoreDone = FALSE;
  std::string* m_pTrayProfileName = nullptr;

  unsigned OsKind() const { return m_pCardManager ? m_pCardManager->OsKind : 0; }

 private:
  void removePage(CPropertyPage* page);
};
