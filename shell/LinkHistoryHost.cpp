#include "shell/LinkHistoryHost.h"

#include "driver/WlanAdapter.h"
#include "pages/LinkHistoryDlg.h"
#include "res/messages.h"
#include "res/resource.h"
#include "shell/WcPanelDlg.h"

namespace {
// The Status tick comes every 1.5 s; a reading this old is taken again at the tick.
constexpr std::uint64_t kCountersDueMs = 1400;
}  // namespace

CLinkHistoryHost::CLinkHistoryHost(CWcPanelDlg& main) : m_main(main) {
  main.m_pageStatus.m_pHistory = &m_history;
  main.m_pageSurvey.m_pHistory = &m_history;
  main.m_pageStatistics.m_pHistory = &m_history;
  main.ON_MESSAGE(WM_SHOW_LINK_HISTORY, [this](WPARAM, LPARAM) -> LRESULT {
    Show();
    return 0;
  });
  // Ctrl+H, the accelerator of the same command as the tray menu's item.
  main.ON_CONTROL(0, wc::res::ID_TRAY_LINK_HISTORY, [this] { Show(); });
}

CLinkHistoryHost::~CLinkHistoryHost() {
  CloseWindow();
  m_main.m_pageStatus.m_pHistory = nullptr;
  m_main.m_pageSurvey.m_pHistory = nullptr;
  m_main.m_pageStatistics.m_pHistory = nullptr;
}

bool CLinkHistoryHost::WindowOpen() const {
  return m_pWindow && m_pWindow->GetSafeHwnd() && m_pWindow->IsWindowVisible();
}

void CLinkHistoryHost::Show() {
  if (!m_pWindow) {
    m_pWindow = std::make_unique<CLinkHistoryDlg>(&m_history);
    m_pWindow->m_onClosed = [this] { m_history.SetObserver(nullptr); };
  }
  if (!m_pWindow->GetSafeHwnd() && !m_pWindow->Create(CLinkHistoryDlg::IDD, nullptr)) return;
  m_history.SetObserver([this] { OnHistoryChanged(); });
  m_pWindow->ShowWindow(SW_SHOW);
  m_pWindow->SetForegroundWindow();
  OnHistoryChanged();
}

void CLinkHistoryHost::CloseWindow() {
  m_history.SetObserver(nullptr);
  if (m_pWindow && m_pWindow->GetSafeHwnd()) m_pWindow->DestroyWindow();
  m_pWindow.reset();
}

void CLinkHistoryHost::NoteProfileApplied(const std::string& name) {
  m_history.ProfileApplied(uiLoop().nowMs(), name);
}

void CLinkHistoryHost::OnHistoryChanged() {
  if (m_bReading) return;
  // While the window is open the throughput is read at the Status tick, unless the
  // Statistics page read the counters just now.
  const wc::history::CardHistory* card = m_history.Current();
  CWlanAdapter* adapter = m_main.Adapter();
  const std::uint64_t now = uiLoop().nowMs();
  if (card && adapter && !m_main.Selection().removed &&
      (!card->haveCounters || now < card->countersMs || now - card->countersMs >= kCountersDueMs)) {
    m_bReading = true;
    ULONGLONG tx = 0, rx = 0;
    DWORD framesSent = 0, sendErrors = 0, framesReceived = 0, rxErrors = 0;
    int rxSuccess = 0;
    if (adapter->GetStatistics(&tx, &rx, &framesSent, &sendErrors, &framesReceived, &rxSuccess, &rxErrors))
      m_history.Counters(now, tx, rx);
    m_bReading = false;
  }
  if (m_pWindow) m_pWindow->Refresh();
}
