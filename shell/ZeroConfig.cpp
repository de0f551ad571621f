// Wireless Zero Configuration through the optional customisation library, which
// is loaded for each use and released at once (Windows XP only).
#include "driver/WlanAdapter.h"
#include "platform/base/strutil.h"
#include "platform/system/dynlib.h"
#include "res/dialog_136_status.h"
#include "res/messages.h"
#include "shell/WcPanelDlg.h"

namespace {
constexpr char kLibrary[] = "KldCstm.dll";
using ActiveWzcsvcFn = int (*)(int);
using CheckZeroConfigFn = int (*)(const char*);

void ReportMissingLibrary() {
  AfxMessageBox(wc::Format("%s is not found and is not loaded!", kLibrary), MB_OK | MB_ICONSTOP);
}

// A missing export counts as a result of 0.
int CallActive(const wc::sys::ScopedLibrary& lib, int request) {
  auto fn = lib.proc<ActiveWzcsvcFn>("ActiveWzcsvc");
  return fn ? fn(request) : 0;
}
int CallCheck(const wc::sys::ScopedLibrary& lib, const std::string& guid) {
  auto fn = lib.proc<CheckZeroConfigFn>("CheckZeroConfig");
  return fn ? fn(guid.c_str()) : 0;
}
}  // namespace

// The box of a missing library runs the message loop, so each procedure shows it
// last, once it is done with the card and the library.

void CWcPanelDlg::ZeroConfigReapplyStoredChoice() {
  std::string stored;
  if (m_pAdapter) m_pAdapter->ReadDriverParam("WZCOn", &stored, FALSE);
  {
    wc::sys::ScopedLibrary lib(kLibrary);
    if (lib) {
      // The user's earlier "off" is re-applied at every selection.
      if (stored == "0") CallActive(lib, 0);
      return;
    }
  }
  ReportMissingLibrary();
}

void CWcPanelDlg::ZeroConfigQueryAtSelection() {
  const unsigned change = m_card.changes;
  bool loaded = false;
  {
    wc::sys::ScopedLibrary lib(kLibrary);
    if (lib) {
      loaded = true;
      m_zeroConfig.active = CallActive(lib, 2);
      if (m_zeroConfig.active == 1) m_zeroConfig.ownsCard = CallCheck(lib, m_card.guidText);
    }
  }
  if (!loaded) ReportMissingLibrary();
  // The poll starts after the box (started before, it could open more boxes on top
  // of it), and only for the card this selection opened: one closed or chosen again
  // meanwhile has the poll of its own selection, or none.
  if (m_card.changes == change) SetTimer(TIMER_ZERO_CONFIG, kZeroConfigPollMs);
}

void CWcPanelDlg::SetZeroConfigPageFlags(BOOL managed) { m_pageSurvey.m_bReadOnly = managed; }

void CWcPanelDlg::ZeroConfigPoll() {
  wc::sys::ScopedLibrary lib(kLibrary);
  if (!lib) {
    // The poll ends until the next card selection; it stops before the box, which
    // stays up while the loop runs and would otherwise get another one every 3 s.
    KillTimer(TIMER_ZERO_CONFIG);
    ReportMissingLibrary();
    return;
  }
  CWnd* button = m_pageStatus.GetDlgItem(wc::res::IDC_STATUS_CONFIGURATION);
  m_zeroConfig.active = CallActive(lib, 2);
  if (m_zeroConfig.active == 1) {
    m_zeroConfig.ownsCard = CallCheck(lib, m_card.guidText);
    if (m_zeroConfig.ownsCard == 1) {
      if (button) button->EnableWindow(FALSE);
      SetZeroConfigPageFlags(TRUE);
      m_zeroConfig.locked = TRUE;
    } else {
      if (button) button->EnableWindow(TRUE);
      if (m_zeroConfig.locked) OnSetPageLayout(m_pageStatus.m_iNetworkType >= 2 ? PAGE_LAYOUT_ACCESS_POINT : PAGE_LAYOUT_STATION, 0);
      SetZeroConfigPageFlags(FALSE);
      m_zeroConfig.locked = FALSE;
    }
  } else {
    if (button) button->EnableWindow(TRUE);
    SetZeroConfigPageFlags(FALSE);
    m_zeroConfig.locked = FALSE;
  }
}
